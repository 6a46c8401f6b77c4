#include "server/handlers/handlers.h"

// Not built yet: the routes answer 501 until this feature lands.
void handleIndex(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleSalvarFluxo(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleConfirmarFluxo(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleExcluirFluxo(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleRestaurarFluxo(RequestContext& ctx) { handleNotImplemented(ctx); }
