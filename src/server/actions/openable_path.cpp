/*
 * Decides from the text alone, without touching the disk, whether a path lies below an allowed
 * folder. The first segment is compared only after cleaning, so "saida/../x/a" is judged as "x/a"
 * and refused.
 */
#include "server/actions/openable_path.h"

#include <vector>

#include "core/strings.h"

namespace {

// Lexical cleaning: repeated separators, "." and ".." resolved; ".." that
// cannot be resolved stays at the front of a relative path.
std::string cleanPath(std::string_view path) {
  const bool rooted = path.starts_with("/");
  std::vector<std::string> parts;
  for (auto& part : str::split(path, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Nothing lies above the root, so "/../a" becomes "/a", while "../a" keeps its "..".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = str::join(parts, "/");
  if (rooted) return "/" + out;
  return out.empty() ? "." : out;
}

}  // namespace

std::optional<std::string> openablePath(std::string_view requested) {
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  if (requested.starts_with("/")) requested.remove_prefix(1);
  const std::string cleaned = cleanPath(requested);
  // Catches "//saida/a", which is still rooted after losing one slash.
  if (cleaned.starts_with("/")) return std::nullopt;
  const auto slash = cleaned.find('/');
  const std::string first = cleaned.substr(0, slash);
  // No slash means the bare folder: "saida/." cleans to "saida".
  if (first == ".." || slash == std::string::npos) return std::nullopt;
  if (first != "saida" && first != "backups") return std::nullopt;
  return cleaned;
}
