#pragma once
// The signed session cookie, the language cookie and the two access wrappers.
#include <string>
#include <utility>
#include <optional>

#include "core/result.h"
#include "models/session_user.h"
#include "server/handlers/request_context.h"
#include "server/auth/session_signer.h"

namespace session {

Result<> SetSession(http::Response& res, const Signer& signer, std::int64_t id, const std::string& nome,
                    const std::string& usuario, const std::string& perfil, const std::string& lang);
// The cookie of the whole record, session id and generation included.
Result<> SetSession(http::Response& res, const Signer& signer, const SessionUser& user);
// Signs the user in: a new session id at the user's current generation.
Result<> StartSession(RequestContext& ctx, SessionUser user);
// Ends the request's session for good (when it carries a valid one) and clears the cookie.
void EndSession(RequestContext& ctx);
void ClearSession(http::Response& res);
void SetLangCookie(http::Response& res, const std::string& lang);

// The request's language override from set_lang or the varlo_lang cookie, or "" without one.
std::string languageOverride(const http::Request& req);

// The user of the request; on failure the record holds only the request's language.
std::pair<SessionUser, bool> GetSession(const http::Request& req, const Signer& signer);

// The request's user when its cookie is valid and the sign-in still holds:
// the account exists, active, with the login and profile signed in with, and
// the session was neither logged out nor ended by a password change.
std::optional<SessionUser> LiveSession(RequestContext& ctx);

Handler requireAuth(Handler next);
Handler requireAdminAuth(Handler next);

}  // namespace session
