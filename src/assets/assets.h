#pragma once
// Files compiled into the executable: page templates ("templates/..."),
// static files ("static/..."), dictionaries ("lang/...") and template
// workbooks ("spreadsheets/...").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

std::optional<std::string_view> find(std::string_view name);

// Names of the compiled-in files that start with prefix, sorted.
std::vector<std::string> list(std::string_view prefix);

// True when name is a folder of the embedded tree ("static/vendor" or "static/vendor/").
bool isFolder(std::string_view name);

}  // namespace assets
