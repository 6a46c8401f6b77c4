/*
 * Records who wrote an output file and later compares that record with the asking user, both by
 * bare file name.
 */
#include "server/actions/output_access.h"

#include "core/log.h"
#include "server/server.h"

namespace output_access {

void recordWriter(RequestContext& ctx, const std::string& savedPath) {
  if (savedPath.empty()) return;
  const auto slash = savedPath.rfind('/');
  const std::string name = slash == std::string::npos ? savedPath : savedPath.substr(slash + 1);
  // A failed record is logged and does not fail the request.
  if (auto r = ctx.server.ArquivosRepo.Registrar(name, ctx.user.ID); !r)
    logging::line("falha ao registrar o autor de " + name + ": " + r.error().message);
}

bool mayReach(RequestContext& ctx, const std::string& name) {
  if (ctx.user.isAdmin()) return true;
  if (name.empty() || name.find('/') != std::string::npos) return false;
  auto writer = ctx.server.ArquivosRepo.Autor(name);
  // A failed lookup and a file without a recorded writer both deny access.
  return writer && *writer && **writer == ctx.user.ID;
}

}  // namespace output_access
