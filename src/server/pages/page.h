#pragma once
// Rendering a page: every page gets its language's dictionary as "t", the
// language as "Lang" and, behind a login, the user as "User".
#include <string>

#include "models/session_user.h"
#include "server/handlers/request_context.h"
#include "server/pages/templates.h"

// The user as template data (ID, Nome, Usuario, Perfil, Lang, IsAdmin).
View userView(const SessionUser& user);

// The dictionary of lang as template data ({{t.key}}).
View dictionaryView(const std::string& lang);

// Adds t, Lang and (when ctx.user is set) User to view and renders the page
// with status; a page that is missing or fails answers 500.
void renderPage(RequestContext& ctx, const std::string& page, View view, const std::string& lang, int status = 200);
