#include "server/http_server.h"

#include "core/log.h"
#include "server/server.h"

namespace {

void failRequest(httplib::Response& res, const std::string& path, const std::string& what) {
  logging::printf("http: pânico servindo {}: {}", path, what);
  res = httplib::Response();
  res.status = 500;
  res.set_header("Connection", "close");
  res.set_content("Internal Server Error\n", "text/plain; charset=utf-8");
}

}  // namespace

void attachRouter(httplib::Server& http, const Router& router, Server& server) {
  auto dispatch = [&router, &server](const httplib::Request& req, httplib::Response& res) {
    try {
      RequestContext ctx{req, res, server, {}};
      router.dispatch(ctx);
    } catch (const std::exception& e) {
      failRequest(res, req.path, e.what());
    } catch (...) {
      failRequest(res, req.path, "exceção desconhecida");
    }
  };
  const std::string any = R"(.*)";
  http.Get(any, dispatch);
  http.Post(any, dispatch);
  http.Put(any, dispatch);
  http.Delete(any, dispatch);
  http.Patch(any, dispatch);
  http.Options(any, dispatch);
  // A browser opens several connections at once and keeps them alive; enough
  // workers that none of them waits behind another.
  http.new_task_queue = [] { return new httplib::ThreadPool(48); };
  http.set_payload_max_length(static_cast<std::size_t>(120) * 1024 * 1024);
  http.set_keep_alive_timeout(5);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // instance share the port instead of noticing the first one.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void*>(&yes), sizeof yes);
  });
}
