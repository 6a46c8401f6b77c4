// The backup, restore and repair page, its downloads and folder browser,
// through the real executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "auth_support.h"
#include "support/hostile.h"

using namespace auth_support;
namespace fs = std::filesystem;

namespace {

// Runs the backup page's actions against a real server and compares three views of each result:
// the HTML or JSON answer, the files in the data folder and the rows in the database. Requests
// made through get and post carry an administrator's session; page and json check the answer's
// form before handing over its content. The tests cover access, tab choice, saving, restoring and
// deleting copies, repairs, the folder browser, downloads, escaping, and requests served while a
// restore runs.
class BackupHttp : public ::testing::Test {
 protected:
  httplib::Result get(const std::string& path) { return server_.client().Get(path, TestServer::adminHeaders()); }
  httplib::Result post(const std::string& path, const httplib::Params& form) {
    return server_.client().Post(path, TestServer::adminHeaders(), form);
  }
  // The body of a page answered 200.
  std::string page(const httplib::Result& r) {
    EXPECT_TRUE(r);
    // The ASSERT macros return without a value and cannot be used in a function returning text, so
    // a failed request is reported by EXPECT and then stopped here, before it is dereferenced.
    if (!r) return "";
    EXPECT_EQ(r->status, 200) << r->body;
    return r->body;
  }
  static bool has(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }
  static std::string activeTab(const std::string& body) {
    // The pattern needs the class and data-tab attributes side by side in this order; if the
    // template changes either, the result is an empty string and the tab checks fail.
    std::smatch m;
    std::regex re(R"re(class="bk-tab active" data-tab="([a-z]+)")re");
    return std::regex_search(body, m, re) ? m[1].str() : "";
  }
  fs::path backups() const { return server_.dataDir / "backups"; }
  std::vector<std::string> backupFiles() {
    std::vector<std::string> out;
    if (fs::exists(backups()))
      for (const auto& e : fs::directory_iterator(backups())) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to give the same list every
    // time. A folder that does not exist yet counts as empty.
    std::sort(out.begin(), out.end());
    return out;
  }
  nlohmann::json json(const httplib::Result& r) {
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // With exceptions switched off, a body that is not JSON gives a discarded value instead of
    // throwing out of the helper.
    return nlohmann::json::parse(r->body, nullptr, false);
  }

  // GoogleTest builds a new fixture for every test, so each one starts its own server, and files
  // or settings left by one test cannot reach another.
  TestServer server_;
};

TEST_F(BackupHttp, AdministratorsOnly) {
  for (const char* path : {"/backup", "/backup.php", "/restaurar", "/reparar_base.php"}) {
    expectRedirect(server_.client().Get(path), "/login");
    expectRedirect(server_.client().Get(path, TestServer::userHeaders()), "/");
  }
  // The folder listing shares the page's route, so it must be refused in the same way, before any
  // folder name is sent.
  expectRedirect(server_.client().Get("/backup?ajax_action=listar_diretorios&dir=/", TestServer::userHeaders()), "/");
}

TEST_F(BackupHttp, RoutesOpenTheirTabAndModalMode) {
  // The route outranks the query: /restaurar opens the restore tab even with tab=backup. On
  // /backup the query decides, and an unknown tab such as "nada" falls back to backup.
  struct {
    const char* path;
    const char* tab;
    bool modal;
  } cases[] = {
      {"/backup", "backup", false},
      {"/backup?tab=repair", "repair", false},
      {"/restaurar?modal=1&tab=backup", "restore", true},
      {"/reparar_base.php", "repair", false},
      {"/backup?tab=nada", "backup", false},
  };
  for (const auto& c : cases) {
    std::string body = page(get(c.path));
    EXPECT_EQ(activeTab(body), c.tab) << c.path;
    EXPECT_EQ(has(body, "page-backup in-modal"), c.modal) << c.path;
    // Comparing with c.modal checks both directions: in a modal the form must carry modal=1 on to
    // the next page, and elsewhere it must not. The ampersand appears as an entity because it
    // stands in an attribute.
    EXPECT_EQ(has(body, "action=\"/backup?modal=1&amp;tab=backup\""), c.modal) << c.path;
    EXPECT_TRUE(has(body, "<title>Varlo - ")) << c.path;
  }
  EXPECT_TRUE(has(page(server_.client().Get("/backup", TestServer::adminHeaders("en"))), "No problems found"));
}

TEST_F(BackupHttp, ShowingThePageLeavesTheDatabaseLocksAlone) {
  // The health report must not open the database file behind SQLite's back:
  // closing that descriptor would drop the process's locks, and writes of
  // other programs would then go unseen.
  for (const char* folder : {"primeira", "segunda", "terceira", "quarta"}) {
    // The write comes from this test's own connection, outside the server process. It is repeated
    // with a new value each round because showing the page once could do the damage that only a
    // later write reveals.
    exec(server_, "INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', ?)", {folder});
    EXPECT_TRUE(has(page(get("/backup")), std::string("value=\"") + folder + "\"")) << folder;
  }
}

TEST_F(BackupHttp, FolderBackupDeleteAndRestoreFromThePage) {
  // A folder that does not exist yet is announced as created by the next backup.
  std::string body = page(post("/backup", {{"salvar_pasta", "1"}, {"pasta_destino", "  copias/novas  "}}));
  EXPECT_TRUE(has(body, "Pasta de backup salva com sucesso!"));
  EXPECT_TRUE(has(body, "value=\"copias/novas\""));
  EXPECT_TRUE(has(body, "A pasta não existe e será criada no próximo backup."));

  // An empty folder stores and shows the default one.
  body = page(post("/backup", {{"salvar_pasta", "1"}, {"pasta_destino", " "}}));
  // What gets stored is the full default path, not an empty text.
  EXPECT_EQ(text(server_, "SELECT valor FROM configuracoes WHERE chave = 'backup_pasta_destino'"),
            backups().string());
  EXPECT_TRUE(has(body, "value=\"" + backups().string() + "\""));
  EXPECT_TRUE(has(body, "A pasta existe e permite gravação."));

  exec(server_, "INSERT INTO contas (descricao, administrador) VALUES ('Antes do backup', 0)");
  body = page(post("/backup", {{"executar_backup", "1"}, {"pasta_destino", ""}}));
  EXPECT_TRUE(has(body, "Backup realizado com sucesso! Arquivo gerado: ")) << body.substr(0, 3000);
  auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string manual = files[0];
  EXPECT_TRUE(has(body, manual + " (")) << manual;
  EXPECT_TRUE(has(body, " KB)"));
  EXPECT_EQ(activeTab(body), "backup");

  // Changing the row after the backup makes the restore observable: the old description can return
  // only from the copy.
  exec(server_, "UPDATE contas SET descricao = 'Depois do backup' WHERE descricao = 'Antes do backup'");
  body = page(post("/backup", {{"executar_restauracao", "1"}, {"tab", "restore"}, {"arquivo_backup", ""}}));
  EXPECT_EQ(activeTab(body), "restore");
  EXPECT_TRUE(has(body, "Selecione um arquivo de backup para restaurar."));

  body = page(post("/backup", {{"executar_restauracao", "1"}, {"arquivo_backup", manual}}));
  // This form sends no tab field, unlike the one before, so the restore action itself must bring
  // the page back to its tab.
  EXPECT_EQ(activeTab(body), "restore");
  EXPECT_TRUE(has(body, "<strong>Base de dados restaurada com sucesso a partir de " + manual + "!</strong>"));
  EXPECT_TRUE(has(body, "Cópia de segurança criada automaticamente: <code>"));
  EXPECT_EQ(text(server_, "SELECT COUNT(*) FROM contas WHERE descricao = 'Antes do backup'"), "1");
  // The second file is the safety copy taken by the restore.
  EXPECT_EQ(backupFiles().size(), 2u);

  body = page(post("/backup", {{"excluir_backup", "1"}, {"arquivo_backup", manual}}));
  EXPECT_TRUE(has(body, "Arquivo de backup excluído com sucesso!"));
  body = page(post("/backup", {{"excluir_backup", "1"}, {"arquivo_backup", "notes.txt"}}));
  EXPECT_TRUE(has(body, "Não foi possível excluir o arquivo de backup."));
  // The safety copy is what remains: the manual backup was deleted, and the refused name removed
  // nothing.
  EXPECT_EQ(backupFiles().size(), 1u);
}

TEST_F(BackupHttp, RepairActionsReportTheirSafetyBackup) {
  // Each field name selects one repair action, and its message is matched together with the markup
  // to show that the page renders it as HTML rather than escaping it.
  struct {
    const char* field;
    const char* message;
  } cases[] = {
      {"acao_otimizar", "<strong>Otimização e reindexação concluídas com sucesso!</strong> Espaço economizado: "},
      {"acao_limpar_locks", "<strong>Travas e conexões liberadas com sucesso!</strong>"},
      {"acao_reconstruir", "<strong>Reconstrução estrutural de emergência concluída com sucesso!</strong>"},
  };
  for (const auto& c : cases) {
    std::string body = page(post("/backup", {{c.field, "1"}, {"tab", "repair"}}));
    EXPECT_EQ(activeTab(body), "repair") << c.field;
    EXPECT_TRUE(has(body, c.message)) << c.field;
    // The name is four digits and five groups of two, then the fixed text. The optional number at
    // the end lets a second copy with the same time take another name instead of replacing the
    // first.
    EXPECT_TRUE(std::regex_search(body, std::regex(R"(Backup de segurança: <code>\d{4}(_\d{2}){5}_varlo_auto_antes_reparo(_\d+)?\.sqlite</code>)")))
        << c.field;
    EXPECT_TRUE(has(body, "id=\"diag-verdict\""));
  }
  EXPECT_EQ(backupFiles().size(), 3u);  // one per action, also within the same second
  // Read through a separate connection after all three actions, this shows that the last one, the
  // rebuild, left a sound file.
  EXPECT_EQ(text(server_, "PRAGMA integrity_check"), "ok");
}

TEST_F(BackupHttp, FolderBrowserListsVisibleFoldersOnly) {
  // The names are chosen to test the order as well: sorted by bytes, "Beta" would precede "alfa",
  // so the expected list proves that case is ignored. The dot folder and the plain file must be
  // left out, which leaves two entries.
  fs::create_directories(server_.dataDir / "lista" / "Beta");
  fs::create_directories(server_.dataDir / "lista" / "alfa");
  fs::create_directories(server_.dataDir / "lista" / ".config");
  std::ofstream(server_.dataDir / "lista" / "arquivo.sqlite") << "x";

  auto listed = json(get("/backup?ajax_action=listar_diretorios&dir=" + (server_.dataDir / "lista").string()));
  EXPECT_EQ(listed["current"], (server_.dataDir / "lista").string());
  EXPECT_EQ(listed["parent"], server_.dataDir.string());
  ASSERT_EQ(listed["folders"].size(), 2u) << listed.dump();
  EXPECT_EQ(listed["folders"][0]["name"], "alfa");
  EXPECT_EQ(listed["folders"][1]["name"], "Beta");
  EXPECT_EQ(listed["folders"][1]["path"], (server_.dataDir / "lista" / "Beta").string());
  EXPECT_EQ(listed["folders"][1]["writable"], true);
  EXPECT_EQ(listed["folders"][1]["readable"], true);
  EXPECT_EQ(listed["shortcuts"][0]["name"], "Backups (Padrão)");
  EXPECT_EQ(listed["shortcuts"][0]["path"], backups().string());
  EXPECT_EQ(listed["shortcuts"][1]["name"], "Varlo Web");

  auto root = json(get("/backup?ajax_action=listar_diretorios&dir=/"));
  EXPECT_EQ(root["current"], "/");
  // The root has nothing above it, so its parent is null rather than "/" again.
  EXPECT_TRUE(root["parent"].is_null());

  auto missing = json(get("/backup?ajax_action=listar_diretorios&dir=" + (server_.dataDir / "nao-ha").string()));
  // A folder that does not exist is not an error here; the browser falls back to the default
  // backup folder.
  EXPECT_EQ(missing["current"], backups().string());
  // "lista%00/etc" would list "lista" while the answer named another folder.
  auto nul = get("/backup?ajax_action=listar_diretorios&dir=" + (server_.dataDir / "lista").string() + "%00/etc");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->status, 400);
  auto refused = json(nul);
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["error"], "Pasta inválida.");
  EXPECT_FALSE(refused.contains("folders"));
}

TEST_F(BackupHttp, FolderBrowserCreatesFoldersWithValidNamesOnly) {
  const std::string parent = server_.dataDir.string();
  using namespace std::string_literals;
  // A NUL byte would make the system create "nul" while the answer named "nul\0x".
  for (const std::string name : {"a.b"s, "x/y"s, ".."s, ""s, "   "s, "c\\d"s, "nul\0x"s}) {
    // The s suffix keeps the NUL inside the name: "nul\0x"s has 5 characters, whereas a plain
    // literal would be cut to 3 and test nothing.
    auto r = json(post("/backup?ajax_action=criar_diretorio", {{"parent_dir", parent}, {"nova_pasta", name}}));
    EXPECT_EQ(r["success"], false) << name;
    EXPECT_EQ(r["error"], "Nome de pasta inválido.") << name;
  }
  EXPECT_FALSE(fs::exists(server_.dataDir / "nul"));
  // Cut at the NUL, this parent would be a real folder and the creation would succeed, so only a
  // check of the whole text can refuse it. The new folder's name is valid, which leaves the parent
  // as the sole cause.
  auto badParent = json(post("/backup?ajax_action=criar_diretorio",
                             {{"parent_dir", parent + "\0/tmp"s}, {"nova_pasta", "filha"}}));
  EXPECT_EQ(badParent["success"], false);
  EXPECT_EQ(badParent["error"], "Diretório pai inválido.");
  EXPECT_FALSE(fs::exists(server_.dataDir / "filha"));
  // The outer spaces are trimmed and the inner one is kept, as the path below shows.
  auto made = json(post("/backup?ajax_action=criar_diretorio", {{"parent_dir", parent}, {"nova_pasta", " Nova Pasta "}}));
  EXPECT_EQ(made["success"], true);
  EXPECT_EQ(made["path"], (server_.dataDir / "Nova Pasta").string());
  EXPECT_TRUE(fs::is_directory(server_.dataDir / "Nova Pasta"));
  auto again = json(post("/backup?ajax_action=criar_diretorio", {{"parent_dir", parent}, {"nova_pasta", "Nova Pasta"}}));
  EXPECT_EQ(again["error"], "Já existe uma pasta ou arquivo com este nome.");

  // Only by POST: a GET shows the page.
  auto byGet = get("/backup?ajax_action=criar_diretorio&parent_dir=" + parent + "&nova_pasta=outra");
  ASSERT_TRUE(byGet);
  EXPECT_EQ(byGet->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_FALSE(fs::exists(server_.dataDir / "outra"));
}

TEST_F(BackupHttp, DownloadsOnlyBackupFilesOfTheFolder) {
  fs::create_directories(backups());
  // The live database has the same file name one level up. The marker text tells the two apart, so
  // the body shows which file was really served.
  std::ofstream(backups() / "varlo.sqlite", std::ios::binary) << "copia na pasta de backups";
  std::ofstream(backups() / "notes.txt") << "notas";

  auto r = get("/backup?download=../varlo.sqlite");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "copia na pasta de backups");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/x-sqlite3");
  EXPECT_EQ(r->get_header_value("Content-Disposition"), "attachment; filename=\"varlo.sqlite\"");
  EXPECT_EQ(r->get_header_value("Content-Description"), "File Transfer");
  EXPECT_EQ(r->get_header_value("Expires"), "0");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "must-revalidate");
  EXPECT_EQ(r->get_header_value("Pragma"), "public");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));

  // A refused download answers with the ordinary page and status 200, so the content type is what
  // tells it from a file. The names are a wrong extension, a missing file and, once decoded,
  // "../..".
  for (const char* name : {"notes.txt", "nada.sqlite", "..%2F.."}) {
    auto other = get(std::string("/backup?download=") + name);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200) << name;
    EXPECT_EQ(other->get_header_value("Content-Type"), "text/html; charset=utf-8") << name;
  }
  // With the copy gone, the same request could be met only by the live database one folder up, and
  // it must give the page instead.
  fs::remove(backups() / "varlo.sqlite");
  auto live = get("/backup?download=../varlo.sqlite");
  EXPECT_EQ(live->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(BackupHttp, HostileFolderAndFileNamesShowOnlyAsText) {
  exec(server_, "INSERT INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', ?)", {hostile::kText});
  hostile::expectOnlyEscaped(page(get("/backup")), hostile::kText);

  // A file name cannot hold "/": the rest of the hostile text goes in.
  const std::string name = "<img src=x onerror=alert(2)> \"aspas\" 'apos' & {{t.app_title}} {{{x}}}.sqlite";
  // The hostile folder setting has to go first; otherwise the backup would not land in the default
  // folder that backupFiles reads.
  exec(server_, "DELETE FROM configuracoes");
  auto copy = post("/backup", {{"executar_backup", "1"}});
  ASSERT_TRUE(copy);
  auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  // The content is a genuine backup, so the restore succeeds and its message repeats the hostile
  // name.
  fs::copy_file(backups() / files[0], backups() / name);
  std::string body = page(post("/backup", {{"executar_restauracao", "1"}, {"arquivo_backup", name}}));
  EXPECT_TRUE(has(body, "Base de dados restaurada com sucesso")) << body.substr(0, 2000);
  hostile::expectOnlyEscaped(body, name);
}

TEST_F(BackupHttp, LedgerRequestsDuringARestoreAllSucceed) {
  ASSERT_TRUE(post("/backup", {{"executar_backup", "1"}}));
  auto files = backupFiles();
  ASSERT_EQ(files.size(), 1u);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, answered{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 3; ++t)
    clients.emplace_back([&] {
      // Each thread uses its own client, so the requests overlap instead of waiting for one shared
      // connection.
      auto client = server_.client();
      while (!stop) {
        auto r = client.Get("/", TestServer::adminHeaders());
        // The threads only count, and the verdict is given after they have been joined. A dropped
        // connection is as much a failure as a status other than 200.
        if (!r || r->status != 200) ++failures;
        ++answered;
      }
    });
  for (int i = 0; i < 3; ++i) {
    // The checks in this loop must not leave the function early: destroying a thread that has not
    // been joined ends the whole test program. EXPECT records a failure and goes on to the stop
    // and join below.
    std::string body = page(post("/backup", {{"executar_restauracao", "1"}, {"arquivo_backup", files[0]}}));
    EXPECT_TRUE(has(body, "Base de dados restaurada com sucesso")) << i;
  }
  stop = true;
  for (auto& c : clients) c.join();
  EXPECT_EQ(failures.load(), 0);
  // Without at least one answer, zero failures would prove nothing.
  EXPECT_GT(answered.load(), 0);
}

}  // namespace
