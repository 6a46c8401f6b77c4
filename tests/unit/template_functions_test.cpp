#include "server/pages/template_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace page_fn;

TEST(TemplateFunctions, FmtISODate) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"2024-03-05 10:20:30", "2024-03-05"},
      {"2024-03-05T10:20:30Z", "2024-03-05"},
      {"2024-03-05", "2024-03-05"},
      {"05/03/2024", "05/03/2024"},  // ten bytes, not a date we read: unchanged
      {"garbage-text-here", "garbage-te"},
      {"2024-3-5", "2024-3-5"},  // too short to cut
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtISODate(c.in), c.want) << c.in;
}

TEST(TemplateFunctions, FormatMoeda) {
  struct Case {
    const char* lang;
    double amount;
    const char* want;
  } cases[] = {
      {"pt", 1234.5, "R$ 1.234,50"},
      {"pt", -5, "R$ -5,00"},
      {"en", -3, "-$ 3.00"},  // the English format brings its own sign
      {"en", 1234.5, "$ 1234.50"},
      {"es", 0, "$ 0,00"},
      {"PT", 1, "$ 1,00"},  // codes compare exactly
      {"", 1000, "$ 1.000,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMoeda(c.lang, c.amount), c.want) << c.lang << " " << c.amount;
}

TEST(TemplateFunctions, FmtMoneyAndFmtDateUseTheLanguageFormats) {
  EXPECT_EQ(fmtMoney("pt", 1234.5), "1.234,50");
  EXPECT_EQ(fmtMoney("en", 1234.5), "$ 1234.50");
  EXPECT_EQ(fmtDate("en", "2024-03-05 10:20:30", true), "03/05/2024 10:20");
  EXPECT_EQ(fmtDate("pt", "2024-03-05 10:20:30", false), "05/03/2024");
}

struct Plano {
  std::int64_t CodigoPlanoDeContas;
  std::string Descricao;
  std::string Mnemonico;
};

struct Caixa {
  int CodigoContas;
  std::string Descricao;
};

TEST(TemplateFunctions, ResolveMnemonicos) {
  const std::vector<Plano> planos = {{1, "Receitas", "REC"}, {2, "Despesas", ""}, {1, "Duplicado", "DUP"}};
  const std::vector<Plano> comZero = {{0, "Sem categoria", "ZERO"}};
  struct Case {
    const char* codes;
    const std::vector<Plano>* planos;
    const char* want;
  } cases[] = {
      {"1, 2,,99", &planos, "REC, Despesas, 99"},
      {" 1 ,1", &planos, "REC, REC"},  // the first matching plan wins
      {"+2", &planos, "Despesas"},
      {"", &planos, ""},
      {" , ,", &planos, ""},
      {"abc", &planos, "abc"},      // not a number reads as 0, and no plan 0 here
      {"abc", &comZero, "ZERO"},    // ...but plan 0 exists here
      {"2x", &comZero, "ZERO"},
      {"99999999999999999999", &comZero, "ZERO"},  // out of range is not a number
  };
  for (const auto& c : cases) EXPECT_EQ(resolveMnemonicos(c.codes, *c.planos), c.want) << c.codes;
}

TEST(TemplateFunctions, ResolveContasAlwaysGivesTheDescription) {
  const std::vector<Caixa> caixas = {{3, "Caixa Geral"}, {5, ""}};
  EXPECT_EQ(resolveContas("3, 4,5", caixas), "Caixa Geral, 4, ");
  EXPECT_EQ(resolveContas("-3", caixas), "-3");
}

TEST(TemplateFunctions, HasItemInCSVTrimsButIsSelectedCaixaDoesNot) {
  struct Case {
    std::int64_t code;
    const char* csv;
    std::vector<std::string> list;
    bool inCsv, inList;
  } cases[] = {
      {7, " 7 ,8", {" 7"}, true, false},
      {7, "8,7", {"8", "7"}, true, true},
      {7, "77,17", {"77", "07"}, false, false},
      {7, "", {}, false, false},
      {-1, "\t-1\n", {"-1"}, true, true},
      {0, ",", {""}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hasItemInCSV(c.code, c.csv), c.inCsv) << c.code << " in \"" << c.csv << "\"";
    EXPECT_EQ(isSelectedCaixa(c.code, c.list), c.inList) << c.code;
  }
}

TEST(TemplateFunctions, FmtBytes) {
  struct Case {
    std::int64_t bytes;
    const char* want;
  } cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},  // still below one MB: rounds up within KB
      {1048576, "1.00 MB"},
      {1572864, "1.50 MB"},
      {5368709120, "5120.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtBytes("en", c.bytes), c.want) << c.bytes;
  // Other languages write the decimal comma.
  EXPECT_EQ(fmtBytes("pt", 1536), "1,50 KB");
  EXPECT_EQ(fmtBytes("es", 1572864), "1,50 MB");
}

// Where a single-quoted script string would end: the index of the first
// quote that no backslash escapes.
std::size_t endOfQuotedString(const std::string& literal) {
  for (std::size_t i = 1; i < literal.size(); ++i) {
    if (literal[i] == '\\') {
      ++i;
    } else if (literal[i] == '\'') {
      return i;
    }
  }
  return std::string::npos;
}

TEST(TemplateFunctions, Addslashes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"it's", "it\\'s"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir", "C:\\\\dir"},
      {"\\'", "\\\\\\'"},  // the backslash is doubled before the quote gains its own
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(addslashes(c.in), c.want) << c.in;
    std::string literal = "'" + addslashes(c.in) + "'";
    EXPECT_EQ(endOfQuotedString(literal), literal.size() - 1) << "string ends early: " << literal;
  }
}

struct Registro {
  std::string nome;
  double valor;
};
// Field order is kept when a record converts to ordered JSON.
void to_json(nlohmann::ordered_json& j, const Registro& r) { j = {{"nome", r.nome}, {"valor", r.valor}}; }

// A record converted only to plain JSON (the library's macro) still encodes.
struct Simples {
  std::string nome;
  int codigo;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Simples, nome, codigo)

struct Quebrado {};
void to_json(nlohmann::ordered_json&, const Quebrado&) { throw std::runtime_error("sem conversão"); }

TEST(TemplateFunctions, ToJsonEscapesForScriptElements) {
  const std::string hostile = "</script><b>&amp;</b>";
  nlohmann::ordered_json value = {{"z", hostile}, {"a", {1, 2}}};
  EXPECT_EQ(toJson(value), "{\"z\":\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\\u003c/b\\u003e\",\"a\":[1,2]}");
  EXPECT_EQ(nlohmann::ordered_json::parse(toJson(value)), value);

  EXPECT_EQ(toJson(std::vector<Registro>{{"a<b", 1.5}}), "[{\"nome\":\"a\\u003cb\",\"valor\":1.5}]");
  EXPECT_EQ(toJson(Simples{"x&y", 7}), "{\"codigo\":7,\"nome\":\"x\\u0026y\"}");
  EXPECT_EQ(toJson(nlohmann::json{{"ç", "ã\xE2\x80\xA8"}}), "{\"ç\":\"ã\\u2028\"}");
}

TEST(TemplateFunctions, ToJsonEmptyListsAndFailures) {
  EXPECT_EQ(toJson(std::vector<Registro>{}), "[]");
  EXPECT_EQ(toJson(nlohmann::json::array()), "[]");
  EXPECT_EQ(toJson(std::vector<Quebrado>{{}}), "[]");
  // A stray byte that is not UTF-8 does not cost the whole value.
  EXPECT_EQ(toJson(std::vector<std::string>{"ok", "caf\xE9"}), "[\"ok\",\"caf\xEF\xBF\xBD\"]");
}

}  // namespace
