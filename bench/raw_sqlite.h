#pragma once
// The floor the program is measured against: statements prepared, bound and
// stepped through the bare SQLite library, every column of every row read.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/sqlite.h"

namespace bench {

struct RawStatement {
  std::string sql;
  db::Params args;
};

class RawSqlite {
 public:
  explicit RawSqlite(const std::string& path);
  ~RawSqlite();
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;

  // Runs each statement to its end; returns the number of rows read, or -1
  // when a statement fails.
  long run(const std::vector<RawStatement>& statements);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace bench
