#include "server/handlers/handlers.h"

// Not built yet: the routes answer 501 until this feature lands.
void handleContas(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleSalvarConta(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleExcluirConta(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleSalvarPlano(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleExcluirPlano(RequestContext& ctx) { handleNotImplemented(ctx); }
