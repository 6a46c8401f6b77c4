// Start-up as a user meets it: the database file, the banner, the port.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <regex>
#include <thread>

#include "db/sqlite.h"
#include "support/http_server.h"

using testing_support::ServerOptions;
using testing_support::TestServer;
namespace fs = std::filesystem;

namespace {

// The caller owns the connection. Tests that delete the folder or start another server on it reset
// the connection first, so that no handle of theirs is left on the file.
std::unique_ptr<db::Connection> openFile(const fs::path& p) { return db::Connection::open(p.string()).value(); }

std::vector<std::string> column(db::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  (void)c.query(sql, {}, [&](db::Statement& st) {
    out.push_back(st.getText(0));
    return true;
  });
  return out;
}

// Schema and row counts: what a second start must leave alone.
std::string snapshot(const fs::path& file) {
  auto c = openFile(file);
  std::string out;
  // Sorting by name keeps the text independent of the order in which the objects were created.
  for (auto& sql : column(*c, "SELECT sql FROM sqlite_master ORDER BY name")) out += sql + "\n";
  for (auto& t : column(*c, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
    out += t + ":" + column(*c, "SELECT COUNT(*) FROM \"" + t + "\"").front() + "\n";
  // Counts alone would miss an edited row, so the entries' id, income and deletion flag go in too.
  // Joining with || gives NULL when one part is NULL, and group_concat leaves such a row out.
  out += column(*c, "SELECT group_concat(codigofluxo || valorentrada || excluido) FROM fluxo").front();
  return out;
}

}  // namespace

// Both starts use the same folder. The inner braces end the first server before the file is
// examined, so the checks see what it left on disk.
TEST(Startup, NewFileGetsTheSchemaAndASecondStartChangesNothing) {
  auto dir = testing_support::makeTempFolder("startup");
  {
    TestServer s({.dataDir = dir});
    auto out = s.stdoutText();
    EXPECT_NE(out.find(std::string(55, '=')), std::string::npos);
    EXPECT_NE(out.find("http://localhost:" + std::to_string(s.port) + "/login"), std::string::npos);
    EXPECT_NE(s.stderrText().find("Conexão SQLite ativa em: " + (dir / "varlo.sqlite").string()), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "backups"));
    EXPECT_TRUE(fs::is_directory(dir / "saida"));
  }
  auto c = openFile(dir / "varlo.sqlite");
  // sqlite_sequence is SQLite's own table for AUTOINCREMENT and is left out. Ordering by rowid
  // lists the tables as they were entered in the schema, so the expected list pins their order as
  // well as their names.
  auto tables = column(*c, "SELECT name FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence' ORDER BY rowid");
  EXPECT_EQ(tables, (std::vector<std::string>{"fluxo", "planodecontas", "planosubcontas", "contas", "usuarios",
                                              "programacao", "programacao_item", "configuracoes",
                                              "sessoes_encerradas", "arquivos_gerados", "extrato_mapeamento",
                                              "recorrencias", "recorrencias_geradas",
                                              // The text index of the entries and the tables FTS5 keeps for it.
                                              "fluxo_texto", "fluxo_texto_data", "fluxo_texto_idx",
                                              "fluxo_texto_docsize", "fluxo_texto_config",
                                              // The entries' kept totals.
                                              "fluxo_totais_caixa", "fluxo_totais_plano"}));
  // WAL mode is recorded in the database file itself, so it is visible from a connection other
  // than the server's.
  EXPECT_EQ(column(*c, "PRAGMA journal_mode").front(), "wal");
  c.reset();
  // Taken after the first server has ended and before the second begins, so a difference can only
  // come from the second start.
  auto before = snapshot(dir / "varlo.sqlite");
  { TestServer again({.dataDir = dir}); }
  EXPECT_EQ(snapshot(dir / "varlo.sqlite"), before);
  fs::remove_all(dir);
}

TEST(Startup, OldFilesGainColumnsAndLoseNulls) {
  auto dir = testing_support::makeTempFolder("startup");
  {
    auto c = openFile(dir / "varlo.sqlite");
    // The tables lack the columns checked below. Row 5 has an empty deletion flag and no amounts,
    // row 6 a NULL flag and only an outgoing amount; both leave category, history and confirmation
    // NULL.
    ASSERT_TRUE(c->exec(R"(
      CREATE TABLE programacao (numero INTEGER PRIMARY KEY AUTOINCREMENT, nome_programacao VARCHAR(60), descricao_programacao VARCHAR(255));
      CREATE TABLE programacao_item (programacao_numero INTEGER NOT NULL, item INTEGER NOT NULL, descricao_item VARCHAR(255),
        PRIMARY KEY (programacao_numero, item));
      CREATE TABLE fluxo (codigocontas INTEGER, codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT, datamovimento DATETIME,
        numerodocumento VARCHAR(20), historico VARCHAR(200), codigoplanodecontas INTEGER, valorentrada FLOAT, valorsaida FLOAT,
        dataocorrencia DATETIME, datacadastro DATETIME, confirmacao INTEGER, observacao VARCHAR(510), usuario VARCHAR(80),
        dataatualizacao DATETIME, datainclusao DATETIME, excluido CHAR(1), conta VARCHAR(30));
      INSERT INTO fluxo (codigofluxo, datamovimento, excluido) VALUES (5, '2024-01-02 00:00:00', '');
      INSERT INTO fluxo (codigofluxo, datamovimento, excluido, valorsaida) VALUES (6, '2024-01-03 00:00:00', NULL, 12.5);
    )"));
  }
  { TestServer s({.dataDir = dir}); }
  auto c = openFile(dir / "varlo.sqlite");
  auto itemColumns = column(*c, "SELECT name FROM pragma_table_info('programacao_item')");
  for (auto col : {"pasta_planilha", "confirmacao", "historico", "numerodocumento"})
    EXPECT_NE(std::find(itemColumns.begin(), itemColumns.end(), col), itemColumns.end()) << col;
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM pragma_table_info('programacao') WHERE name='nome_arquivo_xls'").front(), "1");
  // The bank's transaction id of entries that came from a statement, and the statement columns per box.
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM pragma_table_info('fluxo') WHERE name='fitid'").front(), "1");
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name='extrato_mapeamento'").front(), "1");
  // The transfer link, its index, and the recurring schedules with the dates they wrote.
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM pragma_table_info('fluxo') WHERE name='codigotransferencia'").front(), "1");
  // sqlite_master lists indexes and tables alike, so one count covers all three names.
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('fluxo_transferencia', 'recorrencias', "
                       "'recorrencias_geradas')").front(),
            "3");
  // A single NULL left in any of these columns would turn the whole joined text into NULL, so one
  // comparison covers them all. Row 6 keeps its 12.5 and gets defaults elsewhere: 0.0|12.5|N|0||0,
  // where the gap between the bars is the empty history.
  EXPECT_EQ(column(*c, "SELECT valorentrada || '|' || valorsaida || '|' || excluido || '|' || codigoplanodecontas || '|' || "
                       "historico || '|' || confirmacao FROM fluxo WHERE codigofluxo IN (5, 6) ORDER BY codigofluxo"),
            (std::vector<std::string>{"0.0|0.0|N|0||0", "0.0|12.5|N|0||0"}));
  // The kept totals arrive filled from the cleaned entries.
  EXPECT_EQ(column(*c, "SELECT quantidade || '|' || entradas || '|' || saidas FROM fluxo_totais_caixa WHERE "
                       "datamovimento < '2025-01-01' ORDER BY datamovimento"),
            (std::vector<std::string>{"1|0|0", "1|0|1250"}));
  c.reset();
  fs::remove_all(dir);
}

// Totals another program's writes left out of step (here: changed by hand)
// are found by the check after start and rebuilt from the entries.
TEST(Startup, KeptTotalsOutOfStepAreRebuiltAfterStart) {
  auto dir = testing_support::makeTempFolder("startup");
  { TestServer s({.dataDir = dir}); }
  {
    auto c = openFile(dir / "varlo.sqlite");
    ASSERT_TRUE(c->exec("INSERT INTO fluxo (datamovimento, valorentrada, valorsaida, excluido) VALUES "
                        "('2024-05-01 00:00:00', 10.25, 0, 'N'), ('2024-05-02 00:00:00', 0, 3.5, 'N')"));
    // Totals are kept in whole cents, so this puts each row of the table one cent too high while
    // the entries stay as they were.
    ASSERT_TRUE(c->exec("UPDATE fluxo_totais_caixa SET entradas = entradas + 1"));
  }
  TestServer s({.dataDir = dir});
  // The check runs after the server is already answering, so being ready does not mean the totals
  // are rebuilt. The loop polls the log every 50 ms and gives up after 20 seconds; the expectation
  // after it tells the two endings apart.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (s.stderrText().find("Totais dos lançamentos refeitos") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(s.stderrText().find("Totais dos lançamentos refeitos"), std::string::npos) << s.stderrText();
  auto c = openFile(dir / "varlo.sqlite");
  // Each amount is rounded to cents before summing, so binary fractions cannot pile up, and the
  // cast to INTEGER drops the ".0" that would make the texts differ.
  EXPECT_EQ(column(*c, "SELECT SUM(entradas) || '|' || SUM(saidas) FROM fluxo_totais_caixa"),
            column(*c, "SELECT CAST(SUM(round(valorentrada * 100)) AS INTEGER) || '|' || CAST(SUM(round(valorsaida * 100)) AS INTEGER) FROM fluxo"));
  // 10.25 becomes 1025 and the second entry adds no income. An extra cent that survived would make
  // the sum higher.
  EXPECT_EQ(column(*c, "SELECT SUM(entradas) FROM fluxo_totais_caixa WHERE datamovimento LIKE '2024-05%'"),
            (std::vector<std::string>{"1025"}));
  c.reset();
  // The server is still running here, unlike in the tests that end it with a brace, so it has to
  // stop before its folder is deleted.
  s.stop();
  fs::remove_all(dir);
}

// Rows another program writes into a file that already has its indexes: the
// next start finds them (through the index that holds only such rows) and
// cleans them before any page reads them, each column on its own.
TEST(Startup, DirtyRowsWrittenByAnotherProgramAreCleanedAtTheNextStart) {
  auto dir = testing_support::makeTempFolder("startup");
  { TestServer s({.dataDir = dir}); }
  // The dirty value is SQL spliced into an UPDATE, hence the quotes inside "''"; the clean value
  // is the plain text expected back from a SELECT.
  const struct {
    const char* column;
    const char* dirty;
    const char* clean;
  } cases[] = {
      {"valorentrada", "NULL", "0.0"},        {"valorsaida", "NULL", "0.0"},
      {"confirmacao", "NULL", "0"},           {"codigocontas", "NULL", "0"},
      {"codigoplanodecontas", "NULL", "0"},   {"numerodocumento", "NULL", ""},
      {"historico", "NULL", ""},
      // The column refuses NULL in files made by this program; older ones are the case above.
      {"excluido", "''", "N"},
  };
  {
    auto c = openFile(dir / "varlo.sqlite");
    // The index must exist before the dirty rows are written, otherwise the next start would not
    // be meeting a file that already has it.
    ASSERT_EQ(column(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'fluxo_a_normalizar'").front(), "1");
    // A clean row beside each dirty one: only the dirty column changes.
    std::int64_t id = 1000;
    for (const auto& k : cases) {
      // Each row goes in with good values everywhere and then has one column spoiled, so the eight
      // cases take ids 1000 to 1007.
      ASSERT_TRUE(c->exec(fmt::format(
          "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
          "codigoplanodecontas, valorentrada, valorsaida, confirmacao, excluido) "
          "VALUES ({}, 7, '2024-05-06 00:00:00', 'D1', 'Outro programa', 3, 1.5, 2.5, 1, 'N')",
          id)));
      ASSERT_TRUE(c->exec(fmt::format("UPDATE fluxo SET {} = {} WHERE codigofluxo = {}", k.column, k.dirty, id)));
      ++id;
    }
  }
  { TestServer again({.dataDir = dir}); }
  auto c = openFile(dir / "varlo.sqlite");
  // The same values as in the INSERT above, as text. This order drives both the SELECT list and
  // the expected string, so the two cannot drift apart.
  const std::vector<std::pair<std::string, std::string>> row = {
      {"codigocontas", "7"},         {"numerodocumento", "D1"}, {"historico", "Outro programa"},
      {"codigoplanodecontas", "3"},  {"valorentrada", "1.5"},   {"valorsaida", "2.5"},
      {"confirmacao", "1"},          {"excluido", "N"},
  };
  std::string columns;
  for (const auto& [name, value] : row) columns += (columns.empty() ? "" : " || '|' || ") + name;
  // Ids are handed out again from 1000 in the same order of cases, which is what pairs each row
  // with its case.
  std::int64_t id = 1000;
  for (const auto& k : cases) {
    std::string expected;
    // Only the spoiled column takes its clean value. For valorentrada the result is 7|D1|Outro
    // programa|3|0.0|2.5|1|N.
    for (const auto& [name, value] : row) expected += (expected.empty() ? "" : "|") + (name == k.column ? k.clean : value);
    EXPECT_EQ(column(*c, fmt::format("SELECT {} FROM fluxo WHERE codigofluxo = {}", columns, id++)),
              std::vector<std::string>{expected})
        << k.column << " " << k.dirty;
  }
  // INDEXED BY makes SQLite reject the statement if it cannot use that index, instead of scanning
  // the table. A partial index is usable only when the WHERE clause implies its condition, so the
  // terms are spelled out in full.
  EXPECT_EQ(column(*c, "SELECT COUNT(*) FROM fluxo INDEXED BY fluxo_a_normalizar WHERE valorentrada IS NULL OR "
                       "valorsaida IS NULL OR confirmacao IS NULL OR codigocontas IS NULL OR codigoplanodecontas IS "
                       "NULL OR numerodocumento IS NULL OR historico IS NULL OR excluido IS NULL OR excluido = ''")
                .front(),
            "0");
  c.reset();
  fs::remove_all(dir);
}

TEST(Startup, ANonDatabaseFileIsFatal) {
  auto dir = testing_support::makeTempFolder("startup");
  // The temporary stream closes at the end of this statement, so all 4096 bytes are written before
  // the server opens the file. They do not begin with SQLite's header.
  std::ofstream(dir / "varlo.sqlite") << std::string(4096, 'x');
  TestServer s({.dataDir = dir, .waitReady = false});
  // Waiting for the exit first means the error text read next is complete.
  EXPECT_EQ(s.waitExit(), 1);
  auto err = s.stderrText();
  EXPECT_NE(err.find("Erro fatal ao inicializar banco de dados: falha ao"), std::string::npos) << err;
  // The multiline flag lets ^ match at the start of any line, so the dated message need not be the
  // first one logged.
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Erro fatal)", std::regex::multiline)))
      << err;
  fs::remove_all(dir);
}

TEST(Startup, PortSettingWinsAndAbsoluteDatabasePathIsKept) {
  auto other = testing_support::makeTempFolder("startup-db");
  int envPort = testing_support::freePort();
  // The fixture passes -port <its own>; PORT must win over it.
  TestServer s({.env = {{"PORT", std::to_string(envPort)}}, .args = {"-db", (other / "books.sqlite").string()},
                .waitReady = false});
  httplib::Client c("127.0.0.1", envPort);
  bool up = false;
  // Up to 200 tries with 25 ms between them, about five seconds of waiting, since the fixture was
  // told not to wait. Any HTTP answer counts as up.
  for (int i = 0; i < 200 && !up; ++i) {
    up = static_cast<bool>(c.Get("/api/ping"));
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(up);
  EXPECT_TRUE(fs::exists(other / "books.sqlite"));
  // The absolute path replaces the default file rather than adding to it: nothing is created in
  // the data folder.
  EXPECT_FALSE(fs::exists(s.dataDir / "varlo.sqlite"));
  s.stop();
  fs::remove_all(other);
}

// A number no port can have is still the base of the search, which then fails
// naming it; it never quietly becomes 8080.
TEST(Startup, PortOutOfRangeFailsNamingIt) {
  for (const char* port : {"70000", "-100"}) {
    TestServer s({.env = {{"PORT", port}}, .waitReady = false});
    EXPECT_EQ(s.waitExit(std::chrono::seconds(20)), 1) << port;
    auto err = s.stderrText();
    std::string base = port;
    // The search spans 50 ports above the base, so 70000 must be reported with 70050, and -100
    // with -50.
    std::string last = std::to_string(std::stoll(base) + 50);
    EXPECT_NE(err.find("Erro ao inicializar porta de rede: não foi possível encontrar nenhuma porta livre entre " + base +
                       " e " + last),
              std::string::npos)
        << err;
  }
}

TEST(Startup, ASecondInstanceTakesThePortOver) {
  TestServer first;
  // Same port: the newcomer asks the first to leave and serves in its place.
  ServerOptions opts;
  // A folder of its own keeps the newcomer off the first server's database, so the port is all
  // they contend for.
  opts.dataDir = testing_support::makeTempFolder("handover");
  opts.env = {{"PORT", std::to_string(first.port)}};
  opts.waitReady = false;
  TestServer newcomer(opts);
  // Exit code 0 shows that the first server left in an orderly way. Once it is gone, an answer on
  // the port below can only come from the newcomer.
  EXPECT_EQ(first.waitExit(std::chrono::seconds(10)), 0);
  bool served = false;
  for (int i = 0; i < 200 && !served; ++i) {
    auto r = httplib::Client("127.0.0.1", first.port).Get("/api/ping");
    served = r && r->status == 200 && r->body.find("varlo-app") != std::string::npos;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(served);
  auto err = newcomer.stderrText();
  EXPECT_NE(err.find("Detectada instância anterior do Varlo rodando na porta " + std::to_string(first.port)), std::string::npos) << err;
  EXPECT_NE(newcomer.stdoutText().find(":" + std::to_string(first.port) + "/login"), std::string::npos);
  newcomer.stop();
  fs::remove_all(opts.dataDir);
}

TEST(Startup, APortHeldByAnotherProgramMovesToTheNextFreeOne) {
  // Another program answers 404 on the port: no exit request, the next free port is used.
  httplib::Server other;
  int port = other.bind_to_any_port("0.0.0.0");
  // listen_after_bind blocks until stop is called, so it needs its own thread; the port is already
  // bound by then.
  std::thread serving([&] { other.listen_after_bind(); });
  ServerOptions opts;
  opts.env = {{"PORT", std::to_string(port)}};
  opts.waitReady = false;
  TestServer s(opts);
  std::string err;
  for (int i = 0; i < 200 && err.find("Utilizando porta alternativa") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    err = s.stderrText();
  }
  EXPECT_NE(err.find("Aviso: A porta " + std::to_string(port) + " já está em uso"), std::string::npos) << err;
  EXPECT_EQ(err.find("Detectada instância anterior"), std::string::npos);
  EXPECT_NE(err.find("Procurando próxima porta disponível..."), std::string::npos);
  // The other program must survive: a server that mistook it for an earlier instance would have
  // asked it to leave.
  EXPECT_TRUE(other.is_running());
  s.stop();
  other.stop();
  // stop makes the listening call return. The thread must be joined before it goes out of scope,
  // because destroying a joinable std::thread terminates the process.
  serving.join();
}
