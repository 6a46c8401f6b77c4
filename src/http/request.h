#pragma once
// One HTTP request as handlers see it: the library that received it stays out of sight.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fields.h"

namespace http {

// A file part of a multipart body, already written to a temporary file that
// lives until the answer has been sent.
struct UploadedFile {
  std::string field;
  std::string filename;
  std::string contentType;
  std::filesystem::path path;
  std::uint64_t size = 0;
};

struct Request {
  std::string method;
  std::string path;   // percent-decoded, without the query
  std::string query;  // as sent, without "?"
  FieldPairs headers;   // in arrival order; names as sent
  FieldPairs form;      // fields of a url-encoded or multipart body, in order
  std::vector<UploadedFile> files;
  std::string body;   // a body of any other type, as sent
  std::string peer;   // address of the client ("127.0.0.1", "::1")
  // Why the body was not read, for routes that answer an oversized upload
  // themselves; empty when it was read whole.
  std::string bodyRefusal;

  // The first value of a header (names compare without case), or "".
  std::string header(std::string_view name) const;
  std::vector<std::string> headerValues(std::string_view name) const;
  bool hasHeader(std::string_view name) const;

  // Splits "path?query" into path (decoded) and query.
  void setTarget(std::string_view target);
};

bool sameHeaderName(std::string_view a, std::string_view b);

}  // namespace http
