#include "server/server.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/log.h"
#include "db/entry_totals.h"
#include "server/auth/request_guard.h"

namespace {

void gerarRecorrencias(RecorrenciasRepository& repo) {
  auto r = repo.Gerar(hojeLocal());
  if (!r) logging::line(r.error().message);
  else if (r->Lancamentos > 0)
    logging::line("Lançamentos recorrentes gerados: " + std::to_string(r->Lancamentos));
}

void conferirTotais(db::Database& database) {
  // The check has a thread of its own and no one waits for it: requests come
  // first. On a large file its pass over the entries takes seconds of a core.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
  // Through a leased connection, so a restore or rebuild that swaps the file
  // waits for the check instead of meeting it halfway. The check reads every
  // entry: the pages it cached and the heap its sorting took go back, so an
  // idle program stays small.
  auto r = database.withConnection([](db::Connection& conn) {
    auto repaired = db::repairEntryTotals(conn);
    (void)conn.exec("PRAGMA shrink_memory");
    return repaired;
  });
  // The start's own work (migration, clean-up) left pages cached on other
  // pooled connections too.
  database.releaseIdleMemory();
  ::malloc_trim(0);
  if (!r) logging::line("Falha ao conferir os totais dos lançamentos: " + r.error().message);
  else if (*r) logging::line("Totais dos lançamentos refeitos: estavam fora de passo com os lançamentos");
}

}  // namespace

Server::Server(std::shared_ptr<db::Database> handle, std::string sessionKey, AccountPasswords passwords)
    : Database(std::move(handle)),
      Sessions(std::move(sessionKey)),
      FluxoRepo(*Database),
      ContasRepo(*Database),
      UsuariosRepo(*Database),
      SessoesRepo(*Database),
      ArquivosRepo(*Database),
      ProgRepo(*Database),
      BackupRepo(*Database),
      LimpezaRepo(*Database, std::move(passwords)),
      DashboardRepo(*Database),
      ReportRepo(*Database),
      startTime(std::chrono::steady_clock::now()),
      RecorrenciasRepo(*Database),
      GeradorRecorrencias([this] { gerarRecorrencias(RecorrenciasRepo); }),
      ConferenciaTotais([this] { conferirTotais(*Database); }) {}

void Server::RecordHeartbeat() {
  std::lock_guard lock(heartbeatMu);
  lastHeartbeat = std::chrono::system_clock::now();
  hasHadClient = true;
}

void Server::ExitAfter(std::chrono::milliseconds delay, std::string_view reason) {
  logging::printf("Encerramento agendado em {} ms: {}", delay.count(), reason);
  auto hook = OnExit;
  std::thread([hook, delay] {
    std::this_thread::sleep_for(delay);
    if (hook) hook();
    else std::_Exit(0);
  }).detach();
}

std::unique_ptr<Server> NewServer(std::shared_ptr<db::Database> handle, std::string sessionKey,
                                  AccountPasswords passwords) {
  auto server = std::make_unique<Server>(std::move(handle), std::move(sessionKey), std::move(passwords));
  server->Templates.load();
  return server;
}

http::Service WebService(const Router& router, Server& server) {
  return {
      // Pointers, not captured references: both outlive the service, while
      // the parameters naming them do not.
      [r = &router, s = &server](const http::Request& req, http::Response& res) {
        RequestContext ctx{req, res, *s, {}};
        if (security::admit(ctx)) r->dispatch(ctx);
      },
      [r = &router](const std::string& path) { return r->answersOversizeUploads(path); },
  };
}
