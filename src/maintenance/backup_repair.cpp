// Health report, optimisation and lock clearing of the database file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "core/strings.h"
#include "db/entry_text_index.h"
#include "db/entry_totals.h"
#include "i18n/format.h"
#include "maintenance/backup_files.h"
#include "maintenance/backup_repository.h"

namespace fs = std::filesystem;

namespace {

const char* const kSideSuffixes[] = {"-wal", "-shm", "-journal"};

std::string firstRow(db::Connection& conn, const char* pragma) {
  auto row = conn.scalar(pragma);
  return row && *row ? db::asText(**row) : "failed";
}

// Size of the main file once the write-ahead log has been folded into it, so
// that the figure shows what the file really holds.
std::int64_t checkpointedSize(db::Database& db) {
  (void)db.run("PRAGMA wal_checkpoint(TRUNCATE)");
  struct stat st {};
  return ::stat(db.path().c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

}  // namespace

DiagnosticsData BackupRepository::GetDiagnostics(const std::string& lang) {
  DiagnosticsData d;
  (void)db_.withConnection([&](db::Connection& conn) -> Result<> {
    d.Integrity = firstRow(conn, "PRAGMA integrity_check;");
    d.Quick = firstRow(conn, "PRAGMA quick_check;");
    std::int64_t fk = 0;
    if (conn.query("PRAGMA foreign_key_check;", {}, [&](db::Statement&) { return ++fk, true; })) d.FkErrorsCount = fk;
    std::vector<std::string> tables;
    (void)conn.query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name;", {},
                     [&](db::Statement& st) { return tables.push_back(st.getText(0)), true; });
    for (const auto& table : tables) {
      // The text index's tables and the kept totals are derived from the
      // entries, not records.
      if (table == "planosubcontas" || db::isEntryTextIndexTable(table) || db::isEntryTotalsTable(table)) continue;
      // The name comes from the file's own catalogue, quoted as an identifier.
      auto n = conn.scalar("SELECT COUNT(*) FROM \"" + str::replaceAll(table, "\"", "\"\"") + "\"");
      d.TableCounts[table] = n && *n ? db::asInt(**n) : 0;
    }
    return {};
  });

  const std::string& path = db_.path();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    d.SizeFormatted = i18n::FormatBytes(lang, st.st_size);
    auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    d.DbLastModified = i18n::FormatDate(lang, backup_files::fileTimeText(modified), true);
    // Asked without opening the file: closing a descriptor of it would drop
    // the locks every connection of this process holds on the database.
    d.IsWritable = S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  }
  d.TamanhoDbAtual = d.SizeFormatted;

  for (const char* suffix : kSideSuffixes) {
    struct stat side {};
    if (::stat((path + suffix).c_str(), &side) == 0)
      d.LockFiles.push_back(fmt::format("{} ({} B)", fs::path(path + suffix).filename().string(), side.st_size));
  }
  d.IsHealthy = str::lower(d.Integrity) == "ok" && str::lower(d.Quick) == "ok" && d.FkErrorsCount == 0 && d.IsWritable;
  return d;
}

Result<BackupRepository::Optimized> BackupRepository::OptimizeDatabase(const std::string& folder) {
  Optimized out;
  out.TamanhoAntes = checkpointedSize(db_);
  auto safety = CreateSafetyBackup(folder, "antes_reparo");
  if (!safety) return std::unexpected(safety.error());
  out.Backup = safety->Nome;
  auto vacuumed = db_.withConnection([](db::Connection& conn) -> Result<> {
    (void)conn.exec("REINDEX;");
    (void)conn.exec("PRAGMA optimize;");
    return conn.exec("VACUUM;");
  });
  if (!vacuumed) return std::unexpected(vacuumed.error());
  out.TamanhoDepois = checkpointedSize(db_);
  return out;
}

Result<BackupRepository::LocksCleared> BackupRepository::ClearLocks(const std::string& folder) {
  auto safety = CreateSafetyBackup(folder, "antes_reparo");
  if (!safety) return std::unexpected(safety.error());
  LocksCleared out;
  out.Backup = safety->Nome;
  const std::string path = db_.path();
  std::vector<std::string> present;
  for (const char* suffix : kSideSuffixes)
    if (fs::exists(path + suffix)) present.push_back(path + suffix);

  // The side files may only go while no connection of this process uses them:
  // the swap waits for the work in flight, and the private connection it
  // hands over is closed after the checkpoint. Requests wait meanwhile.
  auto swapped = db_.swap([&](db::Replacement& r) -> Result<> {
    (void)r.connection().exec("PRAGMA wal_checkpoint(TRUNCATE);");
    r.closeConnection();
    for (const char* suffix : kSideSuffixes) {
      std::error_code ec;
      fs::remove(path + suffix, ec);
    }
    // Closing the last connection lets SQLite remove its own files; either
    // way each one that was there before and is gone now has been cleared.
    for (const auto& side : present)
      if (!fs::exists(side)) out.Removidos.push_back(fs::path(side).filename().string());
    return {};
  });
  if (!swapped) return std::unexpected(swapped.error());
  return out;
}
