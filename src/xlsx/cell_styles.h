#pragma once
// The cell formats of the workbooks this program makes itself (a new
// workbook and the streamed sheet): a fixed table, so callers name a format
// instead of an index. Dates use the built-in short date and date-time
// formats, which a spreadsheet program shows in its reader's regional form.
#include <optional>
#include <string_view>

namespace xlsx {

enum class CellStyle : int {
  Default = 0,
  Bold = 1,       // headings and total labels
  Date = 2,       // built-in 14: the short date
  DateTime = 3,   // built-in 22: short date and time
  Money = 4,      // built-in 4: #,##0.00
  Integer = 5,    // built-in 1: 0
  BoldMoney = 6,  // totals
};

inline int styleIndex(CellStyle s) { return static_cast<int>(s); }

// The styles part that defines the formats above, with its XML declaration.
std::string_view stylesPart();

// The spreadsheet serial number of a stored date or date-time
// ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", optionally with "T" and "Z" or a
// fraction of a second): days since 1899-12-30, the time as the fraction.
// nullopt when the text is not a real calendar date in that form.
std::optional<double> dateSerial(std::string_view stored);

}  // namespace xlsx
