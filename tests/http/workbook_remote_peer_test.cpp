// Every workbook button, pressed in a browser on another machine, answers the
// workbook as a download and starts no program on the machine the server runs
// on; a browser on that machine may still have it opened there. The other
// machine is this one reached through one of its own non-loopback addresses
// (the server listens on every interface), so the server sees a peer that is
// not loopback. The desktop opener is a stand-in on PATH that records its
// argument in opened.txt.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "db/sqlite.h"
#include "i18n/dictionary.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/xlsx_reader.h"

using testing_support::TestServer;

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// An address of this machine that is not loopback, IPv4 first; nullopt when
// the machine has none (the test is then skipped).
std::optional<std::string> ownOuterAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> v4, v6;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
      if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
      if (!v4 && ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) v4 = text;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
      if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
      if (!v6 && ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) v6 = text;
    }
  }
  ::freeifaddrs(list);
  return v4 ? v4 : v6;
}

class WorkbookRemotePeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { i18n::LoadDictionaries("/nonexistent"); }

  static testing_support::ServerOptions options(const fs::path& bin) {
    const char* path = std::getenv("PATH");
    return testing_support::ServerOptions{.env = {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}}};
  }

  static fs::path fakeOpener() {
    auto bin = testing_support::makeTempFolder("fake-opener");
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > opened.txt\n";
    ::chmod((bin / "xdg-open").c_str(), 0755);
    return bin;
  }

  void SetUp() override {
    outer_ = ownOuterAddress();
    if (!outer_) GTEST_SKIP() << "this machine has no address besides loopback";
    auto conn = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn) << conn.error().message;
    ASSERT_TRUE((*conn)->exec(
        "DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas; DELETE FROM programacao_item;"
        " DELETE FROM programacao;"
        "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Loja', 0);"
        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) VALUES (1, 'Vendas', 'VEN', 'R'),"
        " (2, 'Aluguel', 'ALU', 'D');"
        "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, historico, valorentrada,"
        " valorsaida, dataocorrencia, confirmacao, excluido) VALUES"
        " (1, 1, 1, '2024-01-05 00:00:00', 'Venda', 150.5, 0, '2024-01-20', 0, 'N'),"
        " (2, 1, 2, '2024-01-06 00:00:00', 'Aluguel', 0, 80, '2024-01-21', 0, 'N');"
        "INSERT INTO programacao (numero, nome_programacao, descricao_programacao, nome_arquivo_xls) VALUES"
        " (1, 'Resumo', '', 'programacao.xlsx');"
        "INSERT INTO programacao_item (programacao_numero, item, descricao_item, campo_tabela, cond_dt_mov_ini,"
        " cond_dt_mov_fim, posicao_resultado_planilha) VALUES (1, 1, 'Entradas', 'valorentrada', '>=', '<=', 'B2');"));
  }

  void TearDown() override { fs::remove_all(bin_); }

  httplib::Client remote() {
    const std::string host = outer_->find(':') == std::string::npos ? *outer_ : "[" + *outer_ + "]";
    httplib::Client c(host, server_.port);
    c.set_read_timeout(std::chrono::seconds(30));
    return c;
  }

  // Whether the program started the opener. It logs the start before it
  // answers, so once an answer is in, no line means nothing was started.
  bool openerStarted() {
    return server_.stderrText().find("Arquivo aberto na área de trabalho") != std::string::npos ||
           fs::exists(server_.dataDir / "opened.txt");
  }

  // The stand-in opener runs detached: waits (up to a deadline) for its record.
  bool openerRan() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(server_.dataDir / "opened.txt")) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The title in A1 of a workbook answer.
  std::string workbookTitle(const std::string& body) {
    auto file = server_.dataDir / "answer.xlsx";
    std::ofstream(file, std::ios::binary) << body;
    auto json = testing_support::readWithOpenpyxl(file);
    if (json.contains("error") || json["sheets"].empty()) return "<unreadable: " + json.dump() + ">";
    return json["cells"][json["sheets"][0].get<std::string>()].value("A1", "");
  }

  fs::path bin_ = fakeOpener();
  TestServer server_{options(bin_)};
  std::optional<std::string> outer_;
};

const httplib::Headers kAdmin = TestServer::adminHeaders("en");

TEST_F(WorkbookRemotePeer, ReportViewerExcelButtonDownloadsTheReportShown) {
  // The page offers opening on this machine only to a local browser.
  auto page = remote().Get("/relatorio_financeiro?tipo_relatorio=dre", kAdmin);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("\"desktop\":false"), std::string::npos);
  auto local = server_.client().Get("/relatorio_financeiro?tipo_relatorio=dre", kAdmin);
  ASSERT_TRUE(local);
  EXPECT_NE(local->body.find("\"desktop\":true"), std::string::npos);

  // Even when asked to open it, a remote browser gets the download and
  // nothing starts here.
  for (const char* open : {"", "&abrir_excel=1"}) {
    SCOPED_TRACE(open);
    auto r = remote().Get(std::string("/relatorio_financeiro?tipo_relatorio=dre&exportar_excel=1") + open, kAdmin);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), kWorkbookType);
    EXPECT_NE(r->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    EXPECT_EQ(workbookTitle(r->body), i18n::T("en", "report_dre_title"));
  }
  EXPECT_FALSE(openerStarted());
}

TEST_F(WorkbookRemotePeer, RequestFormExcelButtonExportsTheChosenReport) {
  for (const char* tipo : {"curva_abc", "sintetico", "listagem"}) {
    SCOPED_TRACE(tipo);
    auto r = remote().Post("/relatorio_financeiro", kAdmin,
                           httplib::Params{{"tipo_relatorio", tipo}, {"exportar_excel", "1"}, {"lang", "en"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), kWorkbookType);
    const std::string key = std::string(tipo) == "curva_abc"   ? "report_abc_title"
                            : std::string(tipo) == "sintetico" ? "report_synthetic_title"
                                                               : "report_listing_title";
    EXPECT_EQ(workbookTitle(r->body), i18n::T("en", key));
  }
  EXPECT_FALSE(openerStarted());
}

TEST_F(WorkbookRemotePeer, TemplateReportOpenSpreadsheetDownloadsAndOpensNothing) {
  const std::string run = "/relatorios?programacao_numero=1&gerar_relatorio=1&data_inicial=2024-01-01"
                          "&data_final=2024-01-31";
  // The run window offers the download instead of opening on this machine.
  auto page = remote().Get(run, kAdmin);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("id=\"btn-gerar-abrir\""), std::string::npos);
  EXPECT_EQ(page->body.find("id=\"btn-abrir-arquivo\""), std::string::npos);
  EXPECT_NE(page->body.find("id=\"btn-gerar-baixar\""), std::string::npos);
  EXPECT_NE(page->body.find("id=\"link-baixar\""), std::string::npos);

  auto r = remote().Get(run + "&abrir_excel=1", kAdmin);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), kWorkbookType);
  EXPECT_NE(r->get_header_value("Content-Disposition").find("attachment"), std::string::npos);

  // Opening a saved file by its path is refused to a remote browser.
  std::string saved;
  for (const auto& e : fs::directory_iterator(server_.dataDir / "saida")) saved = e.path().filename().string();
  ASSERT_FALSE(saved.empty());
  auto open = remote().Get("/abrir_arquivo?arquivo=/saida/" + saved, kAdmin);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 403);
  EXPECT_EQ(open->body, i18n::T("en", "desktop_open_local_only"));
  EXPECT_FALSE(openerStarted());

  // A local browser still has it opened on this machine.
  auto local = server_.client().Get("/abrir_arquivo?arquivo=/saida/" + saved, kAdmin);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200) << local->body;
  EXPECT_TRUE(openerStarted());
  EXPECT_TRUE(openerRan());
}

}  // namespace
