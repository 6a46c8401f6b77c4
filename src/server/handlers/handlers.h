#pragma once
// Every route handler, one source file per feature.
#include "reports/report_request.h"
#include "server/handlers/request_context.h"

namespace reports {
struct ReportParams;
}

// infrastructure.cpp
void handleStatic(RequestContext& ctx, const std::string& prefix);
void handleBackupsFolder(RequestContext& ctx);
void handleSaidaFolder(RequestContext& ctx);
void handleLogo(RequestContext& ctx);
void handleManifest(RequestContext& ctx);
void handlePing(RequestContext& ctx);
void handleHeartbeat(RequestContext& ctx);
void handleWindowClosed(RequestContext& ctx);
void handleApiExit(RequestContext& ctx);

// auth.cpp
void handleLogin(RequestContext& ctx);
void handleRegister(RequestContext& ctx);
void handleLogout(RequestContext& ctx);
void handleExit(RequestContext& ctx);

// ledger.cpp (main page, entry editing) and export_csv.cpp
void handleIndex(RequestContext& ctx);
void handleSalvarFluxo(RequestContext& ctx);
void handleConfirmarFluxo(RequestContext& ctx);
void handleExcluirFluxo(RequestContext& ctx);
void handleRestaurarFluxo(RequestContext& ctx);

// Transfers between boxes and installment plans.
void handleSalvarTransferencia(RequestContext& ctx);
void handleGerarParcelas(RequestContext& ctx);
void handleExportCSV(RequestContext& ctx);
void handleExportarFluxo(RequestContext& ctx);

// sugestoes.cpp: the entry form's autocomplete (earlier values of the boxes the user may see).
void handleSugestoesFluxo(RequestContext& ctx);

// dashboard.cpp
void handleDashboard(RequestContext& ctx);

// master_data.cpp
void handleContas(RequestContext& ctx);
void handleSalvarConta(RequestContext& ctx);
void handleExcluirConta(RequestContext& ctx);
void handleSalvarPlano(RequestContext& ctx);
void handleExcluirPlano(RequestContext& ctx);

// users.cpp
// The main page with the users window open: where the users form lives.
inline constexpr const char* kUsersModal = "/?modal_usuarios=1";
void handleAlterarSenha(RequestContext& ctx);
void handleUsuarios(RequestContext& ctx);
void handleSalvarUsuario(RequestContext& ctx);
void handleExcluirUsuario(RequestContext& ctx);

// reports.cpp, report_workbook.cpp and template_reports.cpp
void handleRelatorioFinanceiro(RequestContext& ctx);
// The workbook answer of a financial report request.
void handleReportWorkbook(RequestContext& ctx, const reports::ReportParams& params);
void handleRelatorios(RequestContext& ctx);
void handleAbrirArquivo(RequestContext& ctx);

// backup.cpp
void handleBackup(RequestContext& ctx);
void handleRestaurar(RequestContext& ctx);
void handleRepararBase(RequestContext& ctx);

// cleanup.cpp
void handleLimparBase(RequestContext& ctx);

// import.cpp
void handleImportarFluxo(RequestContext& ctx);
// The question the import window asks before replacing: which tables, and how
// many records each holds now.
void handleConfirmacaoImportacao(RequestContext& ctx);

// statement_import.cpp: a bank statement into a cash box (any user, boxes they may use).
void handlePreviaExtrato(RequestContext& ctx);
void handleImportarExtrato(RequestContext& ctx);

// The main page with the recurring entries window open.
inline constexpr const char* kRecorrenciasModal = "/?modal_recorrencias=1";
// recorrencias.cpp: recurring entries (any user, boxes they may use; the
// horizon setting administrators only).
void handleSalvarRecorrencia(RequestContext& ctx);
void handlePausarRecorrencia(RequestContext& ctx);
void handleExcluirRecorrencia(RequestContext& ctx);
void handleHorizonteRecorrencias(RequestContext& ctx);

// Answer of a route whose feature is not built yet.
void handleNotImplemented(RequestContext& ctx);
