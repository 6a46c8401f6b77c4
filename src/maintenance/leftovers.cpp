#include "maintenance/leftovers.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace leftovers {

namespace {

// The file and every companion SQLite may have left beside it.
void removeWithCompanions(const fs::path& file, std::vector<std::string>& removed) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::path p = file.string() + suffix;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(p, ec)) && fs::remove(p, ec)) removed.push_back(p.string());
  }
}

bool isPartialCopy(const std::string& name) {
  for (const char* suffix : {".parcial", ".parcial-journal", ".parcial-wal", ".parcial-shm"})
    if (name.ends_with(suffix)) return true;
  return false;
}

// The rebuild writes "varlo_rebuild_<seconds>.sqlite" beside the database.
bool isRebuildCopy(const std::string& name) {
  if (!name.starts_with("varlo_rebuild_")) return false;
  for (const char* suffix : {".sqlite", ".sqlite-journal", ".sqlite-wal", ".sqlite-shm"})
    if (name.ends_with(suffix)) return true;
  return false;
}

template <class Pred>
void removeFilesIn(const fs::path& folder, Pred matches, std::vector<std::string>& removed) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryEc;
    if (!it->is_regular_file(entryEc) || it->is_symlink(entryEc)) continue;
    if (!matches(it->path().filename().string())) continue;
    if (fs::remove(it->path(), entryEc)) removed.push_back(it->path().string());
  }
}

}  // namespace

bool recoverDatabase(const std::string& dbPath) {
  std::error_code ec;
  const std::string kept = dbPath + "-anterior";
  if (fs::exists(dbPath, ec) || !fs::is_regular_file(kept, ec)) return false;
  return std::rename(kept.c_str(), dbPath.c_str()) == 0;
}

std::vector<std::string> sweep(const std::string& dbPath, const std::vector<std::string>& backupFolders,
                               const std::string& outputFolder) {
  std::vector<std::string> removed;
  std::error_code ec;
  const fs::path db = fs::absolute(dbPath, ec);
  // The database in use is whole (a swap renames a finished file over it);
  // the copy of the previous one kept meanwhile is of no further use.
  if (fs::exists(db, ec)) removeWithCompanions(db.string() + "-anterior", removed);
  removeWithCompanions(db.string() + "-restauracao", removed);
  removeFilesIn(db.parent_path(), isRebuildCopy, removed);

  std::set<fs::path> folders;
  for (const auto& f : backupFolders) {
    if (f.empty()) continue;
    fs::path p = fs::weakly_canonical(fs::absolute(f, ec), ec);
    if (!ec) folders.insert(p);
  }
  for (const auto& folder : folders) {
    removeFilesIn(folder, isPartialCopy, removed);
    removeFilesIn(folder / "temp_import", [](const std::string&) { return true; }, removed);
  }
  // A workbook is written under "<name>.tmp-XXXXXX" and renamed when whole.
  removeFilesIn(outputFolder, [](const std::string& n) { return n.find(".tmp-") != std::string::npos; }, removed);
  return removed;
}

}  // namespace leftovers
