// Putting a backup in place of the database.
#include <sys/stat.h>

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "core/strings.h"
#include "maintenance/backup_files.h"
#include "maintenance/backup_repository.h"

namespace fs = std::filesystem;

namespace {

const char* const kIntegrityFailed =
    "o teste de integridade falhou: {}. A restauração foi cancelada e os dados anteriores foram mantidos.";

// The first row of the integrity check of a database file.
Result<std::string> integrityOf(db::Connection& conn) {
  auto row = conn.scalar("PRAGMA integrity_check");
  if (!row) return std::unexpected(row.error());
  return *row ? db::asText(**row) : std::string();
}

bool isOk(const std::string& row) { return str::lower(row) == "ok"; }

// Removes a temporary file and the companions SQLite may have left beside it.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
  }
};

// Copies source beside the database, checks the copy and installs it through
// the handle's swap. Every failure leaves the database as it was.
Result<> installCopyOf(db::Database& db, const std::string& source) {
  bool refusedHere = false;
  auto swapped = db.swap([&](db::Replacement& r) -> Result<> {
    refusedHere = true;
    // Nothing of this process may hold the database open while its files are
    // read or copied here (the backup may be the database file itself).
    r.closeConnection();
    TemporaryFile candidate{r.path() + "-restauracao"};
    {
      std::ifstream in(source, std::ios::binary);
      if (!in) return fail(ErrorKind::Storage, "falha ao ler arquivo de backup escolhido: open " + source + ": " +
                                                   std::strerror(errno));
    }
    std::error_code ec;
    fs::copy_file(source, candidate.path, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(ErrorKind::Storage, "falha ao sobrescrever varlo.sqlite: " + ec.message());
    backup_files::keepMode(r.path(), candidate.path);
    // An empty file would open as an empty database and wipe every record.
    if (fs::file_size(candidate.path, ec) == 0 || ec)
      return fail(ErrorKind::InvalidInput, "falha ao abrir banco restaurado: o arquivo de backup está vazio");
    {
      auto conn = db::Connection::open(candidate.path);
      if (!conn) return wrap("falha ao abrir banco restaurado", conn.error());
      auto row = integrityOf(**conn);
      if (!row) return wrap("falha ao abrir banco restaurado", row.error());
      if (!isOk(*row)) return fail(ErrorKind::InvalidInput, fmt::format(fmt::runtime(kIntegrityFailed), *row));
    }
    if (auto installed = r.install(candidate.path); !installed)
      return wrap("falha ao abrir banco restaurado", installed.error());
    refusedHere = false;
    return {};
  });
  if (!swapped && !refusedHere) return wrap("falha ao abrir banco restaurado", swapped.error());
  return swapped;
}

}  // namespace

Result<std::string> BackupRepository::RestoreBackupFile(const std::string& folder, const std::string& name) {
  std::string dir = folderOrDefault(folder);
  std::string base = backup_files::baseName(name);
  std::string source = (fs::path(dir) / base).string();
  struct stat st {};
  if (base.empty() || ::stat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return fail(ErrorKind::NotFound, "arquivo de backup não encontrado: " + base);

  auto safety = CreateSafetyBackup(dir, "antes_restauracao");
  if (!safety) return wrap("falha ao criar backup de segurança obrigatório", safety.error());

  if (auto installed = installCopyOf(db_, source); !installed) return std::unexpected(installed.error());

  // The migration and seed have run on the restored file; it must still be
  // sound, or the data from before comes back from the safety backup.
  auto row = db_.withConnection([](db::Connection& c) { return integrityOf(c); });
  if (!row || !isOk(*row)) {
    std::string reason = row ? *row : row.error().message;
    (void)installCopyOf(db_, (fs::path(dir) / safety->Nome).string());
    return fail(ErrorKind::Storage, fmt::format(fmt::runtime(kIntegrityFailed), reason));
  }
  return safety->Nome;
}
