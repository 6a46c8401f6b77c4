#include "import/import_runner.h"

#include <iostream>

#include "core/strings.h"
#include "import/table_import.h"

std::vector<std::string> importTableList(const std::string& value) {
  if (value.empty() || value == "todas" || value == "all") return {"contas", "planodecontas", "fluxo"};
  std::vector<std::string> out;
  for (auto& piece : str::split(value, ',')) {
    auto name = str::trim(piece);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

TableImporter importInto(db::Database& target) {
  return [&target](const std::string& table, const std::vector<std::string>& header, const std::vector<CsvRecord>& rows,
                   bool replace) { return ImportTableRows(target, table, header, rows, replace); };
}

Result<> RunMDBImport(db::Database& target, const std::string& source, const std::vector<std::string>& tables,
                      bool replace) {
  return runConsoleImport(std::cout, source, tables, replace, importInto(target));
}
