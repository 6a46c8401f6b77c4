#pragma once
// Writes rows of text read from an outside source into one of the tables an
// import may fill, matching the source's header to the table's columns as the
// database describes them. One call is one transaction: the whole table is
// stored, or nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "db/sqlite.h"
#include "import/csv_reader.h"

// One source column matched to a table column.
struct ColMapping {
  std::size_t SourceIndex = 0;  // position in the source's header
  std::string DbColName;        // as the database spells it
  std::string ColType;          // declared type, in capitals
  bool IsPK = false;
};

// fluxo, contas, planodecontas or planosubcontas, compared trimmed and lowered.
bool isImportableTable(const std::string& table);

// How many rows an importable table holds now; other names are refused.
Result<std::int64_t> countImportableRows(db::Database& database, const std::string& table);

// Returns the number of rows written. Replace mode empties the table first;
// append mode keeps the stored rows, and a key already present adds a new
// entry in fluxo and overwrites the stored row in the other tables.
//
// A date the rules do not turn into a calendar date, or an amount that does
// not read as a number, refuses the whole import, naming its row, column and
// value; nothing is written then. Messages are in lang.
Result<std::int64_t> ImportTableRows(db::Connection& conn, const std::string& table,
                                     const std::vector<std::string>& header, const std::vector<CsvRecord>& rows,
                                     bool replace, const std::string& lang = "pt");
Result<std::int64_t> ImportTableRows(db::Database& database, const std::string& table,
                                     const std::vector<std::string>& header, const std::vector<CsvRecord>& rows,
                                     bool replace, const std::string& lang = "pt");

inline Result<std::int64_t> ImportFluxoRows(db::Database& database, const std::vector<std::string>& header,
                                            const std::vector<CsvRecord>& rows, bool replace) {
  return ImportTableRows(database, "fluxo", header, rows, replace);
}
