#pragma once
// A client at the level of the socket, for tests that must control every byte
// and every pause: duplicate headers, a body-less POST, a request that trickles
// in, a chosen source address, IPv6. Also the server's resident memory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

namespace testing_support {

class RawConnection {
 public:
  // Connects to host:port ("127.0.0.1", "::1"), from source when given (an IPv4 loopback address).
  RawConnection(const std::string& host, int port, const std::string& source = "") {
    bool v6 = host.find(':') != std::string::npos;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (!source.empty()) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    if (v6) {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(static_cast<std::uint16_t>(port));
      ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // True once a read saw the server close the connection.
  bool closed() const { return closed_; }

  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Reads one answer (headers, then Content-Length bytes of body) within limit;
  // nullopt on time-out or a closed connection. When keepBody is false the body
  // is counted (bodyBytes) but not kept.
  struct Answer {
    int status = 0;
    std::string head;
    std::string body;
    std::uint64_t bodyBytes = 0;
    std::string header(const std::string& name) const {
      std::string lower = head;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string key = "\r\n" + name + ":";
      for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto at = lower.find(key);
      if (at == std::string::npos) return "";
      auto start = at + key.size();
      auto end = head.find("\r\n", start);
      std::string v = head.substr(start, end - start);
      while (!v.empty() && v.front() == ' ') v.erase(v.begin());
      return v;
    }
  };
  std::optional<Answer> read(std::chrono::milliseconds limit, bool keepBody = true) {
    auto until = std::chrono::steady_clock::now() + limit;
    Answer a;
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill(until)) return std::nullopt;
    a.head = buffer_.substr(0, headEnd + 2);
    buffer_.erase(0, headEnd + 4);
    a.status = std::stoi(a.head.substr(9, 3));
    std::uint64_t length = std::stoull("0" + a.header("Content-Length"));
    for (;;) {
      std::uint64_t take = std::min<std::uint64_t>(length - a.bodyBytes, buffer_.size());
      if (keepBody) a.body.append(buffer_, 0, take);
      buffer_.erase(0, take);
      a.bodyBytes += take;
      if (a.bodyBytes == length) return a;
      if (!fill(until)) return std::nullopt;
    }
  }

  // True when the server closed the connection within limit.
  bool closedWithin(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (fill(until)) buffer_.clear();
    return closed_;
  }

 private:
  bool fill(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[256 * 1024];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string buffer_;
};

// Under AddressSanitizer (the build of scripts/sanitize) a process's resident
// memory measures the sanitizer's allocator, which holds freed blocks in
// quarantine and adds its shadow memory, not the program: the tests that
// measure memory skip there with this reason.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeasurable = false;
#else
inline constexpr bool kResidentMemoryMeasurable = true;
#endif
inline constexpr const char* kNoMemoryFigureUnderSanitizer =
    "AddressSanitizer's allocator holds freed memory: resident memory does not measure the program here";

// A memory figure in KiB of a process's /proc status ("VmRSS:", "VmHWM:"), or 0 when it cannot be read.
inline long processStatusKiB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

// Resident memory of a process in KiB (VmRSS), or 0 when it cannot be read.
inline long residentKiB(pid_t pid) { return processStatusKiB(pid, "VmRSS:"); }

// Peak resident memory of a process in KiB (VmHWM), or 0 when it cannot be read.
inline long peakResidentKiB(pid_t pid) { return processStatusKiB(pid, "VmHWM:"); }

}  // namespace testing_support
