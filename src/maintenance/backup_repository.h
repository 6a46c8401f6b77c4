#pragma once
// The backup store: copies of the database file in a folder the administrator
// chooses, the safety backup every destructive maintenance operation takes
// first, restore, and the health checks and repairs of the file.
//
// The database file is the one the shared handle opens; the default backup
// folder is "backups" in the working directory (the data folder when the
// program runs normally).
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/backup_file.h"
#include "models/diagnostics.h"

class BackupRepository {
 public:
  explicit BackupRepository(db::Database& db) : db_(db) {}

  // The absolute "backups" folder of the working directory.
  static std::string DefaultBackupFolder();

  // The stored folder (trimmed, as typed: a relative folder stays relative and
  // is not created), or, when none is stored, the default folder, created.
  // Never fails: an unreadable setting counts as a missing one.
  std::string GetBackupFolder();

  // Stores the folder (trimmed; blank means the default folder). Neither
  // checked nor created here.
  Result<> SetBackupFolder(const std::string& folder);

  // The automatic copy taken before a destructive operation, named
  // "<stamp>_varlo_auto_<reason>.sqlite", in folder (empty: GetBackupFolder()).
  // Succeeds only when a non-empty file was written. Call it without holding
  // a lease of the handle: the consistent copy needs one of its own.
  Result<BackupCopy> CreateSafetyBackup(const std::string& folder, const std::string& reason);

  // Every backup file of the folder (names ending in ".sqlite" in any case),
  // newest first; lang shapes DataFmt. A missing folder lists as empty.
  Result<std::vector<BackupFile>> ListBackupsInFolder(const std::string& folder, const std::string& lang);

  // A manual backup "<stamp>_varlo.sqlite" in folder (created when missing).
  Result<BackupCopy> CreateBackupInFolder(const std::string& folder);

  // Removes a backup file of the folder. Only the last path element of name
  // counts, so nothing outside the folder can be named; names not ending in
  // ".sqlite" are refused.
  Result<> DeleteBackup(const std::string& folder, const std::string& name);

  // Replaces the database by a backup of the folder after a safety backup
  // into the same folder; returns the safety backup's name. The backup must
  // pass the integrity check before it takes the place of the database, and
  // the database comes back as it was whenever the restore fails. Requests
  // wait meanwhile and then see the restored file.
  Result<std::string> RestoreBackupFile(const std::string& folder, const std::string& name);

  // The health report; lang shapes DbLastModified.
  DiagnosticsData GetDiagnostics(const std::string& lang);

  struct Optimized {
    std::int64_t TamanhoAntes = 0;
    std::int64_t TamanhoDepois = 0;
    std::string Backup;  // the safety backup's name
  };
  // Safety backup, then REINDEX, PRAGMA optimize and VACUUM.
  Result<Optimized> OptimizeDatabase(const std::string& folder);

  struct LocksCleared {
    std::vector<std::string> Removidos;  // side files that were there and are gone
    std::string Backup;
  };
  // Safety backup, checkpoint, then the side files removed while nothing of
  // this process has the file open.
  Result<LocksCleared> ClearLocks(const std::string& folder);

  // Safety backup, then every readable row copied table by table into a new
  // file beside the database, which replaces it once it passes the integrity
  // check. Returns the safety backup's name.
  Result<std::string> RebuildDatabase(const std::string& folder);

 private:
  std::string folderOrDefault(const std::string& folder);

  db::Database& db_;
};
