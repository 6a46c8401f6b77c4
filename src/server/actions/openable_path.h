#pragma once
// Which files a page may ask this machine's desktop to open: only those below
// the output folder "saida" or the backup folder "backups" of the working
// directory, named by a relative path that does not climb out.
#include <optional>
#include <string>
#include <string_view>

// The requested path with one leading "/" removed and cleaned ("a//b/./c/../d"
// becomes "a/b/d"), or nullopt when it is absolute, climbs out with "..",
// holds a NUL byte or does not start with "saida/" or "backups/".
std::optional<std::string> openablePath(std::string_view requested);
