#pragma once
// The reader of the dictionary files (a PHP array literal, one entry a line).
#include <istream>
#include <map>
#include <string>

namespace i18n {

// Reads one dictionary file: one "key => value," entry per line, everything else skipped.
// A line longer than 65536 bytes ends the reading; what was read before it is kept.
std::map<std::string, std::string> parsePHPArray(std::istream& in);

}  // namespace i18n
