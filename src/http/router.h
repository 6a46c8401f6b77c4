#pragma once
// Path router: a pattern ending in "/" matches its whole subtree, any other
// pattern its exact path, and "/" catches whatever nothing else matches. The
// most specific pattern wins. The method is not part of the match. The
// context type is the application's; it only needs `req` and `res` members.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "http/helpers.h"

namespace http {

template <typename Context>
class BasicRouter {
 public:
  using Handler = std::function<void(Context&)>;

  void handle(const std::string& pattern, Handler handler) {
    if (pattern.size() > 1 && pattern.back() == '/') subtrees_[pattern] = std::move(handler);
    else if (pattern == "/") subtrees_[pattern] = std::move(handler);
    else exact_[pattern] = std::move(handler);
  }

  // Like handle, for a route that answers an upload over the size limit
  // itself (it finds Request::bodyRefusal set and no form) instead of the
  // plain refusal every other route gives.
  void handleUploads(const std::string& pattern, Handler handler) {
    uploadRoutes_.insert(pattern);
    handle(pattern, std::move(handler));
  }

  bool answersOversizeUploads(const std::string& path) const {
    auto m = match(path);
    return m.handler && uploadRoutes_.count(m.pattern) > 0;
  }

  struct Match {
    const Handler* handler = nullptr;
    std::string pattern;
    // Set when the path names a subtree without its final slash.
    std::optional<std::string> redirectTo;
  };

  Match match(const std::string& path) const {
    Match m;
    if (auto it = exact_.find(path); it != exact_.end()) {
      m.handler = &it->second;
      m.pattern = it->first;
      return m;
    }
    // A subtree named without its slash goes to the slashed address.
    if (!path.empty() && path.back() != '/' && subtrees_.count(path + "/")) {
      m.redirectTo = path + "/";
      m.pattern = path + "/";
      return m;
    }
    std::size_t best = 0;
    for (const auto& [pattern, handler] : subtrees_) {
      if (path.starts_with(pattern) && pattern.size() > best) {
        best = pattern.size();
        m.handler = &handler;
        m.pattern = pattern;
      }
    }
    return m;
  }

  // Matches ctx.req.path and runs the handler (or redirects).
  void dispatch(Context& ctx) const {
    auto m = match(ctx.req.path);
    if (m.redirectTo) {
      std::string target = *m.redirectTo;
      auto q = rawQuery(ctx.req);
      if (!q.empty()) target += "?" + q;
      redirect(ctx.res, target, 301);
      return;
    }
    if (!m.handler) {
      sendRaw(ctx.res, 404, "404 page not found\n", "text/plain; charset=utf-8");
      return;
    }
    (*m.handler)(ctx);
  }

 private:
  std::map<std::string, Handler> exact_;
  std::map<std::string, Handler> subtrees_;
  std::set<std::string> uploadRoutes_;
};

}  // namespace http
