// Signing in and out through the real executable.
#include <gtest/gtest.h>

#include "auth_support.h"

using namespace auth_support;

// Follows the language and the session cookie through login and logout, using a fresh server with
// a known administrator password in each test. Requests go over HTTP, and the session is checked
// by decoding the cookie the response sets with the test key. The language may come from the
// set_lang parameter or from the varlo_lang cookie, and the tests fix which one wins and which
// values are dropped.
TEST(AuthLoginHttp, LoginPageStartsInPortugueseWithAdminFilled) {
  TestServer s(withAdmin());
  auto r = s.client().Get("/login");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->body.find("<title>Varlo - Entrar</title>"), std::string::npos);
  EXPECT_NE(r->body.find(R"(name="usuario" value="admin")"), std::string::npos);
  EXPECT_NE(r->body.find(R"(<a href="?set_lang=pt" title="Português" class="active">)"), std::string::npos);
  EXPECT_NE(r->body.find("Cadastrar novo administrador"), std::string::npos);
  EXPECT_NE(r->body.find(R"(<script src="/static/app.js">)"), std::string::npos);
  EXPECT_EQ(r->body.find("auth-message"), std::string::npos);
  EXPECT_EQ(testing_support::setCookieValue(r, "varlo_lang"), "");
}

TEST(AuthLoginHttp, LanguageChosenOnTheLoginPageCarriesIntoTheSession) {
  TestServer s(withAdmin());
  struct Case {
    const char* lang;
    const char* button;
  };
  for (const Case& c : {Case{"pt", "Entrar"}, Case{"en", "Log In"}, Case{"es", "Iniciar sesión"}}) {
    auto page = s.client().Get(std::string("/login?set_lang=") + c.lang);
    ASSERT_TRUE(page);
    // Searching backwards from position 0 can match only at the front, so this is a prefix test;
    // the closing semicolon rules out a longer value that merely begins with the code.
    EXPECT_EQ(testing_support::setCookieValue(page, "varlo_lang").rfind(std::string("varlo_lang=") + c.lang + ";", 0), 0u)
        << c.lang;
    EXPECT_NE(page->body.find(std::string("<title>Varlo - ") + c.button + "</title>"), std::string::npos) << c.lang;
    EXPECT_NE(page->body.find(std::string("<html lang=\"") + c.lang + "\">"), std::string::npos);

    // The httplib client does not store cookies, so the language set by the page is sent back by
    // hand. The spaces around the login must be trimmed, as the session below holds plain "admin".
    auto login = s.client().Post("/login", {{"Cookie", std::string("varlo_lang=") + c.lang}},
                                 httplib::Params{{"usuario", " admin "}, {"senha", kAdminPassword}});
    expectRedirect(login, "/");
    auto user = sessionOf(login);
    ASSERT_TRUE(user) << c.lang;
    EXPECT_EQ(user->Lang, c.lang);
    EXPECT_EQ(user->Usuario, "admin");
    EXPECT_EQ(user->Perfil, "admin");
    EXPECT_EQ(user->ID, 1);
    EXPECT_NE(testing_support::setCookieValue(login, "varlo_lang"), "");
  }
}

TEST(AuthLoginHttp, FailedLoginsShowOnlyTheGenericMessage) {
  TestServer s(withAdmin());
  // Copying the administrator's stored password makes kAdminPassword right for ina as well, so
  // that ativo = 0 is the one thing left to refuse her.
  exec(s, "INSERT INTO usuarios (nome, usuario, senha, perfil, ativo) SELECT 'Ina', 'ina', senha, 'usuario', 0 "
          "FROM usuarios WHERE usuario = 'admin'");
  // Wrong password, unknown login, and an inactive user with the right password.
  for (const char* login : {"admin", "ninguem", "ina"}) {
    std::string senha = std::string(login) == "admin" ? "errada" : kAdminPassword;
    auto r = s.client().Post("/login?set_lang=en", httplib::Params{{"usuario", login}, {"senha", senha}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << login;
    EXPECT_NE(r->body.find(R"(<div class="auth-message error">Invalid username or password.</div>)"), std::string::npos)
        << login;
    // The login typed is put back into the form, whether or not such a user exists, so the page
    // does not tell the cases apart.
    EXPECT_NE(r->body.find(std::string("name=\"usuario\" value=\"") + login + "\""), std::string::npos) << login;
    EXPECT_EQ(testing_support::setCookieValue(r, "varlo_session"), "") << login;
  }
}

TEST(AuthLoginHttp, UnusableLanguageValuesAreIgnored) {
  TestServer s(withAdmin());
  // Unknown but harmless codes travel along (Portuguese texts, no pill lit).
  auto fr = s.client().Get("/login?set_lang=fr");
  ASSERT_TRUE(fr);
  EXPECT_EQ(testing_support::setCookieValue(fr, "varlo_lang").rfind("varlo_lang=fr;", 0), 0u);
  EXPECT_NE(fr->body.find("<html lang=\"fr\">"), std::string::npos);
  EXPECT_NE(fr->body.find("Entrar"), std::string::npos);
  EXPECT_EQ(fr->body.find("class=\"active\""), std::string::npos);

  // Values that could not be a cookie fall back to the cookie, then to Portuguese.
  for (const char* bad : {"en%3B%20Path%3D%2Fx", "en%0d%0aX-Evil:1", "es%2Cfr", "%22en%22", "abcdefghijklmnopq"}) {
    // Once percent-decoded, the first four values hold a semicolon, a line break, a comma and
    // double quotes, which would end or alter a Set-Cookie header; the fifth is harmless in
    // content but 17 letters long. The Spanish cookie makes the fallback visible.
    auto r = s.client().Get(std::string("/login?set_lang=") + bad, {{"Cookie", "varlo_lang=es"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(testing_support::setCookieValue(r, "varlo_lang"), "") << bad;
    EXPECT_NE(r->body.find("<html lang=\"es\">"), std::string::npos) << bad;
  }
  // Here the cookie itself is unusable and no parameter is given, which leaves the last step,
  // Portuguese.
  auto badCookie = s.client().Get("/login", {{"Cookie", "varlo_lang=\"x y\""}});
  EXPECT_NE(badCookie->body.find("<html lang=\"pt\">"), std::string::npos);
}

TEST(AuthLoginHttp, LogoutClearsTheSession) {
  TestServer s(withAdmin());
  for (const char* method : {"GET", "POST"}) {
    auto r = std::string(method) == "GET" ? s.client().Get("/logout", TestServer::adminHeaders())
                                          : s.client().Post("/logout", TestServer::adminHeaders(), "", "text/plain");
    expectRedirect(r, "/login");
    std::string cleared = testing_support::setCookieValue(r, "varlo_session");
    // Clearing means an empty value plus two signs of expiry, a zero Max-Age and an Expires in the
    // past, so a browser that heeds either one drops the cookie.
    EXPECT_EQ(cleared.rfind("varlo_session=;", 0), 0u) << cleared;
    EXPECT_NE(cleared.find("Max-Age=0"), std::string::npos);
    EXPECT_NE(cleared.find("Expires=Thu, 01 Jan 1970 00:00:00 GMT"), std::string::npos);
  }
}
