// The dashboard page's request side and view model: parameter fallbacks, the
// selection texts, the language links, and the compiled-in page rendered in
// each language, with hostile category names only ever shown as text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "i18n/dictionary.h"
#include "server/views/dashboard_view.h"
#include "server/pages/templates.h"
#include "support/hostile.h"

namespace {

using Strings = std::vector<std::string>;

// Follows a dashboard request from its query parameters to the finished page. Parsing picks the
// dates and selections out of the query pairs; makeDashboardPage then joins figures, query and
// language into a page model, and renderPage turns that into HTML with the built-in template and
// the dictionary of the language. The page tests search the HTML for visible text and parse its
// embedded JSON blocks, which hold the chart data. Tests that need translated texts use a fixture
// that loads the dictionaries once for the suite.
TEST(DashboardRequest, ListsComeFromTheFirstParameterPresent) {
  struct Case {
    const char* what;
    QueryPairs query;
    Strings caixas, planos;
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"the page's own fields", {{"caixas[]", "2"}, {"caixas[]", "5"}, {"planos[]", "7"}}, {"2", "5"}, {"7"}},
      {"caixas[] wins over the rest",
       {{"caixa", "9"}, {"caixas", "1"}, {"caixas[]", "2"}, {"caixa[]", "3"}},
       {"2"},
       {}},
      {"caixas before caixa[]", {{"caixa[]", "3"}, {"caixas", "1"}, {"caixas", "4"}}, {"1", "4"}, {}},
      {"caixa[] before caixa", {{"caixa", "8"}, {"caixa[]", "3"}}, {"3"}, {}},
      {"caixa alone", {{"caixa", "3"}}, {"3"}, {}},
      {"a blank value makes its name present", {{"caixas[]", ""}, {"caixas", "4"}}, {""}, {}},
      {"plans in the same order",
       {{"plano_contas", "1"}, {"plano_contas[]", "2"}, {"planos", "3"}},
       {},
       {"3"}},
      {"plano_contas[] before plano_contas", {{"plano_contas", "1"}, {"plano_contas[]", "2"}}, {}, {"2"}},
      {"plano_contas alone", {{"plano_contas", "1"}, {"plano_contas", " "}}, {}, {"1", " "}},
  };
  // The names are tried in a fixed order, caixas[], caixas, caixa[], caixa, whatever their order
  // in the query, and only the first one present is read. Presence is about the name: caixas[]
  // with an empty value still hides caixas=4. All values of the chosen name are kept, in order.
  for (const auto& c : cases) {
    const DashboardRequest r = parseDashboardRequest(c.query);
    EXPECT_EQ(r.Caixas, c.caixas) << c.what;
    EXPECT_EQ(r.Planos, c.planos) << c.what;
  }
  const DashboardRequest dates =
      parseDashboardRequest({{"data_fim", "2024-03-31"}, {"data_ini", "2024-03-01"}, {"data_ini", "2020-01-01"}});
  // data_ini is given twice and the first value wins, unlike the lists, which collect repeated
  // values.
  EXPECT_EQ(dates.DataIni, "2024-03-01");
  EXPECT_EQ(dates.DataFim, "2024-03-31");
  EXPECT_EQ(parseDashboardRequest({}).DataIni, "");
}

class DashboardPageTest : public ::testing::Test {
 protected:
  // The folder does not exist, so the texts under test cannot come from language files there.
  static void SetUpTestSuite() { i18n::LoadDictionaries("/nonexistent/varlo/lang"); }
};

TEST_F(DashboardPageTest, SelectionTextsCountEveryReceivedValue) {
  struct Case {
    const char* lang;
    Strings caixas, planos;
    const char *caixaText, *planoText;
  } cases[] = {
      {"en", {}, {}, "All Cash Boxes", "All Categories"},
      {"en", {"2", "5"}, {"1"}, "2 Cash Box(es) Selected", "1 Category(ies) Selected"},
      {"en", {""}, {" ", ""}, "1 Cash Box(es) Selected", "2 Category(ies) Selected"},
      {"pt", {"3", "", "4"}, {}, "3 Caixa(s) Selecionado(s)", nullptr},
  };
  for (const auto& c : cases) {
    DashboardData d;
    d.Caixas = c.caixas;
    d.Planos = c.planos;
    // Blank codes count here although they filter nothing: {" ", ""} is shown as two categories. A
    // nullptr in the table means the expected text is taken from the dictionary.
    const DashboardPage p = makeDashboardPage(d, {}, c.lang);
    EXPECT_EQ(p.Data.CaixaText, c.caixaText);
    EXPECT_EQ(p.Data.PlanoText, c.planoText ? std::string(c.planoText) : i18n::T(c.lang, "all_plans"));
  }
}

TEST_F(DashboardPageTest, LanguageLinksReencodeTheCurrentQuery) {
  const QueryPairs query = {{"data_ini", "2024-03-01"}, {"caixas[]", "2"}, {"set_lang", "pt"},
                            {"x", "a b&c=d"},           {"set_lang", "es"}, {"caixas[]", "5"}};
  // The other pairs keep their place and their repetitions. The first set_lang is replaced where
  // it stands and the second is dropped, so the link carries exactly one. Names are encoded as
  // well as values: caixas[] becomes caixas%5B%5D.
  EXPECT_EQ(dashboardLangUrl(query, "en"),
            "?data_ini=2024-03-01&caixas%5B%5D=2&set_lang=en&x=a%20b%26c%3Dd&caixas%5B%5D=5");
  // Without a set_lang in the query, the new one goes at the end.
  EXPECT_EQ(dashboardLangUrl({}, "pt"), "?set_lang=pt");
  EXPECT_EQ(dashboardLangUrl({{"caixas[]", ""}}, "es"), "?caixas%5B%5D=&set_lang=es");

  const DashboardPage p = makeDashboardPage({}, {{"data_ini", "2024-03-01"}}, "es");
  EXPECT_EQ(p.LangUrlPt, "?data_ini=2024-03-01&set_lang=pt");
  EXPECT_EQ(p.LangUrlEn, "?data_ini=2024-03-01&set_lang=en");
  EXPECT_EQ(p.LangUrlEs, "?data_ini=2024-03-01&set_lang=es");
}

// ---- the compiled-in page ----

std::string renderPage(const DashboardPage& page) {
  // Returns an empty string on failure, since ASSERT cannot be used in a function that returns a
  // value. The EXPECT records the failure, and the caller's searches then find nothing.
  TemplateSet set;
  auto text = assets::find("templates/dashboard.html");
  EXPECT_TRUE(text.has_value());
  if (!text) return "";
  EXPECT_TRUE(set.add("dashboard.html", std::string(*text)));
  View view = buildDashboardView(page);
  View t;
  // The dictionary goes into a view of its own, set under the name t, so its keys cannot overwrite
  // the page's values.
  for (const auto& [key, value] : i18n::Dictionary(page.Lang)) t.set(key, value);
  view.set("t", t);
  view.set("Lang", page.Lang);
  auto html = set.render("dashboard.html", view);
  EXPECT_TRUE(html) << (html ? "" : html.error().message);
  return html.value_or("");
}

// The body of <script type="application/json" id="...">, parsed.
nlohmann::json jsonBlock(const std::string& html, const std::string& id) {
  // The opening tag is matched literally, so the template has to keep this order of attributes and
  // this spacing.
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  auto from = html.find(open);
  if (from == std::string::npos) {
    ADD_FAILURE() << "no JSON block " << id;
    return nullptr;
  }
  from += open.size();
  // The block ends at the first closing tag, as it does for a browser. A closing tag left
  // unescaped inside the data would cut the JSON short, and the parse would yield a discarded
  // value instead of the expected one.
  auto to = html.find("</script>", from);
  return nlohmann::json::parse(html.substr(from, to - from), nullptr, false);
}

// The figures agree with each other: expenses of 1500 and 500 make 2000, and 1234.5 less 2000
// gives the negative balance of -765.5.
DashboardData sampleData() {
  DashboardData d;
  d.TotalEntradas = 1234.5;
  d.TotalSaidas = 2000;
  d.Saldo = -765.5;
  d.Despesas = {{"Aluguel", 1500}, {"Energia", 500}};
  d.Receitas = {{"Vendas", 1234.5}};
  d.Evolucao = {{"2024-03-01", 1234.5, 0}, {"2024-03-05", 0, 2000}};
  d.DataIni = "2024-03-01";
  d.DataFim = "2024-03-31";
  d.Caixas = {"2", "5"};
  return d;
}

TEST_F(DashboardPageTest, PageRendersInEveryLanguage) {
  struct Case {
    const char *lang, *entrada, *inicio;
  } cases[] = {
      {"pt", "R$ 1.234,50", "01/03/2024"},
      {"en", "$ 1234.50", "03/01/2024"},
      {"es", "$ 1.234,50", "01/03/2024"},
  };
  for (const auto& c : cases) {
    // The figures hold two boxes while the query names only one. The selection text counts the
    // boxes in the figures, and the language links are built from the query.
    const DashboardPage p = makeDashboardPage(sampleData(), {{"data_ini", "2024-03-01"}, {"caixas[]", "2"}}, c.lang);
    const std::string html = renderPage(p);
    SCOPED_TRACE(c.lang);
    for (const char* key : {"dashboard_financial", "period", "to", "cash_box_label", "chart_accounts_label",
                            "back_to_flow", "total_entries", "total_exits", "period_balance", "daily_evolution",
                            "top_expenses_by_account", "top_incomes_by_account"}) {
      EXPECT_NE(html.find(i18n::T(c.lang, key)), std::string::npos) << key;
    }
    EXPECT_NE(html.find("<html lang=\"" + std::string(c.lang) + "\">"), std::string::npos);
    EXPECT_NE(html.find(c.entrada), std::string::npos) << "income as money";
    EXPECT_NE(html.find(c.inicio), std::string::npos) << "start date through the language's date format";
    EXPECT_NE(html.find(i18n::T(c.lang, "cash_boxes_selected", {{"count", "2"}})), std::string::npos);
    EXPECT_NE(html.find(i18n::T(c.lang, "all_plans")), std::string::npos);
    EXPECT_NE(html.find("dash-sum sum-bal neg"), std::string::npos) << "negative balance in red";
    EXPECT_EQ(html.find(i18n::T(c.lang, "no_expenses_recorded")), std::string::npos);

    // The current language's pill is the highlighted one.
    const std::string active = "class=\"dash-pill active\" href=\"?data_ini=2024-03-01&amp;caixas%5B%5D=2&amp;set_lang=" +
                               std::string(c.lang) + "\"";
    EXPECT_NE(html.find(active), std::string::npos);
    // Searching again from just past the first match proves that no second pill is highlighted.
    EXPECT_EQ(html.find("dash-pill active", html.find("dash-pill active") + 1), std::string::npos);

    for (const char* canvas : {"chart-evolucao", "chart-despesas", "chart-receitas"})
      EXPECT_NE(html.find(std::string("<canvas id=\"") + canvas + "\""), std::string::npos) << canvas;
    // Chart.js and every other file from the executable itself.
    EXPECT_NE(html.find("<script src=\"/static/vendor/chart.umd.min.js\"></script>"), std::string::npos);
    EXPECT_NE(html.find("/static/js/dashboard.js"), std::string::npos);
    EXPECT_NE(html.find("/static/app.js"), std::string::npos);
    EXPECT_EQ(html.find("//cdn"), std::string::npos);
    EXPECT_EQ(html.find("https://"), std::string::npos);

    const auto settings = jsonBlock(html, "dash-settings");
    // The charts format money in the page's language, as the cards do.
    EXPECT_EQ(settings["lang"], c.lang);
    // Only English puts the month first, in line with the 03/01/2024 expected above.
    EXPECT_EQ(settings["monthFirst"], std::string(c.lang) == "en");
    EXPECT_EQ(settings["labels"]["entradas"], i18n::T(c.lang, "col_entry"));
    EXPECT_EQ(settings["labels"]["saidas"], i18n::T(c.lang, "col_exit"));
    // Both sides are parsed before they are compared, so spacing and key order in the page do not
    // matter.
    EXPECT_EQ(jsonBlock(html, "dash-despesas"),
              nlohmann::json::parse(R"([{"plano":"Aluguel","total":1500.0},{"plano":"Energia","total":500.0}])"));
    EXPECT_EQ(jsonBlock(html, "dash-receitas"), nlohmann::json::parse(R"([{"plano":"Vendas","total":1234.5}])"));
    EXPECT_EQ(jsonBlock(html, "dash-evolucao")[1], nlohmann::json::parse(
                                                        R"({"data":"2024-03-05","entradas":0.0,"saidas":2000.0})"));
  }
}

TEST_F(DashboardPageTest, EmptyFiguresGiveEmptyArraysAndAPositiveBalance) {
  DashboardData d;
  d.DataIni = "2024-03-01";
  d.DataFim = "2024-03-31";
  // A balance of exactly zero takes the positive style, and no selection at all reads as all
  // boxes.
  const std::string html = renderPage(makeDashboardPage(d, {}, "pt"));
  for (const char* id : {"dash-despesas", "dash-receitas", "dash-evolucao"}) {
    EXPECT_EQ(jsonBlock(html, id), nlohmann::json::array()) << id;
  }
  EXPECT_NE(html.find("dash-sum sum-bal pos"), std::string::npos);
  EXPECT_NE(html.find(i18n::T("pt", "no_expenses_recorded")), std::string::npos);
  EXPECT_NE(html.find(i18n::T("pt", "no_income_recorded")), std::string::npos);
  EXPECT_NE(html.find(i18n::T("pt", "all_cash_boxes")), std::string::npos);
}

TEST_F(DashboardPageTest, HostileTextOnlyEverShowsAsText) {
  DashboardData d = sampleData();
  // The same text goes into both rankings and the daily list, so each of the three JSON blocks has
  // to carry it.
  d.Despesas = {{hostile::kText, 10}, {"Outros", 5}};
  d.Receitas = {{hostile::kText + " 2", 7}};
  d.Evolucao = {{hostile::kText, 1, 2}};
  // A start date that is no date is shown as received: it puts the text into
  // the markup as well as into the address of the language links.
  d.DataIni = hostile::kText;
  const QueryPairs query = {{"data_ini", hostile::kText}, {"caixas[]", hostile::kText}};
  d.Caixas = {hostile::kText};
  for (const char* lang : {"pt", "en", "es"}) {
    const std::string html = renderPage(makeDashboardPage(d, query, lang));
    SCOPED_TRACE(lang);
    hostile::expectOnlyEscaped(html, hostile::kText);
    // Escaping must lose nothing: once parsed, each block gives back the original text exactly.
    EXPECT_EQ(jsonBlock(html, "dash-despesas")[0]["plano"], hostile::kText);
    EXPECT_EQ(jsonBlock(html, "dash-receitas")[0]["plano"], hostile::kText + " 2");
    EXPECT_EQ(jsonBlock(html, "dash-evolucao")[0]["data"], hostile::kText);
    // Inside the links it travels percent-encoded.
    EXPECT_NE(html.find("?data_ini=Hostil%20%3Cscript%3Ealert%281%29"), std::string::npos);
  }
}

}  // namespace
