#include "server/handlers/handlers.h"

// Not built yet: the routes answer 501 until this feature lands.
void handleLogin(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleRegister(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleLogout(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleExit(RequestContext& ctx) { handleNotImplemented(ctx); }
