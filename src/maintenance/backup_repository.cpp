/*
 * Manages copies of the SQLite database file in a backup folder, and the setting that says which
 * folder that is. The setting is a row of the database being backed up, and it is read afresh when
 * a caller passes a blank folder. Both the manual and the safety copy go through copyToFreeName
 * and differ in their name and in how they treat failures. Listing and deleting apply the same
 * name test, so what the list leaves out for its name cannot be deleted here either.
 */
#include "maintenance/backup_repository.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "core/strings.h"
#include "i18n/format.h"
#include "maintenance/backup_copy.h"
#include "maintenance/backup_files.h"

namespace fs = std::filesystem;

namespace {
// Read by GetBackupFolder and written by SetBackupFolder; a changed key would leave a folder
// already stored unread.
const char* const kFolderKey = "backup_pasta_destino";
}

std::string BackupRepository::DefaultBackupFolder() { return backup_files::absolute("backups"); }

std::string BackupRepository::GetBackupFolder() {
  // A failed query, a missing row and an SQL NULL all become an empty string here, so a single
  // test below sends each of them to the default folder.
  auto stored = db_.withConnection([](db::Connection& conn) -> Result<std::string> {
    auto v = conn.scalar("SELECT valor FROM configuracoes WHERE chave = ?", {std::string(kFolderKey)});
    if (!v || !*v || std::holds_alternative<std::nullptr_t>(**v)) return std::string();
    return str::trim(db::asText(**v));
  });
  if (stored && !stored->empty()) return *stored;
  std::string folder = DefaultBackupFolder();
  (void)backup_files::makeFolders(folder);
  return folder;
}

Result<> BackupRepository::SetBackupFolder(const std::string& folder) {
  std::string value = str::trim(folder);
  // A blank value is stored as the resolved default path, so a later start in another working
  // directory still uses the folder of today.
  if (value.empty()) value = DefaultBackupFolder();
  // The upsert needs a unique constraint on chave; with it, saving again updates the one row
  // instead of adding a second.
  return db_.run(
      "INSERT INTO configuracoes (chave, valor, atualizado_em) VALUES (?, ?, CURRENT_TIMESTAMP) "
      "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor, atualizado_em = CURRENT_TIMESTAMP",
      {std::string(kFolderKey), value});
}

std::string BackupRepository::folderOrDefault(const std::string& folder) {
  std::string f = str::trim(folder);
  return f.empty() ? GetBackupFolder() : f;
}

Result<BackupCopy> BackupRepository::CreateSafetyBackup(const std::string& folder, const std::string& reason) {
  std::string target = folderOrDefault(folder);
  (void)backup_files::makeFolders(target);  // a folder that cannot be made fails the copy below
  std::string name = backup_files::safetyName(backup_files::stamp(std::chrono::system_clock::now()), reason);
  auto saved = backup_copy::copyToFreeName(db_, target, name);
  if (!saved) {
    if (saved.error().step == backup_copy::Step::Empty)
      return fail(ErrorKind::Storage, "falha ao gerar backup de segurança prévio");
    return std::unexpected(saved.error().error);
  }
  // RestoreBackupFile finds the safety file again by this name, so it must be the one the copy
  // reports, not the one asked for.
  return BackupCopy{saved->name, saved->size};
}

Result<std::vector<BackupFile>> BackupRepository::ListBackupsInFolder(const std::string& folder,
                                                                      const std::string& lang) {
  std::vector<BackupFile> list;
  std::string dir = folderOrDefault(folder);
  std::error_code ec;
  // Only a clean "does not exist" gives an empty list. When the check itself fails, ec is set and
  // control goes on to the iterator, which reports the error.
  if (!fs::exists(dir, ec) && !ec) return list;
  fs::directory_iterator it(dir, ec);
  if (ec) return fail(ErrorKind::Storage, "open " + dir + ": " + ec.message());
  for (const auto& entry : it) {
    std::error_code entryEc;
    if (entry.is_directory(entryEc)) continue;
    std::string name = entry.path().filename().string();
    if (!backup_files::isBackupName(name)) continue;
    struct stat st {};
    // A file that vanishes between the directory read and this call is skipped rather than failing
    // the whole list.
    if (::stat(entry.path().c_str(), &st) != 0) continue;
    BackupFile file;
    file.Nome = name;
    file.Caminho = (fs::path(dir) / name).string();
    file.Tamanho = static_cast<std::int64_t>(st.st_size);
    file.DataMod = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    file.DataFmt = i18n::FormatDate(lang, backup_files::fileTimeText(file.DataMod), true);
    file.IsAutoSafety = backup_files::isSafetyName(name);
    list.push_back(std::move(file));
  }
  std::sort(list.begin(), list.end(), [](const BackupFile& a, const BackupFile& b) { return a.DataMod > b.DataMod; });
  return list;
}

Result<BackupCopy> BackupRepository::CreateBackupInFolder(const std::string& folder) {
  std::string target = folderOrDefault(folder);
  // Unlike in CreateSafetyBackup, a folder that cannot be made ends the call here, with a message
  // of its own.
  if (auto made = backup_files::makeFolders(target); !made)
    return wrap("não foi possível criar pasta de destino", made.error());
  std::string name = backup_files::manualName(backup_files::stamp(std::chrono::system_clock::now()));
  auto saved = backup_copy::copyToFreeName(db_, target, name);
  if (!saved) {
    switch (saved.error().step) {
      case backup_copy::Step::Read: return wrap("falha ao ler arquivo do banco de dados", saved.error().error);
      case backup_copy::Step::Write: return wrap("falha ao salvar arquivo de backup", saved.error().error);
      case backup_copy::Step::Empty:
        return fail(ErrorKind::Storage, "o arquivo gerado está vazio ou não pôde ser criado");
    }
  }
  return BackupCopy{saved->name, saved->size};
}

Result<> BackupRepository::DeleteBackup(const std::string& folder, const std::string& name) {
  // Reducing the name comes before the suffix test and the join: "../x/a.sqlite" becomes
  // "a.sqlite" inside the chosen folder.
  std::string base = backup_files::baseName(name);
  if (!backup_files::isBackupName(base)) return fail(ErrorKind::InvalidInput, "arquivo inválido");
  std::string path = (fs::path(folderOrDefault(folder)) / base).string();
  if (::unlink(path.c_str()) != 0)
    return fail(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Storage,
                "remove " + path + ": " + std::strerror(errno));
  return {};
}
