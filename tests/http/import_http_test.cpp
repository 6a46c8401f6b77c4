// The import endpoint on the real executable: CSV and real Access uploads
// (through the real mdb-export), both answer forms, the refusals, and the
// temporary files that every request must leave behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/strings.h"
#include "http/helpers.h"
#include "support/raw_http.h"
#include "support/server_database.h"

using namespace std::chrono_literals;
using testing_support::RawConnection;
using testing_support::TestServer;
namespace fs = std::filesystem;

namespace {

// The path starts from the source folder compiled into the test, so the fixture is found from any
// working folder. The file lies one level above that folder, in shared.
const std::string kNwind = std::string(VARLO_SOURCE_DIR) + "/../shared/fixtures/access/nwind.mdb";

// The two rows write the same kinds of value differently: a currency sign with a thousands point
// and a two-digit year, then a bare decimal comma and a year-first date. Semicolons separate the
// fields, so the decimal commas need no quotes. Tests count on exactly two rows with codes 1 and
// 2.
const std::string kCsv =
    "codigofluxo;historico;valorentrada;datamovimento\n"
    "1;Venda balcão;R$ 1.234,56;05/03/24\n"
    "2;Recebimento & cia <b>;10,5;2024-03-06\n";

// The part after "do MDB: " is the error of the export tool itself. Tests compare the whole
// sentence for equality, so other wording from the tool fails them.
std::string missingTable(const std::string& table) {
  return "falha ao exportar tabela '" + table + "' do MDB: Error: Table " + table + " does not exist in this database.";
}

// This header is what makes the endpoint answer in JSON. The same form without it, and without
// ajax=1, is answered by a 303 redirect.
httplib::Headers scriptHeaders() {
  auto h = TestServer::adminHeaders();
  h.emplace("X-Requested-With", "XMLHttpRequest");
  return h;
}

// The query value a redirect to the main page carries, decoded.
std::string redirectValue(const httplib::Result& r, const std::string& name) {
  // The result is dereferenced here, so callers first assert that the request got an answer.
  std::string location = r->get_header_value("Location");
  auto q = location.find('?');
  // A redirect without a query and one that lacks the name both give an empty string, which no
  // expected message equals.
  if (q == std::string::npos) return "";
  for (auto& [k, v] : http::parseQuery(location.substr(q + 1)))
    if (k == name) return v;
  return "";
}

// The helpers build and send the form, while exec and text reach the server's database directly.
// Tests can thus seed rows and check the outcome without relying on the endpoint's own answer.
class ImportHttp : public testing_support::ServerDatabaseTest {
 protected:
  httplib::Result post(const httplib::MultipartFormDataItems& items, const httplib::Headers& headers,
                       const std::string& path = "/importar_fluxo") {
    return server_.client().Post(path.c_str(), headers, items);
  }
  // The defaults ask for every table and for replacement, so a test that wants to append has to
  // pass "0" itself.
  static httplib::MultipartFormDataItems upload(const std::string& filename, const std::string& content,
                                                const std::string& table = "todas", const std::string& replace = "1") {
    return {{"file", content, filename, "application/octet-stream"},
            {"use_existing", "0", "", ""},
            {"replace_all", replace, "", ""},
            {"table_name", table, "", ""}};
  }
  // The name is joined into the SQL as it stands, so it must be a plain table name. A query
  // without a value gives "?", which matches no expected count.
  std::string count(const std::string& table) { return text("SELECT COUNT(*) FROM " + table).value_or("?"); }
};

}  // namespace

TEST_F(ImportHttp, ScriptRequestsGetJsonAndPlainPostsARedirectToTheOpenDialog) {
  // One known old row tells the modes apart: replacing it with the two file rows leaves 2, while
  // appending would leave 3.
  exec("DELETE FROM fluxo");
  exec("INSERT INTO fluxo (codigofluxo, historico) VALUES (9, 'antigo')");
  const std::string done =
      "Importação concluída! fluxo: 2 lidos/2 inseridos (Os registros anteriores foram substituídos).";

  // The upper-case extension checks that the file type is recognised whatever its case.
  auto script = post(upload("dados.CSV", kCsv), scriptHeaders());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "application/json; charset=utf-8");
  auto answer = nlohmann::json::parse(script->body);
  // Replacing names the safety backup it took first.
  const std::regex replaced(std::regex_replace(done, std::regex(R"([.()!|/])"), R"(\$&)") +
                            R"( Cópia de segurança feita antes: \d{4}(_\d\d){5}_varlo_auto_antes_importacao(_\d+)?\.sqlite)");
  // The fixed sentence has its dots and parentheses escaped, so they match only themselves. The
  // rest describes a file name with a four-digit group and five two-digit groups, such as
  // 2026_01_05_10_30_00, because the time of the copy cannot be known beforehand.
  EXPECT_TRUE(std::regex_match(answer["message"].get<std::string>(), replaced)) << answer["message"];
  // With the varying message gone, the remaining object is compared as a whole, so a missing or
  // additional field fails too.
  answer.erase("message");
  EXPECT_EQ(answer, nlohmann::json::parse(R"({"success": true, "read_count": 2, "inserted_count": 2})"));
  // The inner query sorts before the texts are joined, which keeps the result independent of
  // storage order. The ampersand and the tag must be stored as written, not in escaped form.
  EXPECT_EQ(text("SELECT group_concat(historico, '|') FROM (SELECT historico FROM fluxo ORDER BY codigofluxo)"),
            "Venda balcão|Recebimento & cia <b>");
  // From "R$ 1.234,56" the currency sign and the thousands point are dropped and the comma becomes
  // the decimal point, giving 1234.56.
  EXPECT_EQ(text("SELECT valorentrada FROM fluxo WHERE codigofluxo = 1"), "1234.56");

  // ajax=1 in the query counts as a script request too; append mode keeps what is there.
  auto ajax = post(upload("dados.txt", kCsv, "fluxo", "0"), TestServer::adminHeaders(), "/importar_fluxo?ajax=1");
  ASSERT_TRUE(ajax);
  EXPECT_EQ(ajax->status, 200);
  EXPECT_EQ(nlohmann::json::parse(ajax->body)["message"], "Importação concluída! fluxo: 2 lidos/2 inseridos");
  // The file repeats codes 1 and 2, which are already in the table, yet 2 + 2 rows are counted: a
  // repeated code neither overwrites an entry nor refuses the file.
  EXPECT_EQ(count("fluxo"), "4");

  auto plain = post(upload("dados.csv", kCsv), TestServer::adminHeaders());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 303);
  EXPECT_TRUE(plain->get_header_value("Location").starts_with("/?modal_import=1&import_success="));
  const std::string plainDone = redirectValue(plain, "import_success");
  EXPECT_TRUE(std::regex_match(plainDone, replaced)) << plainDone;
  // This post used the default replacement, so the four rows are down to the two of the file.
  EXPECT_EQ(count("fluxo"), "2");

  // The page it leads to shows the dialog open with the message as text.
  auto page = server_.client().Get(("/?modal_import=1&import_success=" + str::urlEncode(plainDone)).c_str(),
                                   TestServer::adminHeaders());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<span class=\"import-status-text\">" + plainDone + "</span>"), std::string::npos);
}

TEST_F(ImportHttp, RefusalsAnswerTheirMessagesAndWriteNothing) {
  // The single old row is the witness for the whole test. Most of the cases ask for replacement,
  // so a deletion made before the refusal would show at the end.
  exec("DELETE FROM fluxo");
  exec("INSERT INTO fluxo (codigofluxo, historico) VALUES (9, 'antigo')");
  // The error is only the start of the expected text, since a refusal by the database goes on with
  // the database's own words.
  struct Case {
    const char* what;
    httplib::MultipartFormDataItems items;
    std::string error;
  };
  const Case cases[] = {
      {"unsupported extension", upload("relatorio.xlsx", "PK"),
       "Formato não suportado (.xlsx). Envie um arquivo .mdb, .accdb ou .csv."},
      {"no file", {{"use_existing", "0", "", ""}, {"table_name", "fluxo", "", ""}},
       "Nenhum arquivo enviado. Selecione um arquivo .mdb ou .csv."},
      {"no legacy file in the data folder", {{"use_existing", "1", "", ""}},
       "Arquivo 'parvel.mdb' não foi encontrado na pasta da aplicação. Selecione o arquivo no seu computador para "
       "enviar."},
      {"row wider than the header", upload("dados.csv", "historico,valorentrada\nA,1\nB,2,3\n"),
       "erro ao analisar CSV: registro da linha 3 tem 3 campos, mas o primeiro tem 2"},
      {"a table the import may not write", upload("dados.csv", kCsv, "usuarios"), "Erro ao gravar dados na tabela 'usuarios': "},
  };
  for (const auto& c : cases) {
    auto script = post(c.items, scriptHeaders());
    ASSERT_TRUE(script) << c.what;
    EXPECT_EQ(script->status, 400) << c.what;
    auto answer = nlohmann::json::parse(script->body);
    EXPECT_EQ(answer["success"], false) << c.what;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.error)) << c.what << ": " << answer["error"];

    // The same form goes out a second time as a plain post, so the first refusal must have left
    // nothing that changes the second.
    auto plain = post(c.items, TestServer::adminHeaders());
    ASSERT_TRUE(plain) << c.what;
    EXPECT_EQ(plain->status, 303) << c.what;
    // The decoded redirect text must equal the complete JSON error, including what follows the
    // prefix checked above.
    EXPECT_EQ(redirectValue(plain, "import_error"), answer["error"].get<std::string>()) << c.what;
    EXPECT_TRUE(plain->get_header_value("Location").starts_with("/?modal_import=1&import_error=")) << c.what;
  }
  // After five cases in two forms each, the old row is still the only one; another row would
  // appear after a comma.
  EXPECT_EQ(text("SELECT group_concat(historico) FROM fluxo"), "antigo");

  // A GET is not an import.
  auto get = server_.client().Get("/importar_fluxo?ajax=1", TestServer::adminHeaders());
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 400);
  EXPECT_EQ(nlohmann::json::parse(get->body)["error"], "Método não permitido");
}

TEST_F(ImportHttp, AnOrdinaryUserIsSentToTheMainPageAndNothingIsImported) {
  // Emptying the table makes a single imported row visible in the final count.
  exec("DELETE FROM fluxo");
  auto headers = TestServer::userHeaders();
  headers.emplace("X-Requested-With", "XMLHttpRequest");
  // Both request forms are tried because an ordinary user gets the same redirect for either, not
  // JSON for the script form.
  for (const auto& h : {TestServer::userHeaders(), headers}) {
    auto r = post(upload("dados.csv", kCsv), h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    // The address is exactly "/", without the import_error value that an administrator's refusal
    // carries.
    EXPECT_EQ(r->get_header_value("Location"), "/");
  }
  EXPECT_EQ(count("fluxo"), "0");
}

TEST_F(ImportHttp, AllTablesOfARealAccessFileGoOnPastTheMissingOnes) {
  const std::string nwind = testing_support::readFile(kNwind);
  // Stopping here keeps a missing fixture from looking like a failure of the import.
  ASSERT_FALSE(nwind.empty());
  auto all = post(upload("Northwind.MDB", nwind, "todas"), scriptHeaders());
  ASSERT_TRUE(all);
  // With "todas" a table that cannot be exported is skipped and reported, so the request succeeds
  // even though all three are absent.
  EXPECT_EQ(all->status, 200);
  auto answer = nlohmann::json::parse(all->body);
  // The comparison is exact: it fixes the order contas, planodecontas, fluxo, and it shows that no
  // safety copy is named when every table was skipped.
  EXPECT_EQ(answer["message"], "Importação concluída! contas: ignorada (" + missingTable("contas") +
                                   ") | planodecontas: ignorada (" + missingTable("planodecontas") +
                                   ") | fluxo: ignorada (" + missingTable("fluxo") +
                                   ") (Os registros anteriores foram substituídos).");
  EXPECT_EQ(answer["read_count"], 0);

  // One missing table is the answer itself.
  auto single = post(upload("nwind.mdb", nwind, "contas"), scriptHeaders());
  ASSERT_TRUE(single);
  EXPECT_EQ(single->status, 400);
  EXPECT_EQ(nlohmann::json::parse(single->body)["error"], missingTable("contas"));

  // The legacy database of the data folder is read in place and stays there;
  // its presence offers the import in the menu.
  fs::copy_file(kNwind, server_.dataDir / "parvel.mdb");
  auto existing = post({{"use_existing", "1", "", ""}, {"table_name", "Shippers", "", ""}}, scriptHeaders());
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing->status, 400);
  // Shippers gets past the export, so the refusal is the one for writing, not the one for a
  // missing table. That proves the file in the data folder was really read.
  EXPECT_TRUE(nlohmann::json::parse(existing->body)["error"].get<std::string>().starts_with(
      "Erro ao gravar dados na tabela 'Shippers': "));
  EXPECT_TRUE(fs::exists(server_.dataDir / "parvel.mdb"));
  auto page = server_.client().Get("/", TestServer::adminHeaders());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("data-open=\"import\""), std::string::npos);
}

TEST(ImportHttpFiles, NoRequestLeavesATemporaryFileBehindEvenWhenTooLarge) {
  const auto tmp = testing_support::makeTempFolder("import-tmp");
  // The server process gets a temporary folder of its own, so whatever turns up there comes from
  // this server and not from other programs.
  TestServer s({.env = {{"TMPDIR", tmp.string()}}});
  // A folder that does not exist counts as empty instead of throwing. Both returns must have the
  // same type for the lambda to compile, hence the explicit ptrdiff_t to match std::distance.
  auto entries = [](const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return std::ptrdiff_t{0};
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  const fs::path tempImport = s.dataDir / "backups" / "temp_import";
  // One file is well formed and the other has a row shorter than its header. Only what stays on
  // disk matters here, so the status is not checked.
  httplib::MultipartFormDataItems ok = {{"file", kCsv, "dados.csv", "text/csv"}, {"table_name", "fluxo", "", ""}};
  httplib::MultipartFormDataItems bad = {{"file", "a,b\n1\n", "dados.csv", "text/csv"}};
  for (const auto& items : {ok, bad}) {
    auto r = s.client().Post("/importar_fluxo?ajax=1", TestServer::adminHeaders(), items);
    ASSERT_TRUE(r);
  }
  // The folder must exist for the next check to mean anything, because the counter also gives 0
  // for a folder that was never created.
  EXPECT_TRUE(fs::is_directory(tempImport));
  EXPECT_EQ(entries(tempImport), 0);
  EXPECT_EQ(entries(tmp), 0);

  const std::string cookie = TestServer::sessionCookie(1, "Administrador", "admin", "admin");
  // The limit in the message is 100 * 1024 * 1024 = 104857600 bytes.
  const std::string tooLarge = "Arquivo muito grande ou formulário inválido: o envio passa do limite de 104857600 bytes";
  // The head opens the file part but does not close it, so the data sent after it belongs to the
  // file. Its boundary has to be the one declared in the request header.
  const std::string partHead =
      "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"grande.csv\"\r\nContent-Type: text/csv\r\n\r\n";
  {
    // Declared too large: answered from the head, with the message, before any byte of the body.
    RawConnection conn("127.0.0.1", s.port);
    // The declared length is 102 MiB, above the limit of 100, and no body follows. An answer
    // within five seconds therefore shows that the server did not wait for one.
    ASSERT_TRUE(conn.send("POST /importar_fluxo HTTP/1.1\r\nHost: localhost\r\nCookie: " + cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=xyz\r\nContent-Length: " +
                          std::to_string(102ull * 1024 * 1024) + "\r\n\r\n"));
    auto a = conn.read(5s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 303);
    EXPECT_NE(a->head.find("import_error=Arquivo+muito+grande"), std::string::npos) << a->head;
  }
  {
    // Streamed past the limit: the part already on disk goes at once, the rest
    // of the body is read and dropped, and the answer comes at its end.
    RawConnection conn("127.0.0.1", s.port);
    // A chunked request declares no total length, so the limit can only be noticed while the data
    // arrives.
    ASSERT_TRUE(conn.send("POST /importar_fluxo?ajax=1 HTTP/1.1\r\nHost: localhost\r\nCookie: " + cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=xyz\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Each chunk is its size in hexadecimal, a line break, the data and another line break. One
    // MiB is announced as 100000.
    auto chunk = [](const std::string& data) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", data.size());
      return std::string(size) + data + "\r\n";
    };
    ASSERT_TRUE(conn.send(chunk(partHead)));
    const std::string mib(1024 * 1024, 'x');
    // 101 chunks of 1 MiB pass the limit of 100 inside the file part. Every send must succeed, so
    // the server has to keep reading after it has given up on the upload.
    for (int i = 0; i < 101; ++i) ASSERT_TRUE(conn.send(chunk(mib)));
    // The closing boundary ends the form and the chunk of size 0 ends the body, which is the point
    // where the answer is due.
    ASSERT_TRUE(conn.send(chunk("\r\n--xyz--\r\n") + "0\r\n\r\n"));
    auto a = conn.read(10s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 400);
    EXPECT_EQ(nlohmann::json::parse(a->body)["error"], tooLarge);
  }
  // The answer may arrive before the last temporary file is gone, so the folder is polled for up
  // to five seconds. The check after the loop reports whatever is still there.
  auto until = std::chrono::steady_clock::now() + 5s;
  while (entries(tmp) != 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(entries(tmp), 0);
  EXPECT_EQ(entries(tempImport), 0);
  fs::remove_all(tmp);
}
