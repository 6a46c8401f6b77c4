#pragma once
// Random names and ids nobody can guess, from the system's secure generator.
#include <cstddef>
#include <string>

namespace random_token {

// bytes random bytes as lower-case hexadecimal (twice as many digits).
std::string hex(std::size_t bytes);

}  // namespace random_token
