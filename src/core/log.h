#pragma once
// Log lines go to standard error, each prefixed with the local date and time
// ("YYYY/MM/DD HH:MM:SS ").
#include <fmt/core.h>

#include <string>

namespace logging {

void line(const std::string& text);

template <class... Args>
void printf(fmt::format_string<Args...> f, Args&&... args) {
  line(fmt::format(f, std::forward<Args>(args)...));
}

// Writes the line and ends the process with status 1.
[[noreturn]] void fatal(const std::string& text);

}  // namespace logging
