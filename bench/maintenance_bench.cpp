// Backup and rebuild of a ledger of --entries entries: the program's
// CreateBackupInFolder and RebuildDatabase beside the bare SQLite library
// doing the least the same result needs (VACUUM INTO a new file; for the
// rebuild, a plain VACUUM, which also rewrites every table and index into a
// fresh file), timed in the same run, alternating which goes first.
//
//   build/bench/maintenance_bench --entries=100000 --runs=5
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/core.h>
#include <string>
#include <vector>

#include "db/init.h"
#include "ledger_generator.h"
#include "maintenance/backup_repository.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool rawExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA busy_timeout=10000", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::int64_t option(int argc, char** argv, const std::string& name, std::int64_t fallback) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.starts_with("--" + name + "=")) return std::atoll(a.c_str() + name.size() + 3);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t entries = option(argc, argv, "entries", 100000);
  const int runs = static_cast<int>(option(argc, argv, "runs", 5));
  const fs::path dir = fs::temp_directory_path() / fmt::format("varlo-maintenance-bench-{}", ::getpid());
  fs::create_directories(dir);
  const std::string file = (dir / "varlo.sqlite").string();
  if (auto g = bench::generateLedger(file, entries); !g) {
    fmt::print(stderr, "generator: {}\n", g.error().message);
    return 1;
  }
  auto handle = db::InitDB(file, "");
  if (!handle) {
    fmt::print(stderr, "open: {}\n", handle.error().message);
    return 1;
  }
  fs::current_path(dir);
  BackupRepository repo(**handle);
  const std::string copies = (dir / "copias").string();
  fs::create_directories(copies);

  std::vector<double> backup, rawBackup, rebuild, rawVacuum;
  for (int i = 0; i < runs; ++i) {
    const bool programFirst = i % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == programFirst) {
        auto t0 = Clock::now();
        auto copy = repo.CreateBackupInFolder(copies);
        backup.push_back(msSince(t0));
        if (!copy) return fmt::print(stderr, "backup: {}\n", copy.error().message), 1;
        fs::remove(fs::path(copies) / copy->Nome);
        t0 = Clock::now();
        auto rebuilt = repo.RebuildDatabase(copies);
        rebuild.push_back(msSince(t0));
        if (!rebuilt) return fmt::print(stderr, "rebuild: {}\n", rebuilt.error().message), 1;
      } else {
        const std::string target = (dir / "raw.sqlite").string();
        fs::remove(target);
        auto t0 = Clock::now();
        if (!rawExec(file, "VACUUM INTO '" + target + "'")) return fmt::print(stderr, "raw VACUUM INTO failed\n"), 1;
        rawBackup.push_back(msSince(t0));
        t0 = Clock::now();
        if (!rawExec(target, "VACUUM")) return fmt::print(stderr, "raw VACUUM failed\n"), 1;
        rawVacuum.push_back(msSince(t0));
      }
    }
    for (const auto& e : fs::directory_iterator(copies)) fs::remove(e.path());
  }
  fmt::print("entries {}  file {:.1f} MB  runs {}\n", entries, fs::file_size(file) / 1048576.0, runs);
  fmt::print("{:<28}{:>12}{:>12}{:>8}\n", "case (median ms)", "program", "raw", "ratio");
  auto row = [](const char* name, double p, double r) { fmt::print("{:<28}{:>12.1f}{:>12.1f}{:>8.2f}\n", name, p, r, r > 0 ? p / r : 0); };
  row("backup / VACUUM INTO", median(backup), median(rawBackup));
  row("rebuild (with safety copy)", median(rebuild), median(rawVacuum) + median(rawBackup));
  (*handle)->close();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
