// Emergency rebuild: every readable row of the database copied into a brand
// new file, which then takes the place of the old one.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/strings.h"
#include "db/entry_text_index.h"
#include "maintenance/backup_files.h"
#include "maintenance/backup_repository.h"

namespace fs = std::filesystem;

namespace {

struct TableDef {
  std::string sql;
  std::string name;
};

std::string quoted(const std::string& identifier) { return "\"" + str::replaceAll(identifier, "\"", "\"\"") + "\""; }

// A plain SQLite file of our own (none of the program's connection settings),
// closed and deleted with everything SQLite left beside it.
class NewFile {
 public:
  explicit NewFile(std::string path) : path_(std::move(path)) {}
  ~NewFile() {
    close();
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path_ + suffix, ec);
  }
  Result<> open() {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(ErrorKind::Storage, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return {};
  }
  void close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  Result<> exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    return fail(ErrorKind::Storage, msg);
  }
  sqlite3* raw() const { return db_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

struct Stmt {
  sqlite3_stmt* st = nullptr;
  Stmt(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr); }
  ~Stmt() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
};

std::vector<TableDef> tableDefs(sqlite3* old) {
  std::vector<TableDef> defs;
  Stmt q(old,
         "SELECT sql, name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND sql IS NOT NULL");
  while (q && sqlite3_step(q.st) == SQLITE_ROW) {
    auto sql = sqlite3_column_text(q.st, 0);
    auto name = sqlite3_column_text(q.st, 1);
    if (!sql || !name) continue;
    // The text index is derived from the entries: the new file is opened like
    // any other and builds it afresh, and its internal tables cannot be
    // created by hand beside it anyway.
    if (db::isEntryTextIndexTable(reinterpret_cast<const char*>(name))) continue;
    defs.push_back({reinterpret_cast<const char*>(sql), reinterpret_cast<const char*>(name)});
  }
  return defs;
}

// Every row of the old table that can still be read, values as stored
// (integer, real, text, blob or NULL). Rows that fail to go in are dropped.
void copyRows(sqlite3* old, sqlite3* fresh, const std::string& table) {
  Stmt select(old, "SELECT * FROM " + quoted(table));
  if (!select) return;
  int cols = sqlite3_column_count(select.st);
  std::vector<std::string> names, marks;
  for (int i = 0; i < cols; ++i) {
    names.push_back(quoted(sqlite3_column_name(select.st, i)));
    marks.push_back("?");
  }
  Stmt insert(fresh, "INSERT INTO " + quoted(table) + " (" + str::join(names, ", ") + ") VALUES (" +
                         str::join(marks, ", ") + ")");
  if (!insert) return;
  for (int rc = sqlite3_step(select.st); rc != SQLITE_DONE; rc = sqlite3_step(select.st)) {
    if (rc != SQLITE_ROW) break;  // the rest of the table cannot be read
    for (int i = 0; i < cols; ++i) sqlite3_bind_value(insert.st, i + 1, sqlite3_column_value(select.st, i));
    (void)sqlite3_step(insert.st);
    sqlite3_reset(insert.st);
    sqlite3_clear_bindings(insert.st);
  }
}

// The key counters of AUTOINCREMENT tables: SQLite would restart them after
// the highest key present, handing out again the keys of rows deleted last.
void copyKeyCounters(sqlite3* old, sqlite3* fresh) {
  Stmt counters(old, "SELECT name, seq FROM sqlite_sequence");
  Stmt update(fresh, "UPDATE sqlite_sequence SET seq = MAX(seq, ?2) WHERE name = ?1");
  Stmt insert(fresh, "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                     "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
  if (!counters || !update || !insert) return;
  while (sqlite3_step(counters.st) == SQLITE_ROW) {
    for (sqlite3_stmt* st : {update.st, insert.st}) {
      sqlite3_bind_value(st, 1, sqlite3_column_value(counters.st, 0));
      sqlite3_bind_value(st, 2, sqlite3_column_value(counters.st, 1));
      (void)sqlite3_step(st);
      sqlite3_reset(st);
    }
  }
}

void copyIndexes(sqlite3* old, NewFile& fresh) {
  Stmt q(old, "SELECT sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
  while (q && sqlite3_step(q.st) == SQLITE_ROW) {
    auto sql = sqlite3_column_text(q.st, 0);
    if (sql && *sql) (void)fresh.exec(reinterpret_cast<const char*>(sql));
  }
}

Result<> fillNewFile(sqlite3* old, NewFile& fresh) {
  if (auto opened = fresh.open(); !opened) return opened;
  auto defs = tableDefs(old);
  if (auto b = fresh.exec("BEGIN"); !b) return b;
  for (const auto& def : defs) {
    if (auto created = fresh.exec(def.sql); !created) {
      (void)fresh.exec("ROLLBACK");
      return created;
    }
    copyRows(old, fresh.raw(), def.name);
  }
  copyKeyCounters(old, fresh.raw());
  copyIndexes(old, fresh);
  if (auto c = fresh.exec("COMMIT"); !c) return c;

  Stmt check(fresh.raw(), "PRAGMA integrity_check;");
  std::string row = "failed";
  if (check && sqlite3_step(check.st) == SQLITE_ROW && sqlite3_column_text(check.st, 0))
    row = reinterpret_cast<const char*>(sqlite3_column_text(check.st, 0));
  if (str::lower(row) != "ok")
    return fail(ErrorKind::Storage, "a verificação de integridade da base reconstruída falhou: " + row);
  return {};
}

}  // namespace

Result<std::string> BackupRepository::RebuildDatabase(const std::string& folder) {
  auto safety = CreateSafetyBackup(folder, "antes_reparo");
  if (!safety) return std::unexpected(safety.error());

  // The copy runs inside the swap: requests wait for it, so nothing written
  // meanwhile can be left behind in the old file.
  auto swapped = db_.swap([&](db::Replacement& r) -> Result<> {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    NewFile fresh((fs::path(r.path()).parent_path() / fmt::format("varlo_rebuild_{}.sqlite", seconds.count())).string());
    if (auto filled = fillNewFile(r.connection().raw(), fresh); !filled) return filled;
    fresh.close();
    // The new file takes the old one's place with its permissions: a group
    // that could write the books still can.
    backup_files::keepMode(r.path(), fresh.path());
    return r.install(fresh.path());
  });
  if (!swapped) return std::unexpected(swapped.error());
  return safety->Nome;
}
