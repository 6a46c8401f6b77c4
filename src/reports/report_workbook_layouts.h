#pragma once
// The six report layouts of the workbook export: each writes its headings in
// row 5 and its rows from row 6 of the one sheet, then its totals. A query that
// fails ends the writing there and its error is returned; what was written
// stays.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/sqlite.h"
#include "reports/reports.h"
#include "xlsx/sheet_stream.h"

namespace reports {

// Cells of the report's sheet by column number (1 = A) and row number. The
// sheet is streamed, so cells come in reading order (row by row, left to
// right); the ones passed over stay empty.
class ReportSheet {
 public:
  explicit ReportSheet(xlsx::SheetStream& sheet) : sheet_(sheet) {}
  void text(std::uint32_t column, std::uint32_t row, std::string_view value);
  // Every number of a report is an amount of money.
  void number(std::uint32_t column, std::uint32_t row, double value);
  // A stored date as a real date; a text that is no date, as the page shows it.
  void date(std::uint32_t column, std::uint32_t row, const std::string& stored, std::string_view lang);

 private:
  // Passes over the cells before this one; false for a cell already behind.
  bool moveTo(std::uint32_t column, std::uint32_t row);

  xlsx::SheetStream& sheet_;
};

inline constexpr std::uint32_t kHeadingRow = 5;
inline constexpr std::uint32_t kFirstDataRow = 6;

Result<> writeListagemSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);
Result<> writeSinteticoSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);
Result<> writeAnaliticoSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);
Result<> writeFluxoFuturoSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);
Result<> writeDreSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);
Result<> writeCurvaAbcSheet(db::Connection& conn, const ReportInput& in, ReportSheet& sheet);

}  // namespace reports
