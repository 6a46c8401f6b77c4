#pragma once
// Page templates: logic-less mustache files compiled into the executable, with
// a development override from internal/web/templates in the working directory.
#include <kainjow/mustache.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.h"

using View = kainjow::mustache::data;

class TemplateSet {
 public:
  // The pages in load order.
  static const std::vector<std::string>& pageNames();

  // Parses every page; a page that fails is reported on standard output and left out.
  void load();
  // Parses one page from text; used by load and by tests.
  Result<> add(const std::string& name, const std::string& text);

  bool has(const std::string& name) const { return pages_.count(name) > 0; }
  Result<std::string> render(const std::string& name, const View& view) const;

 private:
  // The engine keeps render state in the template object, so one page renders
  // at a time; pages are small and this is a desktop program.
  struct Page {
    std::shared_ptr<kainjow::mustache::mustache> tmpl;
    std::shared_ptr<std::mutex> mu = std::make_shared<std::mutex>();
  };
  std::map<std::string, Page> pages_;
};
