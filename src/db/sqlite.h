#pragma once
// A thin RAII layer over the SQLite C API. User text only ever reaches SQL as a
// bound parameter.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace db {

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<Value>;

class Statement {
 public:
  Statement(sqlite3* owner, sqlite3_stmt* stmt) : owner_(owner), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  Result<> bind(const Params& params);
  // true while a row is available.
  Result<bool> step();
  Result<> reset();

  int columnCount() const;
  std::string columnName(int col) const;
  bool isNull(int col) const;
  std::int64_t getInt(int col) const;
  double getDouble(int col) const;
  std::string getText(int col) const;
  Value get(int col) const;
  // Without copying, for code that reads many rows: the column's SQLite type
  // (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL),
  // and its text, valid until the next step.
  int type(int col) const;
  std::string_view textView(int col) const;

 private:
  sqlite3* owner_;
  sqlite3_stmt* stmt_;
};

class Connection {
 public:
  // Opens the file and applies the connection settings every connection of this
  // program runs with (busy timeout, WAL, NORMAL synchronous).
  static Result<std::unique_ptr<Connection>> open(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // One or more statements without parameters.
  Result<> exec(const std::string& sql);
  Result<Statement> prepare(const std::string& sql);
  // Runs a statement and returns the number of changed rows.
  Result<std::int64_t> execute(const std::string& sql, const Params& params = {});
  // Calls onRow for each row; onRow may return false to stop.
  Result<> query(const std::string& sql, const Params& params, const std::function<bool(Statement&)>& onRow);
  // First column of the first row, or nullopt when there is no row.
  Result<std::optional<Value>> scalar(const std::string& sql, const Params& params = {});
  std::int64_t lastInsertId() const;
  sqlite3* raw() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// Value helpers for reading loosely typed columns.
std::string asText(const Value& v);
double asDouble(const Value& v);
std::int64_t asInt(const Value& v);

// Runs fn inside BEGIN IMMEDIATE ... COMMIT, rolling back when fn fails.
Result<> inTransaction(Connection& conn, const std::function<Result<>()>& fn);

}  // namespace db
