#pragma once
// The trigram index of the entries' texts (description, document, notes): a
// full-text table over the entries table whose rows are kept in step by
// triggers, so that a write by any program that opens the file updates it in
// the same transaction. The ledger filter asks it for candidates and still
// applies its own LIKE to them, so the index only ever narrows a search.
#include <string_view>

#include "core/result.h"
#include "db/sqlite.h"

namespace db {

inline constexpr std::string_view kEntryTextIndex = "fluxo_texto";

// Creates the index, fills it from the entries and adds its triggers when the
// file lacks any of them; a file that has them all is left as it is (a look-up
// in the catalogue). A file whose triggers went missing (the entries table
// was replaced by another program, say) gets its index rebuilt, since writes
// made meanwhile did not reach it.
Result<> createEntryTextIndex(Connection& conn);

// DELETE FROM fluxo, with the index emptied in one step instead of entry by
// entry through the delete trigger (minutes on a large ledger). Runs inside
// the caller's transaction; should it stop half-way outside one, the missing
// trigger makes the next start rebuild the index.
Result<> deleteAllEntries(Connection& conn);

// True for the index's table and the tables SQLite keeps beside it: they are
// derived from the entries and are rebuilt rather than copied.
bool isEntryTextIndexTable(std::string_view table);

}  // namespace db
