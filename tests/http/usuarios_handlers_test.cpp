// User management and password changes through the real executable.
#include <gtest/gtest.h>

#include "auth_support.h"
#include "support/hostile.h"

using namespace auth_support;

namespace {

// Exercises user administration, login and password change over HTTP, then reads the usuarios
// table to see what really changed. Each test has its own server and database, so ids are
// predictable and changes do not leak between tests. Two accounts exist from the start: the
// administrator, who sends the requests unless a test passes other headers, and an ordinary
// operator. Since refused and accepted saves can redirect to the same place, the tests rely on the
// stored row, the hash or a real login to tell them apart.
class UsuariosHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seeded administrator is id 1 (TestServer::adminHeaders); the operator is id 2.
    exec(server_, "INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo) SELECT 2, 'Operador', 'operador', "
                  "senha, 'usuario', 1 FROM usuarios WHERE id = 1");
  }
  httplib::Result post(const std::string& path, const httplib::Params& form,
                       const httplib::Headers& who = TestServer::adminHeaders()) {
    return server_.client().Post(path, who, form);
  }
  std::string row(std::int64_t id) {
    return text(server_, "SELECT nome || '|' || usuario || '|' || perfil || '|' || ativo FROM usuarios WHERE id = ?",
                {id})
        .value_or("<none>");
  }
  std::string hash(std::int64_t id) {
    return text(server_, "SELECT senha FROM usuarios WHERE id = ?", {id}).value_or("");
  }
  // Logs in with a fresh request that carries no user headers, so the result depends on the stored
  // password alone. Success is recognised by the 303 redirect, and no response counts as failure.
  bool canLogin(const std::string& login, const std::string& senha) {
    auto r = server_.client().Post("/login", httplib::Params{{"usuario", login}, {"senha", senha}});
    return r && r->status == 303;
  }

  TestServer server_{withAdmin()};
};

TEST_F(UsuariosHttp, AccessLevels) {
  // Without a login the visitor is sent to the login page, while an ordinary user is sent to the
  // home page. The delete path matters even for GET, because an administrator's GET on it really
  // deletes.
  for (const char* path : {"/usuarios", "/usuarios/salvar", "/usuarios/excluir?id=2"}) {
    expectRedirect(server_.client().Get(path), "/login");
    expectRedirect(server_.client().Get(path, TestServer::userHeaders()), "/");
  }
  expectRedirect(post("/usuarios/excluir", {{"id", "1"}}, TestServer::userHeaders()), "/");
  EXPECT_EQ(row(1), "Administrador|admin|admin|1");
  expectRedirect(server_.client().Post("/alterar_senha", httplib::Params{}), "/login");
}

TEST_F(UsuariosHttp, PageListsUsersAndHidesDeleteOnOwnRow) {
  auto r = server_.client().Get("/usuarios", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<title>Varlo - Usuários</title>"), std::string::npos);
  EXPECT_NE(r->body.find("Gerenciar Usuários"), std::string::npos);
  EXPECT_NE(r->body.find(R"(href="/usuarios/excluir?id=2")"), std::string::npos);
  // The requester is user 1, so the link that would delete his own account must be absent while
  // the one for user 2 is present.
  EXPECT_EQ(r->body.find(R"(href="/usuarios/excluir?id=1")"), std::string::npos);
  EXPECT_EQ(r->body.find("$2b$"), std::string::npos);  // hashes never reach the page
  // The page also carries the user data as JSON, which is why the hash check above searches the
  // whole body and not just the visible table.
  EXPECT_NE(r->body.find(R"("usuario":"operador")"), std::string::npos);
  auto en = server_.client().Get("/usuarios?set_lang=en", TestServer::adminHeaders());
  EXPECT_NE(en->body.find("Manage Users"), std::string::npos);
}

TEST_F(UsuariosHttp, HostileNamesShowOnlyAsText) {
  // Name, login and profile all begin with the same hostile text, so one search for that text
  // covers every place where any of the three is printed.
  exec(server_, "UPDATE usuarios SET nome = ?, usuario = ?, perfil = ? WHERE id = 2",
       {hostile::kText, hostile::kText + "-login", hostile::kText + "-perfil"});
  auto r = server_.client().Get("/usuarios", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  hostile::expectOnlyEscaped(r->body, hostile::kText);
}

TEST_F(UsuariosHttp, SaveCreatesUpdatesAndKeepsPasswordWhenBlank) {
  // A blank id creates a user, as "0" does in the cases below. The spaces around name and login
  // are trimmed before storing, so the lookup for 'nova' finds the row.
  expectRedirect(post("/usuarios/salvar", {{"id", ""}, {"nome", " Nova "}, {"usuario", " nova "}, {"senha", "abcd"},
                                           {"perfil", "usuario"}}),
                 "/?modal_usuarios=1");
  // The fallback "0" turns a missing user into a failed assertion rather than an exception from
  // stoll. Ids 1 and 2 are taken, so a new user must get a higher one.
  auto id = std::stoll(text(server_, "SELECT id FROM usuarios WHERE usuario = 'nova'").value_or("0"));
  ASSERT_GT(id, 2);
  EXPECT_EQ(row(id), "Nova|nova|usuario|1");

  std::string before = hash(id);
  post("/usuarios/salvar", {{"id", std::to_string(id)}, {"nome", "Nova Silva"}, {"usuario", "nova"}, {"senha", ""},
                            {"perfil", "admin"}});
  EXPECT_EQ(row(id), "Nova Silva|nova|admin|1");
  // A blank password on an existing user means no change: the hash stays identical even though
  // name and profile were updated in the same save.
  EXPECT_EQ(hash(id), before);
  EXPECT_TRUE(canLogin("nova", "abcd"));

  // A login already in use, a missing password and an over-long one change nothing.
  std::string table = usersTable(server_);
  // The same blank password is an error when creating, since there is no old hash to keep. The 73
  // characters are one byte more than the 72 that bcrypt takes into account. Refusals redirect
  // just like successes, so only the table comparison shows that nothing was written.
  for (const httplib::Params& bad :
       {httplib::Params{{"id", "0"}, {"nome", "Dup"}, {"usuario", "operador"}, {"senha", "abcd"}, {"perfil", "admin"}},
        httplib::Params{{"id", "0"}, {"nome", "Sem"}, {"usuario", "sem"}, {"senha", ""}, {"perfil", "usuario"}},
        httplib::Params{{"id", "0"}, {"nome", "Longa"}, {"usuario", "longa"}, {"senha", std::string(73, 'x')},
                        {"perfil", "usuario"}}}) {
    expectRedirect(post("/usuarios/salvar", bad), "/?modal_usuarios=1");
    EXPECT_EQ(usersTable(server_), table);
  }
  // Other methods only redirect.
  expectRedirect(server_.client().Get("/usuarios/salvar?id=0&nome=G&usuario=g&senha=abcd&perfil=admin",
                                      TestServer::adminHeaders()),
                 "/?modal_usuarios=1");
  EXPECT_EQ(usersTable(server_), table);
}

TEST_F(UsuariosHttp, ActiveBoxCountsOnlyFromTheUsersWindow) {
  struct Case {
    httplib::Params extra;
    const char* ativo;
  };
  // The cases run in order on the same row, which starts active. The first four each flip the flag
  // left by the one before (0, 1, 0, 1), so a save that did nothing would be noticed. In the last,
  // ativo is sent as 0 but ignored because salvar_usuario is missing.
  const Case cases[] = {
      {{{"salvar_usuario", "1"}}, "0"},                     // window, box unticked
      {{{"salvar_usuario", "1"}, {"ativo", "1"}}, "1"},     // window, box ticked
      {{{"salvar_usuario", "1"}, {"ativo", "on"}}, "0"},    // only "1" is true
      {{}, "1"},                                            // standalone page: always active
      {{{"ativo", "0"}}, "1"},
  };
  for (const auto& c : cases) {
    httplib::Params form{{"id", "2"}, {"nome", "Operador"}, {"usuario", "operador"}, {"perfil", "usuario"}};
    form.insert(c.extra.begin(), c.extra.end());
    post("/usuarios/salvar", form);
    EXPECT_EQ(row(2), std::string("Operador|operador|usuario|") + c.ativo);
  }
}

TEST_F(UsuariosHttp, NobodyDeactivatesDemotesOrDeletesThemselves) {
  // The form asks for a lower profile and, with salvar_usuario but no ativo, for an inactive
  // account. The save is not refused as a whole: the new name is stored, while profile and active
  // flag keep their values.
  post("/usuarios/salvar", {{"id", "1"}, {"nome", "Chefe"}, {"usuario", "admin"}, {"perfil", "usuario"},
                            {"salvar_usuario", "1"}});
  EXPECT_EQ(row(1), "Chefe|admin|admin|1");

  // The own id is tried as a form field, in the query of a GET, and in the query of a POST whose
  // form id is 0. Row 1 must survive all three.
  expectRedirect(post("/usuarios/excluir", {{"id", "1"}, {"excluir_usuario", "1"}}), "/?modal_usuarios=1");
  expectRedirect(server_.client().Get("/usuarios/excluir?id=1", TestServer::adminHeaders()), "/?modal_usuarios=1");
  expectRedirect(post("/usuarios/excluir?id=1", {{"id", "0"}}), "/?modal_usuarios=1");
  EXPECT_EQ(row(1), "Chefe|admin|admin|1");

  // Another user goes, by form field or by query.
  expectRedirect(server_.client().Get("/usuarios/excluir?id=2", TestServer::adminHeaders()), "/?modal_usuarios=1");
  // Unlike a flagged deletion, the row itself is gone.
  EXPECT_EQ(row(2), "<none>");
}

TEST_F(UsuariosHttp, ChangePasswordReportsItsOutcome) {
  const auto me = TestServer::userHeaders();  // operador, id 2, same password as the administrator
  struct Case {
    const char* atual;
    const char* nova;
    const char* confirmacao;
    std::string location;
  };
  // The client hands the Location header back percent-decoded.
  const Case cases[] = {
      {kAdminPassword, "abcd", "abce", "/?modal_senha=1&senha_erro=As senhas não conferem."},
      {kAdminPassword, "", "", "/?modal_senha=1&senha_erro=a nova senha deve ter no mínimo 4 caracteres"},
      {kAdminPassword, "abc", "abc", "/?modal_senha=1&senha_erro=a nova senha deve ter no mínimo 4 caracteres"},
      {"errada", "abcd", "abcd", "/?modal_senha=1&senha_erro=a senha atual informada está incorreta"},
  };
  std::string before = hash(2);
  for (const auto& c : cases) {
    expectRedirect(post("/alterar_senha", {{"senha_atual", c.atual}, {"nova_senha", c.nova},
                                           {"confirmacao_senha", c.confirmacao}, {"alterar_senha", "1"}},
                        me),
                   c.location);
    EXPECT_EQ(hash(2), before) << c.nova;
  }
  expectRedirect(server_.client().Get("/alterar_senha", me), "/");

  // "éé" is two characters but four bytes in UTF-8 and is accepted, so the minimum of four is
  // measured in bytes. This request also leaves out the alterar_senha field sent above, which is
  // therefore not required.
  expectRedirect(post("/alterar_senha", {{"senha_atual", kAdminPassword}, {"nova_senha", "éé"},
                                         {"confirmacao_senha", "éé"}},
                      me),
                 "/?modal_senha=1&senha_ok=1");
  EXPECT_TRUE(canLogin("operador", "éé"));
  EXPECT_FALSE(canLogin("operador", kAdminPassword));
  // Both accounts began with the same hash, so this would fail if the update were matched by the
  // old password instead of by the user.
  EXPECT_TRUE(canLogin("admin", kAdminPassword));  // only the caller's password changed
}

}  // namespace
