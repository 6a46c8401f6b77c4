// End-to-end figures: the real executable serving a generated ledger of N
// entries on a free loopback port, each request sent by a client logged in
// through the login form (as the administrator and as an ordinary user), the
// whole answer read. Beside each request: the statements the same work runs
// in the program, through the bare SQLite library on the same file, and a
// full pass. Also the time from start to listening and the server's memory.
//
//   build/bench/http_bench --entries=100000 [--min-time=S] [--filter=TEXT] [--exe=PATH]
//                          [--without-indexes=1] [--without-totals=1]
//
// --exe names another build of the program to serve the same requests;
// --without-indexes=1 hands it the file without the entries' indexes, and
// --without-totals=1 without the entries' kept totals, text index and
// index of texts by date, and their triggers, as a build from before them
// would have it.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fmt/core.h>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "ledger_generator.h"
#include "reports/reports.h"
#include "statements.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};
constexpr const char* kPassword = "bench-password-1";

int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// A field of /proc/<pid>/status in megabytes (VmRSS, VmHWM).
double memoryMb(pid_t pid, const std::string& field) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field + ":")) return std::atof(line.c_str() + field.size() + 1) / 1024;
  return 0;
}

// The processor time every thread of a process has used, in seconds, from
// the scheduler's nanosecond counters.
double processCpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total;
}

// Waits until the work a start leaves for after listening (the check of the
// kept totals) has ended: the server used no processor for a second. Gives
// the seconds waited (at most two minutes).
double waitUntilQuiet(pid_t pid) {
  const auto started = std::chrono::steady_clock::now();
  for (double before = processCpuSeconds(pid);;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double now = processCpuSeconds(pid);
    if (now - before < 0.002 || std::chrono::steady_clock::now() - started > std::chrono::minutes(2)) break;
    before = now;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The program, started in the data folder on a free loopback port.
class Server {
 public:
  Server(std::string exe, std::filesystem::path folder, std::string key)
      : exe_(std::move(exe)), folder_(std::move(folder)), key_(std::move(key)) {}
  ~Server() { stop(); }

  // Starts and waits until it answers; the milliseconds it took, or -1.
  double start() {
    port_ = freePort();
    std::vector<std::string> args = {exe_, "-no-browser", "-port", std::to_string(port_)};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (kv.starts_with("PORT=") || kv.starts_with("VARLO_")) continue;
      env.push_back(kv);
    }
    env.push_back("VARLO_SESSION_KEY=" + key_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (folder_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid_, exe_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    while (Clock::now() - t0 < std::chrono::seconds(60)) {
      httplib::Client c("127.0.0.1", port_);
      c.set_connection_timeout(0, 100000);
      if (auto r = c.Get("/api/ping"); r && r->status == 200)
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  std::string exe_;
  std::filesystem::path folder_;
  std::string key_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A client that logged in through the form, keeping its connection open.
class Session {
 public:
  Session(int port, const std::string& login) : client_("127.0.0.1", port), origin_(fmt::format("http://127.0.0.1:{}", port)) {
    client_.set_read_timeout(600, 0);
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);
    auto r = client_.Post("/login", {{"Origin", origin_}}, httplib::Params{{"usuario", login}, {"senha", kPassword}});
    if (!r) return;
    for (const auto& [name, value] : r->headers) {
      if (name != "Set-Cookie" || !value.starts_with("varlo_session=")) continue;
      cookie_ = value.substr(0, value.find(';'));
    }
  }
  bool loggedIn() const { return !cookie_.empty(); }
  const std::string& cookie() const { return cookie_; }

  // The answer's size in kilobytes, or -1 when it is not a success.
  double get(const std::string& path) {
    auto r = client_.Get(path, {{"Cookie", cookie_}});
    return r && r->status == 200 ? static_cast<double>(r->body.size()) / 1024 : -1;
  }
  double post(const std::string& path, const httplib::Params& form) {
    auto r = client_.Post(path, {{"Cookie", cookie_}, {"Origin", origin_}, {"X-Requested-With", "XMLHttpRequest"}},
                          form);
    return r && r->status == 200 ? static_cast<double>(r->body.size()) / 1024 : -1;
  }

 private:
  httplib::Client client_;
  std::string origin_;
  std::string cookie_;
};

struct LedgerCase {
  std::string name, query;
  FiltrosFluxo filtros;
};

std::vector<LedgerCase> ledgerCases() {
  std::vector<LedgerCase> out;
  out.push_back({"ledger first page", "/", {}});
  FiltrosFluxo p50;
  p50.Pagina = 50;
  out.push_back({"ledger page 50", "/?pagina=50", p50});
  FiltrosFluxo period;
  period.PeriodoMovIni = "2022-01-01";
  period.PeriodoMovFim = "2023-12-31";
  period.Caixas = {"1", "4"};
  period.SaldoAnterior = true;
  out.push_back({"ledger period+boxes+opening",
                 "/?periodo_mov_ini=2022-01-01&periodo_mov_fim=2023-12-31&caixa[]=1&caixa[]=4&saldo_anterior=1",
                 period});
  FiltrosFluxo text = period;
  text.Historico = "venda";
  out.push_back({"ledger text+period+boxes+opening",
                 "/?historico=venda&periodo_mov_ini=2022-01-01&periodo_mov_fim=2023-12-31&caixa[]=1&caixa[]=4&"
                 "saldo_anterior=1",
                 text});
  FiltrosFluxo rare;
  rare.Historico = "equipamento 777";
  out.push_back({"ledger rare description", "/?historico=equipamento+777", rare});
  FiltrosFluxo common;
  common.Historico = "conta";
  out.push_back({"ledger common description", "/?historico=conta", common});
  return out;
}

struct ReportCase {
  std::string name;
  reports::ReportType type;
  std::string ini, fim;
};

const ReportCase kReports[] = {
    {"synthetic one month", reports::ReportType::Sintetico, "2024-03-01", "2024-03-31"},
    {"synthetic six years", reports::ReportType::Sintetico, "2019-01-01", "2024-12-31"},
    {"income statement six years", reports::ReportType::DRE, "2019-01-01", "2024-12-31"},
    {"ABC curve six years", reports::ReportType::CurvaABC, "2019-01-01", "2024-12-31"},
    {"listing one month", reports::ReportType::Listagem, "2024-03-01", "2024-03-31"},
};

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {"exe", "without-indexes", "without-totals"}, status);
  if (!h) return status;
  // A build from before the entries' indexes serves the file as it had it.
  if (h->option("without-indexes") == "1") {
    if (auto r = bench::dropEntryIndexes(h->file()); !r) {
      fmt::print(stderr, "cannot drop the indexes: {}\n", r.error().message);
      return 1;
    }
  }
  const bool kept = h->option("without-totals") != "1";
  if (!kept) {
    if (auto r = bench::dropEntryTotals(h->file()); !r) {
      fmt::print(stderr, "cannot drop the totals: {}\n", r.error().message);
      return 1;
    }
  }
  if (auto r = bench::addLedgerUsers(h->file(), kPassword); !r) {
    fmt::print(stderr, "cannot add the users: {}\n", r.error().message);
    return 1;
  }
  std::random_device seed;
  const std::string key = fmt::format("bench-key-{:016x}{:016x}", seed(), seed());
  Server server(h->option("exe", VARLO_EXE), h->folder(), key);
  // The first start brings the file up to date; the next ones are timed.
  const double firstStart = server.start();
  if (firstStart < 0) {
    fmt::print(stderr, "the program did not start\n");
    return 1;
  }
  fmt::print("first start to listening: {:.0f} ms; memory right after: {:.1f} MB\n", firstStart,
             memoryMb(server.pid(), "VmRSS"));
  // The requests are timed on a server doing nothing else.
  fmt::print("quiet {:.0f} s after listening\n", waitUntilQuiet(server.pid()));

  auto database = db::Database::open(h->file());
  if (!database) return 1;
  auto lease = (*database)->acquire();
  if (!lease) return 1;
  db::Connection& conn = **lease;

  std::vector<std::unique_ptr<Session>> sessions;
  for (const SessionUser* u : {&kAdmin, &kUser}) {
    sessions.push_back(std::make_unique<Session>(server.port(), u->Usuario));
    if (!sessions.back()->loggedIn()) {
      fmt::print(stderr, "{} could not log in\n", u->Usuario);
      return 1;
    }
  }
  Session& admin = *sessions[0];
  Session& user = *sessions[1];
  auto suffix = [](const SessionUser& u) { return u.isAdmin() ? " /admin" : " /user"; };
  // The program's processor time is the server's, all threads.
  auto add = [&h, &server](bench::Case c) {
    c.cpuClock = [&server] { return processCpuSeconds(server.pid()); };
    h->add(std::move(c));
  };

  for (const auto& c : ledgerCases()) {
    // The handler marks the texts for the text index before it reads.
    const bench::MarkedFilter marked = bench::markTextIndex(h->file(), c.filtros);
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      Session& s = u->isAdmin() ? admin : user;
      auto raw = marked.statements;
      for (auto& st : bench::ledgerStatements(marked.filtros, *u, false, kept)) raw.push_back(std::move(st));
      add({.name = c.name + suffix(*u),
              .program = [&s, c] { return s.get(c.query); },
              .raw = raw,
              .countLabel = "KB"});
    }
  }
  for (const auto& [name, ini, fim] : {std::tuple{"dashboard one month", "2024-03-01", "2024-03-31"},
                                       std::tuple{"dashboard six years", "2019-01-01", "2024-12-31"}}) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      Session& s = u->isAdmin() ? admin : user;
      const std::string path = fmt::format("/dashboard?data_ini={}&data_fim={}", ini, fim);
      add({.name = std::string(name) + suffix(*u),
              .program = [&s, path] { return s.get(path); },
              .raw = bench::dashboardStatements(ini, fim, {}, {}, *u, kept),
              .countLabel = "KB"});
    }
  }
  for (const auto& r : kReports) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      Session& s = u->isAdmin() ? admin : user;
      FiltrosFluxo f;
      f.PeriodoMovIni = r.ini;
      f.PeriodoMovFim = r.fim;
      const auto raw = bench::tracedStatements(conn, [&] {
        reports::ReportSink sink = [](std::string_view) { return true; };
        (void)reports::renderRelatorio(r.type, conn, reports::ReportInput{"pt", *u, f}, sink);
      });
      const std::string path =
          fmt::format("/relatorio_financeiro?tipo_relatorio={}&filtrar_mov=1&mov_ini={}&mov_fim={}",
                      reports::reportTypeName(r.type), r.ini, r.fim);
      add({.name = r.name + suffix(*u), .program = [&s, path] { return s.get(path); }, .raw = raw, .countLabel = "KB"});
    }
  }
  // Writes: a new entry dated today, answered as the page's script asks;
  // then clearing and deleting one entry of the middle of the ledger.
  const std::string middle = std::to_string(h->entries() / 2);
  for (const SessionUser* u : {&kAdmin, &kUser}) {
    Session& s = u->isAdmin() ? admin : user;
    add({.name = std::string("save new entry") + suffix(*u),
            .program =
                [&s] {
                  return s.post("/fluxo/salvar", {{"codigocontas", "1"},
                                                  {"historico", "Venda balcao bench"},
                                                  {"codigoplanodecontas", "1"},
                                                  {"valorentrada", "12,34"},
                                                  {"redirect", "/"}});
                },
            .countLabel = "KB"});
  }
  add({.name = "clear/reopen entry /admin",
          .program = [&admin, middle] { return admin.post("/fluxo/confirmar", {{"id", middle}, {"redirect", "/"}}); },
          .countLabel = "KB"});
  add({.name = "delete entry /admin",
          .program = [&admin, middle] { return admin.post("/fluxo/excluir", {{"id", middle}, {"redirect", "/"}}); },
          .countLabel = "KB"});
  int result = h->run();
  fmt::print("server memory: {:.1f} MB now, {:.1f} MB peak\n", memoryMb(server.pid(), "VmRSS"),
             memoryMb(server.pid(), "VmHWM"));
  h->add({.name = "start to listening",
          .program =
              [&server] {
                server.stop();
                return server.start() < 0 ? -1.0 : 1.0;
              },
          .countLabel = "starts",
          .cpuClock = [] { return 0.0; }});
  result = std::max(result, h->run());
  const double quiet = waitUntilQuiet(server.pid());
  fmt::print("server memory idle after a start: {:.1f} MB (quiet {:.0f} s after listening)\n",
             memoryMb(server.pid(), "VmRSS"), quiet);
  server.stop();
  return result;
}
