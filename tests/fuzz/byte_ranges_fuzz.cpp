// Range requests: whatever the Range header, a partial answer holds at most
// kMaxRanges ranges, each inside the file, none overlapping another.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "http/byte_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t fileSize;
  std::memcpy(&fileSize, data, 4);
  fileSize %= 1u << 20;
  const std::string_view header(reinterpret_cast<const char*>(data + 4), size - 4);
  auto plan = http::planRanges(header, fileSize);
  if (plan.kind != http::RangePlan::Kind::Partial) return 0;
  if (plan.ranges.empty() || plan.ranges.size() > http::kMaxRanges) std::abort();
  auto sorted = plan.ranges;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i].first > sorted[i].last || sorted[i].last >= fileSize) std::abort();
    if (i && sorted[i].first <= sorted[i - 1].last) std::abort();
  }
  return 0;
}
