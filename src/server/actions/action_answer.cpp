/*
 * Turns the outcome of a posted action into JSON or a redirect, as the request asks. failed
 * derives a status and a message from an error and passes them to refused, so both kinds of
 * refusal have the same shape.
 */
#include "server/actions/action_answer.h"

#include "i18n/dictionary.h"
#include "http/helpers.h"

namespace action_answer {

void done(RequestContext& ctx, const std::string& message, const std::string& location,
          nlohmann::ordered_json extra) {
  if (!http::wantsJson(ctx.req)) return http::redirect(ctx.res, location);
  nlohmann::ordered_json body{{"ok", true}, {"message", message}, {"location", location}};
  // Copied last, so an extra key named like one of the fixed ones replaces it.
  for (auto& [key, value] : extra.items()) body[key] = value;
  http::sendJson(ctx.res, body);
}

void refused(RequestContext& ctx, int status, const std::string& message, const std::string& location,
             const std::string& field, const std::string& fieldMessage) {
  // The status, message and field texts are dropped for a plain form post.
  if (!http::wantsJson(ctx.req)) return http::redirect(ctx.res, location);
  nlohmann::ordered_json body{{"ok", false}, {"message", message}};
  if (!field.empty()) {
    body["field"] = field;
    body["fieldMessage"] = fieldMessage;
  }
  http::sendJson(ctx.res, body, status);
}

std::string failureMessage(const std::string& lang, const Error& error) {
  // Starting value for a kind that matches no case.
  const char* reason = "reason_storage";
  switch (error.kind) {
    case ErrorKind::NotFound: reason = "reason_not_found"; break;
    case ErrorKind::InvalidInput: reason = "reason_not_allowed"; break;
    case ErrorKind::InUse:
    case ErrorKind::Conflict: reason = "reason_invalid_fields"; break;
    case ErrorKind::Storage:
    case ErrorKind::Unavailable: reason = "reason_storage"; break;
  }
  return i18n::T(lang, "msg_action_failed", {{"reason", i18n::T(lang, reason)}});
}

int statusOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return 404;
    // 403 fits the "not allowed" reason above: a transfer whose partner is in a reserved box, for
    // example, fails with this kind.
    case ErrorKind::InvalidInput: return 403;
    case ErrorKind::InUse:
    case ErrorKind::Conflict: return 409;
    case ErrorKind::Unavailable: return 503;
    case ErrorKind::Storage: return 500;
  }
  return 500;
}

void failed(RequestContext& ctx, const Error& error, const std::string& location) {
  refused(ctx, statusOf(error.kind), failureMessage(ctx.user.Lang, error), location);
}

}  // namespace action_answer
