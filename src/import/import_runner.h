#pragma once
// The pieces the import window and the command line put together: the table
// list of the command line, the shared database as the target, and the safety
// backup before anything is replaced.
#include <string>
#include <vector>

#include "core/result.h"
#include "import/import_tables.h"
#include "db/database.h"

// "todas", "all" or empty: contas, planodecontas, fluxo; otherwise the
// comma-separated names, trimmed, empty pieces dropped, order kept.
std::vector<std::string> importTableList(const std::string& value);

// The shared database as the target of an import, with messages in lang.
TableImporter importInto(db::Database& target, std::string lang = "pt");

// The importer with a safety backup before the first table it replaces:
// takeBackup copies the database and returns the copy's name (kept in *taken).
// When the copy fails, that table and every later one it would replace are
// refused with the copy's error, so nothing is replaced without a backup.
TableImporter safetyBackupFirst(TableImporter write, std::function<Result<std::string>()> takeBackup,
                                std::string* taken);

