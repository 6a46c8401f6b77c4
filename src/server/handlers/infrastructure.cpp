#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "assets/assets.h"
#include "core/clock.h"
#include "core/files.h"
#include "http/file_server.h"
#include "server/actions/output_access.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/server.h"

namespace {

std::string below(const std::string& path, const std::string& prefix) {
  return path.starts_with(prefix) ? path.substr(prefix.size()) : std::string();
}

// The compiled-in files as the file server reads them.
const files::MemoryTree& embedded() {
  static const files::MemoryTree tree{
      [](std::string_view name) { return assets::find(name); },
      [](std::string_view prefix) { return assets::list(prefix); },
      [](std::string_view name) { return assets::isFolder(name); },
  };
  return tree;
}

// A file of the working directory wins over the compiled-in one of the same name.
void serveOverridable(RequestContext& ctx, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(name, ec)) return files::serveFile(ctx.req, ctx.res, name);
  files::serveMemoryTree(ctx.req, ctx.res, embedded(), "static", name);
}

}  // namespace

void handleStatic(RequestContext& ctx, const std::string& prefix) {
  if (!ctx.req.path.starts_with(prefix)) return files::notFound(ctx.req, ctx.res);
  if (assets::isFolder("static")) return files::serveMemoryTree(ctx.req, ctx.res, embedded(), "static", below(ctx.req.path, prefix));
  files::serveFolder(ctx.req, ctx.res, "style", below(ctx.req.path, prefix));
}

void handleBackupsFolder(RequestContext& ctx) { files::serveFolder(ctx.req, ctx.res, "backups", below(ctx.req.path, "/backups/")); }

void handleSaidaFolder(RequestContext& ctx) {
  (void)files::ensureFolder("saida", 0775);
  // The folder holds workbooks of every user, some with administrator-only
  // boxes: an administrator sees and fetches everything, an ordinary user
  // only the files his own requests wrote.
  const std::string name = below(ctx.req.path, "/saida/");
  // The folder itself answers 403 to them below (no listing).
  if (!ctx.user.isAdmin() && !name.empty() && !output_access::mayReach(ctx, name))
    return files::notFound(ctx.req, ctx.res);
  files::serveFolder(ctx.req, ctx.res, "saida", name,
                     ctx.user.isAdmin() ? files::Listing::Shown : files::Listing::Refused);
}

void handleLogo(RequestContext& ctx) { serveOverridable(ctx, "logo.png"); }
void handleManifest(RequestContext& ctx) { serveOverridable(ctx, "manifest.json"); }

void handlePing(RequestContext& ctx) {
  std::optional<std::chrono::system_clock::time_point> last;
  bool hadClient;
  {
    std::lock_guard lock(ctx.server.heartbeatMu);
    last = ctx.server.lastHeartbeat;
    hadClient = ctx.server.hasHadClient;
  }
  double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - ctx.server.startTime).count();
  nlohmann::ordered_json j;
  j["app"] = kAppIdentity;
  j["has_had_client"] = hadClient;
  j["last_heartbeat"] = clock_text::rfc3339(last);
  j["pid"] = static_cast<long>(::getpid());
  j["uptime_seconds"] = uptime;
  http::sendJson(ctx.res, j);
}

void handleHeartbeat(RequestContext& ctx) {
  ctx.server.RecordHeartbeat();
  http::sendRaw(ctx.res, 200, R"({"status":"ok"})", "application/json");
}

void handleWindowClosed(RequestContext& ctx) { http::sendRaw(ctx.res, 200, R"({"status":"ok"})", "application/json"); }

void handleApiExit(RequestContext& ctx) {
  // Only a program on this machine (a newly started instance) may end this one.
  if (!http::isLoopback(ctx.req)) {
    http::sendRaw(ctx.res, 403, R"({"status":"forbidden"})", "application/json");
    return;
  }
  http::sendRaw(ctx.res, 200, R"({"status":"shutting_down"})", "application/json");
  ctx.server.ExitAfter(std::chrono::milliseconds(150), "pedido de outra instância nesta máquina");
}

void handleNotImplemented(RequestContext& ctx) {
  http::sendRaw(ctx.res, 501, "501 not implemented\n", "text/plain; charset=utf-8");
}
