// Registering administrators: open on a database without one, an
// administrator's action afterwards.
#include <gtest/gtest.h>

#include "auth_support.h"

using namespace auth_support;

namespace {

// Exercises who may register an administrator and what the form accepts, checking each outcome
// twice: in the page or redirect, and by reading the users table straight from the server's
// database file. With no administrator the form is open to anyone; once one exists, a session with
// the exact profile "admin" is needed. This helper fills the form, with spaces around the name so
// that trimming shows in the results.
httplib::Params registration(const std::string& login, const std::string& senha, const std::string& confirmacao) {
  return {{"nome", " Primeira Pessoa "}, {"usuario", login}, {"senha", senha}, {"confirmacao", confirmacao},
          {"registrar_admin", "1"}};
}

}  // namespace

TEST(AuthRegisterHttp, FirstAdministratorOnANewDatabase) {
  TestServer s(withoutAdmin());
  EXPECT_EQ(text(s, "SELECT COUNT(*) FROM usuarios"), "0");
  auto login = s.client().Get("/login");
  EXPECT_NE(login->body.find("Cadastrar o primeiro administrador"), std::string::npos);

  auto page = s.client().Get("/register");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Primeiro acesso: cadastre o administrador do sistema"), std::string::npos);

  // A refusal keeps what was typed in the name and login fields.
  struct Refusal {
    const char* senha;
    const char* confirmacao;
    const char* message;
  };
  // Each row breaks one rule: the first pair differs but is long enough at 4 characters, while the
  // other two match but have 0 and 3, under the minimum of 4.
  for (const auto& c : {Refusal{"abcd", "abce", "As senhas não conferem."},
                        Refusal{"", "", "A senha deve ter no mínimo 4 caracteres."},
                        Refusal{"abc", "abc", "A senha deve ter no mínimo 4 caracteres."}}) {
    auto refused = s.client().Post("/register", registration("chefe", c.senha, c.confirmacao));
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->body.find(std::string(R"(<div class="auth-message error">)") + c.message + "</div>"),
              std::string::npos)
        << c.message;
    EXPECT_NE(refused->body.find(R"(name="nome" value="Primeira Pessoa")"), std::string::npos) << c.message;
    EXPECT_NE(refused->body.find(R"(name="usuario" value="chefe")"), std::string::npos) << c.message;
  }
  EXPECT_EQ(text(s, "SELECT COUNT(*) FROM usuarios"), "0");

  // The first administrator goes on to the login page, which says so.
  auto ok = s.client().Post("/register", registration(" chefe ", "abcd", "abcd"));
  ASSERT_TRUE(ok);
  expectRedirect(ok, "/login?registrado=1");
  EXPECT_EQ(testing_support::setCookieValue(ok, "varlo_session"), "");  // registering never signs in
  auto welcome = s.client().Get("/login?registrado=1");
  EXPECT_NE(welcome->body.find(R"(<div class="auth-message success">Administrador cadastrado com sucesso. Faça login agora.</div>)"),
            std::string::npos);
  // Joining the columns compares the whole row at once: name and login stored without their outer
  // spaces, profile admin, and active.
  EXPECT_EQ(text(s, "SELECT nome || '|' || usuario || '|' || perfil || '|' || ativo FROM usuarios"),
            "Primeira Pessoa|chefe|admin|1");

  EXPECT_NE(s.client().Get("/login")->body.find("Cadastrar novo administrador"), std::string::npos);
  auto signin = s.client().Post("/login", httplib::Params{{"usuario", "chefe"}, {"senha", "abcd"}});
  expectRedirect(signin, "/");
}

TEST(AuthRegisterHttp, OnceAnAdministratorExistsOnlyAdministratorsRegister) {
  TestServer s(withAdmin());
  // The sessions below are of accounts that exist: a session's account is checked live.
  exec(s, "INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo) VALUES "
          "(2, 'Operador', 'operador', '!', 'usuario', 1), (3, 'X', 'x', '!', 'Admin', 1)");
  struct Case {
    const char* who;
    httplib::Headers headers;
    const char* location;  // nullptr: the page answers
  };
  // A forged cookie counts as no session and leads to the login page, while a valid session
  // without the right goes to the home page. The profile is compared exactly, so "Admin" with a
  // capital is refused although the account exists and is active.
  const Case cases[] = {
      {"nobody", {}, "/login"},
      {"forged", {{"Cookie", "varlo_session=eyJpZCI6MX0.bad"}}, "/login"},
      {"user", TestServer::userHeaders(), "/"},
      {"Admin (capital)", {{"Cookie", TestServer::sessionCookie(3, "X", "x", "Admin")}}, "/"},
      {"admin", TestServer::adminHeaders(), nullptr},
  };
  for (const auto& c : cases) {
    auto get = s.client().Get("/register", c.headers);
    auto post = s.client().Post("/register", c.headers, registration("novo", "abcd", "abcd"));
    if (c.location) {
      expectRedirect(get, c.location);
      expectRedirect(post, c.location);
      // Three are the administrator made at start-up and the two accounts inserted above. The
      // administrator's case has to stay last, because its POST adds a fourth and would upset this
      // count.
      EXPECT_EQ(text(s, "SELECT COUNT(*) FROM usuarios"), "3") << c.who;
    } else {
      ASSERT_TRUE(get && post);
      EXPECT_EQ(get->status, 200);
      EXPECT_NE(post->body.find("auth-message success"), std::string::npos);
      EXPECT_EQ(text(s, "SELECT perfil FROM usuarios WHERE usuario = 'novo'"), "admin");
    }
  }
  // A login name in use says so in the page language and adds nobody.
  auto dup = s.client().Post("/register?set_lang=en", TestServer::adminHeaders(), registration("admin", "abcd", "abcd"));
  // The login is echoed inside the message, so its quotes must arrive as entities. The count of 4
  // below includes "novo" from the loop.
  EXPECT_NE(dup->body.find("The username &quot;admin&quot; is already taken by another user."), std::string::npos);
  EXPECT_EQ(text(s, "SELECT COUNT(*) FROM usuarios"), "4");
}

TEST(AuthRegisterHttp, RegistrationReopensWhenNoAdministratorIsLeft) {
  TestServer s(withAdmin());
  // The account stays and only its profile changes, so what reopens the form is the lack of an
  // administrator, not an empty table. The request below carries no session.
  exec(s, "UPDATE usuarios SET perfil = 'usuario'");
  auto r = s.client().Get("/register");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}
