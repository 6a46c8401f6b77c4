#pragma once
// Hostile text for the escaping checks: store it in every text field a page
// shows, render the page, and hand the HTML to expectOnlyEscaped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hostile {

// Markup, both quote kinds, an early end of a script element, an ampersand
// and template syntax that must stay text.
inline const std::string kText =
    "Hostil <script>alert(1)</script> \"aspas\" 'apos' </script><img src=x onerror=alert(2)> & {{t.app_title}} {{{x}}}";

// The ways an HTML escaper may write the text: the template engine writes
// &quot; and &apos;, other escapers &#34; and &#39;.
inline std::vector<std::string> escapedForms(const std::string& text) {
  std::vector<std::string> forms;
  for (const char* quot : {"&quot;", "&#34;", "&#x22;"}) {
    for (const char* apos : {"&apos;", "&#39;", "&#x27;"}) {
      std::string out;
      for (char c : text) {
        switch (c) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '"': out += quot; break;
          case '\'': out += apos; break;
          default: out += c;
        }
      }
      forms.push_back(out);
    }
  }
  return forms;
}

namespace detail {

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline std::string around(const std::string& html, std::size_t pos) {
  std::size_t from = pos > 80 ? pos - 80 : 0;
  return html.substr(from, 200);
}

struct ScriptBlock {
  std::string openTag;  // "<script ...>"
  std::string body;     // up to the first "</script", as a browser reads it
  std::size_t at = 0;
  bool closed = false;
};

inline std::vector<ScriptBlock> scripts(const std::string& html) {
  std::vector<ScriptBlock> blocks;
  const std::string low = lower(html);
  std::size_t pos = 0;
  while ((pos = low.find("<script", pos)) != std::string::npos) {
    std::size_t tagEnd = low.find('>', pos);
    if (tagEnd == std::string::npos) break;
    ScriptBlock block;
    block.at = pos;
    block.openTag = low.substr(pos, tagEnd + 1 - pos);
    std::size_t end = low.find("</script", tagEnd + 1);
    block.closed = end != std::string::npos;
    if (!block.closed) end = html.size();
    block.body = html.substr(tagEnd + 1, end - tagEnd - 1);
    blocks.push_back(block);
    pos = end;
  }
  return blocks;
}

inline bool isJsonBlock(const std::string& openTag) {
  return openTag.find("type=\"application/json\"") != std::string::npos ||
         openTag.find("type='application/json'") != std::string::npos;
}

}  // namespace detail

// Checks that a page shows hostile only as text:
//  - the raw text never appears, and no "<script>alert" at all;
//  - its HTML-escaped form appears at least once;
//  - every <script type="application/json"> block is closed, holds no "<"
//    (toJson writes it as \u003c, so nothing can end the block early) and
//    parses as JSON;
//  - no other script block carries the text in any form (data for scripts
//    travels in JSON blocks or data-* attributes, never inside code).
inline void expectOnlyEscaped(const std::string& html, const std::string& hostile) {
  if (auto pos = html.find(hostile); pos != std::string::npos) {
    ADD_FAILURE() << "hostile text appears unescaped near: " << detail::around(html, pos);
  }
  if (auto pos = detail::lower(html).find("<script>alert"); pos != std::string::npos) {
    ADD_FAILURE() << "raw <script>alert in the page near: " << detail::around(html, pos);
  }

  const auto forms = escapedForms(hostile);
  bool shown = false;
  for (const auto& form : forms) shown = shown || html.find(form) != std::string::npos;
  if (!shown) ADD_FAILURE() << "the escaped hostile text appears nowhere; expected for example: " << forms.front();

  // The plain words before the first special character identify the text
  // even when a script encoder has rewritten the rest.
  std::string marker = hostile.substr(0, hostile.find_first_of("<>&\"'{\\"));
  while (!marker.empty() && marker.back() == ' ') marker.pop_back();

  for (const auto& block : detail::scripts(html)) {
    if (detail::isJsonBlock(block.openTag)) {
      if (!block.closed) ADD_FAILURE() << "JSON block without </script> near: " << detail::around(html, block.at);
      if (auto lt = block.body.find('<'); lt != std::string::npos) {
        ADD_FAILURE() << "\"<\" inside a JSON block (ends it early): " << block.body.substr(lt, 80);
      }
      if (!nlohmann::json::accept(block.body)) {
        ADD_FAILURE() << "JSON block does not parse: " << block.body.substr(0, 160);
      }
    } else {
      bool inCode = block.body.find(hostile) != std::string::npos ||
                    (marker.size() >= 4 && block.body.find(marker) != std::string::npos);
      for (const auto& form : forms) inCode = inCode || block.body.find(form) != std::string::npos;
      if (inCode) ADD_FAILURE() << "hostile text inside script code near: " << detail::around(html, block.at);
    }
  }
}

}  // namespace hostile
