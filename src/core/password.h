#pragma once
// bcrypt password hashes (cost 10, $2b$; $2a$ and $2y$ verify too).
#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace password {

// bcrypt reads at most 72 bytes; a longer password is refused rather than
// silently cut, and so is one holding a NUL byte, which would end it early.
inline constexpr std::size_t kMaxBytes = 72;

Result<std::string> hash(std::string_view plain);
// True only when hash is a bcrypt hash of plain.
bool matches(std::string_view plain, const std::string& hash);

}  // namespace password
