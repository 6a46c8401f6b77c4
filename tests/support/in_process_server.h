#pragma once
// The HTTP layer in the test process, over a router the test fills, on a free
// loopback port: for handlers that exist only to observe the layer.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>

#include "db/database.h"
#include "http/server.h"
#include "http/router.h"
#include "server/server.h"

namespace testing_support {

class InProcessServer {
 public:
  InProcessServer() : server_(db::Database::open(":memory:").value(), "in-process-test-key") {}
  ~InProcessServer() {
    if (http_) http_->stop();
  }

  Router router;

  // Starts serving the router; call after filling it.
  void start() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
      throw std::runtime_error("no loopback port");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    http_ = std::make_unique<http::Server>(WebService(router, server_));
    if (!http_->start(fd)) throw std::runtime_error("the HTTP server did not start");
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    return c;
  }

  int port = 0;

 private:
  Server server_;
  std::unique_ptr<http::Server> http_;
};

}  // namespace testing_support
