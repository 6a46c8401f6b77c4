/*
 * Checks the dictionary code from the bottom up: first the line parser on text held in memory,
 * then lookups through T and Dictionary with override files on disk, and last the folding of
 * language codes. The lookup tests share a fixture that owns a temporary folder. Loaded
 * dictionaries are global to the process, so a test writes its override files first, then loads
 * them, and the fixture resets the state before and after. The expected texts come from the
 * compiled-in dictionaries unless a test overrides them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "i18n/dictionary.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> parse(const std::string& text) {
  std::istringstream in(text);
  return i18n::parsePHPArray(in);
}

struct LineCase {
  const char* line;
  const char* key;  // nullptr: the line yields no entry
  const char* value;
};

TEST(I18nParsePHPArray, OneLineEach) {
  // Quotes come off only as a matching pair, and blanks around key and value are trimmed. In the
  // row with two commas one comma goes; the value then ends in a comma and not in a quote, so both
  // quotes stay.
  const LineCase cases[] = {
      {"    'app_title' => 'Varlo - Fluxo de Caixa',", "app_title", "Varlo - Fluxo de Caixa"},
      {"'x' => 'it\\'s',", "x", "it's"},
      {"\"x\" => \"say \\\"hi\\\"\",", "x", "say \"hi\""},
      {"'x' => ',", "x", "'"},                      // a lone quote stays as the value
      {"'x' => '',", "x", ""},
      {"x => plain text", "x", "plain text"},
      {"'x'=>'a => b',", "x", "a => b"},            // split at the first arrow only
      {"'x' => 'one', // note", "x", "'one', // note"},  // trailing comments are not recognised
      {"'x' => 'line\\nbreak',", "x", "line\\nbreak"},   // no other escapes
      {"'x' => 'a,b',,", "x", "'a,b',"},            // only one trailing comma is removed
      {"'x' => 'mixed\",", "x", "'mixed\""},        // unmatched quotes stay
      {"\t 'x' \t=>\t 'tabs' \t,\r", "x", "tabs"},
      {"' \"x\" ' => 'v',", "x", "v"},
      {"// 'x' => 'comment'", nullptr, nullptr},
      {"/* 'x' => 'comment'", nullptr, nullptr},
      {" * 'x' => 'comment'", nullptr, nullptr},
      {"# 'x' => 'comment'", nullptr, nullptr},
      {"<?php", nullptr, nullptr},
      {"return [", nullptr, nullptr},
      {"'x' = 'no arrow',", nullptr, nullptr},
      {"'' => 'empty key',", nullptr, nullptr},
  };
  // Each line is parsed as a file of its own, so no row can affect another.
  for (const auto& c : cases) {
    auto got = parse(std::string(c.line) + "\n");
    if (!c.key) {
      EXPECT_TRUE(got.empty()) << c.line;
      continue;
    }
    // Stops here unless there is exactly one entry, because begin() of an empty map may not be
    // dereferenced.
    ASSERT_EQ(got.size(), 1u) << c.line;
    EXPECT_EQ(got.begin()->first, c.key) << c.line;
    EXPECT_EQ(got.begin()->second, c.value) << c.line;
  }
}

// The last line has no line break and must still be handled. The carriage returns must not end up
// in the values.
TEST(I18nParsePHPArray, LaterLineWinsAndCRLFIsAccepted) {
  auto got = parse("<?php\r\nreturn [\r\n  'a' => 'first',\r\n  'b' => 'bee',\r\n  'a' => 'second',\r\n];");
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"a", "second"}, {"b", "bee"}}));
}

TEST(I18nParsePHPArray, OverlongLineStopsTheFile) {
  auto fileWith = [](std::size_t lineBytes) {
    // The 13 bytes are the rest of the line: 11 for 'long' => ' up to the opening quote and 2 for
    // the closing quote and comma. The line break is not counted.
    std::string filler = "'long' => '" + std::string(lineBytes - 13, 'x') + "',";
    EXPECT_EQ(filler.size(), lineBytes);
    return "'before' => 'kept',\n" + filler + "\n'after' => 'lost?',\n";
  };
  // A line of exactly 65536 bytes is still read, giving three entries. One byte more ends the
  // reading: what came before is kept, and the short line after it is never reached.
  auto atLimit = parse(fileWith(65536));
  EXPECT_EQ(atLimit.size(), 3u);
  EXPECT_EQ(atLimit["long"].size(), 65536u - 13);

  auto overLimit = parse(fileWith(65537));
  EXPECT_EQ(overLimit, (std::map<std::string, std::string>{{"before", "kept"}}));
}

// Each test starts and ends with the compiled-in dictionaries only.
class I18nDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder. A
    // leftover from an earlier run with the same id is removed first.
    dir_ = fs::temp_directory_path() / ("varlo_i18n_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // "none" is never created, so this load finds no overrides and drops those of an earlier test.
    i18n::LoadDictionaries((dir_ / "none").string());
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // The dictionaries outlive the fixture, so without this load the overrides would leak into
    // tests that run later in the same process.
    i18n::LoadDictionaries((dir_ / "none").string());
  }
  // Each line of body needs its own line break. The temporary stream closes at the end of the
  // statement, so the file is complete before loadOverrides reads it.
  void writeOverride(const std::string& code, const std::string& body) {
    std::ofstream(dir_ / (code + ".php")) << "<?php\nreturn [\n" << body << "];\n";
  }
  void loadOverrides() { i18n::LoadDictionaries(dir_.string()); }

  fs::path dir_;
};

struct LookupCase {
  const char* lang;
  const char* key;
  const char* want;
};

TEST_F(I18nDictionary, LanguageFoldingAndFallbacks) {
  writeOverride("pt", "  'only_in_pt' => 'Só em português',\n");
  writeOverride("es", "  'app_title' => '',\n");
  loadOverrides();
  // Codes are folded by case but not trimmed: "EN" is English, while "en " is unknown and falls
  // back to Portuguese, as "fr" and "" do. A key absent in Spanish takes the Portuguese text, but
  // one present with an empty text gives the key itself.
  const LookupCase cases[] = {
      {"en", "app_title", "Varlo - Cash Flow Management"},
      {"EN", "app_title", "Varlo - Cash Flow Management"},
      {"Es", "back_to_system", "Volver al sistema"},
      {"pt", "app_title", "Varlo - Fluxo de Caixa"},
      {"fr", "app_title", "Varlo - Fluxo de Caixa"},
      {"", "app_title", "Varlo - Fluxo de Caixa"},
      {"en ", "app_title", "Varlo - Fluxo de Caixa"},
      {"es", "only_in_pt", "Só em português"},  // missing in Spanish: Portuguese text
      {"es", "app_title", "app_title"},         // present but empty: the key, no fallback
      {"en", "no_such_key", "no_such_key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(i18n::T(c.lang, c.key), c.want) << c.lang << " " << c.key;
  }
}

TEST_F(I18nDictionary, Placeholders) {
  EXPECT_EQ(i18n::T("en", "selected_count", {{"count", "3"}}), "3 selected");
  EXPECT_EQ(i18n::T("en", "cash_boxes_selected", {{"count", "3"}}), "3 Cash Box(es) Selected");
  EXPECT_EQ(i18n::T("pt", "cash_boxes_selected", {{"count", "3"}}), "3 Caixa(s) Selecionado(s)");
  EXPECT_EQ(i18n::T("en", "query_item_execution_error", {{"item", "2"}, {"prog", "7"}, {"msg", "no such table"}}),
            "Could not execute query for item 2 (Prog 7): no such table");
  // Names in the map that the text does not use, such as unused, are ignored.
  EXPECT_EQ(i18n::T("pt", "date_between", {{"ini", "01/03/2024"}, {"fim", "31/03/2024"}, {"unused", "x"}}),
            "Movimentação entre 01/03/2024 e 31/03/2024");
  // Inserted text is not searched again by the same name.
  EXPECT_EQ(i18n::T("en", "total_of", {{"title", ":title"}}), "Total of :title");
  // Without a map placeholders stay as written.
  EXPECT_EQ(i18n::T("en", "selected_count"), ":count selected");
}

TEST_F(I18nDictionary, OverrideOfOneKeyKeepsTheRest) {
  // Taken before the override is loaded, to show afterwards that btn_save did not change.
  const std::string before = i18n::T("en", "btn_save");
  writeOverride("en", "  'app_title' => 'Varlo \\'Custom\\'',\n");
  loadOverrides();
  EXPECT_EQ(i18n::T("en", "app_title"), "Varlo 'Custom'");
  EXPECT_EQ(i18n::T("en", "btn_save"), before);
  EXPECT_EQ(i18n::T("pt", "app_title"), "Varlo - Fluxo de Caixa");
}

TEST_F(I18nDictionary, RelativeFolderIsResolvedAgainstTheWorkingDirectory) {
  fs::create_directories(dir_ / "lang");
  // Without the PHP opening and the array brackets, a bare entry line is enough for the reader.
  std::ofstream(dir_ / "lang" / "es.php") << "'app_title' => 'Relativo',\n";
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  i18n::LoadDictionaries("lang");
  // The working directory belongs to the whole process, so it is restored before anything is
  // checked. The lookup then works from elsewhere, which shows it does not depend on the folder
  // staying current.
  fs::current_path(previous);
  EXPECT_EQ(i18n::T("es", "app_title"), "Relativo");
}

// Dictionary returns one merged map that must agree with T: Portuguese fills the keys Spanish
// lacks, keys only Spanish has are included, and an empty text is already replaced by its key.
TEST_F(I18nDictionary, DictionaryMatchesTForEveryKey) {
  writeOverride("pt", "  'only_in_pt' => 'Só em português',\n");
  writeOverride("es", "  'app_title' => '',\n  'only_in_es' => 'Sólo en español',\n");
  loadOverrides();
  auto es = i18n::Dictionary("ES");
  EXPECT_EQ(es.at("only_in_pt"), "Só em português");
  EXPECT_EQ(es.at("only_in_es"), "Sólo en español");
  EXPECT_EQ(es.at("app_title"), "app_title");
  for (const auto& [key, text] : es) EXPECT_EQ(text, i18n::T("es", key)) << key;
  EXPECT_EQ(i18n::Dictionary("fr"), i18n::Dictionary("pt"));
}

// The whole code must match apart from case: "english" is not shortened to "en", and a leading
// blank makes " en" unknown.
TEST(I18nNormalizeLang, FoldsToTheThreeCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"pt", "pt"}, {"en", "en"}, {"es", "es"}, {"EN", "en"}, {"eS", "es"}, {"PT", "pt"},
      {"fr", "pt"}, {"", "pt"},   {" en", "pt"}, {"english", "pt"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(i18n::NormalizeLang(in), want) << in;
}

}  // namespace
