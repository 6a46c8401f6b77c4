#pragma once
// Writing CSV fields and records. The two CSV files the program hands out
// read differently in a spreadsheet (separator, line end, which texts could
// run as a formula, which leading blanks a reader would trim), so each names
// its rules and both share the quoting.
#include <string>
#include <string_view>
#include <vector>

namespace csv_fields {

// Which blank at the start of a field makes it quoted (a reader that trims
// would otherwise lose it).
enum class LeadingBlank {
  Space,          // only the ASCII space
  UnicodeSpace,   // any Unicode white space, control blanks included
};

struct Rules {
  char separator;
  std::string_view lineEnd;
  // A typed text starting with one of these gets a leading apostrophe, so a
  // spreadsheet shows it instead of running it as a formula.
  std::string_view formulaStarts;
  // A lone "+" or "-" runs nothing and is written as it is.
  bool loneSignIsPlain;
  LeadingBlank leadingBlank;
};

bool startsWithUnicodeSpace(std::string_view s);

// The text as a spreadsheet must show it: an apostrophe before a formula start.
std::string asText(std::string_view text, const Rules& rules);

// One field, quoted when it holds a quote, a line break or the separator, or
// starts with a blank the rules name.
void appendField(std::string& out, std::string_view field, const Rules& rules);

// The fields with the separator between them and the line end after them.
void appendRecord(std::string& out, const std::vector<std::string>& fields, const Rules& rules);
void appendRecord(std::string& out, std::initializer_list<std::string_view> fields, const Rules& rules);

}  // namespace csv_fields
