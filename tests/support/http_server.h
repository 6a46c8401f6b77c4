#pragma once
// Starts the real executable on a free loopback port with a temporary data
// folder, for tests that speak HTTP to it. Header-only; used by tests/http.
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/sqlite.h"
#include "server/auth/session.h"
#include "support/files.h"

extern char** environ;

namespace testing_support {

inline constexpr const char* kTestSessionKey = "test-session-key-0123456789abcdefghijklm";

inline int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

struct ServerOptions {
  std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
  std::vector<std::string> args;           // after -no-browser -port P
  bool noBrowser = true;                   // false: the program opens its window as it would for a person
  std::filesystem::path dataDir;           // empty: a new temporary folder
  bool waitReady = true;
  // The accounts behind adminHeaders() and userHeaders(): every request checks
  // that the session's user still exists with its profile, so they are
  // written into the database once the server is up. Tests of an empty user
  // table (first-run registration) turn this off.
  bool sessionUsers = true;
};

class TestServer {
 public:
  explicit TestServer(ServerOptions opts = {}) : opts_(std::move(opts)) {
    ownsDir_ = opts_.dataDir.empty();
    dataDir = ownsDir_ ? makeTempFolder("http") : opts_.dataDir;
    port = freePort();
    start();
  }

  ~TestServer() {
    stop();
    if (ownsDir_) {
      std::error_code ec;
      std::filesystem::remove_all(dataDir, ec);
    }
  }

  TestServer(const TestServer&) = delete;

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    return c;
  }

  // A session cookie header value signed with the test key.
  static std::string sessionCookie(std::int64_t id, const std::string& nome, const std::string& usuario,
                                   const std::string& perfil, const std::string& lang = "pt") {
    return "varlo_session=" + session::Signer(kTestSessionKey).encode(SessionUser{id, nome, usuario, perfil, lang});
  }
  static httplib::Headers adminHeaders(const std::string& lang = "pt") {
    return {{"Cookie", sessionCookie(1, "Administrador", "admin", "admin", lang)}};
  }
  static httplib::Headers userHeaders(const std::string& lang = "pt") {
    return {{"Cookie", sessionCookie(2, "Operador", "operador", "usuario", lang)}};
  }

  // Waits for the process to end; returns its exit status, or -1 on time-out.
  int waitExit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid_ > 0 ? -1 : exitStatus_;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }

  std::string stdoutText() const { return readFile(dataDir / "stdout.txt"); }
  std::string stderrText() const { return readFile(dataDir / "stderr.txt"); }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  // The server process, for reading its memory use from /proc.
  pid_t pid() const { return pid_; }

  std::filesystem::path dataDir;
  int port = 0;

 private:
  void start() {
    std::vector<std::string> args = {VARLO_EXE, "-port", std::to_string(port)};
    if (opts_.noBrowser) args.insert(args.begin() + 1, "-no-browser");
    args.insert(args.end(), opts_.args.begin(), opts_.args.end());
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env.erase("PORT");
    env.erase("VARLO_KIOSK");
    env.erase("VARLO_ADMIN_PASSWORD");
    env["VARLO_SESSION_KEY"] = kTestSessionKey;
    for (auto& [k, v] : opts_.env) env[k] = v;
    std::vector<std::string> envList;
    for (auto& [k, v] : env) envList.push_back(k + "=" + v);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dataDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (dataDir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dataDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envList) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, VARLO_EXE, &actions, nullptr, argv.data(), envp.data()) != 0)
      throw std::runtime_error("could not start varlo");
    posix_spawn_file_actions_destroy(&actions);
    if (!opts_.waitReady) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      httplib::Client c("127.0.0.1", port);
      c.set_connection_timeout(0, 200000);
      if (auto r = c.Get("/api/ping"); r && r->status == 200) {
        if (opts_.sessionUsers) addSessionUsers();
        return;
      }
      if (!running()) break;
      followAlternativePort();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("varlo did not start: " + stderrText());
  }

  // The port picked above is released before the program binds it, and an
  // outgoing connection of another test may take it meanwhile as its source
  // port; the program then moves to the next free one and says so.
  void followAlternativePort() {
    static const std::string said = "porta alternativa disponível: ";
    const std::string log = stderrText();
    auto at = log.rfind(said);
    if (at == std::string::npos) return;
    try {
      port = std::stoi(log.substr(at + said.size()));
    } catch (const std::exception&) {
    }
  }

  void addSessionUsers() {
    auto file = dataDir / "varlo.sqlite";
    if (!std::filesystem::exists(file)) return;
    auto conn = db::Connection::open(file.string());
    if (!conn) throw std::runtime_error("cannot open the test database: " + conn.error().message);
    auto r = (*conn)->execute(
        "INSERT OR IGNORE INTO usuarios (id, nome, usuario, senha, perfil, ativo, datacadastro) VALUES "
        "(1, 'Administrador', 'admin', '!', 'admin', 1, '2024-01-01 08:00:00'), "
        "(2, 'Operador', 'operador', '!', 'usuario', 1, '2024-01-01 08:00:00')");
    if (!r) throw std::runtime_error("cannot add the session users: " + r.error().message);
  }

  ServerOptions opts_;
  bool ownsDir_ = true;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// The value of a Set-Cookie header for name, or "" when the response sets none.
inline std::string setCookieValue(const httplib::Result& res, const std::string& name) {
  for (auto& [k, v] : res->headers) {
    if (k != "Set-Cookie") continue;
    if (v.rfind(name + "=", 0) == 0) return v;
  }
  return "";
}

}  // namespace testing_support
