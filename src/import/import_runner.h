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

// The shared database as the target of an import.
TableImporter importInto(db::Database& target);

Result<> RunMDBImport(db::Database& target, const std::string& source, const std::vector<std::string>& tables,
                      bool replace);
