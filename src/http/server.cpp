#include "http/server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/log.h"
#include "http/body_reader.h"
#include "http/connection_gate.h"
#include "http/head_deadline.h"
#include "http/limits.h"
#include "http/mhd_response.h"
#include "http/worker_pool.h"
#include "http/helpers.h"
#include "http/secure_transport.h"

namespace {

using http::Request;
using http::Response;

// One request on a connection, from its first line to the last byte of the answer.
struct Exchange {
  std::string target;
  bool secure = false;       // arrived over TLS
  Request req;
  std::unique_ptr<http::BodyReader> body;
  bool started = false;
  bool refused = false;
  bool dispatched = false;
  bool draining = false;     // a refused body whose rest is dropped
  int failure = 0;           // the status refusing the body, once it is read
  std::uint64_t drained = 0;
  std::atomic<bool> answered = false;
  Response res;
  ~Exchange() { http::removeUploads(req); }
};

Response plainAnswer(int status, const std::string& text, bool close) {
  Response res;
  res.status = status;
  res.setContent(text, "text/plain; charset=utf-8");
  if (close) res.setHeader("Connection", "close");
  return res;
}

void failRequest(Response& res, const std::string& path, const std::string& what) {
  logging::printf("http: pânico servindo {}: {}", path, what);
  res = plainAnswer(500, "Internal Server Error\n", true);
}

std::string peerAddress(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* sa = info->client_addr;
  if (sa->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  } else if (sa->sa_family == AF_INET6) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(sa);
    // An IPv4 client of the dual-stack socket reads as its IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) ::inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], text, sizeof text);
    else ::inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
  }
  return text;
}

int socketOf(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info ? info->connect_fd : -1;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<Request*>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

bool knownMethod(const std::string& m) {
  for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"})
    if (m == known) return true;
  return false;
}

std::optional<std::uint64_t> declaredLength(const Request& req) {
  std::string v = req.header("Content-Length");
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// What must be refused before any byte of the body is read.
std::optional<Response> refusalBeforeBody(const Request& req, const http::BodyReader& body) {
  if (!knownMethod(req.method)) return plainAnswer(400, "400 bad request\n", true);
  auto lengths = req.headerValues("Content-Length");
  for (const auto& l : lengths)
    if (l != lengths.front()) return plainAnswer(400, "400 bad request: conflicting Content-Length\n", true);
  if (!lengths.empty() && !declaredLength(req)) return plainAnswer(400, "400 bad request: invalid Content-Length\n", true);
  if (auto n = declaredLength(req); n && *n > body.limit())
    return plainAnswer(413, "413 request entity too large\n", true);
  return std::nullopt;
}

Response bodyFailure(int status) {
  return plainAnswer(status,
                     status == 413   ? "413 request entity too large\n"
                     : status == 400 ? "400 bad request\n"
                                     : "Internal Server Error\n",
                     true);
}

}  // namespace

namespace http {

struct Server::Impl {
  explicit Impl(Service s)
      : service(std::move(s)),
        workers(http::limits::kWorkers),
        heads(std::chrono::seconds(http::limits::kHeadSeconds), http::limits::kConnectionsAwaitingHead) {}

  // One listening socket and the library's daemon serving it.
  struct Listener {
    Impl* impl;
    bool secure;
    MHD_Daemon* daemon = nullptr;
  };

  Service service;
  http::WorkerPool workers;
  http::HeadDeadline heads;
  Listener plain{this, false};
  Listener tls{this, true};
  std::unique_ptr<http::ConnectionGate> gate;  // hands plain connections over once their heads are in
  int httpsPort = 0;  // when serving HTTPS too: where plain requests from other machines are sent
  std::string tlsCertificate, tlsKey;  // kept alive while the daemon runs
  std::mutex mu;
  std::condition_variable stopped;
  bool running = false;

  static MHD_Result queue(MHD_Connection* connection, Response& res, bool secure) {
    http::addProtectionHeaders(res);
    if (secure) http::markCookiesSecure(res);
    MHD_Response* r = http::toMhdResponse(res);
    if (!r) return MHD_NO;
    auto ok = MHD_queue_response(connection, static_cast<unsigned>(res.status), r);
    MHD_destroy_response(r);
    return ok;
  }

  // A route that answers oversized uploads itself gets the request without its
  // body, form or files (the uploads already on disk go at once).
  bool takeOversize(Exchange& ex, int status) {
    if (status != 413 || !service.answersOversizeUploads(ex.req.path)) return false;
    http::removeUploads(ex.req);
    ex.req.form.clear();
    ex.req.body.clear();
    ex.req.bodyRefusal = "o envio passa do limite de " + std::to_string(http::limits::kUploadBytes) + " bytes";
    return true;
  }

  // A body declared too large is answered from its head, on this thread,
  // without reading it; the connection closes after the answer.
  MHD_Result answerAtOnce(MHD_Connection* connection, Exchange& ex) {
    ex.refused = true;
    ex.dispatched = true;
    run(ex);
    ex.answered = true;
    ex.res.setHeader("Connection", "close");
    return queue(connection, ex.res, ex.secure);
  }

  void run(Exchange& ex) {
    try {
      service.handle(ex.req, ex.res);
    } catch (const std::exception& e) {
      failRequest(ex.res, ex.req.path, e.what());
    } catch (...) {
      failRequest(ex.res, ex.req.path, "exceção desconhecida");
    }
  }

  MHD_Result onRequest(MHD_Connection* connection, const char* method, const char* uploadData, size_t* uploadSize,
                       Exchange& ex) {
    if (!ex.started) {
      ex.started = true;
      heads.headArrived(socketOf(connection));
      ex.req.method = method;
      ex.req.setTarget(ex.target);
      ex.req.peer = peerAddress(connection);
      MHD_get_connection_values(connection, MHD_HEADER_KIND, &collectHeader, &ex.req);
      if (!ex.secure && httpsPort) {
        if (auto moved = http::answerForPlainRequest(ex.req, ex.target, httpsPort)) {
          ex.refused = true;
          return queue(connection, *moved, false);
        }
      }
      ex.body = std::make_unique<http::BodyReader>(connection, ex.req);
      if (auto refusal = refusalBeforeBody(ex.req, *ex.body)) {
        if (takeOversize(ex, refusal->status)) return answerAtOnce(connection, ex);
        ex.refused = true;
        return queue(connection, *refusal, ex.secure);
      }
      return MHD_YES;
    }
    if (ex.refused) {
      *uploadSize = 0;
      return MHD_YES;
    }
    if (ex.draining && *uploadSize > 0) {
      // The library takes no answer in the middle of a body: the rest of a
      // refused body is read and dropped, up to a bound past which the
      // connection is closed.
      ex.drained += *uploadSize;
      *uploadSize = 0;
      return ex.drained > http::limits::kMultipartBytes ? MHD_NO : MHD_YES;
    }
    if (*uploadSize > 0) {
      const bool fed = ex.body->feed(uploadData, *uploadSize);
      *uploadSize = 0;
      if (fed) return MHD_YES;
      // A body that breaks a limit is not kept: its rest is dropped and the
      // refusal (or the route's own answer to an oversized upload) follows it.
      if (!takeOversize(ex, ex.body->failureStatus())) ex.failure = ex.body->failureStatus();
      ex.draining = true;
      return MHD_YES;
    }
    if (ex.answered.load()) return queue(connection, ex.res, ex.secure);
    if (ex.dispatched) return MHD_YES;
    if (!ex.draining && !ex.body->finish()) ex.failure = ex.body->failureStatus();
    if (ex.failure) {
      ex.refused = true;
      auto res = bodyFailure(ex.failure);
      return queue(connection, res, ex.secure);
    }
    ex.dispatched = true;
    MHD_suspend_connection(connection);
    workers.submit([this, connection, &ex] {
      run(ex);
      // The uploads are gone before the client can read the answer.
      http::removeUploads(ex.req);
      ex.answered = true;
      MHD_resume_connection(connection);
    });
    return MHD_YES;
  }

  static MHD_Result accessHandler(void* cls, MHD_Connection* connection, const char*, const char* method,
                                  const char*, const char* uploadData, size_t* uploadSize, void** state) {
    auto* self = static_cast<Listener*>(cls)->impl;
    auto* ex = static_cast<Exchange*>(*state);
    if (!ex) return MHD_NO;
    return self->onRequest(connection, method, uploadData, uploadSize, *ex);
  }

  static void* onUri(void* cls, const char* uri, MHD_Connection*) {
    auto* ex = new Exchange;
    ex->target = uri ? uri : "/";
    ex->secure = static_cast<Listener*>(cls)->secure;
    return ex;
  }

  // A kept-alive connection waits for its next head from the end of this answer.
  static void onCompleted(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode code) {
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
    if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK) static_cast<Impl*>(cls)->heads.awaitHead(socketOf(connection));
  }

  static void onConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    const int fd = socketOf(connection);
    if (fd < 0) return;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      self->heads.closed(fd);
      return;
    }
    // Every answer leaves at once, not after the kernel's wait for more bytes.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    self->heads.awaitHead(fd);
  }

  Result<> startDaemon(Listener& listener, int listenFd) {
    namespace lim = http::limits;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    // Plain connections come through the gate; TLS ones (whose heads cannot be
    // read before the handshake) straight from the socket.
    flags |= listener.secure ? MHD_USE_TLS : MHD_USE_NO_LISTEN_SOCKET;
    MHD_OptionItem listenOptions[] = {
        {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    // The key and certificate options are given only to the TLS daemon: the
    // library refuses them on a plain one.
    MHD_OptionItem tlsOptions[] = {
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(tlsKey.c_str())},
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(tlsCertificate.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    MHD_OptionItem noOptions[] = {{MHD_OPTION_END, 0, nullptr}};
    listener.daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Impl::accessHandler, &listener,
        MHD_OPTION_ARRAY, listener.secure ? listenOptions : noOptions,
        MHD_OPTION_THREAD_POOL_SIZE, lim::kLoopThreads,
        MHD_OPTION_CONNECTION_LIMIT, lim::kConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, lim::kConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, lim::kIdleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, lim::kConnectionMemory,
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::onUri, &listener,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::onConnection, this,
        MHD_OPTION_ARRAY, listener.secure ? tlsOptions : noOptions,
        MHD_OPTION_END);
    if (!listener.daemon)
      return fail(ErrorKind::Unavailable, listener.secure ? "não foi possível iniciar o servidor HTTPS"
                                                          : "não foi possível iniciar o servidor HTTP");
    if (!listener.secure) {
      MHD_Daemon* daemon = listener.daemon;
      // The library closes the socket itself when it cannot take it.
      gate = std::make_unique<http::ConnectionGate>(listenFd, [daemon](int fd, const sockaddr* a, socklen_t n) {
        (void)MHD_add_connection(daemon, fd, a, n);
      });
    }
    return {};
  }

  void stopDaemons() {
    gate.reset();
    for (Listener* l : {&plain, &tls}) {
      if (l->daemon) MHD_stop_daemon(l->daemon);
      l->daemon = nullptr;
    }
  }
};

Server::Server(Service service) : impl_(std::make_unique<Impl>(std::move(service))) {}

Server::~Server() { stop(); }

Result<> Server::start(int listenFd, std::optional<SecureListener> secure) {
  if (secure) {
    impl_->tlsCertificate = secure->identity.certificatePem;
    impl_->tlsKey = secure->identity.keyPem;
    impl_->httpsPort = secure->port;
    if (auto r = impl_->startDaemon(impl_->tls, secure->fd); !r) return r;
  }
  if (auto r = impl_->startDaemon(impl_->plain, listenFd); !r) {
    impl_->stopDaemons();
    return r;
  }
  std::lock_guard lock(impl_->mu);
  impl_->running = true;
  return {};
}

void Server::wait() {
  std::unique_lock lock(impl_->mu);
  impl_->stopped.wait(lock, [this] { return !impl_->running; });
}

void Server::stop() {
  {
    std::lock_guard lock(impl_->mu);
    if (!impl_->running) return;
    impl_->running = false;
  }
  impl_->stopDaemons();
  impl_->stopped.notify_all();
}

}  // namespace http

