#pragma once
#include <memory>
#include <string>

#include "core/result.h"
#include "db/database.h"

namespace db {

// Opens (creating) the database file, migrates and seeds it, and publishes the
// handle as the process-wide one. An empty path means varlo.sqlite in the
// working directory.
Result<std::shared_ptr<Database>> InitDB(const std::string& path);

// Migration and seed over an already published handle (also used after a swap).
Result<> prepareDatabase(Database& handle);

}  // namespace db
