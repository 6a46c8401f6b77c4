#pragma once
// Opening a file with the desktop's default program for its type.
#include <string>

#include "core/result.h"

// Starts xdg-open, found on the executable search path, with the absolute form
// of path (path as given when it cannot be made absolute) as its only
// argument, and returns without waiting for it. Fails when xdg-open is not
// there or cannot be started; what it then does is the desktop's business.
// A started opener is logged (one line naming the file) before this returns.
Result<> OpenFileInOS(const std::string& path);
