#pragma once
// The answer of a write posted by a page: the main page's scripts ask for JSON
// and show its message in the page language; a plain form post gets the
// redirect it always had, whatever the outcome (the page it lands on shows the
// data as stored).
//
//   {"ok": true,  "message": "...", "location": "/?...", ...extra}
//   {"ok": false, "message": "...", "field": "valorentrada", "fieldMessage": "..."}
//   (field and fieldMessage only when one field is at fault)
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"
#include "server/handlers/request_context.h"

namespace action_answer {

// The action was done: JSON with the message, or a 303 to location.
void done(RequestContext& ctx, const std::string& message, const std::string& location,
          nlohmann::ordered_json extra = nlohmann::ordered_json::object());

// The action was refused or failed and nothing was changed: JSON with the
// status and the message, or a 303 to location. field names the form field at
// fault ("" for none) and fieldMessage what is wrong with it.
void refused(RequestContext& ctx, int status, const std::string& message, const std::string& location,
             const std::string& field = "", const std::string& fieldMessage = "");

// "Nothing was changed: <reason>" in the user's language, the reason chosen by
// the kind of the error (storage, not found, not allowed, invalid input).
std::string failureMessage(const std::string& lang, const Error& error);

// The HTTP status of a failure of that kind.
int statusOf(ErrorKind kind);

// refused() with failureMessage() and statusOf() of the error.
void failed(RequestContext& ctx, const Error& error, const std::string& location);

}  // namespace action_answer
