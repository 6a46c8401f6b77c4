#pragma once
// The indexes of the entries table and the start-up clean-up of the values the
// ledger queries do not expect. Both run on every file the program opens
// (start, restore, rebuild), after the tables exist.
#include "core/result.h"
#include "db/sqlite.h"

namespace db {

// Creates the missing indexes (IF NOT EXISTS: a file that has them is left as
// it is, one from before gets them once). Fails when an index cannot be built.
Result<> createEntryIndexes(Connection& conn);

// Replaces the NULLs (and empty deletion markers) that imports, restores and
// other programs may leave in the entries table. Looks them up through a
// partial index that holds only such rows, so a clean table costs nothing.
void normaliseEntries(Connection& conn);

}  // namespace db
