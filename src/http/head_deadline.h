#pragma once
// Keeps slow clients from holding the server's connections. A connection must
// deliver a complete request head within a deadline counted from its opening
// (or, on a kept-alive connection, from the previous answer), however many
// bytes trickle in meanwhile; and when too many connections wait for their
// heads at once, the longest-waiting is closed to make room for a new one, so
// a client that sends its request at once is always served.
//
// Connections are known by their socket. The event loop reports each step;
// a thread of the watch closes overdue sockets with shutdown(), which the loop
// then sees as a closed connection and cleans up as usual.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>

namespace http {

class HeadDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  HeadDeadline(Clock::duration deadline, std::size_t mostWaiting);
  ~HeadDeadline();
  HeadDeadline(const HeadDeadline&) = delete;
  HeadDeadline& operator=(const HeadDeadline&) = delete;

  // A connection opened, or answered and kept alive: its next head is awaited.
  void awaitHead(int fd);
  // The head of a request arrived whole.
  void headArrived(int fd);
  // The connection is about to close; its socket may be reused afterwards.
  void closed(int fd);

  // Connections waiting for a head now.
  std::size_t waiting() const;

 private:
  void closeOverdue();
  void cut(std::map<int, Clock::time_point>::iterator it);

  const Clock::duration deadline_;
  const std::size_t mostWaiting_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<int, Clock::time_point> waiting_;  // socket -> when its wait began
  std::thread watcher_;
};

}  // namespace http
