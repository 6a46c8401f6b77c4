// What a page of another site, a foreign host name or a stale session can do
// to the books through the real executable: nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/raw_http.h"
#include "support/server_database.h"

using testing_support::RawConnection;
using testing_support::TestServer;

namespace {

// The tests send requests to the running server and then read the database directly, so they judge
// by what was stored and not only by the answer's status.
class SecurityHttp : public testing_support::ServerDatabaseTest {
 protected:
  // Several statements without parameters.
  void script(const std::string& sql) {
    auto r = db_->exec(sql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
  }
  // The port is part of an origin, so the value has to be built from the port this server was
  // given.
  std::string ownOrigin() const { return "http://127.0.0.1:" + std::to_string(server_.port); }

  // One GET over a raw socket with the Host header given as is.
  int statusWithHost(const std::string& host, const std::string& address = "127.0.0.1") {
    // The address to connect to and the Host header are separate, so a foreign name can be sent to
    // this machine without resolving it. A failed connection or no answer within five seconds
    // gives -1, which no HTTP status equals.
    RawConnection c(address, server_.port);
    if (!c.connected()) return -1;
    c.send("GET /login HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    auto a = c.read(std::chrono::seconds(5));
    return a ? a->status : -1;
  }
};

// A state-changing request, the SQL that arranges its starting point, and the
// SQL whose answer shows whether it acted.
struct Action {
  std::string name;
  // Run before each request, so that an earlier success cannot hide or imitate the next one.
  std::string arrange;
  // Its answer is compared as text before and after the request; it must read differently once the
  // action has taken effect.
  std::string probe;
  std::function<httplib::Result(httplib::Client&, const httplib::Headers&)> send;
};

std::vector<Action> actions() {
  // Entry 5 starts unconfirmed and not deleted, so confirming it or deleting it changes the column
  // its probe reads.
  const std::string entry =
      "DELETE FROM fluxo; INSERT INTO fluxo (codigofluxo, codigocontas, historico, confirmacao, excluido, usuario) "
      "VALUES (5, 1, 'x', 0, 'N', 'admin')";
  return {
      {"save entry", "DELETE FROM fluxo", "SELECT COUNT(*) FROM fluxo",
       [](httplib::Client& c, const httplib::Headers& h) {
         return c.Post("/fluxo/salvar", h, httplib::Params{{"codigocontas", "1"}, {"historico", "novo"}});
       }},
      {"delete entry (GET)", entry, "SELECT excluido FROM fluxo WHERE codigofluxo = 5",
       [](httplib::Client& c, const httplib::Headers& h) { return c.Get("/fluxo/excluir?id=5", h); }},
      {"status (GET)", entry, "SELECT confirmacao FROM fluxo WHERE codigofluxo = 5",
       [](httplib::Client& c, const httplib::Headers& h) { return c.Get("/fluxo/confirmar?id=5", h); }},
      {"new box", "DELETE FROM contas WHERE descricao = 'Forjado'", "SELECT COUNT(*) FROM contas",
       [](httplib::Client& c, const httplib::Headers& h) {
         // An empty codigocontas asks for a new box, so the count of boxes grows by one if the
         // request is let through.
         return c.Post("/contas/salvar", h, httplib::Params{{"codigocontas", ""}, {"descricao", "Forjado"}});
       }},
      {"new administrator", "DELETE FROM usuarios WHERE usuario = 'intruso'", "SELECT COUNT(*) FROM usuarios",
       [](httplib::Client& c, const httplib::Headers& h) {
         return c.Post("/usuarios/salvar", h,
                       httplib::Params{{"nome", "I"}, {"usuario", "intruso"}, {"senha", "abcd"}, {"perfil", "admin"}});
       }},
  };
}

TEST_F(SecurityHttp, OnlyOwnPagesAndPlainClientsChangeTheBooks) {
  struct Marker {
    std::string header, value;
    bool acts;
  };
  // With five actions and eight markers, 40 requests are made. Browsers send "none" when the user
  // opens an address directly, so it must act. "same-site" must not: a site takes no account of
  // the port, so another program on this machine would qualify. The Origin with port 1 covers the
  // same case, differing from the own origin in nothing but the port.
  const std::vector<Marker> markers = {
      {"Sec-Fetch-Site", "same-origin", true}, {"Sec-Fetch-Site", "none", true},
      {"Sec-Fetch-Site", "cross-site", false}, {"Sec-Fetch-Site", "same-site", false},
      {"", "", true},  // neither header: scripts and command-line clients
      {"Origin", ownOrigin(), true},           {"Origin", "http://127.0.0.1:1", false},
      {"Origin", "http://evil.example", false},
  };
  for (const auto& action : actions()) {
    for (const auto& m : markers) {
      script(action.arrange);
      // Read after the arrangement, or the arrangement's own changes would count as the action's.
      const auto before = text(action.probe);
      httplib::Headers h = TestServer::adminHeaders();
      if (!m.header.empty()) h.emplace(m.header, m.value);
      auto client = server_.client();
      auto r = action.send(client, h);
      ASSERT_TRUE(r) << action.name;
      // Whether it acted is read from the database, so a change made in spite of a 403 answer
      // would be noticed.
      const bool acted = text(action.probe) != before;
      EXPECT_EQ(acted, m.acts) << action.name << " with " << m.header << ": " << m.value;
      if (!m.acts) {
        EXPECT_EQ(r->status, 403) << action.name;
        EXPECT_NE(r->body.find("Nada foi alterado"), std::string::npos) << r->body;
      }
    }
  }
}

// The text expected here is the Spanish form of the one checked above, so the refusal has to
// follow the language sent with the request.
TEST_F(SecurityHttp, RefusalSpeaksThePageLanguage) {
  httplib::Headers h = TestServer::adminHeaders("es");
  h.emplace("Sec-Fetch-Site", "cross-site");
  auto r = server_.client().Get("/fluxo/excluir?id=1", h);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_NE(r->body.find("No se modificó nada"), std::string::npos) << r->body;
}

TEST_F(SecurityHttp, CrossSiteExitLeavesTheProgramRunning) {
  for (const char* path : {"/exit", "/api/exit"}) {
    // No session goes with these requests, only the marker of a foreign page.
    auto r = server_.client().Get(path, {{"Sec-Fetch-Site", "cross-site"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << path;
  }
  // The program logs an exit when it schedules it, before it answers; after
  // the refusals and a later answer, no such line means none was scheduled.
  auto ping = server_.client().Get("/api/ping");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 200);
  EXPECT_EQ(server_.stderrText().find("Encerramento agendado"), std::string::npos) << server_.stderrText();
  EXPECT_TRUE(server_.running());
}

TEST_F(SecurityHttp, EveryAnswerCarriesTheProtectiveHeaders) {
  auto client = server_.client();
  // The answers are gathered from different paths through the server: a page, a static file, a
  // file that is not there, a request without a session and a refusal. Only their headers are
  // compared, so a header added on just some of those paths fails under the name of the answer
  // lacking it.
  std::vector<std::pair<std::string, httplib::Result>> answers;
  answers.emplace_back("page", client.Get("/login"));
  answers.emplace_back("ledger", client.Get("/", TestServer::adminHeaders()));
  answers.emplace_back("file", client.Get("/static/style.css"));
  answers.emplace_back("missing", client.Get("/static/nada.css"));
  answers.emplace_back("redirect", client.Get("/"));
  answers.emplace_back("refused", client.Get("/logout", {{"Sec-Fetch-Site", "cross-site"}}));
  for (auto& [what, r] : answers) {
    ASSERT_TRUE(r) << what;
    // This header and the policy below both limit framing to the program's own pages.
    EXPECT_EQ(r->get_header_value("X-Frame-Options"), "SAMEORIGIN") << what;
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"), "frame-ancestors 'self'") << what;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << what;
    EXPECT_EQ(r->get_header_value("Referrer-Policy"), "same-origin") << what;
  }
}

TEST_F(SecurityHttp, OnlyThisMachinesNamesAreAnswered) {
  const std::string port = ":" + std::to_string(server_.port);
  char name[256] = {};
  // One byte is held back because gethostname need not end a truncated name with a zero; the array
  // starts zeroed, so the last byte stays one.
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(statusWithHost("localhost" + port), 200);
  EXPECT_EQ(statusWithHost("127.0.0.1" + port), 200);
  EXPECT_EQ(statusWithHost(std::string(name) + port), 200);
  // An IPv6 address stands in brackets in the Host header. The connection goes to ::1 as well, so
  // the server must also listen there.
  EXPECT_EQ(statusWithHost("[::1]" + port, "::1"), 200);
  EXPECT_EQ(statusWithHost("evil.example" + port), 421);
  // The name begins with an accepted one, so this fails if only the beginning is compared.
  EXPECT_EQ(statusWithHost("localhost.evil.example" + port), 421);
}

TEST(SecurityHttpSettings, ConfiguredHostNamesAreAnswered) {
  // The list is given through the environment when the server starts, so this test runs a server
  // of its own instead of the fixture's.
  TestServer s({.env = {{"VARLO_ALLOWED_HOSTS", "caixa.escritorio, outro"}}});
  // The blank after the comma in the list and the capitals of OUTRO must not matter, and a Host
  // without a port is accepted. The third name shows that setting a list does not admit every
  // host.
  for (const auto& [host, want] : std::vector<std::pair<std::string, int>>{
           {"caixa.escritorio", 200}, {"OUTRO", 200}, {"terceiro", 421}}) {
    RawConnection c("127.0.0.1", s.port);
    c.send("GET /login HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    auto a = c.read(std::chrono::seconds(5));
    ASSERT_TRUE(a) << host;
    EXPECT_EQ(a->status, want) << host;
  }
}

TEST_F(SecurityHttp, OrdinaryUserCannotTouchAReservedBox) {
  script("DELETE FROM contas; DELETE FROM fluxo");
  exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Loja', 0), (9, 'Cofre', 1)");
  // One entry for each kind of attempt: 1 in the reserved box to edit, confirm or delete, 2
  // already deleted there to restore, and 3 in the open box to move.
  const std::string arrange =
      "DELETE FROM fluxo; INSERT INTO fluxo (codigofluxo, codigocontas, historico, confirmacao, excluido, usuario) "
      "VALUES (1, 9, 'cofre', 0, 'N', 'operador'), (2, 9, 'apagado', 0, '1', 'operador'), "
      "(3, 1, 'loja', 0, 'N', 'operador')";
  // The whole table becomes one string, starting as 1:9:cofre:0:N;2:9:apagado:0:1;3:1:loja:0:N.
  // One comparison then notices a changed column as well as an added or missing entry. The inner
  // query fixes the order.
  const std::string table =
      "SELECT group_concat(codigofluxo || ':' || codigocontas || ':' || historico || ':' || confirmacao || ':' || "
      "excluido, ';') FROM (SELECT * FROM fluxo ORDER BY codigofluxo)";
  auto user = TestServer::userHeaders();
  const std::vector<std::function<httplib::Result(httplib::Client&)>> attempts = {
      [&](httplib::Client& c) {
        return c.Post("/fluxo/salvar", user,
                      httplib::Params{{"codigofluxo", "1"}, {"codigocontas", "9"}, {"historico", "mudado"}});
      },
      [&](httplib::Client& c) { return c.Get("/fluxo/confirmar?id=1", user); },
      [&](httplib::Client& c) { return c.Get("/fluxo/excluir?id=1", user); },
      [&](httplib::Client& c) { return c.Get("/fluxo/restaurar?id=2", user); },
      // Moving an entry of an open box into the reserved one, or creating one there.
      [&](httplib::Client& c) {
        // The text stays "loja", so the box is the only thing this request would change among the
        // columns compared.
        return c.Post("/fluxo/salvar", user,
                      httplib::Params{{"codigofluxo", "3"}, {"codigocontas", "9"}, {"historico", "loja"}});
      },
      [&](httplib::Client& c) {
        return c.Post("/fluxo/salvar", user, httplib::Params{{"codigocontas", "9"}, {"historico", "novo"}});
      },
  };
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    // The rows are laid anew for each attempt, so a change made by one is not carried into the
    // next.
    script(arrange);
    const auto before = text(table);
    auto client = server_.client();
    // Any answer will do here, whatever its status; the table decides.
    ASSERT_TRUE(attempts[i](client)) << i;
    EXPECT_EQ(text(table), before) << "attempt " << i;
  }
  // The administrator still can.
  script(arrange);
  // This is the request that was refused to the ordinary user as attempt 2, so the refusal came
  // from the profile. Deleting marks the entry with excluido = 1 and keeps the row.
  server_.client().Get("/fluxo/excluir?id=1", TestServer::adminHeaders());
  EXPECT_EQ(text("SELECT excluido FROM fluxo WHERE codigofluxo = 1"), "1");
}

TEST_F(SecurityHttp, ASessionEndsWhenItsAccountChanges) {
  // Only a 200 counts as open; being sent to the login page does not.
  auto opens = [&](const httplib::Headers& who) {
    auto r = server_.client().Get("/usuarios", who);
    return r && r->status == 200;
  };
  ASSERT_TRUE(opens(TestServer::adminHeaders()));

  // The account is changed straight in the database while the headers stay the same, so the server
  // has to look at the account on each request and not only at login.
  exec("UPDATE usuarios SET perfil = 'usuario' WHERE id = 1");  // demoted
  auto r = server_.client().Get("/usuarios", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  // The demoted account is sent to log in again; its session does not carry on with fewer rights.
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/login");

  // The profile is put back in the same statement, leaving the inactive flag as the only reason
  // for a refusal.
  exec("UPDATE usuarios SET perfil = 'admin', ativo = 0 WHERE id = 1");  // deactivated
  EXPECT_FALSE(opens(TestServer::adminHeaders()));

  exec("DELETE FROM usuarios WHERE id = 1");  // deleted: no more administrators made with its cookie
  auto made = server_.client().Post("/usuarios/salvar", TestServer::adminHeaders(),
                                    httplib::Params{{"nome", "N"}, {"usuario", "novo"}, {"senha", "abcd"},
                                                    {"perfil", "admin"}});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->get_header_value("Location"), "/login");
  EXPECT_EQ(text("SELECT COUNT(*) FROM usuarios WHERE usuario = 'novo'"), "0");

  exec("INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo) VALUES (1, 'Administrador', 'admin', '!', "
       "'admin', 1)");
  // With the account back under the same id, the same headers open the page again. The refusals
  // above therefore came from the state of the account and not from headers that had stopped
  // working.
  EXPECT_TRUE(opens(TestServer::adminHeaders()));
}

TEST_F(SecurityHttp, LinkedFoldersDoNotLeadOutOfTheOutputFolder) {
  namespace fs = std::filesystem;
  // The folder lies beside saida and not inside it, so the link made below is the only way to it
  // from there.
  const fs::path outside = server_.dataDir / "fora";
  fs::create_directories(outside);
  fs::create_directories(server_.dataDir / "saida");
  { std::ofstream(outside / "segredo.txt") << "segredo"; }
  { std::ofstream(server_.dataDir / "saida" / "relatorio.txt") << "relatorio"; }
  fs::create_directory_symlink(outside, server_.dataDir / "saida" / "atalho");
  // The administrator reaches every file of the folder, and still none through a link.
  auto user = TestServer::adminHeaders();
  // The ordinary file is fetched first, to show that the folder is served to this user and that
  // the 404 below is due to the link.
  auto inside = server_.client().Get("/saida/relatorio.txt", user);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->status, 200);
  auto escaped = server_.client().Get("/saida/atalho/segredo.txt", user);
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->status, 404);
  // The word is also part of the requested path, so the answer may neither deliver the file nor
  // repeat its name.
  EXPECT_EQ(escaped->body.find("segredo"), std::string::npos);
}

}  // namespace
