#pragma once
// Serves an application over HTTP on a socket the caller has bound and put in
// listening state. Connections are read and written by an event loop; each
// complete request runs on a worker while its connection waits suspended,
// so neither a slow client nor a slow handler holds anyone else up. A
// handler that throws ends its own request (logged, answered 500, connection
// closed); the server keeps serving.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "http/request.h"
#include "http/response.h"

namespace http {

// What the application gives the transport.
struct Service {
  // Answers one complete request; runs on a worker thread.
  std::function<void(const Request&, Response&)> handle;
  // True when the route of path answers an upload over the size limit itself.
  std::function<bool(const std::string& path)> answersOversizeUploads;
};

// A certificate (with any intermediates) and its private key, both PEM.
struct TlsIdentity {
  std::string certificatePem;
  std::string keyPem;
};

// A second listening socket that speaks HTTPS. While it serves, a plain
// request from another machine is sent there; loopback stays plain.
struct SecureListener {
  int fd = -1;
  int port = 0;
  TlsIdentity identity;
};

class Server {
 public:
  explicit Server(Service service);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts serving on listenFd, and HTTPS on secure->fd when given; the server
  // then owns the sockets.
  Result<> start(int listenFd, std::optional<SecureListener> secure = std::nullopt);
  // Blocks until stop() is called.
  void wait();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
