#pragma once
// Whole-file writes that never leave a half-written file under the final name.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace files {

enum class Existing { Replace, Keep };

// Writes data to a temporary file beside path and moves it into place with the
// given permission. With Existing::Keep a file already at path (even one that
// appears meanwhile) stays, and the call fails.
Result<> writeAtomically(const std::string& path, std::string_view data, mode_t mode,
                         Existing existing = Existing::Replace);

// The same for a file that a library writes itself: write is given a new
// empty file beside path (its name holds ".tmp-") to fill, and the file is
// moved into place with the given permission only once write has succeeded.
// An existing file at path is replaced.
Result<> writeAtomicallyThrough(const std::string& path, mode_t mode,
                                const std::function<Result<>(const std::string& tempPath)>& write);

// Creates path and its missing parents, each new folder with the given mode
// whatever the umask. A folder that already exists keeps its mode: a user may have
// closed one on purpose. Fails when path cannot be made a folder.
Result<> ensureFolder(const std::string& path, mode_t mode);

}  // namespace files
