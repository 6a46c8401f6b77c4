// "Export what is on screen" through the real executable: for a table of
// filters, orders, languages and both profiles, the CSV file (read by
// Python's csv module) and the workbook (read by openpyxl) hold exactly the
// rows the main page's grid shows over all its pages, in the same order.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "i18n/dictionary.h"
#include "support/bulk_entries.h"
#include "support/files.h"
#include "support/raw_http.h"
#include "support/server_database.h"
#include "support/xlsx_reader.h"

using testing_support::TestServer;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Runs a helper script and returns what it printed as JSON. Standard error is merged into the
// output, so a failing script yields an object whose "error" holds its message. Output that is not
// JSON gives a discarded value instead of an exception. Neither is an array, which is what callers
// test for.
json runJson(const std::string& script, const std::vector<std::string>& args) {
  std::string command = "/usr/bin/python3 " + testing_support::shellQuote(VARLO_SOURCE_DIR "/tests/support/" + script);
  for (const auto& a : args) command += " " + testing_support::shellQuote(a);
  int status = 0;
  std::string out = testing_support::runCommand(command + " 2>&1", &status);
  if (status != 0) return json{{"error", out}};
  return json::parse(out, nullptr, false);
}

// An amount as the grid writes it: "1.234,50" (pt, es) or "$ 1234.50" /
// "-$ 12.30" (en); NAN for a blank cell.
double gridAmount(std::string text, const std::string& lang) {
  if (text.empty()) return NAN;
  std::string digits;
  for (char c : text) {
    if (lang == "en" ? (c == '$' || c == ' ' || c == ',') : (c == '.')) continue;
    digits += (lang != "en" && c == ',') ? '.' : c;
  }
  return std::stod(digits);
}

// Unlike the grid, the CSV has no currency sign or thousands separator to strip: only the decimal
// comma of pt and es is turned into a point. A blank field is NAN here as well, so the two readers
// can be compared.
double csvAmount(std::string text, const std::string& lang) {
  if (text.empty()) return NAN;
  if (lang != "en") std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

// NAN never equals itself, so two blanks need their own test. A blank against a number gives a NAN
// difference, which is not below 0.005, and so counts as different. The tolerance is half a cent.
bool sameAmount(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 0.005; }

// "05/03/2024" (pt, es) or "03/05/2024" (en), optionally with " HH:MM", as
// the reader prints a date-time: "2024-03-05 00:00:00".
std::string isoOf(const std::string& shown, const std::string& lang) {
  if (shown.size() < 10) return shown;
  std::string dd = shown.substr(0, 2), mm = shown.substr(3, 2);
  if (lang == "en") std::swap(dd, mm);
  std::string time = shown.size() >= 16 ? shown.substr(11, 5) + ":00" : "00:00:00";
  return shown.substr(6, 4) + "-" + mm + "-" + dd + " " + time;
}

// The grid shows a missing date as a lone dash, while the exports leave it blank.
std::string dash(const std::string& s) { return s == "-" ? "" : s; }

// White space collapsed, as the grid reader gives a cell's text.
std::string collapsed(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A CSV text field that a spreadsheet would run as a formula starts with an apostrophe.
std::string guarded(const std::string& s) {
  const bool formula = !s.empty() && (s[0] == '=' || s[0] == '@' || ((s[0] == '+' || s[0] == '-') && s.size() > 1));
  return formula ? "'" + s : s;
}

// Column positions of the grid.
enum Col { kBox, kMov, kDoc, kHist, kCont, kIn, kOut, kDue, kStatus, kBalance, kCode, kUser, kCreated, kUpdated, kCols };

// The opening balance row has no status, and a deleted entry shows the deleted badge whether or
// not it was cleared, so those tests come before confirmacao.
std::string statusOf(const json& row, const std::string& lang) {
  if (row["kind"] == "saldo") return "";
  if (row["excluido"] == "1") return i18n::T(lang, "deleted_badge");
  return i18n::T(lang, row["confirmacao"] == "1" ? "cleared" : "open");
}

// Works for indexes 0 to 25 only; the last column used, 13, is N.
std::string columnLetter(int index) { return std::string(1, static_cast<char>('A' + index)); }

// Fixture for the export tests: it replaces the server's ledger with known entries, reads the grid
// back through the page and downloads the export of the same query. The two readings meet in the
// tests, so the expected rows come from the page and not from a second copy of the filter rules.
class LedgerExportHttp : public testing_support::ServerDatabaseTest {
 protected:
  // Expected labels are looked up in the test process, separately from the server, so the
  // dictionaries must be loaded here too.
  static void SetUpTestSuite() { i18n::LoadDictionaries("/nonexistent"); }

  void SetUp() override {
    ServerDatabaseTest::SetUp();
    // The first six entries carry the awkward cases: a semicolon in a box name, quotes, a
    // formula-like document number, a line break, a missing date, an unreadable one, a deleted
    // entry and a box reserved for administrators. The other 140 alternate: even numbers are
    // income in box 1 (100 gives 125.00), odd ones are expenses in box 2 (101 gives 75.75).
    // Changing this data changes the row counts in kCases.
    ASSERT_TRUE(db_->exec(
        "DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas;"
        "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Loja; Centro', 0), (2, 'Banco', 0),"
        " (3, 'Cofre', 1);"
        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) VALUES (1, 'Vendas', 'VEN', 'R'),"
        " (2, 'Aluguel', 'ALU', 'D');"
        "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, numerodocumento, historico,"
        " valorentrada, valorsaida, dataocorrencia, confirmacao, usuario, datacadastro, dataatualizacao, excluido)"
        " VALUES"
        " (1, 1, 1, '2024-03-05 10:20:00', 'NF 1', 'Venda, \"balcão\"', 1234.5, 0, '2024-03-20 00:00:00', 1, 'maria',"
        "  '2024-03-05 10:20:00', '2024-03-06 08:00:00', 'N'),"
        " (2, 2, 2, '2024-03-06 00:00:00', '=1+2', 'Rent march', 0, 800, NULL, 0, 'user', '2024-03-06 09:00:00',"
        "  NULL, 'N'),"
        " (3, 3, 1, '2024-03-07 00:00:00', 'C3', 'Cofre', 70, 0, '2024-03-07', 1, 'admin', NULL, NULL, 'N'),"
        " (4, 1, 2, '2024-03-08 00:00:00', 'D4', 'Rent deleted', 0, 50, '2024-03-08', 0, 'user', NULL, NULL, '1'),"
        " (5, 1, 1, '2024-02-10 00:00:00', 'E5', 'February sale', 300, 0, '2024-02-10', 0, 'maria', NULL, NULL, 'N'),"
        " (6, 2, 2, '2024-04-01 00:00:00', 'F6', 'Linha' || char(10) || 'dupla', 0, 12.3, 'not a date', 0, 'maria',"
        "  NULL, NULL, 'N');"
        // Enough further entries that the grid needs two pages.
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 239)"
        " INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, numerodocumento,"
        " historico, valorentrada, valorsaida, dataocorrencia, confirmacao, usuario, excluido)"
        " SELECT i, 1 + i % 2, 1 + i % 2, printf('2024-05-%02d 00:00:00', 1 + i % 28), 'G' || i, 'Item ' || i,"
        " CASE WHEN i % 2 = 0 THEN i * 1.25 ELSE 0 END, CASE WHEN i % 2 = 1 THEN i * 0.75 ELSE 0 END,"
        " printf('2024-06-%02d', 1 + i % 28), i % 3 = 0, 'maria', 'N' FROM n;"));
  }

  // Every row the grid shows for the query, over all its pages.
  json gridRows(const std::string& query, const httplib::Headers& who) {
    std::vector<std::string> pages;
    // Ten pages is a ceiling that keeps a faulty "load more" button from looping forever. The
    // normal end is a page where the button is absent or hidden.
    for (int page = 1; page <= 10; ++page) {
      auto r = server_.client().Get("/?" + query + "&pagina=" + std::to_string(page), who);
      EXPECT_TRUE(r && r->status == 200);
      if (!r) break;
      auto file = dir_ / fmt::format("page{}.html", page);
      // The stream is a temporary, closed at the end of the statement, so the page is completely
      // on disk before the script opens it.
      std::ofstream(file) << r->body;
      pages.push_back(file.string());
      if (r->body.find("id=\"btn-load-more\"") == std::string::npos ||
          r->body.find("class=\"load-more\" hidden") != std::string::npos)
        break;
    }
    // All pages go to the script in one call, in page order, so it returns one continuous list of
    // rows.
    return runJson("read_ledger_grid.py", pages);
  }

  // Checks the status and headers, then saves the body for the Python readers. The closing quote
  // in the Content-Disposition check makes the extension the end of the file name. Each call
  // overwrites the previous export of the same type, and without a response the path is empty.
  fs::path download(const std::string& formato, const std::string& query, const httplib::Headers& who,
                    const std::string& wantType, const std::string& wantExtension) {
    auto r = server_.client().Get("/fluxo/exportar?formato=" + formato + "&" + query, who);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), wantType);
    EXPECT_NE(r->get_header_value("Content-Disposition").find(wantExtension + "\""), std::string::npos)
        << r->get_header_value("Content-Disposition");
    auto file = dir_ / ("export" + wantExtension);
    std::ofstream(file, std::ios::binary) << r->body;
    return file;
  }

  // Initialised with the fixture object, and GoogleTest builds a new one for each test, so tests
  // do not share downloaded files.
  fs::path dir_ = testing_support::makeTempFolder("ledger-export");
  void TearDown() override { fs::remove_all(dir_); }
};

struct Case {
  std::string query;
  bool admin;
  std::string lang;
  std::size_t rows;  // grid rows, opening row included
};

// The row counts follow from the seeded data. With no filter, 146 entries less the deleted one
// give 145. Cleared ones are entries 1 and 3 plus 46 multiples of three, 48. March has four
// entries with the deleted one, plus the opening row, 5. Boxes 1 and 3 give a user 72, because box
// 3 is not his to see. Leaving out documents with G1 drops G100 to G199, so 40 remain plus four of
// the first six, 44.
const std::vector<Case> kCases = {
    {"", true, "pt", 145},
    {"historico=Rent", false, "en", 1},
    {"situacao=baixados&sort_cols=f.valorentrada_DESC,caixa_nome_ASC,f.codigofluxo_ASC", true, "es", 48},
    {"periodo_mov_ini=2024-03-01&periodo_mov_fim=2024-03-31&saldo_anterior=1&mostrar_excluidos=1", true, "pt", 5},
    {"caixa%5B%5D=1&caixa%5B%5D=3&sort_cols=f.historico_DESC", false, "en", 72},
    {"documento=G1&documento_not_like=1&sort_cols=f.datamovimento_DESC,f.codigofluxo_DESC", false, "es", 44},
};

TEST_F(LedgerExportHttp, CsvHoldsTheGridRowsInThePageLanguage) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query + " " + c.lang + (c.admin ? " admin" : " user"));
    const auto who = c.admin ? TestServer::adminHeaders(c.lang) : TestServer::userHeaders(c.lang);
    const json grid = gridRows(c.query, who);
    ASSERT_TRUE(grid.is_array()) << grid.dump();
    // A fixed count is needed besides the comparison: if the grid and the export both lost the
    // same rows, they would still agree.
    ASSERT_EQ(grid.size(), c.rows);

    auto file = download("csv", c.query, who, "text/csv; charset=utf-8", ".csv");
    // A decimal comma rules out the comma as separator, so pt and es files use a semicolon.
    const json csv = runJson("read_csv.py", {file.string(), c.lang == "en" ? "," : ";"});
    ASSERT_TRUE(csv.is_array()) << csv.dump();
    // The extra line is the header, which is why grid row i is compared with csv[i + 1].
    ASSERT_EQ(csv.size(), grid.size() + 1);
    ASSERT_EQ(csv[0].size(), std::size_t{kCols});
    EXPECT_EQ(csv[0][kHist], i18n::T(c.lang, "col_history"));
    EXPECT_EQ(csv[0][kIn], i18n::T(c.lang, "col_entry"));

    for (std::size_t i = 0; i < grid.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const auto& g = grid[i]["cells"];
      const auto& r = csv[i + 1];
      ASSERT_EQ(r.size(), std::size_t{kCols});
      // Text a spreadsheet would run as a formula is kept as text.
      for (int col : {kBox, kDoc, kHist, kCont, kUser})
        EXPECT_EQ(collapsed(r[col]), guarded(g[col])) << "column " << col;
      EXPECT_EQ(r[kCode], g[kCode]);
      for (int col : {kMov, kDue, kCreated, kUpdated}) EXPECT_EQ(r[col], dash(g[col])) << "column " << col;
      for (int col : {kIn, kOut, kBalance})
        EXPECT_TRUE(sameAmount(csvAmount(r[col], c.lang), gridAmount(g[col], c.lang)))
            << "column " << col << ": " << r[col] << " vs " << g[col];
      EXPECT_EQ(r[kStatus], statusOf(grid[i], c.lang));
    }
  }
}

TEST_F(LedgerExportHttp, WorkbookHoldsTheGridRowsAsDatesAndNumbers) {
  // Runs the same table as the CSV test, but here the type of a cell matters too: dates must be
  // real dates and amounts real numbers, not text that looks right.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query + " " + c.lang + (c.admin ? " admin" : " user"));
    const auto who = c.admin ? TestServer::adminHeaders(c.lang) : TestServer::userHeaders(c.lang);
    const json grid = gridRows(c.query, who);
    ASSERT_TRUE(grid.is_array()) << grid.dump();
    ASSERT_EQ(grid.size(), c.rows);

    auto file = download("xlsx", c.query, who, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                         ".xlsx");
    const json book = testing_support::readWithOpenpyxl(file);
    ASSERT_FALSE(book.contains("error")) << book.dump();
    const std::string sheet = i18n::T(c.lang, "export_sheet_name");
    ASSERT_EQ(book["sheets"], json::array({sheet}));
    const auto& cells = book["cells"][sheet];
    const auto& types = book["types"][sheet];
    EXPECT_EQ(book["freeze"][sheet], "A2");
    EXPECT_EQ(book["widths"][sheet].size(), std::size_t{kCols});
    EXPECT_EQ(cells["D1"], i18n::T(c.lang, "col_history"));

    double entradas = 0, saidas = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const auto& g = grid[i]["cells"];
      // Sheet rows count from 1 and the first is the header, so grid row 0 is sheet row 2.
      const std::string row = std::to_string(i + 2);
      // A blank cell may have no key at all, and operator[] on a const JSON object requires the
      // key to exist; value() returns null instead.
      auto at = [&](int col) { return cells.value(columnLetter(col) + row, json()); };
      auto typeAt = [&](int col) { return types.value(columnLetter(col) + row, std::string()); };
      for (int col : {kBox, kDoc, kHist, kCont, kUser})
        EXPECT_EQ(at(col).is_null() ? "" : collapsed(at(col).get<std::string>()), g[col]) << "column " << col;
      for (int col : {kMov, kDue, kCreated, kUpdated}) {
        const std::string shown = dash(g[col]);
        if (shown.empty()) {
          EXPECT_TRUE(at(col).is_null()) << "column " << col;
        } else if (shown.size() >= 10 && shown[2] == '/') {
          EXPECT_EQ(typeAt(col), "datetime") << "column " << col;
          EXPECT_EQ(at(col), isoOf(shown, c.lang)) << "column " << col;
        } else {
          EXPECT_EQ(at(col), shown) << "an unreadable date stays the stored text";
        }
      }
      for (int col : {kIn, kOut, kBalance}) {
        const double want = gridAmount(g[col], c.lang);
        // A blank amount must be an empty cell, not a zero.
        if (std::isnan(want)) {
          EXPECT_TRUE(at(col).is_null()) << "column " << col;
          continue;
        }
        // Stops here on text or a blank, because get<double>() would throw on it.
        ASSERT_TRUE(at(col).is_number()) << "column " << col << ": " << at(col);
        EXPECT_TRUE(sameAmount(at(col).get<double>(), want)) << "column " << col;
        EXPECT_EQ(book["formats"][sheet].value(columnLetter(col) + row, ""), "#,##0.00");
      }
      if (grid[i]["kind"] == "saldo") {
        EXPECT_TRUE(at(kCode).is_null());
      } else {
        EXPECT_EQ(at(kCode), std::stoll(g[kCode].get<std::string>()));
        // Deleted entries are listed but not summed. In the March case the totals are 1234.50 + 70
        // = 1304.50 in and 800 out; the deleted 50 is left out, and so is the opening row.
        if (grid[i]["excluido"] != "1") {
          // Blanks count as zero, because adding one NAN would turn the whole sum into NAN.
          entradas += std::isnan(gridAmount(g[kIn], c.lang)) ? 0 : gridAmount(g[kIn], c.lang);
          saidas += std::isnan(gridAmount(g[kOut], c.lang)) ? 0 : gridAmount(g[kOut], c.lang);
        }
      }
      EXPECT_EQ(at(kStatus).is_null() ? "" : at(kStatus), statusOf(grid[i], c.lang));
    }
    // The totals row: the page's totals bar, and the last balance.
    const std::string total = std::to_string(grid.size() + 2);
    EXPECT_EQ(cells["D" + total], i18n::T(c.lang, "export_totals_row"));
    EXPECT_NEAR(cells["F" + total].get<double>(), entradas, 0.005);
    EXPECT_NEAR(cells["G" + total].get<double>(), saidas, 0.005);
    EXPECT_TRUE(sameAmount(cells["J" + total].get<double>(),
                           gridAmount(grid.back()["cells"][kBalance], c.lang)));
  }
}

TEST_F(LedgerExportHttp, UnknownFormatIsRefused) {
  // The session language is en, so the refusal must be in the user's language as well as carry
  // status 400.
  auto r = server_.client().Get("/fluxo/exportar?formato=pdf", TestServer::adminHeaders("en"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, i18n::T("en", "export_unknown_format"));
}

// The server's memory does not grow with the length of the export: the peak
// after exporting a million entries stays close to the peak after a hundred
// thousand, while the files are ten times as large.
TEST_F(LedgerExportHttp, MemoryStaysFlatFromAHundredThousandToAMillionEntries) {
  if (!testing_support::kResidentMemoryMeasurable) GTEST_SKIP() << testing_support::kNoMemoryFigureUnderSanitizer;

  // A failed ASSERT in a lambda leaves only the lambda, not the test; the exact line counts
  // further down would then expose the missing entries.
  auto fill = [&](int from, int to) { ASSERT_TRUE(db_->exec(testing_support::bulkEntriesSql(from, to))); };
  auto exportBytes = [&](const std::string& formato) {
    std::uint64_t bytes = 0, lines = 0;
    // The workbook of a million entries is written whole before its first byte is sent.
    auto client = server_.client();
    client.set_read_timeout(600, 0);
    // The receiver counts each chunk and lets it go, so the test never holds a whole export.
    // Returning true keeps the download running. The line count means something only for CSV; a
    // workbook is compressed, so its count is ignored.
    auto r = client.Get("/fluxo/exportar?formato=" + formato, TestServer::adminHeaders("pt"),
                                  [&](const char* data, std::size_t n) {
                                    bytes += n;
                                    lines += static_cast<std::uint64_t>(std::count(data, data + n, '\n'));
                                    return true;
                                  });
    EXPECT_TRUE(r && r->status == 200);
    return std::pair{bytes, lines};
  };
  ASSERT_TRUE(db_->exec("DELETE FROM fluxo"));
  fill(1, 100000);
  auto [csvSmall, linesSmall] = exportBytes("csv");
  auto [xlsxSmall, unused1] = exportBytes("xlsx");
  // One header line plus one line per entry, which shows that the export was complete before
  // memory is compared.
  EXPECT_EQ(linesSmall, 100001u);
  // A peak never falls during a process's life, so the small exports must be measured before the
  // large ones, on the same server.
  const long peakSmall = testing_support::peakResidentKiB(server_.pid());

  fill(100001, 1000000);
  auto [csvLarge, linesLarge] = exportBytes("csv");
  auto [xlsxLarge, unused2] = exportBytes("xlsx");
  EXPECT_EQ(linesLarge, 1000001u);
  const long peakLarge = testing_support::peakResidentKiB(server_.pid());

  // Shows that the large exports really are much bigger; without that, a flat memory figure would
  // prove nothing.
  EXPECT_GT(csvLarge, 9 * csvSmall);
  EXPECT_GT(xlsxLarge, 8 * xlsxSmall);
  // Without a real first reading, the difference below would have no meaning.
  ASSERT_GT(peakSmall, 0);
  // The CSV of a million entries is over 100 MB; the server may grow by a
  // small fraction of that (caches, allocator), not by the file.
  EXPECT_LT(peakLarge - peakSmall, 32 * 1024) << peakSmall << " KiB then " << peakLarge << " KiB";
}

}  // namespace
