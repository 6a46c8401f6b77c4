// The dictionary reader (files a user may drop next to the program to
// correct a text): any bytes give a map of non-empty keys without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "i18n/php_array.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& [key, value] : i18n::parsePHPArray(in)) {
    if (key.empty() || key.size() > size || value.size() > size) std::abort();
  }
  return 0;
}
