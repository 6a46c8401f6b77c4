#pragma once
// Importing the tables of one source file one after the other, each in its own
// transaction, for the import dialog and the command line.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/result.h"
#include "import/csv_reader.h"

// Writes rows into a table and returns how many were written (the table import
// engine, usually over the shared database).
using TableImporter = std::function<Result<std::int64_t>(const std::string& table, const std::vector<std::string>& header,
                                                         const std::vector<CsvRecord>& rows, bool replace)>;

// The tables a request names: "todas" or "all" means fluxo for a CSV or text
// file and contas, planodecontas, fluxo (in that order) for an Access file;
// any other value is the one table it names.
std::vector<std::string> importTablesFor(const std::string& tableName, const std::string& sourcePath);

struct TableOutcome {
  enum class Kind { Imported, NoRows, ExtractionFailed, ImportFailed };
  std::string table;
  Kind kind = Kind::NoRows;
  std::int64_t read = 0;     // data rows read, blank ones included
  std::int64_t written = 0;
  std::string error;         // why extraction or import failed
};

struct ImportSummary {
  std::vector<TableOutcome> tables;
  std::int64_t read = 0;     // summed over the imported tables
  std::int64_t written = 0;
};

// Extracts and imports each table in order. With a single table its failure is
// the answer; with several, a table that fails is recorded and the others go on.
// Messages in lang.
Result<ImportSummary> importTables(const std::string& sourcePath, const std::vector<std::string>& tables,
                                   bool replace, const TableImporter& importer, const std::string& lang = "pt");

// One table's part of the summary ("fluxo: 3 lidos/3 inseridos").
std::string outcomePart(const TableOutcome& outcome, const std::string& lang = "pt");

// "Importação concluída! " with every part, and the replace notice.
std::string importSummaryMessage(const ImportSummary& summary, bool replace, const std::string& lang = "pt");

// The command-line import: progress lines on out, stopping at the first
// failure; tables imported before it stay imported.
Result<> runConsoleImport(std::ostream& out, const std::string& sourcePath, const std::vector<std::string>& tables,
                          bool replace, const TableImporter& importer);
