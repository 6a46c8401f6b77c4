// The fuzz targets are built without the compiled-in files: messages that the
// code under test looks up in the dictionaries come back as their keys.
#include "assets/assets.h"

namespace assets {

std::optional<std::string_view> find(std::string_view) { return std::nullopt; }
std::vector<std::string> list(std::string_view) { return {}; }
bool isFolder(std::string_view) { return false; }

}  // namespace assets
