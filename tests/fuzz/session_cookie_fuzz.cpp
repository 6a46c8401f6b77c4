// The session cookie codec. Any cookie value either fails to decode or gives
// a user whose own cookie decodes to the same user; any user whose texts are
// UTF-8 survives encoding and decoding unchanged (other bytes are replaced by
// U+FFFD on purpose); and a cookie signed with another key is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/auth/session_signer.h"

namespace {

bool same(const SessionUser& a, const SessionUser& b) {
  return a.ID == b.ID && a.Nome == b.Nome && a.Usuario == b.Usuario && a.Perfil == b.Perfil && a.Lang == b.Lang;
}

bool isUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const session::Signer signer("fuzz-session-key-0123456789abcdefghijklm");
  static const session::Signer other("another-session-key-0123456789abcdefghij");
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (auto user = signer.decode(text)) {
    auto again = signer.decode(signer.encode(*user));
    if (!again || !same(*again, *user)) std::abort();
  }

  // The same bytes as the fields of a user, split at NUL bytes.
  std::string fields[4];
  std::size_t at = 0;
  for (auto& f : fields) {
    auto end = text.find('\0', at);
    f = text.substr(std::min(at, text.size()), end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  SessionUser user{static_cast<std::int64_t>(size) - 7, fields[0], fields[1], fields[2], fields[3]};
  const std::string cookie = signer.encode(user);
  auto back = signer.decode(cookie);
  if (!back) std::abort();
  const bool utf8 = isUtf8(fields[0]) && isUtf8(fields[1]) && isUtf8(fields[2]) && isUtf8(fields[3]);
  if (utf8 && !same(*back, user)) std::abort();
  if (other.decode(cookie)) std::abort();
  return 0;
}
