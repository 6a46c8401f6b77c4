#include "http/head_deadline.h"

#include <sys/socket.h>

#include <algorithm>

namespace http {

HeadDeadline::HeadDeadline(Clock::duration deadline, std::size_t mostWaiting)
    : deadline_(deadline), mostWaiting_(std::max<std::size_t>(mostWaiting, 1)) {
  watcher_ = std::thread([this] { closeOverdue(); });
}

HeadDeadline::~HeadDeadline() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

void HeadDeadline::awaitHead(int fd) {
  std::lock_guard lock(mu_);
  waiting_[fd] = Clock::now();
  // Full: the connection that has waited longest gives way to the new one.
  while (waiting_.size() > mostWaiting_) {
    auto oldest = std::min_element(waiting_.begin(), waiting_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    cut(oldest);
  }
}

void HeadDeadline::headArrived(int fd) {
  std::lock_guard lock(mu_);
  waiting_.erase(fd);
}

void HeadDeadline::closed(int fd) {
  std::lock_guard lock(mu_);
  waiting_.erase(fd);
}

std::size_t HeadDeadline::waiting() const {
  std::lock_guard lock(mu_);
  return waiting_.size();
}

// The socket stays open (the event loop owns it) until the loop reports it closed,
// so it cannot be another connection's by the time it is shut down here.
void HeadDeadline::cut(std::map<int, Clock::time_point>::iterator it) {
  ::shutdown(it->first, SHUT_RDWR);
  waiting_.erase(it);
}

void HeadDeadline::closeOverdue() {
  const auto tick = std::min<Clock::duration>(deadline_ / 4, std::chrono::milliseconds(250));
  std::unique_lock lock(mu_);
  while (!stopping_) {
    wake_.wait_for(lock, tick);
    const auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      auto next = std::next(it);
      if (now - it->second >= deadline_) cut(it);
      it = next;
    }
  }
}

}  // namespace http
