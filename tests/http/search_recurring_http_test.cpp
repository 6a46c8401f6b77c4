// Through the real executable: the filter panel's search on the main page and
// the on-screen export (an unreadable amount is refused with 400), the
// schedules window's actions within each profile's boxes, and the entries the
// program writes from the schedules when it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/strings.h"
#include "support/server_database.h"

using testing_support::TestServer;

namespace {

// The headers are taken by value, so the caller's set stays as it was. The Accept entry asks for
// JSON, and the schedule tests parse those answers for ok, message and field.
httplib::Headers asJson(httplib::Headers h) {
  h.emplace("Accept", "application/json");
  return h;
}

// Box 1 is open to everyone and box 2 has administrador = 1, so the same request sent with user
// and administrator headers shows what the profile changes. server_, exec and text come from the
// base fixture.
class SearchRecurringHttp : public testing_support::ServerDatabaseTest {
 protected:
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function. Without this check the
    // statements below would run against a database that was never made ready.
    if (HasFatalFailure()) return;
    // Emptying the tables lets the rows below use fixed ids and makes every count start from a
    // known set.
    for (const char* table : {"contas", "planodecontas", "fluxo"}) exec(std::string("DELETE FROM ") + table);
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Cofre', 1)");
    exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (1, 'Vendas', 'VEN')");
    // "zebra" stands in observacao of entry 1 and in historico of entry 3, so a text search has to
    // look at both columns. Entry 3 repeats the word and the amount of entry 1 in the reserved
    // box: for an ordinary user only the box can keep it out.
    exec("INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, historico, observacao, "
         "numerodocumento, valorentrada, valorsaida, excluido) VALUES "
         "(1, 1, 1, '2024-03-01 00:00:00', 'Venda um', 'pedido zebra', 'A1', 1234.5, 0, 'N'),"
         "(2, 1, 1, '2024-03-02 00:00:00', 'Venda dois', '', 'A2', 0, 99.99, 'N'),"
         "(3, 2, 1, '2024-03-03 00:00:00', 'Cofre zebra', '', 'A3', 1234.5, 0, 'N')");
  }
  httplib::Result get(const std::string& path, const httplib::Headers& who = TestServer::adminHeaders()) {
    return server_.client().Get(path, who);
  }
  // Without a third argument the request goes out as the administrator asking for JSON; calls that
  // test an ordinary user must pass their headers.
  httplib::Result post(const std::string& path, const httplib::Params& form,
                       const httplib::Headers& who = asJson(TestServer::adminHeaders())) {
    return server_.client().Post(path, who, form);
  }
  // A query without a value gives -1, which no expected count equals, so it fails the comparison
  // instead of passing for zero.
  int count(const std::string& sql, const db::Params& params = {}) { return std::stoi(text(sql, params).value_or("-1")); }
};

TEST_F(SearchRecurringHttp, TheLedgerAndItsExportFindByTextAndAmountAndRefuseAnUnreadableAmount) {
  struct Case {
    std::string query;
    httplib::Headers who;
    std::vector<std::string> shown, hidden;
  };
  // %2C is a comma: 1.234,50 on the default page and 1,234.50 on the English one must both find
  // the entries of 1234.5. In the last case the limits come reversed, 2000 down to 99,99. Both of
  // box 1's entries are still expected, so the range is read as 99.99 to 2000 with its lower end
  // included.
  const std::vector<Case> cases = {
      {"texto=zebra", TestServer::adminHeaders(), {"Venda um", "Cofre zebra"}, {"Venda dois"}},
      {"texto=zebra", TestServer::userHeaders(), {"Venda um"}, {"Cofre zebra", "Venda dois"}},
      {"valor_de=1.234%2C50", TestServer::adminHeaders(), {"Venda um", "Cofre zebra"}, {"Venda dois"}},
      {"valor_de=1%2C234.50", TestServer::adminHeaders("en"), {"Venda um", "Cofre zebra"}, {"Venda dois"}},
      {"valor_de=2000&valor_ate=99%2C99", TestServer::userHeaders(), {"Venda um", "Venda dois"}, {"Cofre zebra"}},
  };
  for (const auto& c : cases) {
    auto page = get("/?" + c.query, c.who);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << c.query;
    // The export gets the very query string of the page, so a filter that only one of the two
    // honours fails here.
    auto csv = get("/fluxo/exportar?formato=csv&" + c.query, c.who);
    ASSERT_TRUE(csv);
    ASSERT_EQ(csv->status, 200) << c.query;
    for (const auto& h : c.shown) {
      EXPECT_NE(page->body.find(h), std::string::npos) << c.query << " " << h;
      EXPECT_NE(csv->body.find(h), std::string::npos) << c.query << " " << h;
    }
    for (const auto& h : c.hidden) {
      EXPECT_EQ(page->body.find(h), std::string::npos) << c.query << " " << h;
      EXPECT_EQ(csv->body.find(h), std::string::npos) << c.query << " " << h;
    }
  }
  // A chip names the search, and its removal keeps the other filters.
  auto chips = get("/?texto=zebra&valor_de=1234%2C5&documento=A");
  ASSERT_TRUE(chips);
  EXPECT_NE(chips->body.find("Texto: “zebra”"), std::string::npos);
  // The chip shows the amount as it was understood, not as typed: 1234,5 becomes 1.234,50.
  EXPECT_NE(chips->body.find("Valor: 1.234,50"), std::string::npos);
  // Removing the text chip drops texto alone. The amount goes back into the link normalised,
  // 1234,5 as 1234%2C50, and the ampersand is escaped because the link sits in an HTML attribute.
  EXPECT_NE(chips->body.find(R"(href="/?documento=A&amp;valor_de=1234%2C50")"), std::string::npos);

  struct Refused {
    const char* lang;
    const char* path;
    const char* says;  // the field, the text and the reason, in the page language
  };
  // Only the first row fixes the reason as well; the others end at the colon. In the Spanish row
  // valor_de=5 is readable, so the message must name the upper limit as the field at fault. Its
  // 1,234 is refused although a comma may group thousands on the English page.
  const Refused refused[] = {
      {"pt", "/?valor_de=12a", "Filtro não aplicado: Valor de “12a”: Valor inválido"},
      {"en", "/fluxo/exportar?formato=xlsx&valor_ate=1%2C2%2C3", "Filter not applied: Amount to “1,2,3”: "},
      {"es", "/?valor_de=5&valor_ate=1%2C234", "Filtro no aplicado: Importe hasta “1,234”: "},
  };
  for (const auto& c : refused) {
    auto r = get(c.path, TestServer::adminHeaders(c.lang));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.path;
    EXPECT_NE(r->body.find(c.says), std::string::npos) << r->body;
  }
}

TEST_F(SearchRecurringHttp, SchedulesAreSavedPausedAndDeletedWithinEachProfilesBoxes) {
  const std::string today = clock_text::today();
  // This form is valid for an ordinary user, and the refusals below each spoil it in one respect.
  // Type S puts 1.500,00 into valorsaida as 1500, and starting today keeps the number of entries
  // independent of the date of the run.
  httplib::Params form{{"historico", "Aluguel"}, {"codigocontas", "1"}, {"codigoplanodecontas", "1"},
                       {"valor", "1.500,00"},    {"tipo", "S"},         {"periodicidade", "D"},
                       {"intervalo", "7"},        {"inicio", today}};
  auto saved = post("/recorrencias/salvar", form, asJson(TestServer::userHeaders()));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  auto answer = nlohmann::json::parse(saved->body);
  EXPECT_TRUE(answer["ok"]);
  // Written at once up to the horizon: today and every 7 days for 60 days.
  EXPECT_EQ(count("SELECT COUNT(*) FROM fluxo WHERE historico = 'Aluguel' AND valorsaida = 1500 AND confirmacao = 0"),
            9);
  EXPECT_NE(answer["message"].get<std::string>().find("9"), std::string::npos) << answer["message"];
  // The table holds a single schedule at this point, so the query needs no condition. The id is
  // kept because a second one is added later.
  const std::string id = text("SELECT codigorecorrencia FROM recorrencias").value_or("");

  struct Refused {
    const char* what;
    httplib::Params form;
    const char* field;
  };
  // Each row lists only the fields that differ from the valid form, and the input the answer must
  // blame. Box 2 is refused here because the request comes from an ordinary user.
  const Refused refused[] = {
      {"amount", {{"valor", "12a"}}, "valor"},
      {"zero amount", {{"valor", "0"}}, "valor"},
      {"reserved box", {{"codigocontas", "2"}}, "codigocontas"},
      {"end before start", {{"fim", "2000-01-01"}}, "fim"},
      {"day", {{"periodicidade", "M"}, {"dia", "32"}}, "dia"},
  };
  for (const auto& c : refused) {
    httplib::Params changed;
    // Params is a multimap: emplacing a key that is already there would send both values instead
    // of replacing the first. So only the fields the case leaves alone are copied before its own
    // are added.
    for (const auto& [k, v] : form) if (!c.form.count(k)) changed.emplace(k, v);
    for (const auto& [k, v] : c.form) changed.emplace(k, v);
    auto r = post("/recorrencias/salvar", changed, asJson(TestServer::userHeaders()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422) << c.what;
    EXPECT_EQ(nlohmann::json::parse(r->body)["field"], c.field) << c.what;
  }
  // The one schedule is the one saved at the start; no refused form left a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM recorrencias"), 1);

  // A schedule of the reserved box is out of an ordinary user's reach.
  exec("INSERT INTO recorrencias (historico, codigocontas, codigoplanodecontas, valor, tipo, periodicidade, intervalo, "
       "inicio, pausada) VALUES ('Reservada', 2, 1, 5, 'S', 'D', 30, '2030-01-01', 0)");
  const std::string reserved = text("SELECT codigorecorrencia FROM recorrencias WHERE historico = 'Reservada'").value_or("");
  auto page = get("/", TestServer::userHeaders());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("Reservada"), std::string::npos);
  // The administrator does see it on the same page, so its absence above is due to the profile and
  // not to a page that lists no schedules.
  EXPECT_NE(get("/")->body.find("Reservada"), std::string::npos);
  for (const char* path : {"/recorrencias/pausar", "/recorrencias/excluir"}) {
    auto r = post(path, {{"codigorecorrencia", reserved}, {"pausada", "1"}}, asJson(TestServer::userHeaders()));
    ASSERT_TRUE(r);
    // The answer is 404, as for a schedule that does not exist.
    EXPECT_EQ(r->status, 404) << path;
  }
  // One reading covers both attempts: a pause would give 1, and a deletion would leave no row to
  // give 0.
  EXPECT_EQ(count("SELECT pausada FROM recorrencias WHERE historico = 'Reservada'"), 0);
  // Only administrators set the horizon.
  auto horizon = post("/recorrencias/horizonte", {{"horizonte", "10"}}, asJson(TestServer::userHeaders()));
  ASSERT_TRUE(horizon);
  EXPECT_NE(horizon->status, 200);
  ASSERT_EQ(post("/recorrencias/horizonte", {{"horizonte", "90"}})->status, 200);
  EXPECT_EQ(text("SELECT valor FROM configuracoes WHERE chave = 'recorrencias_horizonte_dias'"), "90");
  // The new horizon takes effect at once. Days 0, 7, 14 up to 84 lie within 90 days, which makes
  // 13 entries: the nine already there and four more, with none written twice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM fluxo WHERE historico = 'Aluguel'"), 13);

  ASSERT_EQ(post("/recorrencias/pausar", {{"codigorecorrencia", id}, {"pausada", "1"}}, asJson(TestServer::userHeaders()))->status, 200);
  EXPECT_EQ(count("SELECT pausada FROM recorrencias WHERE codigorecorrencia = ?", {id}), 1);
  ASSERT_EQ(post("/recorrencias/excluir", {{"codigorecorrencia", id}}, asJson(TestServer::userHeaders()))->status, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM recorrencias WHERE codigorecorrencia = ?", {id}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM fluxo WHERE historico = 'Aluguel'"), 13) << "its entries stay";
}

TEST(RecurringAtStart, TheProgramWritesTheDueEntriesWhenItStartsAndNotAgainAfterARestart) {
  testing_support::ServerOptions first;
  // All three starts share this folder and so the same database. Each server lives in its own
  // block, so one has ended before the next starts; the test removes the folder itself at the end.
  first.dataDir = testing_support::makeTempFolder("recurring-start");
  {
    TestServer server(first);
    auto conn = db::Connection::open((first.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn);
    // The schedule goes in by SQL because the save request would write its entries at once. OR
    // REPLACE keeps the insert from failing should id 1 already exist.
    ASSERT_TRUE((*conn)->exec(
        "INSERT OR REPLACE INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0);"
        "INSERT OR REPLACE INTO planodecontas (CodigoPlanoDeContas, Descricao) VALUES (1, 'Vendas');"
        "INSERT INTO recorrencias (historico, codigocontas, codigoplanodecontas, valor, tipo, periodicidade, "
        "intervalo, inicio, pausada) VALUES ('Semanal', 1, 1, 10, 'E', 'D', 7, date('now', 'localtime'), 0);"));
  }
  // The writer runs beside the server: wait (bounded) for its transaction.
  auto waitFor = [&](const char* historico) {
    auto conn = db::Connection::open((first.dataDir / "varlo.sqlite").string());
    std::int64_t n = 0;
    // At most 400 rounds of 50 ms, about 20 seconds, ending as soon as nine entries are there. The
    // last count is returned as read, so a larger number still fails the caller's comparison with
    // 9.
    for (int i = 0; conn && i < 400 && n < 9; ++i) {
      // A failed or empty reading counts as 0 and is tried again in the next round.
      auto v = (*conn)->scalar("SELECT COUNT(*) FROM fluxo WHERE historico = ?", {std::string(historico)});
      n = v && *v ? db::asInt(**v) : 0;
      if (n < 9) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return n;
  };
  {
    TestServer server(first);
    EXPECT_EQ(waitFor("Semanal"), 9);
  }
  {
    // A second schedule, written after the first in the next start's run:
    // once its entries are there, that run has passed the first one.
    auto conn = db::Connection::open((first.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->exec(
        "INSERT INTO recorrencias (historico, codigocontas, codigoplanodecontas, valor, tipo, periodicidade, "
        "intervalo, inicio, pausada) VALUES ('Depois', 1, 1, 10, 'E', 'D', 7, date('now', 'localtime'), 0);"));
  }
  {
    TestServer server(first);
    EXPECT_EQ(waitFor("Depois"), 9);
    // This check has to come second. Asked first, it would be met at once by the nine entries of
    // the earlier start, before this run had reached the schedule; a second writing would give 18.
    EXPECT_EQ(waitFor("Semanal"), 9) << "nothing written twice after a restart";
  }
  std::filesystem::remove_all(first.dataDir);
}

}  // namespace
