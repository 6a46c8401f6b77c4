// The dictionaries keep one word per concept (docs/glossary.md): a word the
// glossary rules out must not come back in a language, and every text must be
// written so the dictionary reader gives back exactly what was meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "i18n/dictionary.h"

namespace {

const char* const kCodes[] = {"pt", "en", "es"};

std::string compiledIn(const std::string& code) {
  auto file = assets::find("lang/" + code + ".php");
  EXPECT_TRUE(file.has_value()) << code;
  return file ? std::string(*file) : std::string();
}

std::map<std::string, std::string> dictionary(const std::string& code) {
  std::istringstream in(compiledIn(code));
  return i18n::parsePHPArray(in);
}

struct RuledOut {
  const char* lang;
  const char* word;     // ECMAScript pattern, matched ignoring case
  const char* allowed;  // phrases that contain the word and keep the glossary's meaning ("" none)
  const char* use;      // what the glossary says instead
  std::set<std::string> exceptKeys;  // texts the program's own contract fixes word for word
};

const std::vector<RuledOut>& ruledOut() {
  static const std::vector<RuledOut> table = {
      {"en", R"(\bworkbooks?\b)", "", "spreadsheet", {}},
      {"en", R"(\bworksheets?\b)", "", "sheet", {}},
      {"en", R"(\baccounts?\b)", R"(chart of accounts|bank accounts?)", "cash box or category",
       {"cleanup_clean_feat_accounts"}},
      {"en", R"(\b(income|expense) (amounts?|columns?|sums?|values?)\b)", "", "money in / money out", {}},
      {"en", R"(\bsign[- ]in\b)", "", "log in", {"auth_session_expired"}},
      {"en", R"(colour|cancell|recognis|organis|optimis|customis|authoris|initialis|synchronis|summaris|categoris|utilis|behaviour|centre\b|licence|catalogue|favour)",
       "", "US spelling", {}},
      {"en", R"(\bprograms? (saved|deleted|name)\b|\bprogram could not be\b)", "", "report definition", {}},
      {"es", R"(\bcuentas?\b)", R"(plan de cuentas|cuentas? bancarias?|cuentas por pagar)", "categoría or caja", {}},
      {"es", R"(\bplanillas?\b)", "", "hoja de cálculo", {}},
      {"es", R"(\blibros?\b)", "", "hoja de cálculo", {}},
      {"es", R"(archivo modelo)", "", "plantilla", {}},
      {"es", R"(\bsituaci(o|ó)n\b)", "", "estado", {}},
      {"es", R"(\bprogramaci(o|ó)n\b)", "", "definición de informe", {}},
      {"es", R"(\bintentar de nuevo\b)", "", "reintentar", {}},
      {"pt", R"(\(D/C\))", "", "(D/R)", {}},
      {"en", R"(\(D/C\))", "", "(D/R)", {}},
      {"es", R"(\(D/C\))", "", "(D/R)", {}},
  };
  return table;
}

TEST(I18nWords, NoRuledOutWordComesBack) {
  for (const char* code : kCodes) {
    const auto dict = dictionary(code);
    ASSERT_FALSE(dict.empty()) << code;
    for (const auto& rule : ruledOut()) {
      if (std::string(rule.lang) != code) continue;
      const std::regex word(rule.word, std::regex::ECMAScript | std::regex::icase);
      const std::regex allowed(*rule.allowed ? rule.allowed : "$^", std::regex::ECMAScript | std::regex::icase);
      for (const auto& [key, text] : dict) {
        if (rule.exceptKeys.contains(key)) continue;
        const std::string rest = std::regex_replace(text, allowed, " ");
        EXPECT_FALSE(std::regex_search(rest, word))
            << code << " " << key << ": \"" << text << "\" uses a word ruled out (" << rule.word << "); use "
            << rule.use;
      }
    }
  }
}

// An exception kept for a key that no longer uses the word is stale; a key
// that no longer exists would hide a rename.
TEST(I18nWords, ExceptionsStillNeeded) {
  for (const auto& rule : ruledOut()) {
    const auto dict = dictionary(rule.lang);
    const std::regex word(rule.word, std::regex::ECMAScript | std::regex::icase);
    for (const auto& key : rule.exceptKeys) {
      ASSERT_TRUE(dict.contains(key)) << rule.lang << " " << key;
      EXPECT_TRUE(std::regex_search(dict.at(key), word)) << rule.lang << " " << key << " no longer needs its exception";
    }
  }
}

// The table itself must catch what it names: each rule is tried on a text
// that breaks it and on one that only holds its allowed phrase.
TEST(I18nWords, TableCatchesWhatItNames) {
  struct Probe {
    const char* lang;
    const char* text;
    bool ruledOut;
  };
  const Probe probes[] = {
      {"en", "Open Workbook", true},
      {"en", "Top 10 Expenses by Account", true},
      {"en", "Edit the chart of accounts", false},
      {"en", "one shop or bank account", false},
      {"en", "Receivable: the income amount.", true},
      {"en", "Please sign in again.", true},
      {"en", "Import cancelled.", true},
      {"en", "The colour of the row", true},
      {"en", "Program saved.", true},
      {"en", "Exit Program", false},
      {"en", "Type (D/C):", true},
      {"es", "La cuenta Ventas", true},
      {"es", "Plan de cuentas", false},
      {"es", "Cajas y cuentas bancarias", false},
      {"es", "Abrir planilla", true},
      {"es", "La hoja no existe en el libro.", true},
      {"es", "Situación", true},
      {"es", "Nueva programación", true},
      {"es", "Los movimientos eliminados no cuentan", false},
  };
  for (const auto& p : probes) {
    bool hit = false;
    for (const auto& rule : ruledOut()) {
      if (std::string(rule.lang) != p.lang) continue;
      const std::regex word(rule.word, std::regex::ECMAScript | std::regex::icase);
      const std::regex allowed(*rule.allowed ? rule.allowed : "$^", std::regex::ECMAScript | std::regex::icase);
      hit = hit || std::regex_search(std::regex_replace(std::string(p.text), allowed, " "), word);
    }
    EXPECT_EQ(hit, p.ruledOut) << p.lang << ": " << p.text;
  }
}

// Spanish writes labels in sentence case: inside a short label (up to eight
// words) only names keep a capital.
TEST(I18nWords, SpanishLabelsInSentenceCase) {
  const std::set<std::string> names = {"Varlo", "Excel", "Access", "SQLite", "Parvel", "Linux", "Sem", "Caixa",
                                       "Plano", "Alt", "Web", "Corporate", "Top", "Pareto", "Prog", "MiB"};
  // Texts fixed word for word elsewhere, and the demo cash boxes' own names.
  const std::set<std::string> fixed = {"app_title", "import_mdb_title", "about_title", "cleanup_page_subtitle",
                                       "cleanup_demo_feat_accounts"};
  const std::regex sentenceInside(R"([.!?]\s)");
  for (const auto& [key, text] : dictionary("es")) {
    // Labels only: a longer text may quote a label or a status by its name.
    if (fixed.contains(key) || std::regex_search(text, sentenceInside) ||
        std::count(text.begin(), text.end(), ' ') >= 8)
      continue;
    // Words: runs of letters, where any byte of a multi-byte character counts as one.
    std::vector<std::string> words;
    std::string current;
    for (char c : text + " ") {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 0x80 || std::isalpha(u)) {
        current += c;
      } else if (!current.empty()) {
        words.push_back(current);
        current.clear();
      }
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      const bool capital = w[0] >= 'A' && w[0] <= 'Z';
      const bool allCaps = std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
      EXPECT_FALSE(capital && !allCaps && !names.contains(w)) << "es " << key << ": \"" << text << "\" (" << w << ")";
    }
  }
}

// English buttons and column headings in Title Case.
TEST(I18nWords, EnglishButtonsAndHeadingsInTitleCase) {
  const std::set<std::string> minor = {"a", "an", "the", "and", "or", "of", "in", "on", "to", "for", "by", "with",
                                       "per", "from", "as", "at", "up", "is"};
  const std::regex buttonOrHeading(R"(^btn_|_btn_|_btn$|^action_|^col_|_col_|_th_)");
  const std::regex word(R"([A-Za-z][A-Za-z']*)");
  for (const auto& [key, text] : dictionary("en")) {
    if (!std::regex_search(key, buttonOrHeading) || key == "stmt_col_none") continue;
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
      const std::string w = it->str();
      EXPECT_FALSE(w[0] >= 'a' && w[0] <= 'z' && !minor.contains(w)) << "en " << key << ": \"" << text << "\"";
    }
  }
}

// The dictionary format: texts in single quotes, a single quote inside written
// as \' and no other backslash; the reader then gives back the text itself.
TEST(I18nWords, QuotesInsideTextsAreEscaped) {
  const std::regex entry(R"(^    '([a-z0-9_]+)' +=> '(.*)',$)");
  for (const char* code : kCodes) {
    const std::string raw = compiledIn(code);
    const auto parsed = dictionary(code);
    std::istringstream in(raw);
    std::size_t entries = 0;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (!std::regex_match(line, m, entry)) continue;
      ++entries;
      const std::string key = m[1];
      const std::string written = m[2];
      std::string meant;
      for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '\'') {
          ADD_FAILURE() << code << " " << key << ": unescaped single quote at " << i << " in " << written;
        } else if (c == '\\') {
          if (i + 1 < written.size() && written[i + 1] == '\'') {
            meant += '\'';
            ++i;
          } else {
            ADD_FAILURE() << code << " " << key << ": a backslash not before a single quote at " << i << " in "
                          << written;
          }
        } else {
          meant += c;
        }
      }
      ASSERT_TRUE(parsed.contains(key)) << code << " " << key;
      EXPECT_EQ(parsed.at(key), meant) << code << " " << key;
    }
    EXPECT_EQ(entries, parsed.size()) << code << ": an entry line the layout check did not see";
  }
}

}  // namespace
