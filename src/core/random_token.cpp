#include "core/random_token.h"

#include <openssl/rand.h>

#include <random>
#include <vector>

namespace random_token {

std::string hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    // The generator failed to seed: the system's device is the next best source.
    std::random_device device;
    for (auto& b : raw) b = static_cast<unsigned char>(device());
  }
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : raw) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace random_token
