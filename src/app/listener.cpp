#include "app/listener.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/loopback_client.h"
#include "core/log.h"
#include "core/identity.h"

namespace {

// Any whole number, in range for a port or not.
std::optional<long long> wholeNumber(const std::string& text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> portNumber(const std::string& text) {
  auto value = wholeNumber(text);
  if (!value || *value < 0 || *value > 65535) return std::nullopt;
  return static_cast<int>(*value);
}

// A socket bound to every address of one family; errno tells why not.
int bindAll(int family, int port) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // SO_REUSEADDR only: SO_REUSEPORT would let a second instance share the
  // port instead of noticing the first one.
  int yes = 1, no = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  int rc;
  if (family == AF_INET6) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);  // IPv4 clients too
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    addr.sin6_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } else {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  // The kernel's own cap bounds the queue of connections not yet accepted.
  if (rc != 0 || ::listen(fd, SOMAXCONN) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

Result<int> tryListen(const std::string& port) {
  auto number = portNumber(port);
  if (!number) return fail(ErrorKind::Unavailable, "listen tcp: lookup port " + port + ": unknown port");
  int fd = bindAll(AF_INET6, *number);
  // A machine without IPv6 serves IPv4 alone.
  if (fd < 0 && errno != EADDRINUSE) fd = bindAll(AF_INET, *number);
  if (fd < 0) {
    std::string why = errno == EADDRINUSE ? "address already in use" : std::strerror(errno);
    return fail(ErrorKind::Unavailable, "listen tcp :" + port + ": bind: " + why);
  }
  return fd;
}

// Asks the holder of the port whether it is an earlier instance of this program.
std::optional<long> pingEarlierInstance(int port) {
  auto res = loopbackRequest(port, "GET", "/api/ping");
  if (!res || res->status != 200) return std::nullopt;
  std::string app;
  long pid = 0;
  try {
    auto j = nlohmann::json::parse(res->body);
    app = j.value("app", std::string());
    pid = j.value("pid", 0L);
  } catch (...) {
    // An answer that is not JSON leaves both empty.
  }
  if (app != kAppIdentity) return std::nullopt;
  return pid;
}

}  // namespace

Result<int> listenOnPort(const std::string& port) { return tryListen(port); }

Result<Listener> setupListener(const std::string& port) {
  auto first = tryListen(port);
  if (first) return Listener{*first, port};
  logging::printf("Aviso: A porta {} já está em uso ({}). Verificando se é outra instância do Varlo...", port,
                  first.error().message);

  if (auto number = portNumber(port)) {
    if (auto pid = pingEarlierInstance(*number)) {
      logging::printf("Detectada instância anterior do Varlo rodando na porta {} (PID {}). Solicitando encerramento...",
                      port, *pid);
      (void)loopbackRequest(*number, "POST", "/api/exit");
      for (int attempt = 0; attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (auto fd = tryListen(port)) {
          logging::printf("✔ Instância anterior encerrada com sucesso. Porta {} liberada!", port);
          return Listener{*fd, port};
        }
      }
    }
  }

  // Any number is the base of the search, even one no port can have (the
  // search then fails naming it); only a text that is no number starts at 8080.
  long long base = wholeNumber(port).value_or(8080);
  long long last = base > LLONG_MAX - 50 ? LLONG_MAX : base + 50;
  logging::line("Procurando próxima porta disponível...");
  for (long long candidate = base + 1; candidate <= last; ++candidate) {
    if (candidate < 0 || candidate > 65535) continue;
    std::string text = std::to_string(candidate);
    if (auto fd = tryListen(text)) {
      logging::printf("✔ Utilizando porta alternativa disponível: {}", text);
      return Listener{*fd, text};
    }
  }
  return fail(ErrorKind::Unavailable, "não foi possível encontrar nenhuma porta livre entre " + std::to_string(base) + " e " +
              std::to_string(last) + ": " + first.error().message);
}
