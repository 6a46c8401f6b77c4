#pragma once
// What the main page shows for one request: the ledger page, the lists its
// windows offer, the windows a redirect asks to find open and their messages.
// The handler fills it; each window's view builder reads the part it shows.
#include <string>
#include <vector>

#include "models/conta.h"
#include "models/fluxo.h"
#include "models/plano_de_contas.h"
#include "models/recorrencia.h"
#include "models/saldo_caixa.h"
#include "models/session_user.h"
#include "models/usuario.h"

// The windows that a redirect back to the main page asks to find open.
struct IndexModals {
  bool Aberto = false;  // entry form, new entry
  bool Contas = false;
  bool Usuarios = false;
  bool Planos = false;
  bool Senha = false;
  bool Import = false;
  bool Relatorio = false;
  bool Dashboard = false;
  bool RelGenerico = false;
  std::string BackupTab;  // open on that tab when not empty
};

// A text shown in a window's message area, with its kind ("success" or "error").
struct WindowMessage {
  std::string Text;
  std::string Type;
};

struct IndexPage {
  SessionUser User;
  std::string Lang;
  std::vector<Fluxo> Items;  // running balance already filled
  Totais TotaisPagina;
  FiltrosFluxo Filtros;
  std::string QuerySQL;
  std::vector<Conta> Caixas;       // the boxes this user may pick
  std::vector<Conta> TodasContas;  // rows of the boxes window
  std::vector<PlanoDeContas> Planos;
  std::vector<Usuario> TodosUsuarios;  // empty for ordinary users
  std::string TodayDate;
  IndexModals Modals;
  std::string ImportSuccess;
  std::string ImportError;
  bool ShowImportMDB = false;
  WindowMessage MessageSenha;  // outcome of a password change

  // The recurring entries window: the schedules this user may see and the
  // horizon up to which they are written.
  std::vector<Recorrencia> Recorrencias;
  std::int64_t HorizonteRecorrencias = 0;
  // The balance panel and the dates it was measured up to.
  SaldosCaixas Saldos;
  SaldosCaixasDatas SaldosDatas;
  // The "Highlight rows" switch as remembered, which marks overdue entries.
  bool DestacarVencidos = true;
};
