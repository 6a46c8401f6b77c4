#include "server/handlers/handlers.h"
#include "server/server.h"
#include "server/session.h"

void RegisterRoutes(Router& router, Server&) {
  using session::requireAdminAuth;
  using session::requireAuth;
  auto user = [](Handler h) { return requireAuth(std::move(h)); };
  auto admin = [](Handler h) { return requireAuth(requireAdminAuth(std::move(h))); };

  router.handle("/static/", [](RequestContext& c) { handleStatic(c, "/static/"); });
  router.handle("/style/", [](RequestContext& c) { handleStatic(c, "/style/"); });
  router.handle("/backups/", admin(handleBackupsFolder));
  router.handle("/saida/", user(handleSaidaFolder));
  router.handle("/logo.png", handleLogo);
  router.handle("/manifest.json", handleManifest);

  router.handle("/api/ping", handlePing);
  router.handle("/api/heartbeat", handleHeartbeat);
  router.handle("/api/window-closed", handleWindowClosed);
  router.handle("/api/exit", handleApiExit);

  router.handle("/login", handleLogin);
  router.handle("/register", handleRegister);  // decides its own access: open until an administrator exists
  router.handle("/logout", handleLogout);
  router.handle("/exit", handleExit);

  router.handle("/", user(handleIndex));
  router.handle("/dashboard", user(handleDashboard));
  router.handle("/contas", user(handleContas));
  router.handle("/contas/salvar", user(handleSalvarConta));
  router.handle("/contas/excluir", user(handleExcluirConta));
  router.handle("/planos/salvar", user(handleSalvarPlano));
  router.handle("/planos/excluir", user(handleExcluirPlano));
  router.handle("/alterar_senha", user(handleAlterarSenha));
  router.handle("/usuarios", admin(handleUsuarios));
  router.handle("/usuarios/salvar", admin(handleSalvarUsuario));
  router.handle("/usuarios/excluir", admin(handleExcluirUsuario));
  router.handle("/relatorios", user(handleRelatorios));
  router.handle("/relatorio_generico.php", user(handleRelatorios));
  router.handle("/relatorios/executar", user(handleRelatorios));
  router.handle("/relatorio_financeiro", user(handleRelatorioFinanceiro));
  router.handle("/gerar_relatorio_financeiro.php", user(handleRelatorioFinanceiro));
  router.handle("/backup", admin(handleBackup));
  router.handle("/backup.php", admin(handleBackup));
  router.handle("/restaurar", admin(handleRestaurar));
  router.handle("/restaurar.php", admin(handleRestaurar));
  router.handle("/reparar_base", admin(handleRepararBase));
  router.handle("/reparar_base.php", admin(handleRepararBase));
  router.handle("/limpar_base", admin(handleLimparBase));
  router.handle("/limpar_base.php", admin(handleLimparBase));
  router.handle("/gerar_demo.php", admin(handleLimparBase));
  router.handle("/fluxo/salvar", user(handleSalvarFluxo));
  router.handle("/fluxo/confirmar", user(handleConfirmarFluxo));
  router.handle("/fluxo/excluir", user(handleExcluirFluxo));
  router.handle("/fluxo/restaurar", user(handleRestaurarFluxo));
  router.handle("/api/export/csv", user(handleExportCSV));
  router.handle("/abrir_arquivo", user(handleAbrirArquivo));
  router.handle("/importar_fluxo", admin(handleImportarFluxo));
}
