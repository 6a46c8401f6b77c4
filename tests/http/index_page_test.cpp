// The main ledger page through the real executable: how its query string
// becomes the filter, the lists and windows it hands to its scripts, what an
// ordinary user gets, and its answer when the ledger cannot be read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/strings.h"
#include "db/sqlite.h"
#include "support/hostile.h"
#include "support/http_server.h"

using testing_support::TestServer;

namespace {

// Boxes 1 and 2 open to everyone, box 3 reserved to administrators; 150
// entries on one day, so the default order is by number, spread over the boxes.
void seed(const std::filesystem::path& dataDir, const std::string& extraSql = "") {
  // The test opens a second connection to the file the server uses. A failed ASSERT leaves only
  // this function, so the calling test would go on without the seed.
  auto conn = db::Connection::open((dataDir / "varlo.sqlite").string());
  ASSERT_TRUE(conn) << conn.error().message;
  // The box is 1 + (i % 3): entry 1 goes to box 2, entry 2 to box 3 and entry 3 to box 1. Each box
  // gets 50 of the 150 entries, which leaves 100 in the two open boxes.
  std::string sql =
      "DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas;"
      "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0), (2, 'Banco Azul', 0),"
      " (3, 'Cofre Diretoria', 1);"
      "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo, CorFundo) VALUES"
      " (1, 'Vendas', 'VEN', 'R', '#d1fae5');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)"
      " INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas,"
      " valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, usuario, excluido)"
      " SELECT i, 1 + (i % 3), '2024-01-10 00:00:00', 'D' || i, 'Entrada ' || i, 1, 10, 0, '2024-01-10 00:00:00',"
      " '2024-01-01 08:00:00', 0, 'admin', 'N' FROM n;";
  // The additional statements run after the seed in the same call, so they can change or drop what
  // was just inserted.
  auto r = (*conn)->exec(sql + extraSql);
  ASSERT_TRUE(r) << r.error().message;
}

// Values come back in page order, one for each table row that has the attribute. They are the raw
// text between the quotes, with HTML escapes still in place.
std::vector<std::string> attributeValues(const std::string& html, const std::string& name) {
  std::vector<std::string> out;
  std::regex re("<tr[^>]* " + name + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The data is cut out from behind the opening tag up to the next closing script tag. A missing
// block gives null, and text that is not JSON gives a discarded value rather than an exception, so
// the test fails at its own check.
nlohmann::json scriptData(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"index-data\">";
  auto from = html.find(open);
  if (from == std::string::npos) return nullptr;
  from += open.size();
  return nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from), nullptr, false);
}

// The hidden SQL text of the page query, as the browser would read it.
std::string querySQL(const std::string& html) {
  std::smatch m;
  // A page without the element gives an empty string, in which no expected condition is found.
  if (!std::regex_search(html, m, std::regex("<div id=\"query-sql\" hidden>([^<]*)</div>"))) return "";
  std::string s = m[1];
  // The ampersand comes last on purpose. Decoded first, "&amp;lt;" would turn into "&lt;" and then
  // wrongly into "<".
  for (auto [from, to] : {std::pair{"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    s = str::replaceAll(s, from, to);
  return s;
}

// Whether the control of that name and value is rendered ticked.
bool checked(const std::string& html, const std::string& name, const std::string& value = "1") {
  // The brackets of a name such as caixa[] are escaped, since a regex would otherwise read them as
  // a character class. The pattern expects name, value and checked in this order within one tag.
  std::string quoted = std::regex_replace(name, std::regex(R"([\[\]])"), R"(\$&)");
  return std::regex_search(html, std::regex("name=\"" + quoted + "\" value=\"" + value + "\"[^>]* checked"));
}

// All tests of this suite share one server and one seeded ledger, so they must only read. Tests
// that change the data start a server of their own under IndexHttpAlone.
class IndexHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer();
    seed(server_->dataDir);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // The query is given with its question mark, or empty for the bare page. A request without an
  // answer is recorded as a failure and gives an empty page, so the calling test runs on.
  static std::string page(const std::string& query, const httplib::Headers& who = TestServer::adminHeaders()) {
    auto r = server_->client().Get("/" + query, who);
    EXPECT_TRUE(r);
    if (!r) return "";
    EXPECT_EQ(r->status, 200) << query;
    return r->body;
  }

  static TestServer* server_;
};
TestServer* IndexHttp::server_ = nullptr;

TEST_F(IndexHttp, UnreadablePageNumbersShowTheFirstPage) {
  for (const char* query : {"", "?pagina=0", "?pagina=abc", "?pagina=-2", "?pagina=1x"}) {
    auto html = page(query);
    auto ids = attributeValues(html, "data-id");
    // A page holds 100 rows, so of the 150 entries the first page shows numbers 1 to 100.
    ASSERT_EQ(ids.size(), 100u) << query;
    EXPECT_EQ(ids.front(), "1") << query;
    EXPECT_EQ(ids.back(), "100") << query;
    EXPECT_NE(html.find("name=\"pagina\" value=\"1\""), std::string::npos) << query;
    // The page number reaches the browser twice, in the form field and in the script data, and
    // both must show the corrected value.
    EXPECT_EQ(scriptData(html)["pagina"], 1) << query;
  }
  auto second = page("?pagina=2");
  auto ids = attributeValues(second, "data-id");
  // The second page has the remaining 150 - 100 = 50 entries, starting at 101.
  ASSERT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.front(), "101");
  EXPECT_EQ(scriptData(second)["total_paginas"], 2);
}

// Page numbers whose offset no 64-bit number holds are pages past the last:
// no rows, and no wrap-around to an earlier page.
TEST_F(IndexHttp, HugePageNumbersShowNoRows) {
  // Page 3 is simply the first one past the end. With 100 rows to a page, 92233720368547759 would
  // start at row 9223372036854775800, only 7 below the largest signed 64-bit number. The next
  // value is that largest number itself, and the last has too many digits for any 64-bit type.
  for (const char* query : {"?pagina=3", "?pagina=92233720368547759", "?pagina=9223372036854775807",
                            "?pagina=99999999999999999999999"}) {
    auto html = page(query);
    EXPECT_TRUE(attributeValues(html, "data-id").empty()) << query;
    // The total still comes out as 2, so the ledger was counted as usual and only the rows are
    // absent.
    EXPECT_EQ(scriptData(html)["total_paginas"], 2) << query;
  }
}

// SQLite refuses a LIKE pattern over 50,000 bytes: the longest text filter
// that fits is searched, a longer one is refused with a message, not a 500.
TEST_F(IndexHttp, TextFiltersLongerThanTheDatabaseSearchesAreRefusedClearly) {
  for (const char* field : {"historico", "documento"}) {
    // 49,998 bytes leave two of the 50,000 for the wildcards around the text. No seeded entry
    // contains it, so the right answer is an empty list with status 200.
    auto fits = server_->client().Get("/?" + std::string(field) + "=" + std::string(49'998, 'a'),
                                      TestServer::adminHeaders());
    ASSERT_TRUE(fits) << field;
    EXPECT_EQ(fits->status, 200) << field;
    EXPECT_TRUE(attributeValues(fits->body, "data-id").empty()) << field;

    auto tooLong = server_->client().Get("/?" + std::string(field) + "=" + std::string(49'999, 'a'),
                                         TestServer::adminHeaders());
    ASSERT_TRUE(tooLong) << field;
    EXPECT_EQ(tooLong->status, 400) << field;
    // The whole body is compared: the message names the field in question and is not wrapped in a
    // page.
    EXPECT_EQ(tooLong->body,
              "O filtro " + std::string(field) + " passa de 49998 caracteres e não pode ser pesquisado; encurte-o.")
        << field;
  }
}

TEST_F(IndexHttp, LanguageLinksKeepTheFilterAndSort) {
  // The links carry the document, the box and the sort order but drop modal_contas, so changing
  // the language does not open the window again. In the attribute the ampersands are escaped and
  // the brackets stay percent-encoded.
  auto html = page("?documento=D1&caixa%5B%5D=2&sort_cols=f.historico_DESC&modal_contas=1");
  for (const char* lang : {"pt", "en", "es"}) {
    std::string href = std::string("href=\"/?sort_cols=f.historico_DESC&amp;documento=D1&amp;caixa%5B%5D=2&amp;set_lang=") +
                       lang + "\"";
    EXPECT_NE(html.find(href), std::string::npos) << lang;
  }
}

// What a signed-in user sees is never kept by the browser: Back after logging
// out shows nothing of the books.
TEST_F(IndexHttp, SignedInAnswersAreNotCached) {
  // The list covers the CSV export as well as the pages, since the downloaded ledger is just as
  // private.
  for (const char* path : {"/", "/contas", "/usuarios", "/dashboard", "/api/export/csv"}) {
    auto r = server_->client().Get(path, TestServer::adminHeaders());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << path;
  }
}

TEST_F(IndexHttp, BracketedBoxListWinsOverThePlainOne) {
  struct Case {
    const char* query;
    std::set<std::string> boxes;
  };
  // In the second case box 3 is ignored, not added to box 1. In the last one plano_contas=1 does
  // not narrow the rows further, because every seeded entry belongs to plan 1.
  for (const auto& c : std::vector<Case>{{"?caixa=3", {"3"}},
                                         {"?caixa=3&caixa%5B%5D=1", {"1"}},
                                         {"?caixa%5B%5D=1&caixa%5B%5D=2", {"1", "2"}},
                                         {"?plano_contas=1&caixa=2", {"2"}}}) {
    auto html = page(c.query);
    auto shown = attributeValues(html, "data-caixa");
    ASSERT_FALSE(shown.empty()) << c.query;
    // The set folds the repeated box numbers together. Even two boxes make only 100 entries, so
    // everything the filter lets through fits on the first page.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), c.boxes) << c.query;
    for (const auto& box : c.boxes) EXPECT_TRUE(checked(html, "caixa[]", box)) << c.query << " box " << box;
  }
}

TEST_F(IndexHttp, OnlyOneDateShortcutReachesTheQuery) {
  struct Case {
    const char* query;
    const char* kept;       // the flag that stays set
    const char* condition;  // its condition in the page query
  };
  // These fragments must match the page's SQL character for character. A changed spelling in the
  // query has to be followed here.
  const char* today = "DATE(f.datamovimento) = DATE('now')";
  const char* week = "DATE(f.datamovimento) >= DATE('now', '-7 days')";
  const char* month = "strftime('%Y-%m', f.datamovimento)";
  const char* created = "DATE(f.datacadastro) = DATE('now')";
  // The cases fix the order of precedence: today before week, week before month, month before
  // created today. The second leaves out the week to show that today also wins over the month
  // directly.
  for (const auto& c : std::vector<Case>{
           {"?atalho_hoje=1&atalho_semana=1&atalho_mes=1&cadastrado_hoje=1", "atalho_hoje", today},
           {"?atalho_hoje=1&atalho_mes=1&cadastrado_hoje=1", "atalho_hoje", today},
           {"?atalho_semana=1&atalho_mes=1&cadastrado_hoje=1", "atalho_semana", week},
           {"?atalho_mes=1&cadastrado_hoje=1", "atalho_mes", month},
           {"?cadastrado_hoje=1", "cadastrado_hoje", created}}) {
    auto html = page(c.query);
    auto sql = querySQL(html);
    for (const char* cond : {today, week, month, created}) {
      // Each condition must be present exactly when it is the expected one, so the loop proves the
      // kept shortcut and the absence of the other three together.
      EXPECT_EQ(sql.find(cond) != std::string::npos, std::string(cond) == c.condition) << c.query << "\n" << sql;
    }
    for (const char* flag : {"atalho_hoje", "atalho_semana", "atalho_mes", "cadastrado_hoje"}) {
      // The panel has to agree with the query: a shortcut that was dropped may not be shown
      // ticked.
      EXPECT_EQ(checked(html, flag), std::string(flag) == c.kept) << c.query << " " << flag;
    }
  }
}

// The filter panel alone: other windows of the page have fields of the same names.
std::string filterPanel(const std::string& html) {
  // The panel ends at the first closing form tag after its start. If it is missing, the result is
  // empty and the checks for its values fail.
  const auto begin = html.find("<form id=\"filter-form\"");
  if (begin == std::string::npos) return {};
  return html.substr(begin, html.find("</form>", begin) - begin);
}

TEST_F(IndexHttp, FilterPanelIsRefilledFromTheQuery) {
  // The whole page is kept next to the panel, because the SQL text is looked up in the page and
  // the fields only in the panel.
  const auto whole = page(
      "?documento=D1&historico=Entrada%201&historico_not_like=1&documento_not_like=true&situacao=abertos"
      "&periodo_mov_ini=2024-01-01&periodo_atu_fim=2024-12-31&saldo_anterior=1&mostrar_excluidos=1"
      "&sort_cols=f.valorentrada_DESC");
  const auto html = filterPanel(whole);
  EXPECT_NE(html.find("name=\"documento\" value=\"D1\""), std::string::npos);
  EXPECT_NE(html.find("name=\"historico\" value=\"Entrada 1\""), std::string::npos);
  EXPECT_TRUE(checked(html, "historico_not_like"));
  EXPECT_FALSE(checked(html, "documento_not_like")) << "a flag holds only for the text 1";
  EXPECT_TRUE(checked(html, "situacao", "abertos"));
  EXPECT_FALSE(checked(html, "situacao", "todos"));
  EXPECT_NE(html.find("name=\"periodo_mov_ini\" value=\"2024-01-01\""), std::string::npos);
  EXPECT_NE(html.find("name=\"periodo_atu_fim\" value=\"2024-12-31\""), std::string::npos);
  EXPECT_TRUE(checked(html, "saldo_anterior"));
  EXPECT_TRUE(checked(html, "mostrar_excluidos"));
  EXPECT_NE(html.find("name=\"sort_cols\" value=\"f.valorentrada_DESC\""), std::string::npos);
  // The sort value f.valorentrada_DESC becomes a column and a direction in the SQL, while the form
  // field keeps it in its original spelling.
  EXPECT_NE(querySQL(whole).find("ORDER BY f.valorentrada DESC"), std::string::npos);

  // An empty situation means all entries.
  EXPECT_TRUE(checked(filterPanel(page("?situacao=")), "situacao", "todos"));
}

TEST_F(IndexHttp, OrdinaryUserGetsNeitherUsersNorMaintenance) {
  auto admin = page("");
  auto user = page("", TestServer::userHeaders());
  // Each entry must first be found for the administrator. Otherwise a renamed attribute would make
  // its absence for the ordinary user pass without proving anything.
  for (const char* entry : {"data-open=\"usuarios\"", "data-open=\"backup\"", "data-open=\"limpeza\"",
                            "id=\"modal-usuarios\""}) {
    EXPECT_NE(admin.find(entry), std::string::npos) << entry;
    EXPECT_EQ(user.find(entry), std::string::npos) << entry;
  }
  for (const char* entry : {"data-open=\"planos\"", "data-open=\"contas\"", "data-open=\"senha\""}) {
    EXPECT_NE(user.find(entry), std::string::npos) << entry;
  }
  auto adminData = scriptData(admin);
  auto userData = scriptData(user);
  EXPECT_FALSE(adminData["usuarios"].empty());
  // The list is an empty array and not missing or null, so the scripts find the same shape for
  // both kinds of user.
  EXPECT_EQ(userData["usuarios"], nlohmann::json::array());
  EXPECT_EQ(userData["is_admin"], false);
  // The reserved box is neither offered to him nor are its entries shown.
  for (const auto& conta : userData["contas"]) EXPECT_NE(conta["codigocontas"], 3);
  EXPECT_EQ(adminData["contas"].size(), 3u);
  // His 100 visible entries all fit on the first page, so an entry of box 3 could not be hidden on
  // a later one.
  auto boxes = attributeValues(user, "data-caixa");
  EXPECT_EQ(std::set<std::string>(boxes.begin(), boxes.end()), (std::set<std::string>{"1", "2"}));
}

TEST_F(IndexHttp, WindowParametersReachThePageScripts) {
  // Only the text 1 opens a window, so modal_planos=true stays false. The backup parameter passes
  // its word on instead of a truth value, and modal_aberto appears under the name entry.
  auto data = scriptData(page("?modal_contas=1&modal_backup=restore&modal_planos=true&modal_aberto=1"));
  EXPECT_EQ(data["modals"]["contas"], true);
  EXPECT_EQ(data["modals"]["entry"], true);
  EXPECT_EQ(data["modals"]["planos"], false);
  EXPECT_EQ(data["modals"]["backup"], "restore");
  EXPECT_EQ(data["modals"]["usuarios"], false);
}

TEST_F(IndexHttp, PasswordChangeOutcomeIsShownInItsWindow) {
  auto ok = page("?modal_senha=1&senha_ok=1");
  EXPECT_NE(ok.find("msg-success"), std::string::npos);
  EXPECT_NE(ok.find("Senha alterada com sucesso!"), std::string::npos);
  // The error text comes straight from the address, so it is encoded to arrive whole and must then
  // be escaped in the page like any other input.
  auto failed = page("?modal_senha=1&senha_erro=" + str::urlEncode(hostile::kText));
  EXPECT_NE(failed.find("msg-error"), std::string::npos);
  hostile::expectOnlyEscaped(failed, hostile::kText);
}

TEST(IndexHttpAlone, HostileTextIsShownOnlyEscaped) {
  TestServer server;
  // Doubling the single quotes turns the text into a valid SQL literal, so it is stored exactly as
  // it is and does not break the statement.
  const std::string h = "'" + str::replaceAll(hostile::kText, "'", "''") + "'";
  seed(server.dataDir, "UPDATE fluxo SET historico = " + h + ", numerodocumento = " + h + ", observacao = " + h +
                           " WHERE codigofluxo = 1; UPDATE contas SET descricao = " + h +
                           " WHERE codigocontas = 1; UPDATE planodecontas SET Descricao = " + h + ", Mnemonico = " + h +
                           ";");
  // The filter is the beginning of the document number stored in entry 1, which brings that row
  // into the answer and puts part of the text into the filter field as well.
  auto r = server.client().Get("/?documento=" + str::urlEncode(hostile::kText.substr(0, 5)), TestServer::adminHeaders());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  hostile::expectOnlyEscaped(r->body, hostile::kText);
  // The stored text travels intact to the scripts.
  auto data = scriptData(r->body);
  // The comparison is made after JSON decoding, so the block may escape the text in its own way as
  // long as the scripts get the original back.
  EXPECT_EQ(data["contas"][0]["descricao"], hostile::kText);
}

TEST(IndexHttpAlone, UnreadableLedgerAnswers500) {
  TestServer server;
  // The table is dropped after the server has started, so the failure occurs while a request is
  // being answered and not at startup.
  seed(server.dataDir, "DROP TABLE fluxo;");
  auto r = server.client().Get("/", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_TRUE(r->body.starts_with("Erro ao buscar fluxo: ")) << r->body;
  // The error must stand alone: no part of the page may have been written before the ledger query
  // failed.
  EXPECT_EQ(r->body.find("<html"), std::string::npos);
}

}  // namespace
