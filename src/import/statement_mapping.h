#pragma once
// Which column of a CSV statement holds what: proposed from the header's words
// (in Portuguese, English or Spanish) and the cells' contents, corrected by the
// user, remembered per cash box, and applied to turn records into lines.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/statement_csv.h"
#include "import/statement_line.h"

struct StatementMapping {
  // Column positions; -1 when the file has no such column.
  int Date = -1;
  int Description = -1;
  int Document = -1;
  int Amount = -1;  // one signed column...
  int In = -1;      // ...or separate columns of income
  int Out = -1;     // and of expense
  int Category = -1;

  bool complete() const { return Date >= 0 && (Amount >= 0 || In >= 0 || Out >= 0); }
};

StatementMapping proposeMapping(const CsvStatement& statement);

// One line per record. A date or an amount that does not read is recorded as a
// problem of the line, under the column's header text.
std::vector<StatementLine> applyMapping(const CsvStatement& statement, const StatementMapping& mapping);

// The choices kept for a box: the layout the user confirmed and the mapping,
// tied to the header they were made for.
nlohmann::json rememberedChoices(const CsvStatement& statement, const StatementMapping& mapping);

// The remembered choices, when they were made for a file with this header.
struct RememberedChoices {
  CsvLayoutChoice Layout;
  StatementMapping Mapping;
};
std::optional<RememberedChoices> recallChoices(const nlohmann::json& stored, const std::vector<std::string>& columns);
