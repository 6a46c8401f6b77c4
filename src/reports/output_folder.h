#pragma once
// The folder "saida" of the working directory, where every workbook a report
// produces is kept (and served under /saida/).
#include <functional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/result.h"

namespace output_folder {

inline constexpr const char* kFolder = "saida";

// "YYYYMMDD_HHMMSS" in local time, the stamp of the saved names.
std::string stamp(clock_text::TimePoint when);

// "name" with an underscore and 16 random hexadecimal digits before its
// extension ("a_20240315_101500.xlsx" -> "a_20240315_101500_<16 hex>.xlsx").
std::string unguessable(std::string_view name);

// Writes data under the unguessable form of name in folder (permission 0644);
// the folder is created with permission 0775 when missing. The files of one
// user's reports are never found by guessing a title and a time. Returns the
// path written ("saida/<name>_<token>.xlsx").
Result<std::string> save(const std::string& name, std::string_view data, const std::string& folder = kFolder);

// The same for a file too large to hold in memory: write creates it at the
// path it is given (a temporary name beside the final one, which appears only
// once write has succeeded).
Result<std::string> saveThrough(const std::string& name,
                                const std::function<Result<>(const std::string& path)>& write,
                                const std::string& folder = kFolder);

}  // namespace output_folder
