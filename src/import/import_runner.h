#pragma once
// Command-line import of a legacy Access database.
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

Result<> RunMDBImport(db::Database& target, const std::string& source, const std::vector<std::string>& tables,
                      bool replace);
