// The command-line import on the real executable: the banner, the progress
// lines of each table, the closing line, and the fatal line of a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "db/sqlite.h"
#include "support/http_server.h"

using testing_support::TestServer;
namespace fs = std::filesystem;

namespace {

const std::string kNwind = std::string(VARLO_SOURCE_DIR) + "/../shared/fixtures/access/nwind.mdb";
// The parentheses matter: with braces the two values would be taken as a list of characters,
// giving "<=" instead of sixty equals signs.
const std::string kRule60(60, '=');

// The result of one finished import. The folder is left on disk so a test can look into it, and
// the test removes it afterwards.
struct Run {
  int status;
  std::string out, err;
  fs::path dir;
};

// The files are written before the program starts, so it finds them in its data folder. Readiness
// is not awaited because an import runs to its end and exits; the exit is awaited for up to 30
// seconds, and only then is the output collected.
Run runImport(const std::vector<std::string>& args, const std::map<std::string, std::string>& files = {}) {
  auto dir = testing_support::makeTempFolder("cli-import");
  for (const auto& [name, content] : files) std::ofstream(dir / name, std::ios::binary) << content;
  TestServer s({.args = args, .dataDir = dir, .waitReady = false});
  // What comes before the banner (warnings about pages) is not the import's.
  const int status = s.waitExit(std::chrono::seconds(30));
  std::string out = s.stdoutText();
  // Everything before the first rule line is cut. If there is no rule line the text stays whole,
  // so a failed comparison still shows what was printed.
  if (auto at = out.find(kRule60); at != std::string::npos) out.erase(0, at);
  return {status, out, s.stderrText(), dir};
}

// Builds the expected opening, from rule to rule, for an exact comparison. The tables are given as
// the program prints them, joined by a comma and a space.
std::string banner(const std::string& source, const std::string& tables, const fs::path& dir) {
  return kRule60 + "\n📦 Migração de dados do Access para o Varlo\n Arquivo de Origem: " + source +
         "\n Tabelas selecionadas: " + tables + "\n Banco SQLite: " + (dir / "varlo.sqlite").string() + "\n" + kRule60 +
         "\n";
}

}  // namespace

TEST(ImportCli, AnAccessTableIsExtractedAndItsFailureEndsTheProcess) {
  // The table list carries blanks and empty entries on purpose: " Shippers , ," must come out in
  // the banner as just "Shippers".
  auto r = runImport({"-import-mdb", kNwind, "-import-tabela", " Shippers , ,"});
  EXPECT_EQ(r.status, 1);
  // The comparison covers the whole output, so it also shows that no success or closing line
  // follows the failed insert.
  EXPECT_EQ(r.out, banner(kNwind, "Shippers", r.dir) + "➜ Extraindo tabela 'Shippers' de '" + kNwind +
                       "'...\n"
                       "➜ Inserindo 3 registros na tabela 'Shippers'...\n");
  // Only the timestamp's form and the fixed wording are matched; the database's own message after
  // the last colon is left open.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Erro durante a importação: erro ao inserir registros na tabela 'Shippers': )")))
      << r.err;

  // "all" reads contas first, which this database lacks.
  auto all = runImport({"-import-mdb", kNwind, "-import-tabela", "all"});
  EXPECT_EQ(all.status, 1);
  // The output ends with the first table's extraction line, so planodecontas and fluxo are not
  // tried once contas has failed.
  EXPECT_EQ(all.out, banner(kNwind, "contas, planodecontas, fluxo", all.dir) + "➜ Extraindo tabela 'contas' de '" +
                         kNwind + "'...\n");
  EXPECT_NE(all.err.find("Erro durante a importação: falha ao extrair tabela 'contas': falha ao exportar tabela "
                         "'contas' do MDB: Error: Table contas does not exist in this database.\n"),
            std::string::npos)
      << all.err;
  fs::remove_all(r.dir);
  fs::remove_all(all.dir);
}

TEST(ImportCli, AFileOfTheWorkingFolderIsImportedTableByTable) {
  // The amounts use a decimal comma, so they are quoted to keep that comma from splitting the
  // field. 1.234,56 must be stored as 1234.56 and 0,50 as 0.5, which the query further down
  // confirms.
  const std::string csv = "codigofluxo,historico,valorentrada\n1,Venda,\"1.234,56\"\n2,Troco,\"0,50\"\n";
  auto r = runImport({"-import-mdb", "entrada.csv", "-import-tabela", "fluxo"}, {{"entrada.csv", csv}});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string source = (r.dir / "entrada.csv").string();
  // Replacing (the default) copies the database aside just before the table is emptied.
  const std::regex safetyLine(R"(✔ Cópia de segurança feita antes: (\d{4}(_\d\d){5}_varlo_auto_antes_importacao(_\d+)?\.sqlite)\n)");
  // The match refers into r.out instead of copying it, so r.out must stay unchanged while copy is
  // used. Group 1 is the file name: a year, five two-digit groups, the fixed words and an optional
  // number.
  std::smatch copy;
  ASSERT_TRUE(std::regex_search(r.out, copy, safetyLine)) << r.out;
  EXPECT_TRUE(fs::exists(r.dir / "backups" / copy[1].str()));
  // The copy's name changes with each run, so its line is replaced by a fixed mark. The exact
  // comparison then also proves its place, after the insert is announced and before the table's
  // success line.
  EXPECT_EQ(std::regex_replace(r.out, safetyLine, "[copy]\n"),
            banner(source, "fluxo", r.dir) + "➜ Extraindo tabela 'fluxo' de '" + source +
                "'...\n"
                "➜ Inserindo 2 registros na tabela 'fluxo'...\n"
                "[copy]\n"
                "✔ Tabela 'fluxo': 2 registros inseridos com sucesso!\n" +
                kRule60 + "\n✔ Migração das tabelas concluída com sucesso!\n" + kRule60 + "\n");
  auto conn = db::Connection::open((r.dir / "varlo.sqlite").string());
  ASSERT_TRUE(conn);
  // The inner query sorts the rows so that they are joined in the order of codigofluxo.
  auto total = (*conn)->scalar("SELECT group_concat(historico || '=' || valorentrada) FROM (SELECT * FROM fluxo ORDER BY codigofluxo)");
  // Two things are checked in turn, that the query succeeded and that it gave a value, before both
  // layers are removed below.
  ASSERT_TRUE(total && *total);
  EXPECT_EQ(db::asText(**total), "Venda=1234.56,Troco=0.5");

  // A source without rows is announced and changes nothing.
  auto empty = runImport({"-import-mdb", "vazio.csv", "-import-tabela", "fluxo"}, {{"vazio.csv", "historico\n"}});
  // The file holds only its header line, which counts as a normal end and not as a failure.
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_NE(empty.out.find("⚠️  Tabela 'fluxo' não possui registros no arquivo.\n"), std::string::npos) << empty.out;

  // Appending takes no copy; a replace that cannot take one replaces nothing.
  auto appended = runImport({"-import-mdb", "entrada.csv", "-import-tabela", "fluxo", "-import-replace=false"},
                            {{"entrada.csv", csv}});
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_FALSE(std::regex_search(appended.out, safetyLine)) << appended.out;

  // No file named and no legacy database in the folder.
  auto none = runImport({"-importar"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Erro: Nenhum arquivo Access (.mdb/.accdb) encontrado na pasta atual. Especifique com "
                          "-import-mdb <caminho>."),
            std::string::npos)
      << none.err;
  for (const auto& d : {r.dir, empty.dir, none.dir, appended.dir}) fs::remove_all(d);
}

TEST(ImportCli, AReplaceThatCannotTakeItsSafetyBackupReplacesNothing) {
  // A database whose backup folder lies under a plain file: no copy can be written there.
  const auto prepared = testing_support::makeTempFolder("cli-prepared");
  {
    auto conn = db::Connection::open((prepared / "varlo.sqlite").string());
    ASSERT_TRUE(conn);
    // The backup folder is set to arquivo-comum/copias, and the run below puts a plain file at
    // arquivo-comum, so that folder cannot be created. The row 'guardado' is the one that must
    // survive.
    ASSERT_TRUE((*conn)->exec(
        "CREATE TABLE configuracoes (chave TEXT PRIMARY KEY, valor TEXT, atualizado_em DATETIME);"
        "INSERT INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', 'arquivo-comum/copias');"
        "CREATE TABLE fluxo (codigocontas INTEGER, codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT, datamovimento DATETIME, "
        "numerodocumento VARCHAR(20), historico VARCHAR(200), codigoplanodecontas INTEGER, valorentrada FLOAT, "
        "valorsaida FLOAT, dataocorrencia DATETIME, datacadastro DATETIME, confirmacao INTEGER DEFAULT 0, observacao "
        "VARCHAR(510), usuario VARCHAR(80), dataatualizacao DATETIME, datainclusao DATETIME, excluido CHAR(1) NOT NULL "
        "DEFAULT 'N', conta VARCHAR(30));"
        "INSERT INTO fluxo (codigofluxo, historico) VALUES (1, 'guardado');"));
    (void)(*conn)->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // Only the main database file is carried into the import's folder. The checkpoint above moves
  // what is still in the write-ahead log into that file, and the block closes the connection
  // before it is read; rows left in the log would be missing from the copy.
  const std::string database = testing_support::readFile(prepared / "varlo.sqlite");
  fs::remove_all(prepared);

  auto r = runImport({"-import-mdb", "entrada.csv", "-import-tabela", "fluxo"},
                     {{"varlo.sqlite", database}, {"arquivo-comum", "x"}, {"entrada.csv", "historico\nnovo\n"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Erro durante a importação: erro ao inserir registros na tabela 'fluxo': Importação recusada: "
                       "não foi possível fazer a cópia de segurança antes de substituir os registros"),
            std::string::npos)
      << r.err;
  auto conn = db::Connection::open((r.dir / "varlo.sqlite").string());
  ASSERT_TRUE(conn);
  // Filtering on the two known texts tells the outcomes apart: "guardado" means nothing was
  // replaced, "novo" that the table was emptied and refilled, and "guardado,novo" that the row was
  // added beside the old one.
  auto kept = (*conn)->scalar(
      "SELECT group_concat(historico) FROM (SELECT historico FROM fluxo WHERE historico IN ('guardado', 'novo') "
      "ORDER BY codigofluxo)");
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(db::asText(**kept), "guardado");
  fs::remove_all(r.dir);
}
