// Backup and rebuild of a ledger of --entries entries: the program's
// CreateBackupInFolder and RebuildDatabase beside the bare SQLite library
// doing the least the same result needs (VACUUM INTO a new file; for the
// rebuild, VACUUM INTO plus a VACUUM of the copy, a copy and a full rewrite),
// and a full pass, timed in the same run.
//
//   build/bench/maintenance_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "db/init.h"
#include "harness.h"
#include "maintenance/backup_repository.h"

namespace {

namespace fs = std::filesystem;

bool rawExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA busy_timeout=10000", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void emptyFolder(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  auto handle = db::InitDB(h->file(), "");
  if (!handle) return 1;
  const auto previous = fs::current_path();
  fs::current_path(h->folder());
  BackupRepository repo(**handle);
  const fs::path copies = h->folder() / "copias";
  fs::create_directories(copies);
  const std::string target = (h->folder() / "raw.sqlite").string();
  auto vacuumInto = [&h, target] {
    fs::remove(target);
    return rawExec(h->file(), "VACUUM INTO '" + target + "'");
  };

  h->add({.name = "backup",
          .program =
              [&repo, copies] {
                auto copy = repo.CreateBackupInFolder(copies.string());
                if (!copy) return -1.0;
                fs::remove(copies / copy->Nome);
                return 1.0;
              },
          .rawCall = vacuumInto,
          .countLabel = "copies"});
  h->add({.name = "rebuild (with safety copy)",
          .program =
              [&repo, copies] {
                auto rebuilt = repo.RebuildDatabase(copies.string());
                emptyFolder(copies);
                return rebuilt ? 1.0 : -1.0;
              },
          .rawCall = [vacuumInto, target] { return vacuumInto() && rawExec(target, "VACUUM"); },
          .countLabel = "files"});
  const int result = h->run();
  (*handle)->close();
  fs::current_path(previous);
  return result;
}
