#pragma once
// One HTTP answer as handlers build it: status, headers and either a body in
// memory or bytes streamed from a file or a compiled-in resource.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.h"

namespace http {

// Bytes to stream: a compiled-in resource or an open file, read only on demand.
class ByteSource {
 public:
  // bytes must outlive every answer that streams them (compiled-in resources do).
  static std::shared_ptr<ByteSource> memory(std::string_view bytes);
  // nullptr when the file cannot be opened.
  static std::shared_ptr<ByteSource> file(const std::string& path);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  std::uint64_t size() const { return size_; }
  // Copies up to n bytes from offset into out; returns how many were copied (0 on error or at the end).
  std::size_t read(std::uint64_t offset, char* out, std::size_t n) const;
  // The open file descriptor, or -1 for a resource in memory.
  int fd() const { return fd_; }
  // The bytes of a resource in memory.
  std::string_view bytes() const { return bytes_; }

 private:
  ByteSource() = default;
  std::string_view bytes_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A streamed body: literal text (multipart part headers) and slices of the source, in order.
struct BodyPiece {
  std::string text;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // bytes of the source; 0 for a text piece
};

struct StreamedBody {
  std::shared_ptr<ByteSource> source;
  std::vector<BodyPiece> pieces;
  std::uint64_t size() const;
};

struct Response {
  int status = 200;
  FieldPairs headers;
  std::string body;
  std::optional<StreamedBody> stream;  // when set, sent instead of body

  // Replaces every header of that name.
  void setHeader(std::string_view name, std::string_view value);
  void addHeader(std::string_view name, std::string_view value);
  void removeHeader(std::string_view name);
  std::string header(std::string_view name) const;
  std::size_t headerCount(std::string_view name) const;
  void setContent(std::string content, std::string_view type);
};

}  // namespace http
