#pragma once
// Bank statements exported as CSV: the bytes are decoded, and the delimiter,
// the header row, the order of day and month and the decimal separator are
// worked out from the file itself. The user may correct each of them.
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "import/csv_reader.h"

enum class DateOrder { DMY, MDY, YMD };

struct CsvLayout {
  char Delimiter = ',';
  std::string Encoding;     // as read: UTF-8, WINDOWS-1252, ...
  bool HasHeader = true;
  DateOrder Order = DateOrder::DMY;
  char Decimal = ',';
};

// What the user chose to override; unset parts are detected.
struct CsvLayoutChoice {
  std::optional<char> Delimiter;
  std::optional<bool> HasHeader;
  std::optional<DateOrder> Order;
  std::optional<char> Decimal;
};

struct CsvStatement {
  CsvLayout Layout;
  std::vector<std::string> Columns;  // the header's texts, or "1", "2", ... without one
  std::vector<CsvRecord> Rows;       // the records after the header
  std::vector<std::size_t> RowNumbers;  // each row's record number in the file (1-based)
};

// Reads the statement. Records before the header (an account summary some
// banks put first) are left out; empty records are skipped.
Result<CsvStatement> readCsvStatement(const std::string& bytes, const CsvLayoutChoice& choice, const std::string& lang);

// A statement date in the given order ("15/12/2026", "12-15-26", "2026.12.15",
// a time after it is ignored) as YYYY-MM-DD, or nothing when it is no
// calendar date.
std::optional<std::string> readStatementDate(const std::string& text, DateOrder order);

// An amount with the given decimal separator: currency signs and spaces go, the
// other separator groups thousands, and a minus (leading or trailing),
// parentheses or a trailing D mark it negative. Nothing when it does not read.
std::optional<double> readStatementAmount(const std::string& text, char decimal);

const char* dateOrderName(DateOrder order);  // "dmy", "mdy", "ymd"
std::optional<DateOrder> dateOrderFromName(const std::string& name);
