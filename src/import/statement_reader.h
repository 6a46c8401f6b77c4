#pragma once
// A bank statement file, whatever its format, as lines ready for the preview
// and the import: OFX and QFX through LibOFX, anything else as CSV with the
// layout and columns detected, remembered for the box, or chosen by the user.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "import/statement_csv.h"
#include "import/statement_line.h"
#include "import/statement_mapping.h"

struct StatementRequest {
  CsvLayoutChoice Layout;                  // the user's corrections, if any
  std::optional<StatementMapping> Mapping;  // the user's columns, if chosen
  std::optional<nlohmann::json> Remembered;  // the box's last confirmed choices
};

struct ReadStatement {
  bool Ofx = false;
  CsvStatement Csv;          // CSV only: layout, header and records
  StatementMapping Mapping;  // CSV only
  bool UsedRemembered = false;
  std::vector<StatementLine> Lines;
};

Result<ReadStatement> readStatement(const std::string& path, const StatementRequest& request, const std::string& lang);
