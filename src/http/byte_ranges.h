#pragma once
// Range requests over a file or a compiled-in resource. A client gets at most
// kMaxRanges non-overlapping ranges; anything else (too many, overlapping,
// malformed, or a multipart answer that would outgrow the file itself) is
// answered with the whole content, so no answer is ever larger than the file.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "http/request.h"
#include "http/response.h"

namespace http {

inline constexpr std::size_t kMaxRanges = 8;

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  std::uint64_t length() const { return last - first + 1; }
};

struct RangePlan {
  enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
  std::vector<ByteRange> ranges;  // in the order the client asked for them
};

RangePlan planRanges(std::string_view rangeHeader, std::uint64_t size);

// Answers source as the whole content (200), its ranges (206) or 416, with Accept-Ranges.
void sendBytes(const Request& req, Response& res, std::shared_ptr<ByteSource> source, std::string_view contentType);

}  // namespace http
