#include "server/handlers/handlers.h"

// Not built yet: the routes answer 501 until this feature lands.
void handleAlterarSenha(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleUsuarios(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleSalvarUsuario(RequestContext& ctx) { handleNotImplemented(ctx); }
void handleExcluirUsuario(RequestContext& ctx) { handleNotImplemented(ctx); }
