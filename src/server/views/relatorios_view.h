#pragma once
// The template reports page (relatorios.html): the definitions, the selected
// one with its items, the item being edited, the SQL preview and the outcome
// of a run. The template is logic-less, so labels, selections and addresses
// are decided here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/conta.h"
#include "models/plano_de_contas.h"
#include "models/programacao.h"
#include "models/session_user.h"
#include "server/pages/templates.h"

struct RelatoriosPage {
  std::string Lang;
  bool IsModal = false;
  std::vector<Programacao> Programacoes;
  std::int64_t ProgramacaoSelecionada = 0;
  std::optional<Programacao> Selecionada;
  std::vector<ProgramacaoItem> Itens;
  std::vector<PlanoDeContas> Planos;
  std::vector<Conta> Contas;  // the boxes offered to this user
  std::optional<ProgramacaoItem> EditItem;
  std::int64_t ItemAtual = 1;
  std::string DataInicial;
  std::string DataFinal;
  bool MostrarSqlModal = false;
  // The browser runs on this machine: a workbook may also be opened here.
  bool DesktopOpen = false;
  std::string SqlGerado;
  std::string ResultadoConsulta;
  std::string ErroConsulta;
  std::string ArquivoGerado;
  int ItensProcessados = 0;
  std::vector<std::string> ArquivosSugeridos;
  // Outcome of the action that led here (saved, deleted, refused), already in words.
  std::string Aviso;
  bool AvisoErro = false;
};

// "&modal=1" in modal mode, else "".
std::string modalSuffix(bool modal);

// The SQL preview: one block per item, "-- Prog N - Item M - description" and
// the item's SQL for the dates given (placeholders where they are not dates),
// blocks separated by an empty line.
std::string sqlPreview(std::int64_t numero, const std::vector<ProgramacaoItem>& itens, const std::string& dataInicial,
                       const std::string& dataFinal, const SessionUser& user);

View buildRelatoriosView(const RelatoriosPage& page);
