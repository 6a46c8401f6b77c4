#include "server/handlers/handlers.h"

// Not built yet: the routes answer 501 until this feature lands.
void handleRelatorios(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleAbrirArquivo(RequestContext& ctx) { handleNotImplemented(ctx); }
