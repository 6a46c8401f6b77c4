// The table import cannot hurt the books: replacing takes a safety backup
// first (and refuses without one) after a confirmation that names the tables,
// a value that does not read as what its column holds refuses the whole file,
// the ledger's own CSV export comes back as the same entries, and every
// message is in the page's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/strings.h"
#include "support/server_database.h"

using testing_support::TestServer;
namespace fs = std::filesystem;

namespace {

// A name such as 2026_01_05_10_30_00_varlo_auto_antes_importacao.sqlite matches, also with a
// counter like _2 before the extension. It is used with regex_match, so nothing may stand before
// or after it.
const std::regex kSafetyName(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_varlo_auto_antes_importacao(_\d+)?\.sqlite)");

// The language travels with the request headers, which lets one form be sent in several languages
// unchanged.
httplib::Headers scriptHeaders(const std::string& lang = "pt") {
  auto h = TestServer::adminHeaders(lang);
  h.emplace("X-Requested-With", "XMLHttpRequest");
  return h;
}

// The target is always fluxo. The replace value is passed on as given: "1" and "on" replace, "0"
// appends.
httplib::MultipartFormDataItems upload(const std::string& content, const std::string& replace,
                                       const std::string& filename = "dados.csv") {
  return {{"file", content, filename, "text/csv"},
          {"use_existing", "0", "", ""},
          {"replace_all", replace, "", ""},
          {"table_name", "fluxo", "", ""}};
}

class ImportSafetyHttp : public testing_support::ServerDatabaseTest {
 protected:
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    exec("DELETE FROM fluxo");
    // Row 3, for example, is dated 2026-01-03, reads "antigo 3" and has an income of 30. The day
    // is written behind a fixed 0, so the loop must not go past 9.
    for (int i = 1; i <= 5; ++i)
      exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, valorentrada, valorsaida) "
           "VALUES (?, 1, '2026-01-0" + std::to_string(i) + " 00:00:00', ?, ?, 0)",
           {std::int64_t{i}, "antigo " + std::to_string(i), double(i) * 10});
  }
  nlohmann::json postJson(const httplib::MultipartFormDataItems& items, const std::string& lang = "pt",
                          int status = 200) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. A
    // request without an answer gives a null JSON value, so the caller's own checks fail instead
    // of a dereference here.
    auto r = server_.client().Post("/importar_fluxo", scriptHeaders(lang), items);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, status) << r->body;
    return nlohmann::json::parse(r->body);
  }
  // This is the snapshot that tests compare before and after an import. It joins text and income
  // in number order, as in "antigo 1=10.0|antigo 2=20.0", and an empty table gives an empty
  // string. An entry whose text or income is NULL drops out, because joining with NULL gives NULL
  // and group_concat skips it.
  std::string ledger() {
    return text("SELECT group_concat(historico || '=' || valorentrada, '|') FROM (SELECT * FROM fluxo ORDER BY "
                "codigofluxo)")
        .value_or("");
  }
  // With the error code passed in, a missing backup folder gives an empty list instead of an
  // exception. Only names of import safety copies count, so other files in the folder do not
  // disturb the checks.
  std::vector<std::string> safetyBackups() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(server_.dataDir / "backups", ec))
      if (std::regex_match(e.path().filename().string(), kSafetyName)) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(ImportSafetyHttp, ReplacingTakesASafetyBackupThatBringsTheOldLedgerBack) {
  const std::string before = ledger();
  // The rest of the test returns to this state, so it stops here if the seeded rows are not as
  // expected.
  ASSERT_EQ(before, "antigo 1=10.0|antigo 2=20.0|antigo 3=30.0|antigo 4=40.0|antigo 5=50.0");

  // The question asked first names the table and how many records it holds.
  auto question = server_.client().Get("/importar_fluxo/confirmacao?table_name=fluxo&ext=.csv", scriptHeaders());
  ASSERT_TRUE(question);
  // The 5 is the number of rows made in SetUp. The question is a separate GET, and the import that
  // follows still finds these rows.
  EXPECT_EQ(nlohmann::json::parse(question->body)["confirm"],
            "Substituir os registros existentes apaga os 5 registros da tabela fluxo e grava os do arquivo no "
            "lugar. Uma cópia de segurança do banco é feita antes. Continuar?");
  auto english = server_.client().Get("/importar_fluxo/confirmacao?table_name=todas&ext=.mdb", scriptHeaders("en"));
  ASSERT_TRUE(english);
  // Only fluxo has a count this test controls; the other two tables match with whatever number
  // they hold.
  EXPECT_TRUE(std::regex_search(nlohmann::json::parse(english->body)["confirm"].get<std::string>(),
                                std::regex("^Replacing the existing records deletes the \\d+ records of table contas, "
                                           "the \\d+ records of table planodecontas and the 5 records of table fluxo")));

  auto answer = postJson(upload("historico;valorentrada\nnovo A;1\nnovo B;2\n", "1"));
  const std::string message = answer["message"];
  std::smatch named;
  // The name is taken from the very end of the message, so the restore below uses exactly the copy
  // the user was told about.
  ASSERT_TRUE(std::regex_search(message, named, std::regex("Cópia de segurança feita antes: (\\S+)$"))) << message;
  EXPECT_TRUE(std::regex_match(named[1].str(), kSafetyName)) << named[1];
  // Only the two rows of the file remain, so the five old entries can come back from nowhere but
  // the copy.
  EXPECT_EQ(ledger(), "novo A=1.0|novo B=2.0");

  // Restoring that copy from the backup page brings the five entries back.
  auto restored = server_.client().Post(
      "/backup", TestServer::adminHeaders(), httplib::Params{{"executar_restauracao", "1"}, {"arquivo_backup", named[1]}});
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->status, 200);
  // The restore changes the database behind the server, so the test opens the file again and reads
  // the ledger through the new connection, not the one it held before.
  auto reopened = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
  ASSERT_TRUE(reopened);
  db_ = std::move(*reopened);
  EXPECT_EQ(ledger(), before);

  // A plain form post that replaces takes (and names) its own copy too; appending takes none.
  auto plain = server_.client().Post("/importar_fluxo", TestServer::adminHeaders(), upload("historico\nC\n", "on"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 303);
  // Two copies in the same second are kept apart by a counter ("..._2.sqlite").
  EXPECT_TRUE(std::regex_search(plain->get_header_value("Location"),
                                std::regex(R"(_varlo_auto_antes_importacao(_\d+)?\.sqlite)")))
      << plain->get_header_value("Location");
  EXPECT_EQ(text("SELECT group_concat(historico) FROM fluxo"), "C");
  // The copies made so far are removed, so that an empty list after the append proves that
  // appending made none.
  fs::remove_all(server_.dataDir / "backups");
  auto appended = postJson(upload("historico\nD\n", "0"));
  // The exact text has neither the sentence about replaced records nor a backup name.
  EXPECT_EQ(appended["message"], "Importação concluída! fluxo: 1 lidos/1 inseridos");
  EXPECT_TRUE(safetyBackups().empty());
}

TEST_F(ImportSafetyHttp, WithoutASafetyBackupNothingIsReplaced) {
  // The backup folder lies under a plain file: no copy can be written there.
  std::ofstream(server_.dataDir / "plain-file") << "x";
  // INSERT OR REPLACE sets the folder whether or not the key already has a row.
  exec("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', ?)",
       {(server_.dataDir / "plain-file" / "copias").string()});
  const std::string before = ledger();
  for (const std::string lang : {"pt", "en"}) {
    auto answer = postJson(upload("historico;valorentrada\nnovo;1\n", "1"), lang, 400);
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(
        lang == "pt" ? "Importação recusada: não foi possível fazer a cópia de segurança"
                     : "Import refused: the safety backup could not be taken"))
        << answer["error"];
  }
  // Both attempts asked for replacement, and all five entries are still there unchanged.
  EXPECT_EQ(ledger(), before);
}

TEST_F(ImportSafetyHttp, AValueThatIsNotADateOrANumberRefusesTheWholeFile) {
  const std::string before = ledger();
  struct Case {
    const char* csv;
    const char* lang;
    const char* error;
  };
  // Row numbers count the header as 1, so the second record is row 3. The first case fails because
  // there is no month 15, the second because February has no day 30, and "1.234.567,8.9" because
  // its separators fit no single way of writing a number. The column is named as the file spells
  // it, including the capital in Valorentrada.
  const Case cases[] = {
      {"historico,datamovimento,valorentrada\nA,15/12/2026,1\nB,12/15/2026,\"1,234.56\"\n", "pt",
       "linha 3, coluna datamovimento: '12/15/2026' não é uma data válida. Nada foi importado."},
      {"historico,datamovimento,valorentrada\nA,2026-02-30,1\n", "en",
       "row 2, column datamovimento: '2026-02-30' is not a valid date. Nothing was imported."},
      {"historico;Valorentrada\nA;12,50\nB;doze\n", "es",
       "fila 3, columna Valorentrada: 'doze' no es un número. No se importó nada."},
      {"historico;valorsaida\nA;1.234.567,8.9\n", "pt",
       "linha 2, coluna valorsaida: '1.234.567,8.9' não é um valor numérico. Nada foi importado."},
      {"historico;datamovimento\nA;ontem\n", "en",
       "row 2, column datamovimento: 'ontem' is not a valid date. Nothing was imported."},
  };
  for (const auto& c : cases) {
    auto answer = postJson(upload(c.csv, "0"), c.lang, 400);
    // Only the end of the message is compared, after a colon, because the words before it are not
    // the subject here.
    EXPECT_TRUE(answer["error"].get<std::string>().ends_with(std::string(": ") + c.error)) << answer["error"];
  }
  // The files were sent in append mode, so a valid first row, such as A in the first case, would
  // show up here if it had been kept.
  EXPECT_EQ(ledger(), before);
  EXPECT_TRUE(safetyBackups().empty());

  // What reads is stored as the file meant it: the last separator is the
  // decimal one, a lone comma is decimal, day-first dates stay day-first.
  exec("DELETE FROM fluxo");
  // Amounts that contain a comma are quoted, since the comma also separates the fields. "1,234.56"
  // and "1.234,56" both become 1234.56, and "R$ 2.000,00" becomes 2000.0.
  postJson(upload("historico,datamovimento,valorentrada,valorsaida\n"
                  "US,2026-12-15,\"1,234.56\",\"2,000.00\"\n"
                  "BR,15/12/2026,\"1.234,56\",\"R$ 2.000,00\"\n"
                  "Legado,05/03/24 10:30,\"1,5\",0\n",
                  "0"));
  // The day-first 15/12/2026 is stored as 2026-12-15, and 05/03/24 10:30 keeps its time as
  // 2024-03-05 10:30. Sorting by number gives the rows in the order of the file.
  EXPECT_EQ(text("SELECT group_concat(historico || '=' || datamovimento || '=' || valorentrada || '=' || valorsaida, "
                 "'|') FROM (SELECT * FROM fluxo ORDER BY codigofluxo)"),
            "US=2026-12-15=1234.56=2000.0|BR=2026-12-15=1234.56=2000.0|Legado=2024-03-05 10:30=1.5=0.0");
}

TEST_F(ImportSafetyHttp, TheLedgersOwnExportComesBackAsTheSameEntriesInEveryLanguage) {
  exec("DELETE FROM fluxo");
  // The box names hold a comma, quotes and a leading space. They come back right only if the
  // export quotes them and the import neither trims nor splits them.
  exec("INSERT OR REPLACE INTO contas (codigocontas, descricao, administrador) VALUES (7, 'Banco, Conta \"A\"', 0), (8, ' Caixa Loja', 1)");
  exec("INSERT OR REPLACE INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (41, 'Vendas', 'VND')");
  exec("INSERT INTO fluxo (codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, valorentrada, "
       "valorsaida, dataocorrencia, confirmacao, usuario, datacadastro, dataatualizacao, excluido) VALUES "
       "(7, '2026-03-01 00:00:00', 'NF 1', 'Venda, à vista', 41, 1234.5, 0, '2026-03-02 00:00:00', 1, 'ana', "
       "'2026-03-01 09:00:00', '2026-03-01 10:00:00', 'N'),"
       "(8, '2026-03-03 00:00:00', '', ' Aluguel \"março\"', 41, 0, 800, '2026-03-03 00:00:00', 0, 'rui', "
       "'2026-03-03 09:00:00', '2026-03-03 09:30:00', 'N')");
  // The entry number is left out, because a replaced ledger may be numbered anew. The two entries
  // have different dates, so sorting by date gives one definite order. As before, a NULL in any
  // joined column would drop the whole entry from the result.
  const std::string entries =
      "SELECT group_concat(codigocontas || '|' || datamovimento || '|' || numerodocumento || '|' || historico || '|' "
      "|| codigoplanodecontas || '|' || valorentrada || '|' || valorsaida || '|' || dataocorrencia || '|' || "
      "confirmacao || '|' || usuario || '|' || datacadastro || '|' || dataatualizacao, '\n') FROM (SELECT * FROM "
      "fluxo WHERE excluido = 'N' ORDER BY datamovimento)";
  const std::string before = text(entries).value_or("");
  auto exported = server_.client().Get("/api/export/csv", TestServer::adminHeaders());
  ASSERT_TRUE(exported);
  ASSERT_EQ(exported->status, 200);
  const std::string file = exported->body;
  const std::string fixedHeader =
      "Caixa,Data Movimento,Documento,Historico,Conta,Entrada,Saida,Data Ocorrencia,Status,Usuario,Data "
      "Cadastro,Data Atualizacao";
  ASSERT_TRUE(file.starts_with(fixedHeader + "\n")) << file;
  // The remainder starts with the line break after the header, so any header put in front of it
  // makes a complete file.
  const std::string rows = file.substr(fixedHeader.size());

  // The same file under the fixed headers and under the grid's headings of each language.
  const std::pair<const char*, std::string> headers[] = {
      {"pt", fixedHeader},
      {"en", "Cash Box,Date,Document,Description,Category,Income,Expense,Due Date,Status,User,Created,Updated"},
      {"es", "Caja,Fecha Mov.,Documento,Concepto,Cuenta,Entrada,Salida,Vencimiento,Estado,Usuario,Fecha de "
             "Creación,Fecha Actualización"},
  };
  // Each round replaces what the previous one wrote, so every language is compared with the same
  // original entries and not with a growing table.
  for (const auto& [lang, header] : headers) {
    postJson(upload(header + rows, "1", "fluxo_de_caixa.csv"), lang);
    EXPECT_EQ(text(entries), before) << lang;
    // The count catches a row that the joined text could hide, namely one with a NULL in a joined
    // column.
    EXPECT_EQ(text("SELECT COUNT(*) FROM fluxo"), "2") << lang;
  }

  // A box the database does not know is refused by name, with its row.
  auto answer = postJson(upload(fixedHeader + "\nCofre,2026-03-01,,x,VND,1.00,0.00,2026-03-01,0,ana,,\n", "0"), "en",
                         400);
  // The first record is row 2, and the column is named by the heading in the file. Comparing the
  // whole sentence also shows that the refusal follows the request's language, not that of the
  // headings.
  EXPECT_EQ(answer["error"], "Could not write the data of table 'fluxo': row 2, column Caixa: there is no cash box "
                             "'Cofre'. Nothing was imported.");
}

TEST_F(ImportSafetyHttp, EveryRefusalAndTheDialogSpeakThePagesLanguage) {
  struct Case {
    const char* lang;
    const char* error;
    const char* title;
  };
  const Case cases[] = {
      {"pt", "Formato não suportado (.xlsx). Envie um arquivo .mdb, .accdb ou .csv.", "Importar tabelas (Access .mdb / .csv)"},
      {"en", "Unsupported format (.xlsx). Send a .mdb, .accdb or .csv file.", "Import Tables (Access .mdb / .csv)"},
      {"es", "Formato no admitido (.xlsx). Envíe un archivo .mdb, .accdb o .csv.", "Importar tablas (Access .mdb / .csv)"},
  };
  for (const auto& c : cases) {
    auto answer = postJson(upload("PK", "0", "planilha.xlsx"), c.lang, 400);
    EXPECT_EQ(answer["error"], c.error);
    auto width = postJson(upload("historico,valorentrada\nA,1\nB,2,3\n", "0"), c.lang, 400);
    // The Portuguese phrase must appear for pt and be absent for the other two, which one
    // comparison of two truth values covers. The std::string makes it compare text, not pointers.
    EXPECT_EQ(width["error"].get<std::string>().find("registro da linha") == std::string::npos, c.lang != std::string("pt"))
        << width["error"];

    std::ofstream(server_.dataDir / ".enable_import") << "";
    auto page = server_.client().Get("/?modal_import=1", TestServer::adminHeaders(c.lang));
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(c.title), std::string::npos) << c.lang;
    // The search is case-sensitive, so it concerns the capitalised word and not a file name in
    // lower case.
    EXPECT_EQ(page->body.find("Parvel"), std::string::npos) << c.lang;
    // Replacing is a choice the user makes, not the default.
    EXPECT_EQ(page->body.find("name=\"replace_all\" value=\"1\" checked"), std::string::npos);
  }
}

}  // namespace
