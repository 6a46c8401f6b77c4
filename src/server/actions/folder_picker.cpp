/*
 * Answers the folder browser with JSON: the subfolders of one folder, or the result of creating a
 * new one. handleDirectoryPickerAjax chooses by the query's action, and both branches reply
 * through answer with status 200. A refused creation is therefore told by "success": false in the
 * body, not by the status.
 */
#include "server/actions/folder_picker.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "maintenance/backup_files.h"
#include "http/helpers.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

void answer(RequestContext& ctx, const ordered_json& body) {
  http::sendJson(ctx.res, body, 200, http::kJsonUtf8);
}

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// The home folder of the user running the program, from the account database.
std::string homeFolder() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

// Entries whose folder does not exist are left out; without a home folder, both "Documentos" and
// "Home (~)" have empty paths and vanish.
ordered_json shortcuts(const std::string& listed, const std::string& defaultFolder) {
  std::string home = homeFolder();
  struct Item {
    const char* name;
    std::string path;
    const char* icon;
  } items[] = {
      {"Backups (Padrão)", defaultFolder, "fa-box-archive"},
      {"Varlo Web", listed, "fa-code"},
      {"Documentos", home.empty() ? "" : (fs::path(home) / "Documentos").string(), "fa-folder"},
      {"Home (~)", home, "fa-house-user"},
      {"/tmp", "/tmp", "fa-clock"},
  };
  ordered_json out = ordered_json::array();
  for (const auto& item : items)
    if (isFolder(item.path))
      out.push_back({{"name", item.name}, {"path", backup_files::absolute(item.path)}, {"icon", item.icon}});
  return out;
}

void listFolders(RequestContext& ctx, const std::string& currentFolder, const std::string& defaultFolder) {
  std::string dir = str::trim(http::queryValue(ctx.req, "dir"));
  if (dir.empty()) dir = currentFolder;
  std::error_code ec;
  // A folder that does not exist gives way to the default one, created if needed. If that fails
  // too, the iterator below sets ec and the list stays empty.
  if (!fs::exists(dir, ec)) {
    dir = defaultFolder;
    if (!fs::exists(dir, ec)) (void)backup_files::makeFolders(dir);
  }
  dir = backup_files::absolute(dir);

  ordered_json folders = ordered_json::array();
  std::vector<std::pair<std::string, std::string>> found;  // lower-case name, name
  // An error while opening or advancing ends the loop without throwing and keeps the names found
  // so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Separate from ec, so one entry that cannot be examined is skipped without ending the
    // listing.
    std::error_code typeEc;
    if (name.starts_with(".") || !it->is_directory(typeEc)) continue;
    found.emplace_back(str::lower(name), name);
  }
  // Orders by the lower-case name first, so "beta" comes before "Zeta"; names differing only in
  // case are settled by the real name.
  std::sort(found.begin(), found.end());
  for (const auto& [key, name] : found) {
    std::string path = (fs::path(dir) / name).string();
    folders.push_back(
        {{"name", name}, {"path", path}, {"writable", backup_files::canCreateFilesIn(path)}, {"readable", true}});
  }
  std::string parent = fs::path(dir).parent_path().string();
  ordered_json body;
  body["current"] = dir;
  // The root is its own parent, so null tells the page that there is no way up.
  body["parent"] = parent.empty() || parent == dir ? ordered_json(nullptr) : ordered_json(parent);
  body["writable"] = backup_files::canCreateFilesIn(dir);
  body["folders"] = std::move(folders);
  body["shortcuts"] = shortcuts(dir, defaultFolder);
  answer(ctx, body);
}

void createFolder(RequestContext& ctx, const std::string& lang) {
  auto refuse = [&](const char* key) { answer(ctx, {{"success", false}, {"error", i18n::T(lang, key)}}); };
  std::string parent = str::trim(http::formValue(ctx.req, "parent_dir"));
  std::string name = str::trim(http::formValue(ctx.req, "nova_pasta"));
  // Keeps the new folder a direct child of the parent. Any dot is refused, so "v1.2" fails as ".."
  // does.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos) return refuse("picker_invalid_name");
  std::error_code ec;
  // An empty parent stands for the program's working directory.
  fs::path base = fs::absolute(parent.empty() ? fs::current_path(ec) : fs::path(parent), ec);
  if (ec || base.empty()) return refuse("picker_invalid_parent");
  fs::path target = base / name;
  // symlink_status does not follow links, so a dangling link of that name counts as taken.
  if (fs::exists(fs::symlink_status(target, ec))) return refuse("picker_exists");
  if (!backup_files::makeFolders(target.string())) return refuse("picker_create_failed");
  answer(ctx, {{"success", true}, {"path", backup_files::absolute(target.string())}});
}

}  // namespace

bool handleDirectoryPickerAjax(RequestContext& ctx, const std::string& currentFolder, const std::string& defaultFolder,
                               const std::string& lang) {
  const std::string action = http::queryValue(ctx.req, "ajax_action");
  if (action == "listar_diretorios") {
    listFolders(ctx, currentFolder, defaultFolder);
    return true;
  }
  if (action == "criar_diretorio" && ctx.req.method == "POST") {
    createFolder(ctx, lang);
    return true;
  }
  return false;
}
