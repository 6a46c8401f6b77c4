#pragma once
// The one object behind the web interface: repositories over the shared
// database handle, the session signer, the parsed pages, the exit hook and the
// heartbeat state.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "db/database.h"
#include "maintenance/backup_repository.h"
#include "reports/report_repository.h"
#include "repository/contas_repository.h"
#include "repository/dashboard_repository.h"
#include "repository/fluxo_repository.h"
#include "maintenance/limpeza_repository.h"
#include "repository/programacao_repository.h"
#include "repository/recorrencias_repository.h"
#include "core/daily_task.h"
#include "repository/sessoes_repository.h"
#include "repository/arquivos_gerados_repository.h"
#include "repository/usuarios_repository.h"
#include "core/identity.h"
#include "http/server.h"
#include "server/handlers/request_context.h"
#include "server/auth/login_throttle.h"
#include "server/auth/session_signer.h"
#include "server/pages/templates.h"

struct Server {
  Server(std::shared_ptr<db::Database> handle, std::string sessionKey, AccountPasswords passwords = {});

  std::shared_ptr<db::Database> Database;
  session::Signer Sessions;
  FluxoRepository FluxoRepo;
  ContasRepository ContasRepo;
  UsuariosRepository UsuariosRepo;
  SessoesRepository SessoesRepo;
  ArquivosGeradosRepository ArquivosRepo;
  ProgramacaoRepository ProgRepo;
  BackupRepository BackupRepo;
  LimpezaRepository LimpezaRepo;
  DashboardRepository DashboardRepo;
  reports::ReportRepository ReportRepo;
  TemplateSet Templates;
  std::function<void()> OnExit;

  std::mutex heartbeatMu;
  std::optional<std::chrono::system_clock::time_point> lastHeartbeat;
  bool hasHadClient = false;
  std::chrono::steady_clock::time_point startTime;

  // Writes the entries that recurring schedules fall due, at start and once a
  // day; started by the program (not by tests that build a Server), stopped
  // before the repositories go.
  RecorrenciasRepository RecorrenciasRepo;
  DailyTask GeradorRecorrencias;
  // Checks the entries' kept totals against the entries and rebuilds them
  // when another program's writes left them out of step: after start and
  // once a day, off the requests' way. Started and stopped as the writer is.
  DailyTask ConferenciaTotais;

  // Host names besides localhost and address literals that requests may name:
  // this machine's name and any configured ones.
  std::vector<std::string> OwnHostNames;
  security::LoginThrottle LoginThrottle;

  void RecordHeartbeat();
  // Runs OnExit (or ends the process) on a thread of its own after delay.
  // Logs one line saying so, with the reason, before it returns: what ends
  // the program is in the log, and tests wait for that line or for the end.
  void ExitAfter(std::chrono::milliseconds delay, std::string_view reason);
};

// Builds the Server over the database handle, signing sessions with the
// installation's key, and loads the pages. The passwords are those of the
// accounts that a cleanup or demo load recreates.
std::unique_ptr<Server> NewServer(std::shared_ptr<db::Database> handle, std::string sessionKey,
                                  AccountPasswords passwords = {});

// Fills the router with every route and its access level.
void RegisterRoutes(Router& router, Server& server);

// The application as the transport serves it: every request passes the
// host and origin checks, then the router.
http::Service WebService(const Router& router, Server& server);
