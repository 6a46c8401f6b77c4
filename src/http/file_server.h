#pragma once
// Serving files: trees held in memory and folders on disk, with content
// types, folder listings, ranges and conditional requests.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.h"
#include "http/response.h"

namespace files {

std::string contentType(const std::string& name);

// A read-only tree of files held in memory (the compiled-in files).
struct MemoryTree {
  std::function<std::optional<std::string_view>(std::string_view name)> find;
  // Names of the files that start with prefix, sorted.
  std::function<std::vector<std::string>(std::string_view prefix)> list;
  std::function<bool(std::string_view name)> isFolder;
};

// rel is the path below the route prefix (may be empty or end in "/").
void serveMemoryTree(const http::Request& req, http::Response& res, const MemoryTree& tree, const std::string& root,
                     const std::string& rel);
enum class Listing { Shown, Refused };
// With Listing::Refused a folder answers 403 and only its files are served.
void serveFolder(const http::Request& req, http::Response& res, const std::filesystem::path& folder, const std::string& rel,
                 Listing listing = Listing::Shown);
// One file from disk (used for the working-directory overrides of the logo and manifest).
void serveFile(const http::Request& req, http::Response& res, const std::filesystem::path& file);

void notFound(const http::Request& req, http::Response& res);

}  // namespace files
