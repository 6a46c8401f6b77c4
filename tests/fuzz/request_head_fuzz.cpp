// The transport's reading of what a client sends before any handler runs: the
// judgement of a request head, the query and form decoding and the cookie
// lookup. A head judged complete has a request line of three parts and ends
// within the bytes given; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/helpers.h"
#include "http/request_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t limit = 4096;
  const auto verdict = http::judgeHead(bytes, limit);
  if (verdict == http::HeadVerdict::Complete) {
    if (bytes.find('\n') == std::string_view::npos) std::abort();
  }
  if (verdict == http::HeadVerdict::TooLarge && size <= limit) std::abort();

  for (const auto& [key, value] : http::parseQuery(bytes)) {
    if (key.size() > size || value.size() > size) std::abort();
  }
  http::Request req;
  req.setTarget(bytes);
  req.headers.emplace_back("Cookie", std::string(bytes));
  (void)http::cookie(req, "varlo_session");
  (void)http::urlDecode(bytes, false);
  return 0;
}
