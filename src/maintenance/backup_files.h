#pragma once
// File-level pieces of the backup store: names, stamps, classification, sizes
// for display and the folder checks the pages show.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/result.h"

namespace backup_files {

// Local date and time as 2025_03_07_14_05_09.
std::string stamp(std::chrono::system_clock::time_point t);

// "<stamp>_varlo.sqlite" and "<stamp>_varlo_auto_<reason>.sqlite".
std::string manualName(const std::string& stamp);
std::string safetyName(const std::string& stamp, const std::string& reason);

// A name the listing shows: ends in ".sqlite" in any case.
bool isBackupName(const std::string& name);
// A backup taken automatically before a destructive operation.
bool isSafetyName(const std::string& name);

// The last path element of a name typed or sent by a user ("../a/b.sqlite" is
// "b.sqlite"), so that it can only ever name a file inside the folder.
std::string baseName(const std::string& name);

// Date-time text "YYYY-MM-DD HH:MM:SS" of a file time in local time.
std::string fileTimeText(std::chrono::system_clock::time_point t);

// Creates the folder and its missing parents with permission 0775.
Result<> makeFolders(const std::string& folder);

// Whether this process may create files in folder: it is a folder and the
// system grants write and search access to it.
bool canCreateFilesIn(const std::string& folder);

// Gives to the permission bits of the file that takes another's place;
// nothing happens when from cannot be read.
void keepMode(const std::string& from, const std::string& to);

// Absolute form of path against the working directory (path itself when that fails).
std::string absolute(const std::string& path);

}  // namespace backup_files
