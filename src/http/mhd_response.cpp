/*
 * Converts a finished Response into a libmicrohttpd response, choosing the cheapest way to supply
 * the body: a copied buffer, bytes in memory, a file descriptor, or a callback that walks the
 * pieces. The status is not carried over, so the caller passes it on when queueing, and it must
 * also release the result.
 */
#include "http/mhd_response.h"

#include <unistd.h>

#include <cstring>

#include "core/log.h"

namespace http {
namespace {

// Reads a streamed body in the order of its pieces.
struct StreamReader {
  StreamedBody body;

  static ssize_t read(void* cls, uint64_t pos, char* out, size_t max) {
    auto* self = static_cast<StreamReader*>(cls);
    std::uint64_t start = 0;
    for (const auto& piece : self->body.pieces) {
      std::uint64_t len = piece.text.size() + piece.length;
      if (pos >= start + len) {
        start += len;
        continue;
      }
      // With 50 bytes of text before a file range at offset 1000, pos 60 gives within 10 and reads
      // from 1010. A call stops at the end of its piece; the library asks again from there.
      std::uint64_t within = pos - start;
      if (piece.length == 0) {
        std::size_t n = std::min<std::uint64_t>(max, len - within);
        std::memcpy(out, piece.text.data() + within, n);
        return static_cast<ssize_t>(n);
      }
      std::size_t n = std::min<std::uint64_t>(max, len - within);
      std::size_t got = self->body.source->read(piece.offset + within, out, n);
      // The file shrank under us: end the answer rather than send wrong bytes.
      return got > 0 ? static_cast<ssize_t>(got) : MHD_CONTENT_READER_END_WITH_ERROR;
    }
    return MHD_CONTENT_READER_END_OF_STREAM;
  }

  static void release(void* cls) { delete static_cast<StreamReader*>(cls); }
};

MHD_Response* streamed(StreamedBody& body) {
  const auto& pieces = body.pieces;
  if (pieces.empty()) return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  if (pieces.size() == 1 && pieces[0].length > 0) {
    const auto& p = pieces[0];
    if (body.source->fd() < 0)
      return MHD_create_response_from_buffer(static_cast<size_t>(p.length),
                                             const_cast<char*>(body.source->bytes().data() + p.offset),
                                             MHD_RESPMEM_PERSISTENT);
    // The library closes the descriptor it is given; it gets its own.
    int fd = ::dup(body.source->fd());
    // If dup fails, the callback reader below serves the range through the source itself.
    if (fd >= 0) {
      auto* r = MHD_create_response_from_fd_at_offset64(p.length, fd, p.offset);
      if (!r) ::close(fd);
      return r;
    }
  }
  // The body is moved out of the Response, so a streamed one can be converted only once.
  auto* reader = new StreamReader{std::move(body)};
  auto* r = MHD_create_response_from_callback(reader->body.size(), 64 * 1024, &StreamReader::read, reader,
                                              &StreamReader::release);
  // On failure the library has not taken the reader and won't call release.
  if (!r) delete reader;
  return r;
}

}  // namespace

MHD_Response* toMhdResponse(Response& res) {
  // Copied, because res may be gone before the last byte is sent.
  MHD_Response* r = res.stream ? streamed(*res.stream)
                               : MHD_create_response_from_buffer(res.body.size(), res.body.data(), MHD_RESPMEM_MUST_COPY);
  if (!r) return nullptr;
  for (const auto& [name, value] : res.headers) {
    // A refused header is logged and left out; the answer still goes.
    if (MHD_add_response_header(r, name.c_str(), value.c_str()) != MHD_YES)
      logging::printf("http: cabeçalho recusado: {}", name);
  }
  return r;
}

}  // namespace http
