#pragma once
// Judges the head of a request (request line and header fields) from the bytes
// that have arrived so far, before the library that serves the connection sees
// them: a head it would answer without the protective headers, or not answer
// at all, is answered here instead.
#include <cstddef>
#include <string_view>

namespace http {

enum class HeadVerdict {
  Incomplete,          // no end of the head yet, and room for more
  Complete,            // a well-formed head; the connection may be served
  Malformed,           // 400
  TooLarge,            // 431: no end of the head within the limit
  VersionUnsupported,  // 505
};

// bytes: the start of the connection's input; limit: the most bytes a head may take.
HeadVerdict judgeHead(std::string_view bytes, std::size_t limit);

}  // namespace http
