#pragma once
// How one imported text becomes the value stored in a column, judged by the
// column's declared type and name.
#include <string>
#include <string_view>

#include "db/sqlite.h"

namespace import_values {

// Header text reduced for comparison: lower case, accents dropped, every run of
// other characters one space ("Data Atualização" -> "data atualizacao").
std::string headerWords(const std::string& header);

// The cell trimmed, then stripped of surrounding double and single quotes.
std::string clean(std::string_view cell);

// A cell that carries no value: empty once cleaned, or the word null in any case.
bool isEmpty(std::string_view cleaned);

// Day/month/year texts become year-month-day (two-digit years below 70 are
// 20xx, the others 19xx), keeping a time that follows; other texts are kept.
std::string normalizeDate(const std::string& value);

// Drops currency signs. When both separators occur, the last one is the
// decimal separator and the other groups thousands ("1.234,56" and "1,234.56"
// both become "1234.56"); a lone comma is a decimal comma ("1,5" becomes "1.5").
std::string normalizeNumber(const std::string& value);

// Whether a normalised amount reads, whole, as a finite number.
bool readsAsNumber(const std::string& normalised);

// Whether a normalised date is a real calendar date: year-month-day, optionally
// followed by a time of hours:minutes or hours:minutes:seconds.
bool isCalendarDate(const std::string& normalised);

// Which rule a column follows, from its declared type (in capitals) and its
// name (in lower case): date, then number, then boolean, else text.
enum class ValueRule { Date, Number, Boolean, Text };
ValueRule valueRuleFor(const std::string& colType, const std::string& colName);

db::Value applyValueRule(ValueRule rule, const std::string& value);

}  // namespace import_values

// The value to bind for a cleaned, non-empty cell: the date rule, then the
// number rule, then the boolean rule (type in capitals, name in lower case).
db::Value normalizeValueForDb(const std::string& value, const std::string& colType, const std::string& colName);
