#include "server/server.h"

#include <cstdlib>
#include <thread>

Server::Server(std::shared_ptr<db::Database> handle)
    : Database(std::move(handle)),
      FluxoRepo(*Database),
      ContasRepo(*Database),
      UsuariosRepo(*Database),
      ProgRepo(*Database),
      BackupRepo(*Database),
      LimpezaRepo(*Database),
      startTime(std::chrono::steady_clock::now()) {}

void Server::RecordHeartbeat() {
  std::lock_guard lock(heartbeatMu);
  lastHeartbeat = std::chrono::system_clock::now();
  hasHadClient = true;
}

void Server::exitAfter(std::chrono::milliseconds delay) {
  auto hook = OnExit;
  std::thread([hook, delay] {
    std::this_thread::sleep_for(delay);
    if (hook) hook();
    else std::_Exit(0);
  }).detach();
}

std::unique_ptr<Server> NewServer() {
  auto server = std::make_unique<Server>(db::shared());
  server->AutoExit = false;
  server->Templates.load();
  return server;
}
