#pragma once
// Accepts the plain-HTTP connections and holds each one until the head of its
// first request has arrived whole, looking at the bytes without taking them
// (MSG_PEEK); only then is the connection handed to the server, which reads
// the same bytes again. So:
//   - a head must arrive within limits::kHeadSeconds of its first byte
//     (408 otherwise), and a connection that sends nothing goes after
//     limits::kIdleSeconds;
//   - at most limits::kConnectionsAwaitingHead connections wait at once; past
//     that the one waiting longest is closed, so however many slow clients
//     there are, a client that sends its request at once is served;
//   - a malformed, oversized or unsupported head gets an answer with the
//     protective headers of every other answer (400, 431, 505).
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <thread>

namespace http {

class ConnectionGate {
 public:
  // Receives each connection whose head is complete; it then owns the socket.
  using Admit = std::function<void(int fd, const sockaddr* address, socklen_t length)>;

  // Starts watching listenFd (which the gate then owns) on a thread of its own.
  ConnectionGate(int listenFd, Admit admit);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::thread thread_;
};

}  // namespace http
