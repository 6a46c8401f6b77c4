// Cash boxes and categories through the real executable: the standalone boxes
// page, saves, deletes, their refusals and what ordinary users may not touch.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/strings.h"
#include "db/sqlite.h"
#include "support/hostile.h"
#include "support/server_database.h"

using testing_support::TestServer;

namespace {

class ContasHttp : public testing_support::ServerDatabaseTest {
 protected:
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    // Start from known rows instead of the first-run ones.
    exec("DELETE FROM fluxo");
    exec("DELETE FROM contas");
    exec("DELETE FROM planodecontas");
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0)");
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (2, 'Cofre Diretoria', 1)");
    exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) VALUES (1, 'Vendas', 'VEN', 'R')");
  }

  std::optional<std::string> contaDescricao(int codigo) {
    return text("SELECT descricao FROM contas WHERE codigocontas = ?", {std::int64_t{codigo}});
  }
  void entrada(int caixa, int plano, const std::string& excluido) {
    exec("INSERT INTO fluxo (codigocontas, codigoplanodecontas, historico, excluido) VALUES (?, ?, 'x', ?)",
         {std::int64_t{caixa}, std::int64_t{plano}, excluido});
  }

  httplib::Result post(const std::string& path, const httplib::Params& form, const httplib::Headers& who) {
    return server_.client().Post(path, who, form);
  }
  httplib::Result get(const std::string& path, const httplib::Headers& who) { return server_.client().Get(path, who); }

  static void expectRedirect(const httplib::Result& r, const std::string& location) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), location);
  }

};

TEST_F(ContasHttp, BoxesPageListsWhatTheUserMaySee) {
  auto admin = get("/contas", TestServer::adminHeaders());
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->status, 200);
  EXPECT_NE(admin->body.find("<title>Varlo - Caixas e Contas Bancárias</title>"), std::string::npos);
  EXPECT_NE(admin->body.find("Caixa Loja"), std::string::npos);
  EXPECT_NE(admin->body.find("Cofre Diretoria"), std::string::npos);
  // The edit script reads the serialised box.
  EXPECT_NE(admin->body.find("data-conta=\"{&quot;codigocontas&quot;:2,&quot;descricao&quot;:&quot;Cofre "
                             "Diretoria&quot;,&quot;administrador&quot;:true}\""),
            std::string::npos);
  EXPECT_NE(admin->body.find("href=\"/contas/excluir?id=2\""), std::string::npos);

  auto user = get("/contas", TestServer::userHeaders("en"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 200);
  EXPECT_NE(user->body.find("<title>Varlo - Cash Boxes &amp; Banks</title>"), std::string::npos);
  EXPECT_NE(user->body.find("Caixa Loja"), std::string::npos);
  EXPECT_EQ(user->body.find("Cofre Diretoria"), std::string::npos);
  EXPECT_EQ(user->body.find("id=2\""), std::string::npos);

  auto anonymous = server_.client().Get("/contas");
  expectRedirect(anonymous, "/login");
}

TEST_F(ContasHttp, SavingBoxesAndWhatOrdinaryUsersMayNotChange) {
  const auto admin = TestServer::adminHeaders();
  const auto user = TestServer::userHeaders();
  struct Case {
    const char* what;
    const char* method;
    httplib::Headers who;
    httplib::Params form;
    int codigo;                        // row to look at afterwards
    std::optional<std::string> stored; // its description then
  } cases[] = {
      {"blank description saves nothing", "POST", admin, {{"codigocontas", "1"}, {"descricao", "   "}}, 1, "Caixa Loja"},
      {"GET only redirects", "GET", admin, {{"codigocontas", "1"}, {"descricao", "Outro"}}, 1, "Caixa Loja"},
      {"user edits an open box", "POST", user, {{"codigocontas", "1"}, {"descricao", "  Caixa Balcão "}}, 1, "Caixa Balcão"},
      {"user cannot edit an administrator box", "POST", user, {{"codigocontas", "2"}, {"descricao", "Tomado"}}, 2,
       "Cofre Diretoria"},
      {"administrator edits it", "POST", admin,
       {{"codigocontas", "2"}, {"descricao", "Cofre"}, {"administrador", "1"}}, 2, "Cofre"},
  };
  for (auto& c : cases) {
    std::string query;
    for (auto& [k, v] : c.form) query += (query.empty() ? "?" : "&") + k + "=" + str::urlEncode(v);
    auto r = std::string(c.method) == "POST" ? post("/contas/salvar", c.form, c.who)
                                              : get("/contas/salvar" + query, c.who);
    expectRedirect(r, "/?modal_contas=1");
    EXPECT_EQ(contaDescricao(c.codigo), c.stored) << c.what;
  }
  EXPECT_EQ(text("SELECT administrador FROM contas WHERE codigocontas = 2"), "1");

  // New boxes (code empty, 0 or not a number) get the next code; the flag only for "1".
  post("/contas/salvar", {{"codigocontas", ""}, {"descricao", "Banco X"}, {"administrador", "1"}}, admin);
  post("/contas/salvar", {{"codigocontas", "abc"}, {"descricao", "Banco Y"}, {"administrador", "true"}}, user);
  EXPECT_EQ(text("SELECT administrador FROM contas WHERE descricao = 'Banco X'"), "1");
  EXPECT_EQ(text("SELECT administrador FROM contas WHERE descricao = 'Banco Y'"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM contas"), "4");
}

TEST_F(ContasHttp, OnlyAdministratorsSetOrClearTheAdministratorOnlyMark) {
  const auto admin = TestServer::adminHeaders();
  auto asJson = [](httplib::Headers h) {
    h.emplace("Accept", "application/json");
    return h;
  };
  struct Case {
    const char* what;
    httplib::Headers who;
    httplib::Params form;
    int status;
    std::string rows;  // code:description:flag of every box afterwards
  };
  const std::string before = "1:Caixa Loja:0;2:Cofre Diretoria:1";
  const std::vector<Case> cases = {
      {"user creates a hidden box", asJson(TestServer::userHeaders()),
       {{"codigocontas", ""}, {"descricao", "Escondido"}, {"administrador", "1"}}, 403, before},
      {"user marks his open box", asJson(TestServer::userHeaders()),
       {{"codigocontas", "1"}, {"descricao", "Caixa Loja"}, {"administrador", "1"}}, 403, before},
      {"user saves his open box unmarked", asJson(TestServer::userHeaders()),
       {{"codigocontas", "1"}, {"descricao", "Caixa Loja"}}, 200, before},
      {"administrator clears the mark", asJson(admin), {{"codigocontas", "2"}, {"descricao", "Cofre Diretoria"}}, 200,
       "1:Caixa Loja:0;2:Cofre Diretoria:0"},
      {"administrator sets it again", asJson(admin),
       {{"codigocontas", "2"}, {"descricao", "Cofre Diretoria"}, {"administrador", "1"}}, 200, before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = post("/contas/salvar", c.form, c.who);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    if (c.status == 403) {
      EXPECT_NE(r->body.find("Somente administradores marcam ou desmarcam"), std::string::npos) << r->body;
    }
    EXPECT_EQ(text("SELECT group_concat(codigocontas || ':' || descricao || ':' || administrador, ';') FROM "
                   "(SELECT * FROM contas ORDER BY codigocontas)"),
              c.rows);
  }
  // Without a script the refusal lands on the boxes window as every save does.
  auto plain = post("/contas/salvar", {{"descricao", "Escondido"}, {"administrador", "1"}}, TestServer::userHeaders());
  expectRedirect(plain, "/?modal_contas=1");
  EXPECT_EQ(text("SELECT COUNT(*) FROM contas WHERE descricao = 'Escondido'"), "0");
}

TEST_F(ContasHttp, DeletingBoxes) {
  const auto admin = TestServer::adminHeaders();
  const auto user = TestServer::userHeaders();
  exec("INSERT INTO contas (codigocontas, descricao) VALUES (3, 'Banco Usado')");
  exec("INSERT INTO contas (codigocontas, descricao) VALUES (4, 'Banco Antigo')");
  entrada(3, 1, "N");
  entrada(4, 1, "1");

  // Nothing to delete: no code, code 0, a code that is not a number.
  for (const char* path : {"/contas/excluir", "/contas/excluir?id=0", "/contas/excluir?codigocontas=x&id=1"}) {
    expectRedirect(get(path, admin), "/?modal_contas=1");
  }
  EXPECT_TRUE(contaDescricao(1));

  // An ordinary user cannot delete an administrator box, by either field.
  expectRedirect(get("/contas/excluir?id=2", user), "/?modal_contas=1");
  expectRedirect(post("/contas/excluir", {{"codigocontas", "2"}, {"id", "2"}, {"excluir_conta", "1"}}, user),
                 "/?modal_contas=1");
  EXPECT_TRUE(contaDescricao(2));

  // A live entry keeps its box; the refusal travels as a code on the redirect.
  expectRedirect(post("/contas/excluir", {{"codigocontas", "3"}, {"id", "3"}}, user),
                 "/?modal_contas=1&msg_conta=em_uso");
  EXPECT_TRUE(contaDescricao(3));

  // Only deleted entries: the box goes and they keep its code.
  expectRedirect(get("/contas/excluir?id=4", user), "/?modal_contas=1");
  EXPECT_FALSE(contaDescricao(4));
  EXPECT_EQ(text("SELECT COUNT(*) FROM fluxo WHERE codigocontas = 4"), "1");

  // codigocontas wins over id; the administrator may delete the reserved box.
  expectRedirect(post("/contas/excluir", {{"codigocontas", "2"}, {"id", "1"}}, admin), "/?modal_contas=1");
  EXPECT_FALSE(contaDescricao(2));
  EXPECT_TRUE(contaDescricao(1));
}

TEST_F(ContasHttp, SavingAndDeletingCategories) {
  const auto user = TestServer::userHeaders();
  auto r = post("/planos/salvar",
                {{"codigo", ""}, {"descricao", " Energia "}, {"mnemonico", " ENE "}, {"tipo", " D "},
                 {"corfundo", " "}, {"administrador", "1"}, {"mostrar", "1"}},
                user);
  expectRedirect(r, "/?modal_planos=1");
  auto row = [&](const std::string& col) {
    return text("SELECT " + col + " FROM planodecontas WHERE Descricao = 'Energia'").value_or("<none>");
  };
  EXPECT_EQ(row("Mnemonico"), "ENE");
  EXPECT_EQ(row("Tipo"), "D");
  EXPECT_EQ(row("CorFundo"), "#ffffff");
  EXPECT_EQ(row("Administrador"), "1");
  EXPECT_EQ(row("mostrar"), "1");
  std::string codigo = row("CodigoPlanoDeContas");

  // Update with the flags off; blank description and GET change nothing.
  post("/planos/salvar", {{"codigo", codigo}, {"descricao", "Energia"}, {"tipo", ""}, {"corfundo", "#ff0000"}}, user);
  expectRedirect(post("/planos/salvar", {{"codigo", codigo}, {"descricao", "  "}}, user), "/?modal_planos=1");
  expectRedirect(get("/planos/salvar?codigo=" + codigo + "&descricao=Outra", user), "/?modal_planos=1");
  EXPECT_EQ(row("Tipo"), "");
  EXPECT_EQ(row("CorFundo"), "#ff0000");
  EXPECT_EQ(row("Administrador"), "0");
  EXPECT_EQ(row("mostrar"), "0");

  // Category 1 has a live entry: refused with its code; once the entry is deleted, it goes.
  entrada(1, 1, "N");
  expectRedirect(post("/planos/excluir", {{"codigo", "1"}, {"id", "1"}, {"excluir_plano", "1"}}, user),
                 "/?modal_planos=1&msg_plano=em_uso");
  EXPECT_TRUE(text("SELECT Descricao FROM planodecontas WHERE CodigoPlanoDeContas = 1"));
  exec("UPDATE fluxo SET excluido = 'S'");
  expectRedirect(get("/planos/excluir?id=1", user), "/?modal_planos=1");
  EXPECT_FALSE(text("SELECT Descricao FROM planodecontas WHERE CodigoPlanoDeContas = 1"));

  expectRedirect(get("/planos/excluir", user), "/?modal_planos=1");
  expectRedirect(post("/planos/excluir", {{"codigo", codigo}}, user), "/?modal_planos=1");
  EXPECT_EQ(text("SELECT COUNT(*) FROM planodecontas"), "0");
}

TEST_F(ContasHttp, HostileDescriptionsStayText) {
  const auto admin = TestServer::adminHeaders();
  post("/contas/salvar", {{"codigocontas", "0"}, {"descricao", hostile::kText}}, admin);
  post("/planos/salvar", {{"codigo", "0"}, {"descricao", hostile::kText}, {"mnemonico", "<b>'&"}}, admin);
  // Stored exactly as typed.
  EXPECT_EQ(text("SELECT COUNT(*) FROM contas WHERE descricao = ?", {hostile::kText}), "1");
  EXPECT_EQ(text("SELECT COUNT(*) FROM planodecontas WHERE Descricao = ? AND Mnemonico = '<b>''&'", {hostile::kText}),
            "1");

  for (const auto& who : {TestServer::adminHeaders("pt"), TestServer::userHeaders("en")}) {
    auto page = get("/contas", who);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    hostile::expectOnlyEscaped(page->body, hostile::kText);
  }
}

}  // namespace
