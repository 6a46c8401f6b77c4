#pragma once
// What an interrupted maintenance step leaves beside the database and in the
// backup folders when the process is killed or the disk fills up: the
// rebuild's new file, the restore's candidate copy, the previous database kept
// during a swap, partial backup copies, uploads copied for an import and
// half-written report workbooks. At start nothing of this process is using
// them any more.
#include <string>
#include <vector>

namespace leftovers {

// Before the database is opened: when the database file is missing but the
// copy kept during a swap is there, the kept copy becomes the database again.
// Returns true when it did.
bool recoverDatabase(const std::string& dbPath);

// Removes the leftovers of the database at dbPath, of the backup folders and
// of the output folder; returns the paths removed.
std::vector<std::string> sweep(const std::string& dbPath, const std::vector<std::string>& backupFolders,
                               const std::string& outputFolder);

}  // namespace leftovers
