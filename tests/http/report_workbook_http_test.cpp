// The workbook answer of a financial report request through the real
// executable: the download and its headers, the copy kept in saida, and the
// desktop opener started for abrir_excel=1 (a stand-in on PATH records what it
// was asked to open).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "db/sqlite.h"
#include "support/bulk_entries.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/raw_http.h"
#include "support/xlsx_reader.h"

using testing_support::TestServer;

namespace {

namespace fs = std::filesystem;

class ReportWorkbookHttp : public ::testing::Test {
 protected:
  static testing_support::ServerOptions options(const fs::path& bin) {
    const char* path = std::getenv("PATH");
    return testing_support::ServerOptions{.env = {{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}}};
  }

  // An xdg-open that writes its argument into opened.txt of its working folder.
  static fs::path fakeOpener() {
    auto bin = testing_support::makeTempFolder("fake-opener");
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > opened.txt\n";
    ::chmod((bin / "xdg-open").c_str(), 0755);
    return bin;
  }

  void SetUp() override {
    auto conn = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn) << conn.error().message;
    auto& db = *conn;
    for (const char* sql : {
             "DELETE FROM fluxo", "DELETE FROM contas", "DELETE FROM planodecontas",
             "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa <Loja> & Cia', 0), "
             "(2, 'Cofre', 1)",
             "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Tipo) VALUES (1, 'Vendas', 'R'), "
             "(2, 'Aluguel', 'D')",
             "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, codigoplanodecontas, "
             "valorentrada, valorsaida, dataocorrencia, confirmacao, excluido) VALUES "
             "(1, 1, '2024-03-01 10:00:00', 'Venda \"à vista\"', 1, 150.5, 0, '2024-04-01', 0, 'N'), "
             "(2, 1, '2024-03-02 10:00:00', 'Aluguel', 2, 0, 80, '2024-04-02', 1, 'N'), "
             "(3, 2, '2024-03-03 10:00:00', 'Cofre', 2, 0, 999, '2024-04-03', 0, 'N')"}) {
      auto r = db->execute(sql, {});
      ASSERT_TRUE(r) << sql << ": " << r.error().message;
    }
  }

  void TearDown() override { fs::remove_all(bin_); }

  httplib::Result post(const httplib::Params& form, const httplib::Headers& who) {
    return server_.client().Post("/relatorio_financeiro", who, form);
  }

  // The request handler answers 501 until it is built; the workbook answer
  // is reached through it.

  fs::path bin_ = fakeOpener();
  TestServer server_{options(bin_)};
};

TEST_F(ReportWorkbookHttp, DownloadHeadersSavedCopyAndSheet) {
  auto r = post({{"tipo_relatorio", "fluxo_futuro"}, {"exportar_excel", "1"}, {"situacao", "1"}, {"lang", "en"}},
                TestServer::userHeaders());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache, no-store, must-revalidate");
  const std::string disposition = r->get_header_value("Content-Disposition");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(disposition, m,
                               std::regex(R"re(attachment; filename="Future_Cash_Flow_\(Receivables_and_Payables\)_(\d{4}-\d{2}-\d{2})\.xlsx"; filename\*=UTF-8''\S+)re")))
      << disposition;

  // The copy in saida holds the same workbook: exactly one file, named with
  // the time of the export.
  std::vector<fs::path> saved;
  for (auto& e : fs::directory_iterator(server_.dataDir / "saida")) saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(std::regex_match(saved[0].filename().string(),
                               std::regex(R"(Future_Cash_Flow_\(Receivables_and_Payables\)_\d{8}_\d{6}_[0-9a-f]{16}\.xlsx)")));
  EXPECT_EQ(testing_support::readFile(saved[0]), r->body);
  // An opener started would be in the log before the answer (and its record may follow later).
  EXPECT_FALSE(fs::exists(server_.dataDir / "opened.txt"));
  EXPECT_EQ(server_.stderrText().find("Arquivo aberto na área de trabalho"), std::string::npos);

  auto json = testing_support::readWithOpenpyxl(saved[0]);
  ASSERT_FALSE(json.contains("error")) << json.dump();
  ASSERT_EQ(json["sheets"], nlohmann::json::array({"Report"}));
  auto cells = json["cells"]["Report"];
  // Open entries only, and none of the administrator-only box, while A3
  // describes the cleared-only request.
  // The due date is a real date, the amounts carry a money format.
  EXPECT_EQ(cells["A6"], "2024-04-01 00:00:00");
  EXPECT_EQ(json["types"]["Report"]["A6"], "datetime");
  EXPECT_EQ(json["formats"]["Report"]["F6"], "#,##0.00");
  EXPECT_EQ(json["formats"]["Report"]["F8"], "#,##0.00");
  EXPECT_EQ(cells["B6"], "Caixa <Loja> & Cia");
  EXPECT_EQ(cells["E6"], "Venda \"à vista\"");
  EXPECT_EQ(cells["F6"], 150.5);
  EXPECT_EQ(cells["F7"], 150.5);
  EXPECT_EQ(cells["G7"], 0);
  EXPECT_EQ(cells["F8"], 150.5);
  EXPECT_FALSE(cells.contains("A7"));
  EXPECT_NE(cells["A3"].get<std::string>().find("Cleared"), std::string::npos) << cells["A3"];
}

TEST_F(ReportWorkbookHttp, OpeningOnTheDesktopAnswersTheSameWorkbook) {
  auto plain = post({{"tipo_relatorio", "sintetico"}, {"export", "excel"}}, TestServer::adminHeaders());
  ASSERT_TRUE(plain);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200);
  auto opened = post({{"tipo_relatorio", "sintetico"}, {"abrir_excel", "1"}}, TestServer::adminHeaders());
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->status, 200);

  auto write = [&](const std::string& name, const std::string& body) {
    auto p = server_.dataDir / name;
    std::ofstream(p, std::ios::binary) << body;
    return p;
  };
  auto books = testing_support::readManyWithOpenpyxl({write("plain.xlsx", plain->body), write("opened.xlsx", opened->body)});
  ASSERT_TRUE(books.is_array() && books.size() == 2) << books.dump();
  auto a = books[0]["cells"], b = books[1]["cells"];
  // The creation time is to the minute; the two requests may fall on either
  // side of one.
  a["Relatório"].erase("A2"), b["Relatório"].erase("A2");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a["Relatório"]["A6"], "Aluguel");
  EXPECT_EQ(a["Relatório"]["C6"], 1079);
  EXPECT_EQ(a["Relatório"]["B7"], 150.5);

  // The opener was started with the saved copy, named by its absolute path.
  std::string asked;
  for (int i = 0; i < 100 && asked.empty(); ++i) {
    asked = testing_support::readFile(server_.dataDir / "opened.txt");
    if (asked.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::regex_match(asked, std::regex(R"(/.*/saida/Relatório_Sintético_por_Plano_de_Contas_\d{8}_\d{6}_[0-9a-f]{16}\.xlsx)")))
      << asked;
  EXPECT_TRUE(fs::exists(server_.dataDir / asked));
  EXPECT_NE(server_.stderrText().find("Arquivo aberto na área de trabalho: " + asked), std::string::npos);
}

// The server's memory does not grow with the length of a report's workbook:
// the peak after exporting the listing of a million entries stays close to
// the peak after a hundred thousand, while the workbook is ten times as large.
TEST_F(ReportWorkbookHttp, MemoryStaysFlatFromAHundredThousandToAMillionEntries) {
  if (!testing_support::kResidentMemoryMeasurable) GTEST_SKIP() << testing_support::kNoMemoryFigureUnderSanitizer;
  auto conn = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
  ASSERT_TRUE(conn) << conn.error().message;
  auto& db = *conn;
  auto exportSize = [&] {
    std::uint64_t bytes = 0;
    auto client = server_.client();
    client.set_read_timeout(600, 0);
    auto r = client.Get("/relatorio_financeiro?tipo_relatorio=listagem&exportar_excel=1&situacao=todos",
                        TestServer::adminHeaders(), [&](const char*, std::size_t n) {
                          bytes += n;
                          return true;
                        });
    EXPECT_TRUE(r && r->status == 200);
    return bytes;
  };
  ASSERT_TRUE(db->exec("DELETE FROM fluxo"));
  ASSERT_TRUE(db->exec(testing_support::bulkEntriesSql(1, 100000)));
  const std::uint64_t small = exportSize();
  const long peakSmall = testing_support::peakResidentKiB(server_.pid());

  ASSERT_TRUE(db->exec(testing_support::bulkEntriesSql(100001, 1000000)));
  const std::uint64_t large = exportSize();
  const long peakLarge = testing_support::peakResidentKiB(server_.pid());

  EXPECT_GT(large, 8 * small);
  ASSERT_GT(peakSmall, 0);
  // The workbook of a million entries is some 60 MB and its sheet ten times
  // that; the server may grow by a small fraction of it (caches, allocator).
  EXPECT_LT(peakLarge - peakSmall, 32 * 1024) << peakSmall << " KiB then " << peakLarge << " KiB";
}

}  // namespace
