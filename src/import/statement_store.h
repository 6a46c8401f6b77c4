#pragma once
// What bank statement imports keep in the database: the entries they add to a
// box (with the bank's transaction id), and the column choices per box.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "db/database.h"
#include "import/statement_duplicates.h"
#include "import/statement_line.h"

struct StatementOutcome {
  std::int64_t Added = 0;
  std::int64_t Skipped = 0;  // duplicates left out
  std::int64_t Refused = 0;  // lines with an unreadable value
};

// What the user confirmed for each line.
struct StatementChoice {
  bool IncludeDuplicate = false;  // ticked although it matches an entry of the box
  std::int64_t Category = 0;
};

class ExtratoRepository {
 public:
  explicit ExtratoRepository(db::Database& db) : db_(db) {}

  // Whether the box exists and the user may write into it: administrators
  // into any box, others into boxes not reserved to administrators.
  Result<bool> BoxUsable(std::int64_t box, bool admin);

  // The entries of the box (not deleted) dated between two days, inclusive.
  Result<std::vector<StoredEntry>> EntriesOfBox(std::int64_t box, const std::string& from, const std::string& to);

  Result<std::optional<nlohmann::json>> LoadChoices(std::int64_t box);

  // Writes the readable lines that are not duplicates (or were ticked) as open
  // entries of the box, stamped with the login and the local time, in one
  // transaction that also stores the column choices when given. Duplicates are
  // judged again inside the transaction, so a statement sent twice at once
  // still lands once.
  Result<StatementOutcome> ImportLines(std::int64_t box, const std::vector<StatementLine>& lines,
                                       const std::vector<StatementChoice>& choices, bool byFitid,
                                       const std::string& login, const std::optional<nlohmann::json>& rememberChoices);

 private:
  db::Database& db_;
};

// The first and the last date of the readable lines.
std::pair<std::string, std::string> dateSpan(const std::vector<StatementLine>& lines);
