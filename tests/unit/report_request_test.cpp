// Reading a report request: the parameter table, the language rule, the
// workbook choice, the filter description and the query string that repeats
// the request.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "i18n/dictionary.h"
#include "reports/report_frame.h"
#include "reports/report_request.h"

namespace {

using reports::ReportParams;

// "a=1&b=2&b=3" as the fields of one request part.
FieldPairs parse(const std::string& form) {
  // Repeated names stay as separate pairs in the order sent, which the bracketed lists and the
  // round trip rely on; a map would lose the second b of "b=2&b=3".
  FieldPairs list;
  std::size_t pos = 0;
  // An empty form gives no fields at all. The <= lets a trailing '&' run one more turn at pos ==
  // size(), where substr is still legal and yields one pair with empty name and value.
  while (pos <= form.size() && !form.empty()) {
    auto amp = form.find('&', pos);
    std::string pair = form.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    auto eq = pair.find('=');
    auto decode = [](std::string s) {
      std::string out;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size()) {
          out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else out += s[i];
      }
      return out;
    };
    // Splitting comes before decoding, so an escaped separator stays inside its value:
    // "documento=NF+12%26x%3D1" gives "NF 12&x=1". A field without '=' is all name, with an empty
    // value.
    std::string key = decode(pair.substr(0, eq)), value = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    list.emplace_back(key, value);
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return list;
}

TEST(ReportRequest, LanguageRuleFirstMatchWins) {
  struct Case {
    std::string body, query;
    // Unset means no cookie was sent, which is a different input from a cookie holding an empty
    // text; the table has rows for both.
    std::optional<std::string> cookie;
    std::string user, want;
  };
  const Case cases[] = {
      {"lang=es", "set_lang=%20EN%20", "pt", "pt", "en"},       // set_lang in any case, trimmed, wins
      {"lang=es", "set_lang=fr", "en", "pt", "es"},             // unknown set_lang falls to lang
      {"set_lang=en", "", std::nullopt, "pt", "pt"},            // set_lang is read from the query only
      {"", "lang=ES", std::nullopt, "pt", "es"},                // lang from the query when the body has none
      {"lang=", "lang=en", std::nullopt, "pt", "en"},           // an empty body value falls to the query
      {"", "", std::string(" En "), "pt", "en"},                // the cookie, trimmed and lower-cased
      {"", "", std::string("fr"), "es", "es"},                  // an unknown cookie gives the user's language
      {"", "", std::string(""), "en", "en"},                    // an empty cookie likewise
      {"", "", std::nullopt, "es", "es"},                       // no cookie: the user's language
      {"", "", std::nullopt, "", "pt"},                         // nothing at all: Portuguese
      {"", "", std::string("fr"), "", "pt"},
  };
  for (const auto& c : cases) {
    // ReportParams takes the body fields first and the query fields second; swapping them would
    // turn the precedence rows around.
    ReportParams p{parse(c.body), parse(c.query)};
    EXPECT_EQ(reports::reportLanguage(p, c.cookie, c.user), c.want)
        << "body=" << c.body << " query=" << c.query << " cookie=" << c.cookie.value_or("(none)") << " user=" << c.user;
  }
}

TEST(ReportRequest, ParameterTable) {
  {
    // Body first, then the query; gates; bracketed lists from both parts.
    ReportParams p{parse("tipo_relatorio=dre&mov_ini=2024-01-01&mov_fim=2024-01-31&filtrar_oco=on&oco_ini=2024-02-01"
                         "&documento=NF&documento_not_like=1&caixas[]=2&caixas=7&situacao=1"),
                   parse("filtrar_mov=on&oco_ini=1999-01-01&oco_fim=2024-02-29&historico=aluguel&historico_not_like=on"
                         "&caixas[]=5&planos=3&planos=4&documento=X")};
    // The gate and its dates may come from different parts: filtrar_mov is in the query while
    // mov_ini and mov_fim are in the body, and filtrar_oco is in the body while oco_fim is in the
    // query.
    FiltrosFluxo f = reports::filtrosFromParams(p);
    EXPECT_EQ(f.PeriodoMovIni, "2024-01-01");
    EXPECT_EQ(f.PeriodoMovFim, "2024-01-31");
    // oco_ini is sent in both parts, and the body's 2024-02-01 beats the query's 1999-01-01.
    // Documento below is settled the same way, NF over X.
    EXPECT_EQ(f.PeriodoOcoIni, "2024-02-01");
    EXPECT_EQ(f.PeriodoOcoFim, "2024-02-29");
    EXPECT_EQ(f.Documento, "NF");
    EXPECT_TRUE(f.DocumentoNotLike);
    EXPECT_EQ(f.Historico, "aluguel");
    EXPECT_FALSE(f.HistoricoNotLike) << "only exactly 1 inverts";
    // Unlike the single values, a list is gathered from both parts, body entries before query
    // entries: 2, then 5. The 7 was sent under the plain name and drops out.
    EXPECT_EQ(f.Caixas, (std::vector<std::string>{"2", "5"})) << "caixas without brackets ignored when caixas[] is sent";
    // With no planos[] in either part, the plain repeated name is accepted as the list.
    EXPECT_EQ(f.PlanosContas, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(f.Situacao, "baixados");
    EXPECT_EQ(reports::reportTypeOf(p.value("tipo_relatorio")), reports::ReportType::DRE);
  }
  {
    // Dates without their gate are ignored; situacao other than 0/1 is "todos".
    FiltrosFluxo f = reports::filtrosFromParams(ReportParams{parse("mov_ini=2024-01-01&oco_fim=2024-01-31&situacao=2"), {}});
    EXPECT_TRUE(f.PeriodoMovIni.empty());
    EXPECT_TRUE(f.PeriodoOcoFim.empty());
    EXPECT_EQ(f.Situacao, "todos");
    // Only a literal 0 means "abertos". The abc case below guards against a lenient number
    // conversion, which would turn such text into 0 and select the open entries.
    EXPECT_EQ(reports::filtrosFromParams(ReportParams{parse("situacao=0"), {}}).Situacao, "abertos");
    EXPECT_EQ(reports::filtrosFromParams(ReportParams{parse("situacao=abc"), {}}).Situacao, "todos");
  }
  // "excel" is no report type of its own; like an empty or unknown name it falls back to the
  // listing.
  for (const char* t : {"", "foo", "excel", "listagem"})
    EXPECT_EQ(reports::reportTypeOf(t), reports::ReportType::Listagem) << t;

  // Each switch has one exact value that counts: 1 for exportar_excel and abrir_excel, "excel" for
  // export. Three near misses together still do not ask for a workbook, while a single right one
  // does, from either part.
  EXPECT_FALSE(reports::wantsWorkbook(ReportParams{parse("exportar_excel=on&export=xlsx&abrir_excel=2"), {}}));
  EXPECT_TRUE(reports::wantsWorkbook(ReportParams{{}, parse("exportar_excel=1")}));
  EXPECT_TRUE(reports::wantsWorkbook(ReportParams{parse("export=excel"), {}}));
  EXPECT_TRUE(reports::wantsWorkbook(ReportParams{parse("abrir_excel=1"), {}}));
}

TEST(ReportRequest, QueryStringRoundTrip) {
  FiltrosFluxo f;
  f.PeriodoMovIni = "2024-03-01";
  f.PeriodoOcoFim = "2024-04-30";
  // Holds the characters that would break a query string if left raw: the space becomes '+', '&'
  // becomes %26 and '=' becomes %3D.
  f.Documento = "NF 12&x=1";
  f.DocumentoNotLike = true;
  f.Historico = "Água + luz 50%";
  // The repeated 3 is deliberate: the list must come back with its order and its duplicates.
  f.Caixas = {"3", "1", "3"};
  f.PlanosContas = {"12"};
  f.Situacao = "abertos";
  const std::string qs = reports::buildReportQueryString("analitico", f);
  // Fields are expected in alphabetical order. A range with one end set writes its gate and both
  // ends, so mov_fim= appears empty; a false historico_not_like is left out; and Á is escaped as
  // its two UTF-8 bytes, %C3%81.
  EXPECT_EQ(qs,
            "caixas%5B%5D=3&caixas%5B%5D=1&caixas%5B%5D=3&documento=NF+12%26x%3D1&documento_not_like=1&filtrar_mov=1"
            "&filtrar_oco=1&historico=%C3%81gua+%2B+luz+50%25&mov_fim=&mov_ini=2024-03-01&oco_fim=2024-04-30&oco_ini="
            "&planos%5B%5D=12&situacao=0&tipo_relatorio=analitico");

  for (const char* situacao : {"baixados", "abertos", "todos"}) {
    f.Situacao = situacao;
    // Everything is placed in the query part with an empty body, as when the address is opened
    // again.
    ReportParams back{{}, parse(reports::buildReportQueryString("dre", f))};
    FiltrosFluxo g = reports::filtrosFromParams(back);
    // Comparing the JSON forms checks all serialised fields at once, so a filter that the query
    // string drops shows up here for each of the three situations.
    EXPECT_EQ(nlohmann::json(g), nlohmann::json(f)) << situacao;
    EXPECT_EQ(back.value("tipo_relatorio"), "dre");
  }
  FiltrosFluxo none;
  none.Situacao = "todos";
  EXPECT_EQ(reports::buildReportQueryString("listagem", none), "situacao=todos&tipo_relatorio=listagem");
  EXPECT_EQ(nlohmann::json(reports::filtrosFromParams({{}, parse("situacao=todos&tipo_relatorio=listagem")})),
            nlohmann::json(none));
}

TEST(ReportRequest, FilterDescription) {
  // The folder is not expected to exist, so the Portuguese literals checked below have to come out
  // without dictionary files.
  i18n::LoadDictionaries("/nonexistent/varlo/lang");
  FiltrosFluxo f;
  EXPECT_EQ(reports::formatFiltersDesc("pt", f), i18n::T("pt", "all"));
  f.Situacao = "todos";
  EXPECT_EQ(reports::formatFiltersDesc("en", f), i18n::T("en", "all"));

  f.PeriodoMovIni = "2024-03-01";
  f.PeriodoMovFim = "2024-03-31";
  f.PeriodoOcoFim = "2024-04-30";
  f.Documento = "NF";
  f.Historico = "aluguel";
  f.HistoricoNotLike = true;
  f.Caixas = {"1", "2"};
  f.PlanosContas = {"5"};
  f.Situacao = "baixados";
  // The parts keep a fixed order and are joined by " | ". Dates are shown day first, a missing
  // start becomes "-", and lists are given as counts, so two boxes read "(2 selecionados)" without
  // their numbers.
  EXPECT_EQ(reports::formatFiltersDesc("pt", f),
            "Período de Movimento [01/03/2024 até 31/03/2024] | Período de Vencimento [- até 30/04/2024] | "
            "Documento: 'NF' | Histórico (Não contém 'aluguel') | Caixas (2 selecionados) | "
            "Plano de Contas (1 selecionados) | Situação: Baixado");
  // Resetting the filters leaves the situation as the only part, so no separator may appear.
  f = {};
  f.Situacao = "abertos";
  EXPECT_EQ(reports::formatFiltersDesc("en", f), i18n::T("en", "situation") + " " + i18n::T("en", "open"));
}

TEST(ReportFrame, HeaderAndFooter) {
  i18n::LoadDictionaries("/nonexistent/varlo/lang");
  FiltrosFluxo f;
  f.Situacao = "abertos";
  // A quote and a closing script tag in a filter text: either one written raw would break the JSON
  // block that the footer embeds.
  f.Historico = "a\"b</script>";
  for (const char* lang : {"pt", "en", "es"}) {
    const std::string head = reports::reportHeaderHTML("Título <x>", lang, "desc & mais");
    EXPECT_NE(head.find("<title>Título &lt;x&gt; - Varlo</title>"), std::string::npos);
    EXPECT_NE(head.find("<h1>Título &lt;x&gt;</h1>"), std::string::npos);
    EXPECT_NE(head.find(":</strong> desc &amp; mais</div>"), std::string::npos);
    EXPECT_EQ(head.find("http"), std::string::npos) << "nothing loaded from outside";
    // The four actions in their order, labelled from the dictionary, with the
    // opening on this machine after the download (the page's script shows it
    // only for a browser running here).
    std::vector<std::string> actions;
    for (auto p = head.find("data-report-action=\""); p != std::string::npos;
         p = head.find("data-report-action=\"", p + 1)) {
      // 20 is the length of data-report-action=" including the quote, so the cut starts at the
      // first letter of the action name and ends before the closing quote.
      auto from = p + 20;
      actions.push_back(head.substr(from, head.find('"', from) - from));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"print", "excel", "open-here", "help", "close"}));
    EXPECT_NE(head.find("data-report-action=\"open-here\" hidden"), std::string::npos);
    EXPECT_NE(head.find(i18n::T(lang, "action_export") + " Excel (.xlsx)"), std::string::npos);
    EXPECT_NE(head.find("@media print{body{background:#fff;padding:0}"), std::string::npos);
    EXPECT_NE(head.find(".action-bar{display:none}"), std::string::npos);

    const std::string foot = reports::reportFooterHTML(lang, "fluxo_futuro", f);
    const std::string open = "<script type=\"application/json\" id=\"relatorio-dados\">";
    auto at = foot.find(open);
    // Fatal on purpose: the offsets below are computed from this position and mean nothing if the
    // block is absent.
    ASSERT_NE(at, std::string::npos);
    // Ends at the first closing script tag after the opening one, as a browser would. An unescaped
    // </script> in the filter would cut the JSON short here and make the parse fail.
    auto body = foot.substr(at + open.size(), foot.find("</script>", at) - at - open.size());
    EXPECT_EQ(body.find('<'), std::string::npos);
    auto data = nlohmann::json::parse(body);
    EXPECT_EQ(data["tipo"], "fluxo_futuro");
    EXPECT_EQ(data["query"], reports::buildReportQueryString("fluxo_futuro", f));
    EXPECT_EQ(data["opening"], i18n::T(lang, "report_opening_excel"));
    EXPECT_EQ(data["opened"], i18n::T(lang, "report_opened_in_excel"));
    // The report script has to come before the application script. If the report script is absent,
    // find gives npos, which is less than nothing, so that fails too.
    EXPECT_LT(foot.find("/static/js/relatorio.js"), foot.find("/static/app.js"));
  }
  EXPECT_EQ(i18n::T("pt", "report_opening_excel"), "Abrindo Excel...");
  EXPECT_EQ(i18n::T("pt", "report_opened_in_excel"), "Aberto no Excel!");
}

}  // namespace
