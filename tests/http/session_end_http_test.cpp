// Sessions that end: a password change or an administrator's reset ends every
// other session of the user, logging out ends that one for good; and a failed
// login costs the same whether the account is inactive or the password wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "auth_support.h"
#include "support/raw_http.h"

using namespace auth_support;

namespace {

class SessionEndHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ana and Bia share the administrator's password hash.
    for (const char* login : {"ana", "bia"})
      exec(server_, "INSERT INTO usuarios (nome, usuario, senha, perfil, ativo) SELECT ?, ?, senha, 'usuario', 1 "
                    "FROM usuarios WHERE usuario = 'admin'",
           {std::string(login), std::string(login)});
  }

  // The Cookie header of a fresh sign-in, as one browser would keep it.
  httplib::Headers signIn(const std::string& login, const std::string& senha = kAdminPassword) {
    auto r = server_.client().Post("/login", httplib::Params{{"usuario", login}, {"senha", senha}});
    EXPECT_TRUE(r);
    return cookieOf(r);
  }
  static httplib::Headers cookieOf(const httplib::Result& r) {
    std::string header = testing_support::setCookieValue(r, "varlo_session");
    EXPECT_FALSE(header.empty());
    return {{"Cookie", header.substr(0, header.find(';'))}};
  }
  // Whether the cookie still opens the main page.
  bool opens(const httplib::Headers& cookie) {
    auto r = server_.client().Get("/", cookie);
    EXPECT_TRUE(r);
    if (r && r->status == 303) EXPECT_EQ(r->get_header_value("Location"), "/login");
    return r && r->status == 200;
  }
  std::int64_t idOf(const std::string& login) {
    return std::stoll(text(server_, "SELECT id FROM usuarios WHERE usuario = ?", {login}).value_or("0"));
  }

  TestServer server_{withAdmin()};
};

TEST_F(SessionEndHttp, OwnPasswordChangeEndsEveryOtherSessionOfTheUser) {
  const auto here = signIn("ana");
  const auto otherBrowser = signIn("ana");
  const auto someoneElse = signIn("bia");
  ASSERT_TRUE(opens(here) && opens(otherBrowser) && opens(someoneElse));

  auto changed = server_.client().Post("/alterar_senha", here,
                                       httplib::Params{{"senha_atual", kAdminPassword}, {"nova_senha", "nova-senha"},
                                                       {"confirmacao_senha", "nova-senha"}});
  expectRedirect(changed, "/?modal_senha=1&senha_ok=1");
  EXPECT_FALSE(opens(otherBrowser)) << "a captured cookie dies with the old password";
  EXPECT_FALSE(opens(here)) << "the cookie sent with the change is replaced";
  EXPECT_TRUE(opens(cookieOf(changed))) << "the browser that changed it goes on";
  EXPECT_TRUE(opens(someoneElse));
  EXPECT_TRUE(opens(signIn("ana", "nova-senha")));
}

TEST_F(SessionEndHttp, AdministratorsResetEndsTheUsersSessions) {
  const auto admin = signIn("admin");
  const auto ana = signIn("ana");
  ASSERT_TRUE(opens(ana));
  // Saving the user without a password changes nothing about sessions.
  const std::string id = std::to_string(idOf("ana"));
  auto kept = server_.client().Post("/usuarios/salvar", admin,
                                    httplib::Params{{"id", id}, {"nome", "Ana Souza"}, {"usuario", "ana"},
                                                    {"perfil", "usuario"}, {"salvar_usuario", "1"}, {"ativo", "1"}});
  expectRedirect(kept, "/?modal_usuarios=1");
  EXPECT_TRUE(opens(ana));

  auto reset = server_.client().Post("/usuarios/salvar", admin,
                                     httplib::Params{{"id", id}, {"nome", "Ana Souza"}, {"usuario", "ana"},
                                                     {"perfil", "usuario"}, {"senha", "trocada"},
                                                     {"salvar_usuario", "1"}, {"ativo", "1"}});
  expectRedirect(reset, "/?modal_usuarios=1");
  EXPECT_FALSE(opens(ana));
  EXPECT_TRUE(opens(admin)) << "the administrator's own session is untouched";
  EXPECT_TRUE(opens(signIn("ana", "trocada")));

  // An administrator resetting his own password goes on under a new session.
  const auto adminElsewhere = signIn("admin");
  auto own = server_.client().Post("/usuarios/salvar", admin,
                                   httplib::Params{{"id", std::to_string(idOf("admin"))}, {"nome", "Administrador"},
                                                   {"usuario", "admin"}, {"perfil", "admin"}, {"senha", "outra-senha"},
                                                   {"salvar_usuario", "1"}, {"ativo", "1"}});
  expectRedirect(own, "/?modal_usuarios=1");
  EXPECT_FALSE(opens(adminElsewhere));
  EXPECT_FALSE(opens(admin));
  EXPECT_TRUE(opens(cookieOf(own)));
}

TEST_F(SessionEndHttp, LogoutEndsThatSessionForGood) {
  const auto first = signIn("ana");
  const auto second = signIn("ana");
  for (const char* way : {"GET", "POST"}) {
    SCOPED_TRACE(way);
    const auto session = signIn("bia");
    ASSERT_TRUE(opens(session));
    auto out = std::string(way) == "GET" ? server_.client().Get("/logout", session)
                                         : server_.client().Post("/logout", session, httplib::Params{});
    expectRedirect(out, "/login");
    EXPECT_FALSE(opens(session)) << "the cookie replayed after logout";
  }
  expectRedirect(server_.client().Get("/logout", first), "/login");
  EXPECT_FALSE(opens(first));
  EXPECT_TRUE(opens(second)) << "another browser of the same user stays signed in";

  // A logged-out administrator's cookie registers no administrator either.
  const auto admin = signIn("admin");
  expectRedirect(server_.client().Get("/logout", admin), "/login");
  auto registered = server_.client().Post("/register", admin,
                                          httplib::Params{{"nome", "Intruso"}, {"usuario", "intruso"},
                                                          {"senha", "abcd1234"}, {"confirmacao", "abcd1234"}});
  expectRedirect(registered, "/login");
  EXPECT_EQ(text(server_, "SELECT COUNT(*) FROM usuarios WHERE usuario = 'intruso'"), "0");
}

// The bcrypt comparison is the whole cost of a login; an inactive account
// must pay it too, or its quick answer tells that it exists. Each try comes
// from its own loopback address with its own login, so no throttle steps in.
TEST(LoginTimingHttp, InactiveAccountsCostTheSameAsWrongPasswords) {
  TestServer s(withAdmin());
  constexpr int kTries = 5;
  for (int i = 0; i < kTries; ++i) {
    for (auto [prefix, ativo] : {std::pair{"inativo", 0}, std::pair{"ativo", 1}})
      exec(s, "INSERT INTO usuarios (nome, usuario, senha, perfil, ativo) SELECT ?, ?, senha, 'usuario', ? "
              "FROM usuarios WHERE usuario = 'admin'",
           {std::string(prefix), std::string(prefix) + std::to_string(i), std::int64_t{ativo}});
  }
  auto timeLogin = [&](const std::string& login, const std::string& senha, int source) {
    testing_support::RawConnection c("127.0.0.1", s.port, "127.0.0." + std::to_string(source));
    EXPECT_TRUE(c.connected());
    const std::string body = "usuario=" + login + "&senha=" + senha;
    const auto start = std::chrono::steady_clock::now();
    c.send("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    auto answer = c.read(std::chrono::seconds(20));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(answer);
    if (answer) EXPECT_EQ(answer->status, 200) << login << ": refused as a failed login, not throttled";
    return std::chrono::duration<double>(took).count();
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<double> inactive, wrong;
  for (int i = 0; i < kTries; ++i) {
    // The right password of an inactive account, a wrong one of an active account.
    inactive.push_back(timeLogin("inativo" + std::to_string(i), kAdminPassword, 10 + 2 * i));
    wrong.push_back(timeLogin("ativo" + std::to_string(i), "errada", 11 + 2 * i));
  }
  const double a = median(inactive), b = median(wrong);
  EXPECT_LT(a, 2 * b) << "inactive " << a << " s, wrong password " << b << " s";
  EXPECT_LT(b, 2 * a) << "inactive " << a << " s, wrong password " << b << " s";
}

}  // namespace
