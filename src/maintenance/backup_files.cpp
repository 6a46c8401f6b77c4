/*
 * Builds and classifies backup names as plain text, and prepares folders and permissions through
 * system calls. stamp supplies the time part that manualName and safetyName extend, and the
 * "_auto_" written by safetyName is one of the marks isSafetyName looks for. makeFolders reports
 * failure as a Result, while keepMode reports nothing.
 */
#include "maintenance/backup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/strings.h"

namespace fs = std::filesystem;

namespace backup_files {

std::string stamp(std::chrono::system_clock::time_point t) {
  std::string text = clock_text::format(t);  // YYYY-MM-DD HH:MM:SS
  for (char& c : text)
    if (c == '-' || c == ' ' || c == ':') c = '_';
  return text;
}

std::string manualName(const std::string& stamp) { return stamp + "_varlo.sqlite"; }

std::string safetyName(const std::string& stamp, const std::string& reason) {
  return stamp + "_varlo_auto_" + reason + ".sqlite";
}

bool isBackupName(const std::string& name) { return str::lower(name).ends_with(".sqlite"); }

// The marks match anywhere in the name and in exact case, unlike the extension test in
// isBackupName.
bool isSafetyName(const std::string& name) {
  return name.find("_antes_restauracao") != std::string::npos || name.find("_auto_") != std::string::npos ||
         name.find("_antes_reparo") != std::string::npos;
}

std::string baseName(const std::string& name) {
  // Trailing slashes go first, so "a/b/" gives "b" rather than an empty name; "/" gives an empty
  // one.
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  auto slash = trimmed.find_last_of('/');
  std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  // "." and ".." name folders, never a file of the folder.
  if (last == "." || last == "..") return "";
  return last;
}

std::string fileTimeText(std::chrono::system_clock::time_point t) { return clock_text::format(t); }

Result<> makeFolders(const std::string& folder) {
  if (folder.empty()) return fail(ErrorKind::InvalidInput, "pasta vazia");
  fs::path target = fs::path(folder).lexically_normal();
  fs::path built;
  // Walks the path prefix by prefix: "a/b" tries "a", then "a/b". Existing folders keep their
  // permissions.
  for (const auto& part : target) {
    built /= part;
    if (part.empty() || part == "/") continue;
    struct stat st {};
    if (::stat(built.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::Storage, built.string() + ": não é uma pasta");
      continue;
    }
    // EEXIST is accepted because another process may create the folder after the stat. The chmod
    // that follows is needed because mkdir's mode is cut by the umask.
    if (::mkdir(built.c_str(), 0775) != 0 && errno != EEXIST)
      return fail(ErrorKind::Storage, "mkdir " + built.string() + ": " + std::strerror(errno));
    ::chmod(built.c_str(), 0775);
  }
  return {};
}

bool canCreateFilesIn(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  auto abs = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
  if (ec) return path;
  // Normalizing works on the text alone, without resolving symbolic links, and can leave a
  // trailing slash; the loop strips it but keeps the root "/".
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void keepMode(const std::string& from, const std::string& to) {
  struct stat st {};
  // The mask drops the file-type bits of st_mode, leaving the permission, set-id and sticky bits.
  if (::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
}

}  // namespace backup_files
