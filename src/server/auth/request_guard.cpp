/*
 * Gates requests before their handlers run. admit checks the Host and passes state-changing
 * methods on to admitAction; acting gives a wrapped route the same origin check for reading
 * methods. A failed check fills the response itself, and false tells the caller to stop.
 */
#include "server/auth/request_guard.h"

#include "core/log.h"
#include "i18n/dictionary.h"
#include "http/helpers.h"
#include "server/auth/request_origin.h"
#include "server/server.h"
#include "server/auth/session.h"

namespace security {

namespace {

// Keeps an absent header distinct from an empty one, since comesFromOtherOrigin decides by
// presence.
std::optional<std::string> headerIfPresent(const http::Request& req, std::string_view name) {
  if (!req.hasHeader(name)) return std::nullopt;
  return req.header(name);
}

bool readsOnly(const std::string& method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

}  // namespace

bool admitAction(RequestContext& ctx) {
  const auto& req = ctx.req;
  if (!comesFromOtherOrigin({headerIfPresent(req, "Sec-Fetch-Site"), headerIfPresent(req, "Origin"), req.header("Host")}))
    return true;
  logging::printf("Pedido de outra origem recusado: {} {} (Sec-Fetch-Site: {}, Origin: {})", req.method, req.path,
                  req.header("Sec-Fetch-Site"), req.header("Origin"));
  // The session is looked up only once a request is refused, to word the answer in its language.
  const std::string lang = i18n::NormalizeLang(session::GetSession(req, ctx.server.Sessions).first.Lang);
  http::sendRaw(ctx.res, 403, i18n::T(lang, "request_refused_other_origin") + "\n", "text/plain; charset=utf-8");
  return false;
}

bool admit(RequestContext& ctx) {
  if (!isOwnHost(ctx.req.header("Host"), ctx.server.OwnHostNames)) {
    http::sendRaw(ctx.res, 421, "421 Misdirected Request: this program answers only on its own host names\n",
                  "text/plain; charset=utf-8");
    return false;
  }
  // A GET route that changes state passes here and depends on being wrapped with acting.
  if (readsOnly(ctx.req.method)) return true;
  return admitAction(ctx);
}

Handler acting(Handler next) {
  return [next = std::move(next)](RequestContext& ctx) {
    // Other methods were already checked before routing.
    if (!readsOnly(ctx.req.method) || admitAction(ctx)) next(ctx);
  };
}

}  // namespace security
