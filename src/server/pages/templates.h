#pragma once
// Page templates: logic-less mustache files compiled into the executable, with
// a development override from internal/web/templates in the working directory.
// A file in a subfolder is a partial, included as {{> folder/name}} (the path
// without ".html"): the main page is one partial per part and window.
#include <kainjow/mustache.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

using View = kainjow::mustache::data;

// A template section value: {{#x}} shows its block only for true.
inline View viewBool(bool b) { return b ? View::type::bool_true : View::type::bool_false; }

class TemplateSet {
 public:
  // The pages in load order.
  static const std::vector<std::string>& pageNames();

  // Parses every page and partial; one that fails is reported on standard
  // output and left out.
  void load();
  // Parses one page from text; used by load and by tests.
  Result<> add(const std::string& name, const std::string& text);
  // Parses one partial ("index/ledger") from text; used by load and by tests.
  Result<> addPartial(const std::string& name, const std::string& text);

  bool has(const std::string& name) const { return pages_.count(name) > 0; }
  bool hasPartial(const std::string& name) const { return partials_.count(name) > 0; }
  // Fails, like a syntax error, when the page includes a partial that is not loaded.
  Result<std::string> render(const std::string& name, const View& view) const;

 private:
  // The engine keeps render state in the template object, so one page renders
  // at a time; pages are small and this is a desktop program. A failed render
  // leaves its error in the object and every later render would fail too, so
  // the parsed original is kept to start afresh from.
  struct Page {
    std::shared_ptr<const kainjow::mustache::mustache> parsed;
    std::shared_ptr<kainjow::mustache::mustache> working;
    std::shared_ptr<std::mutex> mu;
  };
  static Page makePage(std::shared_ptr<const kainjow::mustache::mustache> parsed);
  std::map<std::string, Page> pages_;
  // The engine parses a partial where it is included, so its text is kept.
  std::map<std::string, View> partials_;
};
