#pragma once
// The checks every request passes before its route runs.
#include "http/response.h"
#include "server/handlers/request_context.h"

namespace security {

// Answers 421 for a Host that is not this machine's, and refuses a request
// that changes state (anything but GET, HEAD and OPTIONS) when a browser says
// another site made it. Returns false when the request has been answered.
bool admit(RequestContext& ctx);

// Refuses the request when a browser says another site made it; for the GET
// routes that act (delete, status, restore, logout, exit). Returns false when
// the request has been answered.
bool admitAction(RequestContext& ctx);

// Wraps a GET route that changes state with admitAction.
Handler acting(Handler next);

}  // namespace security
