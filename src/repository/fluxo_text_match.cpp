#include "repository/fluxo_text_match.h"

#include <cstdint>
#include <vector>

namespace fluxo_text_match {
namespace {

// A trigram is three characters: a shorter run yields none to look up.
constexpr std::size_t kTrigram = 3;

// The characters of well-formed UTF-8 text, each as its bytes; nullopt for
// anything else (and for NUL, which ends a C string early): the tokenizer and
// LIKE might read such bytes differently, so no query is built from them.
std::optional<std::vector<std::string_view>> characters(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b == 0) return std::nullopt;
    if (b < 0x80) n = 1, cp = b;
    else if ((b & 0xE0) == 0xC0) n = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, cp = b & 0x07;
    else return std::nullopt;
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// An FTS5 string: inside double quotes only a double quote is special.
std::string phrase(const std::vector<std::string_view>& run) {
  std::string out = "\"";
  for (auto c : run) out += c == "\"" ? "\"\"" : std::string(c);
  return out + "\"";
}

}  // namespace

std::optional<std::string> forLike(std::string_view column, std::string_view text) {
  auto chars = characters(text);
  if (!chars) return std::nullopt;
  std::vector<std::string> phrases;
  std::vector<std::string_view> run;
  auto close = [&] {
    if (run.size() >= kTrigram) phrases.push_back(phrase(run));
    run.clear();
  };
  // No ESCAPE clause: a backslash is a plain character to LIKE as well.
  for (auto c : *chars) {
    if (c == "%" || c == "_") close();
    else run.push_back(c);
  }
  close();
  if (phrases.empty()) return std::nullopt;
  std::string query = std::string(column) + " : (";
  for (std::size_t i = 0; i < phrases.size(); ++i) query += (i ? " AND " : "") + phrases[i];
  return query + ")";
}

std::optional<std::string> forLiteral(std::string_view text) {
  auto chars = characters(text);
  if (!chars || chars->size() < kTrigram) return std::nullopt;
  return phrase(*chars);
}

}  // namespace fluxo_text_match
