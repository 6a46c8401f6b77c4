// The session cookie codec. Any cookie value either fails to decode or gives
// a user whose own cookie decodes to the same user; and any user, whatever
// bytes its fields hold, survives encoding and decoding unchanged, while a
// cookie signed with another key is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/auth/session_signer.h"

namespace {

bool same(const SessionUser& a, const SessionUser& b) {
  return a.ID == b.ID && a.Nome == b.Nome && a.Usuario == b.Usuario && a.Perfil == b.Perfil && a.Lang == b.Lang;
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
  if (!back || !same(*back, user)) std::abort();
  if (other.decode(cookie)) std::abort();
  return 0;
}
