// The one reader of request fields: which part wins, empty values, and fields
// known under several names.
#include <gtest/gtest.h>

#include "core/fields.h"

TEST(Fields, PartsAreReadInTheOrderGiven) {
  const FieldPairs body = {{"tipo", "dre"}, {"caixa", "1"}, {"caixa", "2"}, {"vazio", ""}};
  const FieldPairs query = {{"tipo", "listagem"}, {"caixa", "9"}, {"vazio", "q"}, {"so_query", "x"}};
  const Fields bodyFirst({body, query});
  const Fields queryFirst({query, body});

  EXPECT_EQ(bodyFirst.first("tipo"), "dre");
  EXPECT_EQ(queryFirst.first("tipo"), "listagem");
  EXPECT_EQ(bodyFirst.values("caixa"), (std::vector<std::string>{"1", "2", "9"}));
  EXPECT_EQ(queryFirst.values("caixa"), (std::vector<std::string>{"9", "1", "2"}));
  // An empty value in the first part still answers first(); firstNotEmpty
  // goes on to the next part.
  EXPECT_EQ(bodyFirst.first("vazio"), "");
  EXPECT_EQ(bodyFirst.firstNotEmpty("vazio"), "q");
  EXPECT_TRUE(bodyFirst.has("vazio"));
  EXPECT_EQ(bodyFirst.first("so_query"), "x");
  EXPECT_FALSE(bodyFirst.has("ausente"));
  EXPECT_EQ(bodyFirst.first("ausente"), "");
  EXPECT_TRUE(bodyFirst.values("ausente").empty());
}

TEST(Fields, AFieldKnownUnderSeveralNamesTakesTheFirstPresent) {
  struct Case {
    FieldPairs pairs;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"caixa", "3"}, {"caixas[]", "1"}, {"caixas[]", ""}}, {"1", ""}},  // blank values kept
      {{{"caixa", "3"}, {"caixa[]", "4"}}, {"4"}},
      {{{"caixa", "3"}}, {"3"}},
      {{{"outro", "3"}}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Fields(c.pairs).valuesOfFirstPresent({"caixas[]", "caixas", "caixa[]", "caixa"}), c.expected);
}
