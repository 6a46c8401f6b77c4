#pragma once
// The CSV file the ledger exports, read back: its headers (the fixed ones and
// those of the grid in any of the three languages) name the entry's fields, and
// the box and category arrive as names that are turned back into codes.
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/sqlite.h"
#include "import/csv_reader.h"

namespace ledger_export {

// The fluxo column each header entry stands for, when every entry is a header
// of the exported ledger and the movement date and an amount are among them.
std::optional<std::vector<std::string>> recognise(const std::vector<std::string>& header);

// The rows with the box name, the category and the status turned into the
// codes the table holds. A name the database does not know is refused with its
// row and column (labels are the file's own header texts).
Result<std::vector<CsvRecord>> toColumns(db::Connection& conn, const std::vector<std::string>& columns,
                                         const std::vector<std::string>& labels, const std::vector<CsvRecord>& rows,
                                         const std::string& lang);

}  // namespace ledger_export
