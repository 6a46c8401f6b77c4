#include "server/handlers/handlers.h"

// Not built yet: the route answers 501 until this feature lands.
void handleIndex(RequestContext& ctx) { handleNotImplemented(ctx); }
