// Template reports through the real executable: definitions and items saved
// from the page's forms, a run whose workbook is read back by an independent
// reader and compared with sums worked out here by plain iteration, the
// template lookup, downloads, and opening files on the desktop. The desktop
// opener is a stand-in on PATH that only records its argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include "core/strings.h"
#include "db/sqlite.h"
#include "support/files.h"
#include "support/hostile.h"
#include "support/http_server.h"
#include "support/xlsx_reader.h"
#include "xlsx/workbook.h"

namespace fs = std::filesystem;
using testing_support::TestServer;

namespace {

// Zero-padded year, month, day makes text order equal date order, which the string comparisons in
// the tests rely on. The ten characters and their terminator fit the 16-byte buffer for the
// four-digit years used here.
std::string fmt_date(int y, int m, int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// One ledger row as the test keeps it, to sum without SQL.
struct Entry {
  int id;
  int caixa;
  int plano;
  std::string mov;   // stored datamovimento
  std::string ocor;  // stored dataocorrencia
  double entrada;
  double saida;
  // Holds 1 for a cleared entry and 0 for an open one, the same values the items send in their
  // confirmacao field.
  int confirmacao;
  std::string documento;
  std::string historico;
  std::string excluido;
  // Two stored forms mean not deleted, "N" and "0"; the ledger also writes "1" and "S" for deleted
  // rows. sumOf applies this test before its own filter, so a report that knew just one of the
  // forms would differ from the expected sums.
  bool live() const { return excluido == "N" || excluido == "0"; }
};

// 240 entries over January and early February 2024, across an open box (1),
// a second open box (2) and an administrator-only box (3); some deleted in
// each stored form, some stamped with a time of day. Amounts are multiples of
// 0.25, so every sum is exact in any order.
std::vector<Entry> ledger() {
  std::vector<Entry> rows;
  // Indexed by i % 7, so rows with remainder 4 ("1") and 5 ("S") are deleted and remainder 3 is
  // live in its "0" form. For example row 102 has remainder 4 and must not count, while row 17 has
  // remainder 3 and must.
  const char* excluidos[] = {"N", "N", "N", "0", "1", "S", "N"};
  for (int i = 1; i <= 240; ++i) {
    Entry e;
    e.id = i;
    // Remainders 0, 1 and 2 give boxes 1, 2 and 3, so a third of the rows lie in the
    // administrator-only box.
    e.caixa = 1 + i % 3;
    e.plano = 1 + (i * 7) % 4;
    // 11 shares no factor with 41, so any 41 rows in a row hit each day once. Row 1 gives 12,
    // January 12; row 3 gives 34, which becomes February 3 by subtracting 31. The due day uses 13
    // instead, so movement and due dates differ and a filter on the wrong column shows up in the
    // sums.
    const int day = 1 + (i * 11) % 41;  // 1..41: January and ten days of February
    const std::string date = day <= 31 ? fmt_date(2024, 1, day) : fmt_date(2024, 2, day - 31);
    e.mov = date + (i % 4 == 0 ? " 14:30:00" : " 00:00:00");
    const int dueDay = 1 + (i * 13) % 41;
    e.ocor = (dueDay <= 31 ? fmt_date(2024, 1, dueDay) : fmt_date(2024, 2, dueDay - 31)) + " 00:00:00";
    // Row 51 gives 1887 % 1000 + 0.25 * 3 = 887.75. The quarters are exact in binary floating
    // point, which is what lets the tests compare sums with plain equality.
    const double amount = (i * 37) % 1000 + 0.25 * (i % 4);
    e.entrada = i % 2 == 0 ? amount : 0;
    // Odd rows are pure expenses and even rows revenue, but each tenth row carries both: row 10
    // has 370.5 in and 1.5 out. Without such rows a balance could not be told from a sum that
    // looks at one column at a time.
    e.saida = i % 2 == 0 ? (i % 10 == 0 ? 1.5 : 0) : amount;
    e.confirmacao = i % 5 == 0 ? 1 : 0;
    e.documento = i % 17 == 0 ? "O'Neil" : "D" + std::to_string(i);
    // Follows the same remainder as the box, so the "Venda balcão" rows all lie in box 1, which
    // both the administrator and the ordinary user can see.
    e.historico = i % 3 == 0 ? "Venda balcão" : "Pagamento fornecedor";
    e.excluido = excluidos[i % 7];
    rows.push_back(e);
  }
  return rows;
}

class TemplateReportsHttp : public ::testing::Test {
 protected:
  // Builds a folder holding one executable script that appends its arguments, one per line, to
  // opened.txt beside it. opened() reads that file back. The doubled backslash leaves a \n for the
  // shell's printf to turn into a line end.
  static fs::path makeFakeOpener() {
    fs::path dir = testing_support::makeTempFolder("fake-opener");
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (dir / "opened.txt").string()
                                    << "\"\n";
    // The stream above is a temporary, closed at the end of its statement, so the script is
    // complete before it gets its execute bit. Without that bit it could not be started from PATH.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return dir;
  }
  static testing_support::ServerOptions options(const fs::path& fakeDir) {
    testing_support::ServerOptions o;
    // PATH names this folder alone, so an xdg-open installed on the machine is not found, and
    // removing the script later leaves the server with no opener at all.
    o.env["PATH"] = fakeDir.string();
    return o;
  }

  // Opens a second connection to the database file of the running server, then replaces the rows
  // the tests count or sum with a known set: three boxes, the third for administrators, and four
  // categories. Leftover rows would shift the sums and the row counts.
  void SetUp() override {
    auto conn = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn) << conn.error().message;
    db_ = std::move(*conn);
    exec("DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas; DELETE FROM programacao_item;"
         " DELETE FROM programacao;"
         "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Loja', 0),"
         " (2, 'Banco Azul', 0), (3, 'Cofre Diretoria', 1);"
         "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) VALUES (1, 'Vendas', 'VEN', 'R'),"
         " (2, 'Aluguel', 'ALU', 'D'), (3, 'Salarios', 'SAL', 'D'), (4, 'Diversos', '', 'D');");
  }
  // Runs while the server member is still alive. The error code overload keeps a failed removal
  // from throwing out of the teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fakeDir_, ec);
  }

  // A script of several statements, as in SetUp, goes through the call without parameters; a
  // single statement with values goes through the binding one. The method returns void because
  // ASSERT_TRUE leaves by a plain return, so a failure here ends this helper and not the calling
  // test.
  void exec(const std::string& sql, const db::Params& params = {}) {
    if (params.empty()) {
      auto r = db_->exec(sql);
      ASSERT_TRUE(r) << sql << ": " << r.error().message;
    } else {
      auto r = db_->execute(sql, params);
      ASSERT_TRUE(r) << sql << ": " << r.error().message;
    }
  }
  // Reads one value as text. The result has three layers, a possible error, a possible absence of
  // a row and a possible NULL; all three come back as "<null>", so a broken query fails the
  // caller's comparison instead of dereferencing nothing.
  std::string text(const std::string& sql) {
    auto v = db_->scalar(sql, {});
    if (!v || !*v || std::holds_alternative<std::nullptr_t>(**v)) return "<null>";
    return db::asText(**v);
  }

  // Values are bound, not spliced, so the quote in "O'Neil" reaches the table unchanged. The
  // integers are widened explicitly to the 64-bit type the parameter list takes, and the order of
  // the values must follow the column list.
  void seed(const std::vector<Entry>& rows) {
    for (const auto& e : rows) {
      exec("INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, dataocorrencia,"
           " valorentrada, valorsaida, confirmacao, numerodocumento, historico, excluido)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {std::int64_t{e.id}, std::int64_t{e.caixa}, std::int64_t{e.plano}, e.mov, e.ocor, e.entrada, e.saida,
            std::int64_t{e.confirmacao}, e.documento, e.historico, e.excluido});
    }
  }

  // The form is a multimap, so a field such as plano_de_contas[] may appear several times, as
  // checked boxes do. Requests go out as the administrator unless the caller passes other headers.
  httplib::Result post(const httplib::Params& form, const httplib::Headers& who = TestServer::adminHeaders()) {
    return server_.client().Post("/relatorios", who, form);
  }
  // The query is appended as it stands, so callers pass the leading question mark and text that
  // needs no further encoding.
  httplib::Result get(const std::string& query, const httplib::Headers& who = TestServer::adminHeaders()) {
    return server_.client().Get("/relatorios" + query, who);
  }

  // Saves a definition through the page's form and returns its number.
  std::int64_t definition(const std::string& nome, const std::string& arquivo) {
    auto r = post({{"salvar_programacao", "1"}, {"numero_programacao", ""}, {"nome_programacao", nome},
                   {"nome_arquivo_xls", arquivo}, {"descricao_programacao", "teste"}});
    EXPECT_TRUE(r);
    // This method returns a value, so it cannot use ASSERT_TRUE; it records the failure with
    // EXPECT_TRUE and returns 0, which a caller can test for.
    if (!r) return 0;
    EXPECT_EQ(r->status, 303);
    std::smatch m;
    // Kept in a named variable because the match object holds iterators into the searched string
    // and is read after the search.
    const std::string location = r->get_header_value("Location");
    EXPECT_TRUE(std::regex_search(location, m, std::regex(R"(programacao_numero=(\d+))"))) << location;
    return m.empty() ? 0 : std::stoll(m[1]);
  }

  // Posts one item to a definition and requires the redirect that reports it saved. The fields are
  // taken by value so the button, the definition number and the item number can be added to the
  // caller's set.
  void item(std::int64_t numero, httplib::Params fields) {
    fields.emplace("salvar_programacao_item", "1");
    fields.emplace("programacao_numero", std::to_string(numero));
    // Item 0 asks for a new item. The check is needed because emplace on a multimap would add a
    // second "item" field beside the caller's own.
    if (fields.find("item") == fields.end()) fields.emplace("item", "0");
    auto r = post(fields);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_NE(r->get_header_value("Location").find("aviso=item_salvo"), std::string::npos)
        << r->get_header_value("Location");
  }

  // Runs the definition and returns the page and the saved workbook's address.
  std::pair<std::string, std::string> run(std::int64_t numero, const std::string& extra,
                                          const httplib::Headers& who = TestServer::adminHeaders()) {
    auto r = get("?programacao_numero=" + std::to_string(numero) + "&gerar_relatorio=1" + extra, who);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, 200);
    std::smatch m;
    // The raw string carries its own delimiter because the pattern contains a closing parenthesis
    // followed by a quote, which would otherwise end it. The captured address has the definition
    // number, a date, a time and 16 hexadecimal digits.
    std::regex re(R"re(data-arquivo="(/saida/relatorio_(\d+)_\d{8}_\d{6}_[0-9a-f]{16}\.xlsx)")re");
    // An empty address means the page offers no workbook. The tests of failed runs expect exactly
    // that, so it is not a failure here; tests that need the file assert on it themselves.
    std::string arquivo = std::regex_search(r->body, m, re) ? m[1].str() : "";
    return {r->body, arquivo};
  }

  // The arguments the stand-in opener recorded, once there are count of them
  // (it runs detached, so it may still be starting when the answer arrives).
  std::vector<std::string> opened(std::size_t count) {
    std::vector<std::string> lines;
    // Polls up to 100 times with 50 ms between, so about five seconds at most. On timeout it
    // returns what it has, and the caller's size assertion reports the shortfall.
    for (int i = 0; i < 100; ++i) {
      const std::string text = str::trim(testing_support::readFile(fakeDir_ / "opened.txt"));
      lines = text.empty() ? std::vector<std::string>{} : str::split(text, '\n');
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
  }
  std::vector<std::string> savedFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code overload a missing output folder yields an empty range instead of an
    // exception, so "nothing saved" holds even if the folder was not created.
    for (auto& e : fs::directory_iterator(server_.dataDir / "saida", ec)) out.push_back(e.path().filename());
    return out;
  }

  // Declaration order matters for these three members: the server's options need the opener
  // folder, so it is built first, and the database connection comes last so that it is closed
  // before the server goes away.
  fs::path fakeDir_ = makeFakeOpener();
  TestServer server_{options(fakeDir_)};
  std::unique_ptr<db::Connection> db_;
};

using Filter = std::function<bool(const Entry&)>;

// The independent side of the comparisons: adds amount over the live rows that pass keep, with no
// SQL involved.
double sumOf(const std::vector<Entry>& rows, const Filter& keep, const std::function<double(const Entry&)>& amount) {
  double total = 0;
  for (const auto& e : rows)
    if (e.live() && keep(e)) total += amount(e);
  return total;
}

// A missing or non-numeric cell gives a value no sum can reach, so the comparison fails with a
// readable difference. An expected 0 therefore also proves that a number stands in the cell.
double number(const nlohmann::json& cells, const std::string& ref) {
  if (!cells.contains(ref) || !cells[ref].is_number()) return -1e300;
  return cells[ref].get<double>();
}

// Saves five items that differ in amount, conditions and target cell, computes the same five sums
// from the ledger, and runs the definition once as administrator and once as ordinary user. The
// formula in E9 is checked first as text, then through its computed value.
TEST_F(TemplateReportsHttp, RunWritesThePlainSumsIntoTheTemplate) {
  const auto rows = ledger();
  seed(rows);
  const std::int64_t numero = definition("Conferência de receitas", "programacao.xlsx");
  ASSERT_GT(numero, 0);
  // Revenue between the dates, with the dates in C4 and C5.
  item(numero, {{"descricao_item", "Receitas"}, {"campo_tabela", "valorentrada"}, {"cond_dt_mov_ini", ">="},
                {"cond_dt_mov_fim", "<="}, {"posicao_data_inicial_planilha", "C4"},
                {"posicao_data_final_planilha", "C5"}, {"posicao_resultado_planilha", "E7"},
                {"pasta_planilha", "ABA 001"}});
  // Expenses of two categories, given as the form's checked boxes.
  item(numero, {{"descricao_item", "Despesas 2 e 3"}, {"campo_tabela", "valorsaida"}, {"cond_dt_mov_ini", ">="},
                {"cond_dt_mov_fim", "<="}, {"plano_de_contas[]", "2"}, {"plano_de_contas[]", "3"},
                {"posicao_resultado_planilha", "E8"}, {"pasta_planilha", "ABA 001"}});
  // Balance of cleared entries of box 2 falling due in the period.
  item(numero, {{"descricao_item", "Saldo baixado"}, {"campo_tabela", "valorentrada-valorsaida"},
                {"cond_dt_ocor_ini", ">="}, {"cond_dt_ocor_fim", "<"}, {"contas[]", "2"}, {"confirmacao", "1"},
                {"posicao_resultado_planilha", "E11"}, {"pasta_planilha", "ABA 001"}});
  // A document number with a quote and a text inside the description, no dates.
  item(numero, {{"descricao_item", "O'Neil"}, {"campo_tabela", "valorsaida-valorentrada"},
                {"numerodocumento", "O'Neil"}, {"historico", "balcão"}, {"posicao_resultado_planilha", "E12"},
                {"pasta_planilha", "ABA 001"}});
  // Open entries into a sheet the template lacks, after the first movement day.
  item(numero, {{"descricao_item", "Em aberto"}, {"campo_tabela", ""}, {"cond_dt_mov_ini", ">"},
                {"confirmacao", "0"}, {"posicao_resultado_planilha", "B2"}, {"pasta_planilha", "Nova Aba"}});

  const std::string ini = "2024-01-10", fim = "2024-01-31";
  // Restates the five items as C++ filters, keyed by target cell; a change to an item above needs
  // the same change here. The fourth cell can be followed by hand: live rows 51, 153 and 204
  // match, giving 887.75 + 661.25 - 548 = 1001.
  auto oracle = [&](bool admin) {
    // Box 3 is the one marked for administrators in SetUp, so an ordinary user's sums are expected
    // to leave it out.
    auto visible = [admin](const Entry& e) { return admin || e.caixa != 3; };
    auto entrada = [](const Entry& e) { return e.entrada; };
    auto saida = [](const Entry& e) { return e.saida; };
    std::map<std::string, double> out;
    // Dates compare as text, a stored date with a time against a bare date. "2024-01-31 00:00:00"
    // sorts after "2024-01-31" and fails <=, while "2024-01-10 00:00:00" passes >=. The expected
    // sum thus covers January 10 to 30, and the report has to agree.
    out["E7"] = sumOf(rows, [&](const Entry& e) { return visible(e) && e.mov >= ini && e.mov <= fim; }, entrada);
    out["E8"] = sumOf(
        rows, [&](const Entry& e) { return visible(e) && e.mov >= ini && e.mov <= fim && (e.plano == 2 || e.plano == 3); },
        saida);
    out["E11"] = sumOf(
        rows,
        [&](const Entry& e) { return visible(e) && e.ocor >= ini && e.ocor < fim && e.caixa == 2 && e.confirmacao == 1; },
        [](const Entry& e) { return e.entrada - e.saida; });
    out["E12"] = sumOf(
        rows,
        [&](const Entry& e) {
          return visible(e) && e.documento == "O'Neil" && e.historico.find("balcão") != std::string::npos;
        },
        [](const Entry& e) { return e.saida - e.entrada; });
    // By the same text order, "2024-01-10 00:00:00" is greater than "2024-01-10", so entries of
    // the 10th count here too. The item leaves campo_tabela empty, and the expected amount is then
    // valorentrada.
    out["B2"] = sumOf(rows, [&](const Entry& e) { return visible(e) && e.mov > ini && e.confirmacao == 0; }, entrada);
    return out;
  };

  struct Case {
    const char* who;
    httplib::Headers headers;
    bool admin;
    const char* ok;
    // The same two dates are written in the user's own format, day first in Portuguese and month
    // first in English.
    const char* c4;
    const char* c5;
  };
  const std::vector<Case> cases = {
      {"administrator in Portuguese", TestServer::adminHeaders("pt"), true, "OK: 5 itens calculados com sucesso.",
       "10/01/2024", "31/01/2024"},
      {"ordinary user in English", TestServer::userHeaders("en"), false, "OK: 5 items calculated successfully.",
       "01/10/2024", "01/31/2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    auto [page, arquivo] = run(numero, "&data_inicial=" + ini + "&data_final=" + fim, c.headers);
    EXPECT_NE(page.find(c.ok), std::string::npos);
    ASSERT_FALSE(arquivo.empty()) << page;
    // The address starts with a slash, and joining a path with an absolute one discards the left
    // side. Dropping the first character keeps the result inside the data folder.
    auto book = testing_support::readWithOpenpyxl(server_.dataDir / arquivo.substr(1));
    ASSERT_FALSE(book.contains("error")) << book.dump();
    // The order counts: the sheet the template lacks is expected after the three it has.
    EXPECT_EQ(book["sheets"], nlohmann::json({"ABA 001", "ABA 002", "ABA 003", "Nova Aba"}));
    const auto& aba = book["cells"]["ABA 001"];
    EXPECT_EQ(aba["C4"], c.c4);
    EXPECT_EQ(aba["C5"], c.c5);
    EXPECT_EQ(aba["E9"], "=E7-E8") << "the template's formula stays";
    const auto expected = oracle(c.admin);
    for (const char* ref : {"E7", "E8", "E11", "E12"}) EXPECT_EQ(number(aba, ref), expected.at(ref)) << ref;
    EXPECT_EQ(number(book["cells"]["Nova Aba"], "B2"), expected.at("B2"));
    // The box restriction must change something, or the second case proves nothing.
    if (!c.admin) EXPECT_NE(expected.at("E7"), oracle(true).at("E7"));
  }

  // A machine without LibreOffice fails the test here instead of skipping the formula check. It
  // comes last so the workbook comparisons above have already run.
  ASSERT_TRUE(testing_support::haveLibreOffice()) << testing_support::kNoLibreOffice;
  // A spreadsheet program shows E9 = E7 - E8 computed from the written sums.
  auto [page, arquivo] = run(numero, "&data_inicial=" + ini + "&data_final=" + fim);
  const auto expected = oracle(true);
  std::string csv = testing_support::libreOfficeCsv(server_.dataDir / arquivo.substr(1));
  auto lines = str::split(csv, '\n');
  // The ninth line of the CSV is row 9, the row of the formula, so at least nine lines must exist
  // before it is indexed.
  ASSERT_GE(lines.size(), 9u) << csv;
  char e9[64];
  // The commas on both sides stop a longer number from matching in part, and %g drops trailing
  // zeros, so 12.50 is looked for as 12.5.
  std::snprintf(e9, sizeof e9, ",%g,", expected.at("E7") - expected.at("E8"));
  EXPECT_NE(lines[8].find(e9), std::string::npos) << lines[8] << " wanted " << e9;
}

// Sends four filter texts containing quotes or SQL words and gives each its own result cell.
// Spliced into a statement they would break it or widen its condition; compared as text, just the
// first one equals anything in the ledger.
TEST_F(TemplateReportsHttp, FilterTextsWithQuotesAreComparedAsText) {
  const auto rows = ledger();
  seed(rows);
  const std::int64_t numero = definition("Aspas", "programacao.xlsx");
  struct Case {
    const char* field;
    std::string value;
    const char* cell;
  };
  const std::vector<Case> cases = {
      {"numerodocumento", "O'Neil", "E7"},
      {"numerodocumento", "x' OR '1'='1", "E8"},
      {"numerodocumento", "O'Neil' --", "E11"},
      {"historico", "%' OR 1=1 OR historico LIKE '", "E12"},
  };
  for (const auto& c : cases)
    item(numero, {{"descricao_item", c.value}, {"campo_tabela", "valorsaida"}, {c.field, c.value},
                  {"posicao_resultado_planilha", c.cell}, {"pasta_planilha", "ABA 001"}});
  auto [page, arquivo] = run(numero, "&data_inicial=2024-01-01&data_final=2024-12-31");
  EXPECT_NE(page.find("OK: 4 itens calculados com sucesso."), std::string::npos);
  ASSERT_FALSE(arquivo.empty()) << page;
  auto book = testing_support::readWithOpenpyxl(server_.dataDir / arquivo.substr(1));
  ASSERT_FALSE(book.contains("error")) << book.dump();
  const auto& aba = book["cells"]["ABA 001"];
  // No date condition is set, so the whole ledger counts: live rows 17, 51, 85, 119 and 153 plus
  // 1.5 from row 170, together 2728.75.
  const double oneil = sumOf(rows, [](const Entry& e) { return e.documento == "O'Neil"; },
                             [](const Entry& e) { return e.saida; });
  // Guards against a ledger change that would make the expected sum 0 and so equal to the cells
  // that match nothing.
  ASSERT_GT(oneil, 0);
  EXPECT_EQ(number(aba, "E7"), oneil) << "a quote inside the text still finds its entries";
  for (const char* cell : {"E8", "E11", "E12"}) EXPECT_EQ(number(aba, cell), 0) << cell << ": matched as text only";
}

// Runs one definition as each user, then fetches both workbooks. The user gets 404 for the
// administrator's file, as for a file that does not exist, while the administrator can fetch the
// user's.
TEST_F(TemplateReportsHttp, RunWorkbooksReachOnlyTheirWriterAndAdministrators) {
  seed(ledger());
  const std::int64_t numero = definition("Caixa", "programacao.xlsx");
  item(numero, {{"descricao_item", "Receitas"}, {"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "G1"}});
  const std::string dates = "&data_inicial=2024-01-01&data_final=2024-12-31";
  const std::string admins = run(numero, dates).second;
  const std::string own = run(numero, dates, TestServer::userHeaders()).second;
  ASSERT_FALSE(admins.empty());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(server_.client().Get(admins, TestServer::userHeaders())->status, 404);
  EXPECT_EQ(server_.client().Get(own, TestServer::userHeaders())->status, 200);
  EXPECT_EQ(server_.client().Get(own, TestServer::adminHeaders())->status, 200);
}

// Each case stores a template name, runs it and identifies the workbook used by its sheets. The
// cases cover a name in other letter case, a name with a folder part, a name with no file, which
// gives a plain workbook with Sheet1, and a target sheet the template already has, which must not
// be added twice.
TEST_F(TemplateReportsHttp, TemplateLookupOverHttp) {
  // A workbook of the user's own in the data folder, named with a folder that does not exist.
  auto own = xlsx::Workbook::create();
  ASSERT_TRUE(own.renameSheet("Sheet1", "Custo"));
  ASSERT_TRUE(own.save((server_.dataDir / "custo.xlsx").string()));
  struct Case {
    const char* arquivo;
    const char* pasta;
    nlohmann::json sheets;
  };
  const std::vector<Case> cases = {
      {"Programacao.XLSX", "", {"ABA 001", "ABA 002", "ABA 003"}},
      {"modelos/custo.xlsx", "", {"Custo"}},
      {"nao_existe.xlsx", "", {"Sheet1"}},
      {"programacao_2.xlsx", "IMPORTACAO", {"ABA 001", "ABA 002", "IMPORTACAO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arquivo);
    const auto numero = definition(std::string("Modelo ") + c.arquivo, c.arquivo);
    item(numero, {{"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "H20"}, {"pasta_planilha", c.pasta}});
    auto [page, arquivo] = run(numero, "&data_inicial=2024-01-01&data_final=2024-01-31");
    ASSERT_FALSE(arquivo.empty()) << page;
    auto book = testing_support::readWithOpenpyxl(server_.dataDir / arquivo.substr(1));
    EXPECT_EQ(book["sheets"], c.sheets);
    // With no sheet named in the item, the result belongs in the first sheet.
    const std::string sheet = *c.pasta ? c.pasta : c.sheets[0].get<std::string>();
    // No ledger is seeded in this test, so the sum is 0 and must still be written as a number.
    EXPECT_EQ(number(book["cells"][sheet], "H20"), 0.0);
  }
}

// Three runs fail on their dates: the end is missing, is in day-first form, or the start is
// February 30. The run without a template does calculate, so its page carries the success text
// beside the error, but it too leaves no file.
TEST_F(TemplateReportsHttp, RunsThatCannotCompleteSayWhyAndSaveNothing) {
  const auto comModelo = definition("Com modelo", "programacao.xlsx");
  item(comModelo, {{"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "E7"}});
  const auto semModelo = definition("Sem modelo", "");
  item(semModelo, {{"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "E7"}});
  const auto semItens = definition("Sem itens", "programacao.xlsx");
  struct Case {
    std::int64_t numero;
    std::string query;
    std::string shows;
    bool ok;  // the success text is there too
  };
  const std::vector<Case> cases = {
      {comModelo, "&data_inicial=2024-01-01", "Informe a data inicial e a data final.", false},
      {comModelo, "&data_inicial=2024-01-01&data_final=31/01/2024", "Informe a data inicial e a data final.", false},
      {comModelo, "&data_inicial=2024-02-30&data_final=2024-03-01", "Informe a data inicial e a data final.", false},
      {semModelo, "&data_inicial=2024-01-01&data_final=2024-01-31",
       "Esta programação não tem planilha modelo configurada.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto [page, arquivo] = run(c.numero, c.query);
    EXPECT_NE(page.find("id=\"run-error\""), std::string::npos);
    EXPECT_NE(page.find(c.shows), std::string::npos);
    // Both sides are booleans: the success text must be present exactly when the case says so.
    EXPECT_EQ(page.find("OK: 1 itens calculados") != std::string::npos, c.ok);
    EXPECT_EQ(arquivo, "");
    // The folder is not emptied between cases, so this also covers the runs before it.
    EXPECT_TRUE(savedFiles().empty());
  }
  // No items: the run window opens with neither a result nor an error.
  auto [page, arquivo] = run(semItens, "&data_inicial=2024-01-01&data_final=2024-01-31");
  EXPECT_NE(page.find("modal-backdrop open\" id=\"imprimir-modal\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"run-error\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"run-result\""), std::string::npos);
}

TEST_F(TemplateReportsHttp, OpenAndDownloadTheRunsWorkbook) {
  seed(ledger());
  const auto numero = definition("Fechamento do mês", "programacao.xlsx");
  item(numero, {{"campo_tabela", "valorentrada"}, {"posicao_resultado_planilha", "E7"}});
  const std::string dates = "&data_inicial=2024-01-01&data_final=2024-01-31";

  // Opening: the desktop opener gets the absolute path of the saved file.
  auto [page, arquivo] = run(numero, dates + "&abrir_excel=1");
  EXPECT_NE(page.find("OK: 1 itens calculados. Planilha aberta no Excel/Editor padrão."), std::string::npos);
  ASSERT_FALSE(arquivo.empty());
  // Waits for the detached opener before its record is read; an immediate look could find nothing
  // yet.
  const auto args = opened(1);
  ASSERT_EQ(args.size(), 1u);
  // canonical resolves links and needs an existing file, so this also shows that the workbook was
  // on disk.
  EXPECT_EQ(fs::path(args[0]), fs::canonical(server_.dataDir / arquivo.substr(1)));

  // Without a desktop opener the page says the file was saved but not opened.
  fs::remove(fakeDir_ / "xdg-open");
  auto [failed, arquivo2] = run(numero, dates + "&abrir_excel=1");
  EXPECT_EQ(failed.find("Planilha aberta"), std::string::npos);
  EXPECT_NE(failed.find("A planilha foi salva, mas não foi possível abri-la"), std::string::npos);
  EXPECT_FALSE(arquivo2.empty());

  // Download: the workbook itself, named after the definition.
  auto r = get("?programacao_numero=" + std::to_string(numero) + "&gerar_relatorio=1&baixar_excel=1" + dates);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  const std::string disposition = r->get_header_value("Content-Disposition");
  // The plain filename has an underscore for each space and for each of the two UTF-8 bytes of ê,
  // hence "m__s"; the starred form keeps the letter, encoded. Both end in an eight-digit date.
  EXPECT_TRUE(std::regex_search(disposition, std::regex(R"(^attachment; filename="relatorio_Fechamento_do_m__s_\d{8}\.xlsx"; filename\*=UTF-8''relatorio_Fechamento_do_m(%C3%AA|ê)s_\d{8}\.xlsx$)")))
      << disposition;  // the client may hand the header back percent-decoded
  // An xlsx file is a zip archive, and those begin with PK. An HTML page sent in its place would
  // stop the test here.
  ASSERT_TRUE(r->body.starts_with("PK"));
  auto downloaded = server_.dataDir / "baixado.xlsx";
  // The temporary stream closes at the end of the statement, so the whole body is on disk before
  // the reader opens it.
  std::ofstream(downloaded, std::ios::binary) << r->body;
  auto book = testing_support::readWithOpenpyxl(downloaded);
  ASSERT_FALSE(book.contains("error")) << book.dump();
  const auto rows = ledger();
  EXPECT_EQ(number(book["cells"]["ABA 001"], "E7"),
            sumOf(rows, [](const Entry&) { return true; }, [](const Entry& e) { return e.entrada; }))
      << "no date condition: every live entry counts";
}

// Asks the server to open files by path. Paths are judged after normalising:
// "saida/../varlo.sqlite" leaves the output folder and gets 403, while
// "saida//./relatorio_1_20240101_090000.xlsx" stays in it and is answered in its short form. A 404
// is given for a missing name within the folder.
TEST_F(TemplateReportsHttp, AbrirArquivoAcceptsOnlyFilesOfTheOutputAndBackupFolders) {
  fs::create_directories(server_.dataDir / "saida");
  std::ofstream(server_.dataDir / "saida" / "relatorio_1_20240101_090000.xlsx") << "x";
  std::ofstream(server_.dataDir / "secret.xlsx") << "x";
  struct Case {
    std::string arquivo;
    int status;
    std::string body;  // start of the answer
  };
  const std::vector<Case> cases = {
      {"", 400, "Arquivo não especificado"},
      {"../secret.xlsx", 403, "Acesso não permitido"},
      {"//home/x.xlsx", 403, "Acesso não permitido"},
      {"/etc/passwd", 403, "Acesso não permitido"},
      {"saida/../varlo.sqlite", 403, "Acesso não permitido"},
      {"saida/../../secret.xlsx", 403, "Acesso não permitido"},
      {"secret.xlsx", 403, "Acesso não permitido"},
      {"/saida/nao_existe.xlsx", 404, "Arquivo não encontrado: "},
      {"/saida/relatorio_1_20240101_090000.xlsx", 200,
       "{\"success\":true,\"arquivo\":\"saida/relatorio_1_20240101_090000.xlsx\"}"},
      {"saida//./relatorio_1_20240101_090000.xlsx", 200,
       "{\"success\":true,\"arquivo\":\"saida/relatorio_1_20240101_090000.xlsx\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arquivo);
    // Encoding delivers slashes and dots as part of the parameter's value, so they reach the
    // handler as written in the table.
    auto r = server_.client().Get("/abrir_arquivo?arquivo=" + str::urlEncode(c.arquivo), TestServer::adminHeaders());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_TRUE(r->body.starts_with(c.body)) << r->body;
  }
  const auto args = opened(2);
  // Two of the cases answer 200, and exactly two recorded arguments show that the refused ones had
  // not reached the opener by then.
  ASSERT_EQ(args.size(), 2u);
  for (const auto& arg : args)
    EXPECT_EQ(fs::path(arg), fs::canonical(server_.dataDir / "saida" / "relatorio_1_20240101_090000.xlsx"));

  fs::remove(fakeDir_ / "xdg-open");
  auto r = server_.client().Get("/abrir_arquivo?arquivo=/saida/relatorio_1_20240101_090000.xlsx",
                                TestServer::adminHeaders());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_TRUE(r->body.starts_with("{\"success\":false,\"error\":")) << r->body;
}

// The file is put in the folder directly, not by a run, so the ordinary user is not its writer:
// listing gives him 403 and fetching by name 404.
TEST_F(TemplateReportsHttp, OutputFolderIsListedToAdministratorsOnly) {
  fs::create_directories(server_.dataDir / "saida");
  std::ofstream(server_.dataDir / "saida" / "relatorio_9_20240101_090000.xlsx") << "conteudo";
  struct Case {
    const char* who;
    httplib::Headers headers;
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"admin lists", TestServer::adminHeaders(), "/saida/", 200},
      {"user may not list", TestServer::userHeaders(), "/saida/", 403},
      {"admin fetches by name", TestServer::adminHeaders(), "/saida/relatorio_9_20240101_090000.xlsx", 200},
      {"user may not fetch a file he did not write", TestServer::userHeaders(),
       "/saida/relatorio_9_20240101_090000.xlsx", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    auto r = server_.client().Get(c.path, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 200 && c.path == "/saida/") EXPECT_NE(r->body.find("relatorio_9_20240101_090000.xlsx"), std::string::npos);
    // The refusal itself must not give away a file name.
    if (c.status == 403) EXPECT_EQ(r->body.find("relatorio_9"), std::string::npos);
  }
}

TEST_F(TemplateReportsHttp, DefinitionAndItemActionsRedirectWithTheirOutcome) {
  const auto numero = definition("Primeira", "programacao.xlsx");
  EXPECT_EQ(text("SELECT MAX(numero) FROM programacao"), std::to_string(numero));
  // Items 1, 2 and 5: a new item becomes 6; saving item 2 again replaces it.
  for (const char* n : {"1", "2", "5"}) item(numero, {{"item", n}, {"descricao_item", std::string("item ") + n}});
  // Without an item number the helper sends 0. The new item gets one more than the highest, 6, and
  // the gap at 3 and 4 stays open.
  item(numero, {{"descricao_item", "novo"}});
  EXPECT_EQ(text("SELECT descricao_item FROM programacao_item WHERE item = 6"), "novo");
  item(numero, {{"item", "2"}, {"descricao_item", "trocado"}, {"plano_de_contas", "3"}});
  EXPECT_EQ(text("SELECT descricao_item || '|' || plano_de_contas FROM programacao_item WHERE item = 2"), "trocado|3");
  // Items 1, 2, 5 and 6: saving item 2 again must not have added a row.
  EXPECT_EQ(text("SELECT COUNT(*) FROM programacao_item"), "4");

  const std::string n = std::to_string(numero);
  struct Case {
    std::string what;
    // A function and not a finished result, so building the table sends nothing. The requests go
    // out in table order inside the loop, which matters because the last one deletes the
    // definition that the two before it use.
    std::function<httplib::Result()> request;
    std::string location;
  };
  const std::vector<Case> cases = {
      {"name missing", [&] { return post({{"salvar_programacao", "1"}, {"nome_programacao", "  "}, {"modal", "1"}}); },
       "/relatorios?programacao_numero=0&modal=1&aviso=programacao_sem_nome"},
      {"update of no definition",
       [&] { return post({{"salvar_programacao", "1"}, {"numero_programacao", "999"}, {"nome_programacao", "x"}}); },
       "/relatorios?programacao_numero=999&aviso=programacao_nao_salva"},
      {"item of no definition", [&] { return post({{"salvar_programacao_item", "1"}, {"programacao_numero", "999"}}); },
       "/relatorios?programacao_numero=999&aviso=item_nao_salvo"},
      {"delete item 5", [&] { return get("?programacao_numero=" + n + "&delete_item=5&modal=1"); },
       "/relatorios?programacao_numero=" + n + "&modal=1&aviso=item_excluido"},
      {"delete item x", [&] { return get("?programacao_numero=" + n + "&delete_item=x"); },
       "/relatorios?programacao_numero=" + n + "&aviso=item_nao_excluido"},
      {"delete definition", [&] { return get("?excluir_programacao=" + n + "&modal=1"); },
       "/relatorios?modal=1&aviso=programacao_excluida"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.request();
    ASSERT_TRUE(r);
    // Failures redirect with 303 as well; the outcome is carried by the aviso value, and modal
    // returns just when it was sent.
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), c.location);
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM programacao"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM programacao_item"), "0") << "deleting a definition deletes its items";
  auto page = get("?modal=1&aviso=programacao_excluida");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("Programação excluída."), std::string::npos);
  EXPECT_EQ(page->body.find("id=\"btn-editar-programacao\""), std::string::npos) << "no selection";

  // Another site's page cannot make the browser delete or run.
  auto foreign = server_.client().Get("/relatorios?excluir_programacao=1",
                                      {{"Cookie", TestServer::adminHeaders().begin()->second},
                                       {"Sec-Fetch-Site", "cross-site"}});
  ASSERT_TRUE(foreign);
  // The cookie is the administrator's own, so the refusal comes from the Sec-Fetch-Site header and
  // not from missing rights.
  EXPECT_EQ(foreign->status, 403);
}

// Puts one hostile text into the box, the category, the definition and the item, then checks the
// two pages that show them: the item's edit form and the run's result.
TEST_F(TemplateReportsHttp, HostileTextIsShownOnlyAsText) {
  const std::string& h = hostile::kText;
  // Box and category are changed directly in the table, and the item below selects both so that
  // their names are in use.
  exec("UPDATE contas SET descricao = ? WHERE codigocontas = 1", {h});
  exec("UPDATE planodecontas SET Descricao = ?, Mnemonico = ? WHERE CodigoPlanoDeContas = 1", {h, h});
  const auto numero = definition(h, h);
  // No WHERE is needed, since SetUp emptied the table and the line above created its one
  // definition.
  exec("UPDATE programacao SET descricao_programacao = ?", {h});
  item(numero, {{"descricao_item", h}, {"numerodocumento", h}, {"historico", h}, {"pasta_planilha", h},
                {"posicao_resultado_planilha", h}, {"plano_de_contas[]", "1"}, {"contas[]", "1"}});
  for (const std::string query : {"?programacao_numero=" + std::to_string(numero) + "&edit_item=1",
                                  "?programacao_numero=" + std::to_string(numero) +
                                      "&gerar_relatorio=1&data_inicial=2024-01-01&data_final=2024-01-31"}) {
    SCOPED_TRACE(query);
    auto r = get(query);
    ASSERT_TRUE(r);
    // Fatal on purpose: an error page might lack the text altogether and tell nothing about how it
    // is escaped.
    ASSERT_EQ(r->status, 200);
    hostile::expectOnlyEscaped(r->body, h);
  }
}

}  // namespace
