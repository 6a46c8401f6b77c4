#include "maintenance/backup_copy.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>


namespace fs = std::filesystem;

namespace backup_copy {

namespace {

// A partial copy that failed, with whatever SQLite left beside it (a full
// disk leaves its journal).
void removePartial(const std::string& partial) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(partial + suffix, ec);
}

// The consistent copy, written under a side name and renamed into place so
// that a backup of the same second replaces the earlier one whole and no
// half-written file ever carries a backup's name.
bool vacuumInto(db::Database& db, const std::string& dest) {
  auto lease = db.acquire();
  if (!lease) return false;
  std::string partial = dest + ".parcial";
  std::error_code ec;
  fs::remove(partial, ec);
  if (!db::saveCopy(**lease, partial)) {
    removePartial(partial);
    return false;
  }
  ::chmod(partial.c_str(), 0664);
  if (std::rename(partial.c_str(), dest.c_str()) != 0) {
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

// The fallback when the handle cannot give a connection: SQLite's own copy
// from a private read-only connection. The file is never opened behind
// SQLite's back: closing such a descriptor would drop the locks every
// connection of this process holds on it.
std::expected<void, Failure> copyThroughLibrary(const std::string& source, const std::string& dest) {
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  auto done = [&](std::expected<void, Failure> r) {
    sqlite3_close_v2(to);
    sqlite3_close_v2(from);
    return r;
  };
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return done(std::unexpected(Failure{Step::Read, Error{ErrorKind::Storage, "open " + source + ": " +
                                                                             (from ? sqlite3_errmsg(from) : "")}}));
  sqlite3_busy_timeout(from, 10000);
  std::string partial = dest + ".parcial";
  std::error_code ec;
  fs::remove(partial, ec);
  if (sqlite3_open_v2(partial.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return done(std::unexpected(
        Failure{Step::Write, Error{ErrorKind::Storage, "open " + partial + ": " + (to ? sqlite3_errmsg(to) : "")}}));
  sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
  int rc = copy ? sqlite3_backup_step(copy, -1) : SQLITE_ERROR;
  if (copy) sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE) {
    std::string why = sqlite3_errmsg(to);
    sqlite3_close_v2(to);
    to = nullptr;
    removePartial(partial);
    return done(std::unexpected(Failure{Step::Write, Error{ErrorKind::Storage, why}}));
  }
  auto r = done({});
  ::chmod(partial.c_str(), 0664);
  if (std::rename(partial.c_str(), dest.c_str()) != 0) {
    fs::remove(partial, ec);
    return std::unexpected(Failure{Step::Write, Error{ErrorKind::Storage, "rename " + dest + ": " + std::strerror(errno)}});
  }
  return r;
}

// Copies of this process, one at a time.
std::mutex& copyMutex() {
  static std::mutex mu;
  return mu;
}

std::string numbered(const std::string& name, int n) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return name + "_" + std::to_string(n);
  return name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

}  // namespace

std::expected<Saved, Failure> copyToFreeName(db::Database& db, const std::string& folder, const std::string& name) {
  std::lock_guard lock(copyMutex());
  std::string chosen = name;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::path(folder) / chosen, ec) || fs::is_symlink(fs::path(folder) / chosen, ec); ++n)
    chosen = numbered(name, n);
  auto size = copyDatabase(db, (fs::path(folder) / chosen).string());
  if (!size) return std::unexpected(size.error());
  return Saved{chosen, *size};
}

std::expected<std::int64_t, Failure> copyDatabase(db::Database& db, const std::string& dest) {
  if (!vacuumInto(db, dest)) {
    if (auto copied = copyThroughLibrary(db.path(), dest); !copied) return std::unexpected(copied.error());
  }
  struct stat st {};
  if (::stat(dest.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return std::unexpected(Failure{Step::Empty, Error{ErrorKind::Storage, "arquivo vazio"}});
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace backup_copy
