#pragma once
// Whether a path names a plain file that really lies inside a folder: not a
// symbolic link itself, and inside the folder once every link on the way is
// resolved. A link planted in a served folder never leads out of it.
#include <filesystem>

namespace contained_file {

bool isPlainFileInside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace contained_file
