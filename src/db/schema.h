#pragma once
#include "core/result.h"
#include "db/sqlite.h"

namespace db {

// Brings the schema up to date: conditional CREATEs, additive column changes,
// the indexes, then clean-up of NULLs in the entries table. Fails only when a
// CREATE fails.
Result<> migrateSchema(Connection& conn);

}  // namespace db
