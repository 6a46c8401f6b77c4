#pragma once
// Reads a request body as it arrives: url-encoded forms into fields, multipart
// bodies into fields and temporary files, anything else kept as it came; each
// within the limits of limits.h.
#include <microhttpd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "http/request.h"

namespace http {

class BodyReader {
 public:
  // Decides how the body of req is read; call once the headers are known.
  BodyReader(MHD_Connection* connection, Request& req);
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // The most bytes a body of this request may hold.
  std::uint64_t limit() const { return limit_; }

  // Takes the next bytes; false once the body broke a limit or could not be stored.
  bool feed(const char* data, std::size_t size);
  // Completes the body into the request; false when it broke a limit.
  bool finish();
  // 413 when the body was too large, 500 when it could not be stored.
  int failureStatus() const { return failureStatus_; }

 private:
  static MHD_Result onPart(void* cls, MHD_ValueKind kind, const char* key, const char* filename,
                           const char* contentType, const char* transferEncoding, const char* data, uint64_t off,
                           size_t size);
  bool storeFileBytes(const char* data, std::size_t size);

  enum class Kind { Raw, UrlEncoded, Multipart } kind_ = Kind::Raw;
  Request& req_;
  MHD_PostProcessor* parts_ = nullptr;
  std::uint64_t limit_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t fieldBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
  std::FILE* file_ = nullptr;  // the file part being written
  int failureStatus_ = 0;
};

// Removes the temporary files of the uploads.
void removeUploads(Request& req);

}  // namespace http
