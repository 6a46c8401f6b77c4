// The cleanup page through the real executable: access, the form and script
// answers of both actions, the session handed to the recreated administrator,
// and the refusal without the password settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "auth_support.h"
#include "support/hostile.h"

using namespace auth_support;

namespace {

namespace fs = std::filesystem;

ServerOptions withPasswords(const std::string& operador = "op-demo-pw") {
  return ServerOptions{.env = {{"VARLO_ADMIN_PASSWORD", kAdminPassword}, {"VARLO_DEMO_OPERATOR_PASSWORD", operador}}};
}

class CleanupHttp : public ::testing::Test {
 protected:
  explicit CleanupHttp(ServerOptions opts = withPasswords()) : server_(std::move(opts)) {}
  void SetUp() override {
    folder_ = server_.dataDir / "copias";
    exec(server_, "INSERT INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', ?)", {folder_.string()});
    exec(server_, "INSERT INTO fluxo (codigocontas, historico, valorentrada, valorsaida) VALUES (5858, 'antigo', 1, 0)");
    before_ = entries();
  }
  httplib::Result post(const httplib::Params& form, httplib::Headers who = TestServer::adminHeaders(),
                       const std::string& path = "/limpar_base") {
    return server_.client().Post(path, who, form);
  }
  static httplib::Headers script(httplib::Headers who = TestServer::adminHeaders()) {
    who.emplace("X-Requested-With", "XMLHttpRequest");
    return who;
  }
  std::int64_t entries() { return std::stoll(text(server_, "SELECT COUNT(*) FROM fluxo").value_or("-1")); }
  std::size_t safetyCopies() {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  TestServer server_;
  fs::path folder_;
  std::int64_t before_ = 0;  // the entries of the first-run data and the one added here
};

TEST_F(CleanupHttp, OnlyAdministratorsReachThePage) {
  for (const char* path : {"/limpar_base", "/limpar_base.php", "/gerar_demo.php"}) {
    expectRedirect(server_.client().Get(path), "/login");
    expectRedirect(server_.client().Get(path, TestServer::userHeaders()), "/");
    expectRedirect(post({{"acao_demo", "1"}, {"confirmacao_demo", "DEMO"}}, TestServer::userHeaders(), path), "/");
    expectRedirect(post({{"acao_limpeza", "1"}, {"confirmacao_texto", "LIMPAR"}}, script(TestServer::userHeaders()), path),
                   "/");
  }
  EXPECT_EQ(entries(), before_);
  EXPECT_EQ(safetyCopies(), 0u);
}

TEST_F(CleanupHttp, PageInEachLanguageAndModalMode) {
  auto r = server_.client().Get("/limpar_base", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->body.find("<title>Varlo - Limpeza e Base Demo</title>"), std::string::npos);
  EXPECT_NE(r->body.find(R"(name="acao_demo" value="1")"), std::string::npos);
  EXPECT_NE(r->body.find(R"(name="confirmacao_texto" placeholder="LIMPAR")"), std::string::npos);
  EXPECT_NE(r->body.find(R"(href="/?modal_backup=restore")"), std::string::npos);  // header outside modal mode
  EXPECT_EQ(r->body.find("in-modal"), std::string::npos);

  auto en = server_.client().Get("/limpar_base?modal=1&set_lang=en", TestServer::adminHeaders());
  ASSERT_TRUE(en);
  EXPECT_NE(en->body.find(R"(class="page-cleanup in-modal")"), std::string::npos);
  EXPECT_NE(en->body.find(R"(<input type="hidden" name="modal" value="1">)"), std::string::npos);
  EXPECT_NE(en->body.find(R"(placeholder="CLEAN")"), std::string::npos);
  EXPECT_NE(en->body.find(R"(<option value="en" selected>)"), std::string::npos);
  EXPECT_NE(en->body.find(R"(href="/limpar_base?set_lang=es&amp;modal=1")"), std::string::npos);
  EXPECT_EQ(en->body.find(R"(href="/?modal_backup=restore")"), std::string::npos);
}

TEST_F(CleanupHttp, FormDemoLoadHandsTheSessionToTheDemoAdministrator) {
  // Confirmation trimmed and in capitals; the language field lowered.
  auto r = post({{"acao_demo", "1"}, {"idioma_demo", "EN"}, {"confirmacao_demo", "  demo "}, {"modal", "1"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("Demo Database generated successfully in English!"), std::string::npos);
  EXPECT_NE(r->body.find(R"(id="cl-summary")"), std::string::npos);
  EXPECT_NE(r->body.find("53 entries"), std::string::npos) << "the summary in the page's language";
  EXPECT_NE(r->body.find("English (US)"), std::string::npos);
  EXPECT_NE(r->body.find(R"(data-changed="1")"), std::string::npos);
  EXPECT_EQ(r->body.find("op-demo-pw"), std::string::npos);
  EXPECT_EQ(r->body.find("$2b$"), std::string::npos);
  auto user = sessionOf(r);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->ID, 1);
  EXPECT_EQ(user->Nome, "Administrador Demo");
  EXPECT_EQ(user->Perfil, "admin");
  EXPECT_EQ(user->Lang, "en");
  EXPECT_NE(testing_support::setCookieValue(r, "varlo_lang").find("varlo_lang=en"), std::string::npos);
  // The demonstration's 53 entries, and those its two schedules fell due at
  // once: four every 14 days from a week ahead, one or two monthly on day 10.
  const auto generated = text(server_, "SELECT COUNT(*) FROM fluxo WHERE usuario = 'sistema-recorrencia'");
  ASSERT_TRUE(generated);
  EXPECT_TRUE(*generated == "5" || *generated == "6") << *generated;
  EXPECT_EQ(entries(), 53 + std::stoi(*generated));
  EXPECT_EQ(text(server_, "SELECT historico FROM fluxo WHERE codigofluxo = 1"), "Product Sales Invoice - Alpha Corp");
  EXPECT_EQ(safetyCopies(), 1u);
  // The recreated accounts sign in with the installation's passwords.
  auto login = server_.client().Post("/login", httplib::Params{{"usuario", "operador"}, {"senha", "op-demo-pw"}});
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 303);
}

TEST_F(CleanupHttp, WrongConfirmationChangesNothing) {
  struct Case {
    httplib::Params form;
    const char* message;
  } cases[] = {
      {{{"acao_demo", "1"}, {"confirmacao_demo", "DEMO!"}},
       "Para confirmar a geração da base de demonstração, digite exatamente a palavra DEMO."},
      {{{"acao_limpeza", "1"}, {"confirmacao_texto", "apagar"}},
       "Para confirmar o reset e limpeza da base, digite a palavra LIMPAR (ou CLEAN / LIMPIAR)."},
  };
  for (const auto& c : cases) {
    auto page = post(c.form);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(std::string(R"(id="cl-error")")), std::string::npos);
    EXPECT_NE(page->body.find(c.message), std::string::npos);
    EXPECT_EQ(testing_support::setCookieValue(page, "varlo_session"), "");

    auto json = post(c.form, script());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->get_header_value("Content-Type"), "application/json; charset=utf-8");
    auto body = nlohmann::json::parse(json->body);
    EXPECT_EQ(body, (nlohmann::json{{"success", false}, {"error", c.message}}));
  }
  EXPECT_EQ(entries(), before_);
  EXPECT_EQ(safetyCopies(), 0u);
}

TEST_F(CleanupHttp, ScriptCleanupAnswersWithTheResult) {
  httplib::Headers accept = TestServer::adminHeaders();
  accept.emplace("Accept", "application/json");
  auto r = post({{"acao_limpeza", "1"}, {"idioma_limpeza", "es"}, {"confirmacao_texto", "limpiar"}}, accept);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  auto body = nlohmann::json::parse(r->body);
  EXPECT_EQ(body["success"], true);
  EXPECT_EQ(body["message"], "¡Base de datos vaciada e inicializada con éxito en el idioma Español!") << body.dump();
  const auto& res = body["resultado"];
  EXPECT_EQ(res["Tipo"], "limpeza");
  EXPECT_EQ(res["Lang"], "es");
  EXPECT_EQ(res["FluxoAfetados"], before_);
  EXPECT_EQ(res["ContasCriadas"], 2);
  EXPECT_EQ(res["PlanosCriados"], 13);
  EXPECT_EQ(res["SubcontasCriadas"], 0);
  EXPECT_TRUE(fs::exists(folder_ / res["BackupArquivo"].get<std::string>()));
  EXPECT_EQ(sessionOf(r)->Nome, "Administrador");
  EXPECT_EQ(sessionOf(r)->Lang, "es");
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(text(server_, "SELECT descricao FROM contas WHERE codigocontas = 1"), "Caja General");
  EXPECT_EQ(text(server_, "SELECT valor FROM configuracoes WHERE chave = 'backup_pasta_destino'"), folder_.string());
}

TEST_F(CleanupHttp, BothActionsRunDemoThenCleanup) {
  auto r = post({{"acao_demo", "1"},
                 {"idioma_demo", "pt"},
                 {"confirmacao_demo", "DEMO"},
                 {"acao_limpeza", "1"},
                 {"idioma_limpeza", "en"},
                 {"confirmacao_texto", "CLEAN"}},
                script());
  ASSERT_TRUE(r);
  auto body = nlohmann::json::parse(r->body);
  EXPECT_EQ(body["resultado"]["Tipo"], "limpeza");
  // The demo's entries, and those its schedules wrote, were there when the cleanup ran.
  const int affected = body["resultado"]["FluxoAfetados"];
  EXPECT_TRUE(affected == 58 || affected == 59) << affected;
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(safetyCopies(), 2u);
}

class CleanupWithoutOperatorPassword : public CleanupHttp {
 protected:
  CleanupWithoutOperatorPassword() : CleanupHttp(withPasswords("")) {}
};

TEST_F(CleanupWithoutOperatorPassword, DemoLoadIsRefusedWithTheSettingNamed) {
  auto json = post({{"acao_demo", "1"}, {"confirmacao_demo", "DEMO"}}, script(TestServer::adminHeaders("en")));
  ASSERT_TRUE(json);
  auto body = nlohmann::json::parse(json->body);
  EXPECT_EQ(body["success"], false);
  EXPECT_EQ(body["error"],
            "Operation refused: the installation setting VARLO_DEMO_OPERATOR_PASSWORD is not set. Set it and restart "
            "the program. Nothing was changed.");
  auto page = post({{"acao_demo", "1"}, {"confirmacao_demo", "DEMO"}});
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("a configuração de instalação VARLO_DEMO_OPERATOR_PASSWORD não está definida"),
            std::string::npos);
  EXPECT_EQ(page->body.find(R"(id="cl-success")"), std::string::npos);
  EXPECT_EQ(testing_support::setCookieValue(page, "varlo_session"), "");
  EXPECT_EQ(entries(), before_);
  EXPECT_EQ(safetyCopies(), 0u);
}

TEST_F(CleanupHttp, HostileUserNameShowsAsText) {
  httplib::Headers who = {{"Cookie", TestServer::sessionCookie(1, hostile::kText, "admin", "admin")}};
  auto r = server_.client().Get("/limpar_base", who);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  hostile::expectOnlyEscaped(r->body, hostile::kText);
}

}  // namespace
