// What the entry routes answer to the page's scripts: amounts read with the
// page language's rule, the outcome in words, the place of the saved entry in
// the view, the ordinary user's restore rule, and failures never answered as
// success.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fmt/core.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <set>
#include <string>

#include "support/server_database.h"

using testing_support::TestServer;

namespace {

// The open box the entries of these tests are written in.
constexpr const char* kBoxOne =
    "INSERT OR REPLACE INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0)";

class FluxoFeedbackHttp : public testing_support::ServerDatabaseTest {
 protected:
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    exec("DELETE FROM fluxo");
    exec(kBoxOne);
  }

  std::string column(int id, const std::string& name) {
    return text("SELECT " + name + " FROM fluxo WHERE codigofluxo = ?", {std::int64_t{id}}).value_or("<none>");
  }
  std::string count() { return text("SELECT COUNT(*) FROM fluxo").value_or("?"); }

  // A post as the page's scripts make it; the answer's status and JSON body.
  struct Answer {
    int status = 0;
    nlohmann::json body;
  };
  static Answer postJson(const TestServer& server, const std::string& path, const httplib::Params& form,
                         httplib::Headers who) {
    who.emplace("Accept", "application/json");
    auto r = server.client().Post(path, who, form);
    if (!r) return {};
    return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
  }
  Answer postJson(const std::string& path, const httplib::Params& form,
                  const httplib::Headers& who = TestServer::userHeaders()) {
    return postJson(server_, path, form, who);
  }
};

TEST_F(FluxoFeedbackHttp, AmountsAreReadInThePageLanguageAndBadTextIsRefused) {
  struct Case {
    const char* lang;
    const char* text;
    const char* stored;  // nullptr: refused, nothing stored
  };
  const Case cases[] = {
      {"pt", "1234,56", "1234.56"},  {"pt", "1.234,56", "1234.56"}, {"pt", "1234.56", "1234.56"},
      {"en", "1,234.56", "1234.56"}, {"en", "1234.56", "1234.56"},  {"en", "1234,56", "1234.56"},
      {"es", "1.234,56", "1234.56"}, {"es", "-50,25", "-50.25"},    {"pt", "", "0"},
      {"pt", "12a", nullptr},        {"en", "1e5", nullptr},        {"es", "1,234", nullptr},
      {"pt", "R$ 10", nullptr},      {"pt", "1234.567", nullptr},   {"pt", "1,500", "1.5"},
      {"pt", "0,125", nullptr},      {"es", "1234,567", nullptr},   {"en", "0.125", nullptr},
  };
  int stored = 0;
  for (const auto& c : cases) {
    const std::string before = count();
    auto a = postJson("/fluxo/salvar",
                      {{"codigocontas", "1"}, {"datamovimento", "2024-05-10"}, {"valorentrada", c.text},
                       {"valorsaida", ""}, {"redirect", "/"}},
                      TestServer::userHeaders(c.lang));
    if (c.stored) {
      ++stored;
      EXPECT_EQ(a.status, 200) << c.lang << " " << c.text;
      EXPECT_EQ(a.body.value("ok", false), true) << c.lang << " " << c.text;
      EXPECT_EQ(column(stored, "valorentrada"), c.stored) << c.lang << " " << c.text;
    } else {
      EXPECT_EQ(a.status, 422) << c.lang << " " << c.text;
      EXPECT_EQ(a.body.value("ok", true), false);
      EXPECT_EQ(a.body.value("field", ""), "valorentrada");
      EXPECT_FALSE(a.body.value("fieldMessage", "").empty());
      EXPECT_EQ(count(), before) << "nothing stored for " << c.text;
    }
  }
  // The refusal speaks the page language.
  auto en = postJson("/fluxo/salvar", {{"valorsaida", "abc"}}, TestServer::userHeaders("en"));
  EXPECT_EQ(en.body.value("field", ""), "valorsaida");
  EXPECT_EQ(en.body.value("fieldMessage", ""),
            "Not a valid amount: use digits, with a point before the cents (e.g. 1,234.56).");
  // Money is kept in whole cents.
  auto pt = postJson("/fluxo/salvar", {{"valorsaida", "0,125"}}, TestServer::userHeaders("pt"));
  EXPECT_EQ(pt.body.value("field", ""), "valorsaida");
  EXPECT_EQ(pt.body.value("fieldMessage", ""),
            "Valor com casas decimais demais: use no máximo duas, os centavos (ex.: 0,13).");
}

TEST_F(FluxoFeedbackHttp, EachActionSaysWhatItDidAndWhereTheEntryStands) {
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, confirmacao, excluido, usuario) "
       "VALUES (1, 1, '2024-03-01 00:00:00', 'Aluguel', 0, 'N', 'operador')");
  // 150 entries of March put a new one of the 31st on the second page of March.
  std::string rows;
  for (int i = 2; i <= 151; ++i)
    rows += (rows.empty() ? "" : ",") + fmt::format("({}, 1, '2024-03-02 00:00:00', 'N', 'operador')", i);
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, excluido, usuario) VALUES " + rows);

  const std::string march = "/?periodo_mov_ini=2024-03-01&periodo_mov_fim=2024-03-31";
  auto saved = postJson("/fluxo/salvar", {{"codigocontas", "1"}, {"datamovimento", "2024-03-31"},
                                          {"valorentrada", "10"}, {"redirect", march}});
  EXPECT_EQ(saved.body.value("message", ""), "Lançamento salvo.");
  EXPECT_EQ(saved.body.value("location", ""), march);
  EXPECT_EQ(saved.body.value("id", 0), 152);
  EXPECT_EQ(saved.body.value("inFilter", false), true);
  EXPECT_EQ(saved.body.value("pagina", 0), 2);

  auto outside = postJson("/fluxo/salvar", {{"codigocontas", "1"}, {"datamovimento", "2024-04-02"},
                                            {"redirect", march}}, TestServer::userHeaders("en"));
  EXPECT_EQ(outside.body.value("message", ""), "Entry saved; it is not in the current filter.");
  EXPECT_EQ(outside.body.value("inFilter", true), false);

  struct Step {
    std::string path;
    httplib::Params form;
    std::string message;
  };
  const Step steps[] = {
      {"/fluxo/confirmar", {{"id", "1"}, {"acao", "baixar"}}, "Entry cleared."},
      {"/fluxo/confirmar", {{"id", "1"}}, "Entry reopened: it is no longer cleared."},
      {"/fluxo/excluir", {{"id", "1"}}, "Entry deleted."},
      {"/fluxo/restaurar", {{"id", "1"}}, "Entry restored."},
      {"/fluxo/salvar",
       {{"codigofluxo", "1"}, {"gravar_copia", "1"}, {"codigocontas", "1"}, {"datamovimento", "2024-03-01"}},
       "Copy of the entry saved."},
  };
  for (const auto& s : steps) {
    auto a = postJson(s.path, s.form, TestServer::userHeaders("en"));
    EXPECT_EQ(a.status, 200) << s.path;
    EXPECT_EQ(a.body.value("message", ""), s.message) << s.path;
  }
  EXPECT_EQ(column(1, "excluido"), "0");
  EXPECT_EQ(column(1, "confirmacao"), "0");
}

TEST_F(FluxoFeedbackHttp, AnOrdinaryUserRestoresExactlyTheDeletedEntriesHisLedgerShows) {
  // Operador's login is "operador", his display name "Operador".
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, excluido, usuario) VALUES "
       "(1, 1, '2024-03-01', '1', 'operador'), (2, 1, '2024-03-01', '1', 'Operador'), "
       "(3, 1, '2024-03-01', '1', 'sistema'), (4, 1, '2024-03-01', '1', 'admin'), "
       "(5, 1, '2024-03-01', '1', 'outra'), (6, 999, '2024-03-01', '1', 'operador')");
  auto page = server_.client().Get("/?somente_excluidos=1", TestServer::userHeaders());
  ASSERT_TRUE(page);
  std::set<int> shown;
  const std::regex rowId(R"re(<tr class="row-deleted"[^>]*? data-id="(\d+)")re");
  for (std::sregex_iterator it(page->body.begin(), page->body.end(), rowId), end; it != end; ++it)
    shown.insert(std::stoi((*it)[1]));
  EXPECT_EQ(shown, (std::set<int>{1, 2}));

  std::set<int> restored;
  for (int id = 1; id <= 6; ++id) {
    auto a = postJson("/fluxo/restaurar", {{"id", std::to_string(id)}});
    if (a.body.value("ok", false)) {
      restored.insert(id);
      EXPECT_EQ(column(id, "excluido"), "0");
    } else {
      // A refusal says so, and leaves the entry as it was.
      EXPECT_EQ(a.status, 404) << id;
      EXPECT_EQ(a.body.value("message", ""), "Nada foi alterado: o registro não existe mais.") << id;
      EXPECT_EQ(column(id, "excluido"), "1") << id;
    }
  }
  EXPECT_EQ(restored, shown);
}

// The disk refuses every write of the server (a file size limit of one byte on
// its process, which is how a full disk looks to SQLite): no save, status
// change, delete or restore may be answered as done, and nothing changes.
TEST_F(FluxoFeedbackHttp, AFailedWriteIsNeverAnsweredAsDone) {
  // The server must outlive the limit: the signal a process gets for writing
  // past it is ignored here, and the server inherits that.
  std::signal(SIGXFSZ, SIG_IGN);
  TestServer server;
  auto conn = db::Connection::open((server.dataDir / "varlo.sqlite").string());
  ASSERT_TRUE(conn);
  ASSERT_TRUE((*conn)->execute("DELETE FROM fluxo"));
  ASSERT_TRUE((*conn)->execute(kBoxOne));
  ASSERT_TRUE((*conn)->execute("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, confirmacao, excluido, "
                               "usuario) VALUES (1, 1, '2024-03-01 00:00:00', 0, 'N', 'operador')"));
  auto snapshot = [&] {
    auto v = (*conn)->scalar("SELECT group_concat(codigofluxo || '|' || COALESCE(historico, '') || '|' || confirmacao "
                             "|| '|' || excluido, ';') FROM fluxo");
    return v && *v ? db::asText(**v) : std::string("?");
  };
  const std::string before = snapshot();

  rlimit full{1, RLIM_INFINITY};
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
  const std::pair<std::string, httplib::Params> actions[] = {
      {"/fluxo/salvar", {{"codigocontas", "1"}, {"historico", "nova"}, {"valorentrada", "10"}}},
      {"/fluxo/salvar", {{"codigofluxo", "1"}, {"codigocontas", "1"}, {"historico", "editada"}}},
      {"/fluxo/confirmar", {{"id", "1"}, {"acao", "baixar"}}},
      {"/fluxo/excluir", {{"id", "1"}}},
  };
  for (int round = 0; round < 10; ++round) {
    for (const auto& [path, form] : actions) {
      auto a = postJson(server, path, form, TestServer::userHeaders("en"));
      EXPECT_EQ(a.body.value("ok", true), false) << path;
      EXPECT_GE(a.status, 500) << path;
      EXPECT_EQ(a.body.value("message", ""),
                "Nothing was changed: the database did not accept the write (disk full or not writable?).")
          << path;
    }
  }
  rlimit room{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_FSIZE, &room, nullptr), 0);
  EXPECT_EQ(snapshot(), before);
  // With room again, the same save is stored and said to be.
  auto again = postJson(server, "/fluxo/salvar", {{"codigocontas", "1"}, {"historico", "nova"}},
                        TestServer::userHeaders("en"));
  EXPECT_EQ(again.body.value("message", ""), "Entry saved.");
  EXPECT_EQ(snapshot(), before + ";2|nova|0|N");
}

}  // namespace
