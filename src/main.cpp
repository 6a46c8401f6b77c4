// Varlo: cash-flow bookkeeping for a small business, served to a browser window.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/after_listening_tasks.h"
#include "app/data_folder.h"
#include "app/listener.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/tls_identity.h"
#include "app/window.h"
#include "core/log.h"
#include "db/init.h"
#include "i18n/dictionary.h"
#include "maintenance/leftovers.h"
#include "import/import_runner.h"
#include "http/server.h"
#include "server/server.h"

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string executableFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "" : exe.parent_path().string();
}

// Ends the process once, whichever exit path calls first; a second caller
// waits until the process is gone.
void exitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    logging::line("Encerrando aplicativo...");
    std::fflush(stdout);
    std::_Exit(0);
  });
}

// The HTTPS side of the banner: where the office network reaches the program
// and the fingerprint a user compares on the phone before trusting it.
struct SecureBanner {
  std::string port;
  std::string fingerprint;
};

void printBanner(const std::string& url, bool kiosk, const std::optional<SecureBanner>& secure, bool openByHand) {
  const std::string rule(55, '=');
  std::cout << "\n" << rule << "\n"
            << "🚀 Varlo - Financeiro Inteligente está em execução!\n"
            << "🌐 Janela da aplicação: " << url << "\n";
  if (secure)
    std::cout << "🔒 Rede do escritório (HTTPS): porta " << secure->port << "\n"
              << "🔑 Impressão digital do certificado (SHA-256): " << secure->fingerprint << "\n";
  std::cout
            << (kiosk ? "🖥️  Modo: Quiosque / Tela Cheia (--kiosk)" : "🖥️  Modo: Maximizada com Barra de Tarefas visível")
            << "\n";
  // As root, outside sudo, there is no desktop user to open the window for.
  if (openByHand) std::cout << "⚠️  " << i18n::T("pt", "banner_open_by_hand", {{"url", url}}) << "\n";
  std::cout << rule << "\n\n" << std::flush;
}

int runImport(Server& server, const Options& opts, const std::string& startDir, const std::string& dbPath) {
  std::string source = opts.importMdb;
  if (source.empty()) {
    for (const char* name : {"Parvel.mdb", "parvel.mdb", "Parvel.accdb", "parvel.accdb"}) {
      std::error_code ec;
      if (fs::exists(fs::path(startDir) / name, ec)) {
        source = (fs::path(startDir) / name).string();
        break;
      }
    }
    if (source.empty())
      logging::fatal(
          "Erro: Nenhum arquivo Access (.mdb/.accdb) encontrado na pasta atual. Especifique com -import-mdb <caminho>.");
  }
  std::vector<std::string> tables = importTableList(opts.importTabela);
  const std::string rule(60, '=');
  std::string joined;
  for (std::size_t i = 0; i < tables.size(); ++i) joined += (i ? ", " : "") + tables[i];
  std::cout << rule << "\n"
            << "📦 Migração de dados do Access para o Varlo\n"
            << " Arquivo de Origem: " << source << "\n"
            << " Tabelas selecionadas: " << joined << "\n"
            << " Banco SQLite: " << dbPath << "\n"
            << rule << "\n"
            << std::flush;
  // Replacing empties the tables: the database is copied aside before the
  // first one is emptied, and nothing is replaced without that copy.
  std::string safety;
  auto importer = safetyBackupFirst(
      importInto(*server.Database),
      [&]() -> Result<std::string> {
        auto copy = server.BackupRepo.CreateSafetyBackup("", "antes_importacao");
        if (!copy)
          return fail(copy.error().kind, i18n::T("pt", "imp_safety_backup_failed", {{"error", copy.error().message}}));
        std::cout << "✔ " << i18n::T("pt", "imp_safety_backup_named", {{"name", copy->Nome}}) << "\n" << std::flush;
        return copy->Nome;
      },
      &safety);
  if (auto r = runConsoleImport(std::cout, source, tables, opts.importReplace, importer); !r)
    logging::fatal("Erro durante a importação: " + r.error().message);
  std::cout << rule << "\n✔ Migração das tabelas concluída com sucesso!\n" << rule << "\n" << std::flush;
  server.Database->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocks of 128 KiB and more (SQLite's sorter, workbook buffers) are mapped
  // apart and given back whole when freed. Left to itself the allocator raises
  // this bound after the first large block is freed, and the heap then keeps
  // megabytes that a long pass over the entries once needed.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  i18n::LoadDictionaries("lang");

  auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.exitStatus >= 0) {
    (parsed.exitStatus == 0 ? std::cout : std::cerr) << parsed.output << std::flush;
    return parsed.exitStatus;
  }
  Options opts = parsed.options;
  const Settings settings = readSettings(env);
  applyEnvironment(opts, settings.port.c_str(), settings.kiosk.c_str());

  std::error_code ec;
  std::string startDir = fs::current_path(ec).string();
  std::string dataFolder = resolveDataFolder({executableFolder(), startDir, env, env("HOME")});
  // Paths the user typed are meant relative to where the program was started.
  if (!opts.importMdb.empty() && !opts.importMdb.starts_with("/"))
    opts.importMdb = (fs::path(startDir) / opts.importMdb).string();
  std::string dbPath = fs::absolute(databasePath(dataFolder, opts.db), ec).string();

  prepareDataFolder(dataFolder);
  // Maintenance, downloads and overrides all act on the working directory: make
  // it the data folder so they reach the same files as the open database.
  fs::current_path(dataFolder, ec);

  if (leftovers::recoverDatabase(dbPath))
    logging::line("Banco de dados recuperado da cópia guardada durante uma troca interrompida: " + dbPath);
  auto handle = db::InitDB(dbPath, settings.adminPassword);
  if (!handle) logging::fatal("Erro fatal ao inicializar banco de dados: " + handle.error().message);

  if (settings.sessionKeyGenerated)
    logging::line(
        "Aviso: VARLO_SESSION_KEY não definida; usando uma chave aleatória (as sessões terminam quando o programa "
        "fecha).");
  auto server = NewServer(*handle, settings.sessionKey, {settings.adminPassword, settings.demoOperatorPassword});
  server->OwnHostNames = settings.allowedHosts;
  if (char name[256] = {}; ::gethostname(name, sizeof name - 1) == 0 && *name) server->OwnHostNames.push_back(name);

  if (isImportMode(opts)) return runImport(*server, opts, startDir, dbPath);

  logging::line("Iniciando o aplicativo web Varlo...");
  logging::printf("Conexão SQLite ativa em: {}", dbPath);
  // The recurring entries' writer finishes the schedule it is on before the
  // process ends.
  server->OnExit = [s = server.get()] {
    s->GeradorRecorrencias.stop();
    s->ConferenciaTotais.stop();
    exitOnce();
  };

  Router router;
  RegisterRoutes(router, *server);
  http::Server http(WebService(router, *server));

  auto listener = setupListener(opts.port);
  if (!listener) logging::fatal("Erro ao inicializar porta de rede: " + listener.error().message);
  std::optional<http::SecureListener> secure;
  std::optional<SecureBanner> secureBanner;
  if (!settings.httpsPort.empty()) {
    auto identity = loadTlsIdentity({settings.tlsCertificate, settings.tlsKey}, dataFolder);
    if (!identity) logging::fatal("Erro ao preparar o HTTPS: " + identity.error().message);
    auto fingerprint = certificateFingerprint(identity->certificatePem);
    if (!fingerprint) logging::fatal("Erro ao preparar o HTTPS: " + fingerprint.error().message);
    auto fd = listenOnPort(settings.httpsPort);
    if (!fd) logging::fatal("Erro ao inicializar porta HTTPS: " + fd.error().message);
    secure = http::SecureListener{*fd, std::stoi(settings.httpsPort), *identity};
    secureBanner = SecureBanner{settings.httpsPort, *fingerprint};
  }
  // The port is ours: an instance that worked on this folder before is gone,
  // and what an interrupted step of it left behind belongs to nobody.
  for (const auto& path :
       leftovers::sweep(dbPath, {BackupRepository::DefaultBackupFolder(), server->BackupRepo.GetBackupFolder()}, "saida"))
    logging::line("Sobra de uma operação interrompida removida: " + path);
  AfterListening afterListening(afterListeningTasks(*server));
  if (auto started = http.start(listener->fd, secure); !started)
    logging::fatal("Erro executando servidor HTTP: " + started.error().message);
  afterListening.start();

  std::string url = "http://localhost:" + listener->port + "/login";
  const WindowPlan window = planWindow(::geteuid(), env, systemUser);
  printBanner(url, opts.kiosk, secureBanner, !opts.noBrowser && window.kind == WindowPlan::Kind::ByHand);
  if (!opts.noBrowser) std::thread(openAppWindow, url, opts.kiosk, Environment(env), window).detach();

  http.wait();
  afterListening.wait();
  server->GeradorRecorrencias.stop();
  server->ConferenciaTotais.stop();
  (*handle)->close();
  return 0;
}
