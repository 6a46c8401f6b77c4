/*
 * Builds answers and reads the bytes they stream. A ByteSource is either a view of memory or an
 * owned descriptor, told apart by fd_, and shared ownership keeps the descriptor open until the
 * last holder lets go. Header edits match names without case and keep duplicates unless setHeader
 * replaces them.
 */
#include "http/response.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace http {

std::shared_ptr<ByteSource> ByteSource::memory(std::string_view bytes) {
  std::shared_ptr<ByteSource> s(new ByteSource);
  s->bytes_ = bytes;
  s->size_ = bytes.size();
  return s;
}

std::shared_ptr<ByteSource> ByteSource::file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Opening a directory read-only succeeds, so the type is checked on the descriptor itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<ByteSource> s(new ByteSource);
  s->fd_ = fd;
  s->size_ = static_cast<std::uint64_t>(st.st_size);
  return s;
}

ByteSource::~ByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ByteSource::read(std::uint64_t offset, char* out, std::size_t n) const {
  if (offset >= size_) return 0;
  // Clamps to the size recorded at creation: size 10, offset 8 and n 4 give 2.
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  if (fd_ < 0) {
    std::memcpy(out, bytes_.data() + offset, n);
    return n;
  }
  // pread leaves the file position alone, so readers sharing the descriptor don't disturb each
  // other. It may return fewer bytes than asked.
  ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::uint64_t StreamedBody::size() const {
  std::uint64_t total = 0;
  for (const auto& p : pieces) total += p.text.size() + p.length;
  return total;
}

void Response::setHeader(std::string_view name, std::string_view value) {
  // Removal comes first, so neither view may point into a header being replaced.
  removeHeader(name);
  addHeader(name, value);
}

void Response::addHeader(std::string_view name, std::string_view value) { headers.emplace_back(name, value); }

void Response::removeHeader(std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return sameHeaderName(h.first, name); });
}

std::string Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (sameHeaderName(k, name)) return v;
  return "";
}

std::size_t Response::headerCount(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return sameHeaderName(h.first, name); }));
}

void Response::setContent(std::string content, std::string_view type) {
  body = std::move(content);
  // A stream left set would be sent instead of the new body.
  stream.reset();
  setHeader("Content-Type", type);
}

}  // namespace http
