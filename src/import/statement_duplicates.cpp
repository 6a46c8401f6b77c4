/*
 * Counts the stored entries under a key of date, cents and either bank id or trimmed description,
 * then lets each readable line use up one count. Both sides build their keys with the same
 * byFitid, otherwise they would never meet.
 */
#include "import/statement_duplicates.h"

#include <cmath>
#include <map>
#include <tuple>

#include "core/strings.h"

namespace {

using Key = std::tuple<std::string, std::int64_t, std::string>;

Key keyOf(const std::string& date, std::int64_t cents, const std::string& fitid, const std::string& description,
          bool byFitid) {
  return {date, cents, byFitid ? fitid : str::trim(description)};
}

}  // namespace

// Rounds instead of truncating: 19.99 * 100.0 falls just below 1999 in binary and would lose a
// cent.
std::int64_t toCents(double amount) { return std::llround(amount * 100.0); }

std::vector<bool> markDuplicates(const std::vector<StatementLine>& lines, const std::vector<StoredEntry>& stored,
                                 bool byFitid) {
  std::map<Key, std::size_t> available;
  for (const auto& e : stored) {
    if (byFitid && e.Fitid.empty()) continue;
    ++available[keyOf(e.Date, e.Cents, e.Fitid, e.Description, byFitid)];
  }
  std::vector<bool> duplicate(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (!l.readable() || (byFitid && l.Fitid.empty())) continue;
    auto it = available.find(keyOf(l.Date, toCents(l.Amount), l.Fitid, l.Description, byFitid));
    if (it == available.end() || it->second == 0) continue;
    --it->second;
    duplicate[i] = true;
  }
  return duplicate;
}
