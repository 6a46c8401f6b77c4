#pragma once
// Writing a copy of the open database to a backup file.
#include <cstdint>
#include <expected>
#include <string>

#include "core/result.h"
#include "db/database.h"

namespace backup_copy {

// Which step of a copy failed; the callers word their errors by it.
enum class Step { Read, Write, Empty };

struct Failure {
  Step step;
  Error error;
};

// Writes a copy of the database to dest, replacing a file of that name, and
// returns its size: a transaction-consistent copy through the handle (VACUUM
// INTO, which carries what still sits in the write-ahead log), or, when the
// handle cannot give a connection, SQLite's backup copy from a connection of
// its own. Read means the database could not be opened for the copy. Succeeds only when dest
// ends up as a non-empty file (permission 0664).
std::expected<std::int64_t, Failure> copyDatabase(db::Database& db, const std::string& dest);

// A copy saved under its own name in folder, and its size.
struct Saved {
  std::string name;
  std::int64_t size;
};

// Copies as copyDatabase does, under name or, when a file of that name is
// already there (another backup of the same second), under the first free
// "<stem>_2.sqlite", "<stem>_3.sqlite"... Backups of this process run one at
// a time, so concurrent ones neither share a name nor a partial file and none
// replaces another.
std::expected<Saved, Failure> copyToFreeName(db::Database& db, const std::string& folder, const std::string& name);

}  // namespace backup_copy
