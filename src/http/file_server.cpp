/*
 * Answers requests for files, from a tree in memory or a folder on disk, by the same steps. The
 * relative path is split into checked segments, joined onto the root and looked up. A file goes
 * out with a validator where one can be had, or as a bare 304 when the request already holds that
 * validator; a folder gets a redirect to its slash form, then a listing, unless listings are
 * refused. A path that is refused or leads nowhere gets the same 404. The ETag table is the one
 * thing that changes between requests, and it has its own mutex.
 */
#include "http/file_server.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <fmt/core.h>

#include "core/clock.h"
#include "core/html_text.h"
#include "core/strings.h"
#include "http/byte_ranges.h"
#include "http/helpers.h"

namespace files {
namespace {

// Path segments below a root, or nullopt when the path tries to leave it.
std::optional<std::vector<std::string>> segments(const std::string& rel) {
  std::vector<std::string> out;
  for (auto& s : str::split(rel, '/')) {
    if (s.empty() || s == ".") continue;
    // ".." is refused even where it would stay below the root, as in "a/../b", so no later step
    // has to resolve it. "a//./b" passes, as a and b.
    if (s == ".." || s.find('\0') != std::string::npos || s.find('\\') != std::string::npos) return std::nullopt;
    out.push_back(s);
  }
  return out;
}

void listing(const http::Request& req, http::Response& res, const std::vector<std::string>& names) {
  std::string body = "<pre>\n";
  for (auto& n : names) {
    // A subfolder's link ends in a plain slash, not an encoded one.
    const bool folder = n.ends_with("/");
    std::string href = str::urlEncode(folder ? n.substr(0, n.size() - 1) : n) + (folder ? "/" : "");
    // The link is encoded twice, for the URL and then for HTML, while the shown name needs only
    // the HTML step. Without it a "<" in a file name would become markup.
    body += "<a href=\"" + html::escape(href) + "\">" + html::escape(n) + "</a>\n";
  }
  body += "</pre>\n";
  http::sendRaw(res, 200, body, "text/html; charset=utf-8");
}

bool folderPathNeedsSlash(const http::Request& req, http::Response& res) {
  if (!req.path.ends_with("/")) {
    // The target is relative to the request's own folder: "/files/docs" answers with "docs/",
    // which the browser resolves to "/files/docs/". Without the slash, the links of the listing
    // would resolve one level too high.
    std::string base = req.path.substr(req.path.rfind('/') + 1);
    http::redirect(res, base + "/", 301);
    return true;
  }
  return false;
}

// FNV-1a over the bytes: a stable validator for files held in memory.
std::string etagOf(std::string_view data) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return fmt::format("\"{:016x}\"", h);
}

// The validator of a file held in memory, computed on its first request:
// the bytes never change while the program runs.
std::string etagFor(const std::string& name, std::string_view data) {
  static std::mutex mu;
  static std::map<std::string, std::string, std::less<>> known;
  // Held over the lookup and the hashing, so requests on several threads can share the table. The
  // key is the name alone, so one name must stand for the same bytes throughout.
  std::lock_guard lock(mu);
  auto it = known.find(name);
  if (it == known.end()) it = known.emplace(name, etagOf(data)).first;
  return it->second;
}

}  // namespace

std::string contentType(const std::string& name) {
  static const std::map<std::string, std::string> types = {
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".zip", "application/zip"},
      {".pdf", "application/pdf"},
  };
  auto dot = name.rfind('.');
  if (dot != std::string::npos) {
    // Only the last extension counts, in lower case: "Report.PDF" is looked up as ".pdf", and
    // "a.tar.gz" as ".gz", which is not listed and falls to the general type.
    auto it = types.find(str::lower(name.substr(dot)));
    if (it != types.end()) return it->second;
  }
  return "application/octet-stream";
}

void notFound(const http::Request& req, http::Response& res) { http::sendRaw(res, 404, "404 page not found\n", "text/plain; charset=utf-8"); }

void serveMemoryTree(const http::Request& req, http::Response& res, const MemoryTree& tree, const std::string& root,
                     const std::string& rel) {
  auto segs = segments(rel);
  if (!segs) return notFound(req, res);
  std::string name = root;
  for (auto& s : *segs) name += "/" + s;
  // segments() drops a closing slash, so rel is asked again here; otherwise "logo.png/" would
  // serve the file.
  if (auto data = tree.find(name); data && !rel.ends_with("/")) {
    std::string tag = etagFor(name, *data);
    res.setHeader("ETag", tag);
    // The whole header is compared, so a list of tags or a weak "W/" tag does not match and gets
    // the full answer.
    if (req.header("If-None-Match") == tag) {
      res.status = 304;
      return;
    }
    return http::sendBytes(req, res, http::ByteSource::memory(*data), contentType(name));
  }
  if (!tree.isFolder(name)) return notFound(req, res);
  if (folderPathNeedsSlash(req, res)) return;
  std::vector<std::string> names;
  std::string prefix = name + "/";
  for (auto& full : tree.list(prefix)) {
    std::string child = full.substr(prefix.size());
    auto slash = child.find('/');
    if (slash != std::string::npos) child = child.substr(0, slash + 1);
    // Comparing with the last name is enough because the list is sorted, which keeps a subfolder's
    // files together. With prefix "static/", "static/css/a.css" and "static/css/b.css" both
    // shorten to "css/", listed once.
    if (names.empty() || names.back() != child) names.push_back(child);
  }
  listing(req, res, names);
}

void serveFile(const http::Request& req, http::Response& res, const std::filesystem::path& file) {
  std::error_code ec;
  auto mtime = std::filesystem::last_write_time(file, ec);
  if (!ec) {
    auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(mtime));
    std::string lastModified = clock_text::httpDate(sys);
    res.setHeader("Last-Modified", lastModified);
    // Compared as text, not as a time: only the exact date sent before earns a 304. A file whose
    // time can't be read skips this and goes out without the header.
    if (req.header("If-Modified-Since") == lastModified) {
      res.status = 304;
      return;
    }
  }
  auto source = http::ByteSource::file(file.string());
  if (!source) return notFound(req, res);
  http::sendBytes(req, res, std::move(source), contentType(file.filename().string()));
}

namespace {

bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& target) {
  std::error_code ec1, ec2;
  auto root = std::filesystem::canonical(folder, ec1);
  auto real = std::filesystem::canonical(target, ec2);
  if (ec1 || ec2) return false;
  // Paths are compared component by component, not as text, so "/srv/data2" does not count as
  // inside "/srv/data". The target is inside when the whole root has been matched.
  auto [r, t] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return r == root.end();
}

}  // namespace

void serveFolder(const http::Request& req, http::Response& res, const std::filesystem::path& folder, const std::string& rel, Listing mode) {
  auto segs = segments(rel);
  if (!segs) return notFound(req, res);
  std::filesystem::path target = folder;
  for (auto& s : *segs) target /= s;
  std::error_code ec;
  // This looks at the last component without following it, so a path that ends in a link is
  // neither a file nor a folder below and gets a 404.
  auto status = std::filesystem::symlink_status(target, ec);
  if (ec) return notFound(req, res);
  // A linked folder inside the served one may lead anywhere: serve only what
  // still lies inside the folder once every link is resolved.
  if (!staysInside(folder, target)) return notFound(req, res);
  if (std::filesystem::is_regular_file(status)) {
    if (rel.ends_with("/")) return notFound(req, res);
    return serveFile(req, res, target);
  }
  if (!std::filesystem::is_directory(status)) return notFound(req, res);
  if (mode == Listing::Refused) {
    http::sendRaw(res, 403, "403 Forbidden\n", "text/plain; charset=utf-8");
    return;
  }
  if (folderPathNeedsSlash(req, res)) return;
  std::vector<std::string> names;
  // A folder that can't be opened sets ec and gives an empty listing. The order of entries on disk
  // is unspecified, hence the sort afterwards.
  for (auto& entry : std::filesystem::directory_iterator(target, ec)) {
    std::string n = entry.path().filename().string();
    if (entry.is_directory()) n += "/";
    names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  listing(req, res, names);
}

}  // namespace files
