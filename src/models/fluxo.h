#pragma once
// The ledger's records: one entry row, the filter of the main page and reports,
// and the totals shown beside a page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One ledger row. The table columns come first; the fields after Conta are
// derived by the page query (joins on contas and planodecontas) and stay empty
// when the entry was read on its own.
struct Fluxo {
  std::int64_t CodigoFluxo = 0;
  std::int64_t CodigoContas = 0;
  std::string DataMovimento;
  std::string NumeroDocumento;
  std::string Historico;
  std::int64_t CodigoPlanoContas = 0;
  double ValorEntrada = 0;
  double ValorSaida = 0;
  std::string DataOcorrencia;
  std::string DataCadastro;
  std::int64_t Confirmacao = 0;
  std::string Observacao;
  std::string Usuario;
  std::string DataAtualizacao;
  std::string DataInclusao;
  std::string Excluido;
  std::string Conta;

  std::string CaixaNome;
  std::string DescricaoPlano;
  std::string CorFundoPlano;
  std::string MnemonicoPlano;
  std::string Cont;
  std::string DescricaoConta;
  bool IsSaldoRow = false;
  double SaldoLinha = 0;
  // Number of the money-out side when the entry is one side of a transfer
  // between boxes; 0 for every other entry (read by the page query only).
  std::int64_t CodigoTransferencia = 0;

  // The in-memory reading of the deletion marker; the SQL side also accepts the
  // integer 1, which a row read as text shows as "1" anyway.
  bool isDeleted() const { return Excluido == "1" || Excluido == "S"; }
};

// The ledger filter. Dates are YYYY-MM-DD texts; flags are false unless set.
struct FiltrosFluxo {
  std::string Documento;
  bool DocumentoNotLike = false;
  std::string Historico;
  bool HistoricoNotLike = false;
  std::string Situacao;
  std::string PeriodoMovIni, PeriodoMovFim;
  std::string PeriodoCadIni, PeriodoCadFim;
  std::string PeriodoOcoIni, PeriodoOcoFim;
  std::string PeriodoAtuIni, PeriodoAtuFim;
  bool AtalhoHoje = false;
  bool AtalhoSemana = false;
  bool AtalhoMes = false;
  bool CadastradoHoje = false;
  std::vector<std::string> Caixas;
  std::vector<std::string> PlanosContas;
  bool MostrarExcluidos = false;
  bool SomenteExcluidos = false;
  bool SaldoAnterior = false;
  bool DestacarLinhas = false;
  std::string SortCols;
  std::int64_t Pagina = 0;

  // Search: a text found in the description, document or notes; and an
  // entry's amount (money in, or money out when it has none) equal to one
  // bound, or between two in either order. ValorDe and ValorAte hold the
  // bounds as the page writes them; ValorMin and ValorMax are what the
  // query compares, read from them in the page language (ledger_filter).
  std::string Texto;
  std::string ValorDe, ValorAte;
  std::optional<double> ValorMin, ValorMax;

  // Which of the three texts the trigram index of the entries' texts is to
  // narrow (fluxo_text_selectivity.h sets them when it finds few candidates:
  // for a text most entries hold, reading them by number costs more than the
  // plain scan). The listing is the same either way; only its plan changes.
  bool HistoricoPeloIndice = false;
  bool DocumentoPeloIndice = false;
  bool TextoPeloIndice = false;
};

struct Totais {
  double Entradas = 0;
  double Saidas = 0;
  double Saldo = 0;
  double SaldoInicial = 0;
  double SaldoFinal = 0;
  std::int64_t TotalRegistros = 0;
  std::int64_t Pagina = 0;
  std::int64_t TotalPaginas = 0;
};

// Serialised under the lower-case keys that page scripts and exports read,
// in field order when Json is nlohmann::ordered_json.
template <class Json>
void to_json(Json& j, const Fluxo& f) {
  j = Json{{"codigofluxo", f.CodigoFluxo},
                     {"codigocontas", f.CodigoContas},
                     {"datamovimento", f.DataMovimento},
                     {"numerodocumento", f.NumeroDocumento},
                     {"historico", f.Historico},
                     {"codigoplanodecontas", f.CodigoPlanoContas},
                     {"valorentrada", f.ValorEntrada},
                     {"valorsaida", f.ValorSaida},
                     {"dataocorrencia", f.DataOcorrencia},
                     {"datacadastro", f.DataCadastro},
                     {"confirmacao", f.Confirmacao},
                     {"observacao", f.Observacao},
                     {"usuario", f.Usuario},
                     {"dataatualizacao", f.DataAtualizacao},
                     {"datainclusao", f.DataInclusao},
                     {"excluido", f.Excluido},
                     {"conta", f.Conta},
                     {"caixa_nome", f.CaixaNome},
                     {"descricao_plano", f.DescricaoPlano},
                     {"cor_fundo_plano", f.CorFundoPlano},
                     {"mnemonico_plano", f.MnemonicoPlano},
                     {"cont", f.Cont},
                     {"descricao_conta", f.DescricaoConta},
                     {"is_saldo_row", f.IsSaldoRow},
                     {"saldo_linha", f.SaldoLinha}};
}

template <class Json>
void to_json(Json& j, const FiltrosFluxo& f) {
  j = Json{{"documento", f.Documento},
                     {"documento_not_like", f.DocumentoNotLike},
                     {"historico", f.Historico},
                     {"historico_not_like", f.HistoricoNotLike},
                     {"situacao", f.Situacao},
                     {"periodo_mov_ini", f.PeriodoMovIni},
                     {"periodo_mov_fim", f.PeriodoMovFim},
                     {"periodo_cad_ini", f.PeriodoCadIni},
                     {"periodo_cad_fim", f.PeriodoCadFim},
                     {"periodo_oco_ini", f.PeriodoOcoIni},
                     {"periodo_oco_fim", f.PeriodoOcoFim},
                     {"periodo_atu_ini", f.PeriodoAtuIni},
                     {"periodo_atu_fim", f.PeriodoAtuFim},
                     {"atalho_hoje", f.AtalhoHoje},
                     {"atalho_semana", f.AtalhoSemana},
                     {"atalho_mes", f.AtalhoMes},
                     {"cadastrado_hoje", f.CadastradoHoje},
                     {"caixas", f.Caixas},
                     {"planos_contas", f.PlanosContas},
                     {"mostrar_excluidos", f.MostrarExcluidos},
                     {"somente_excluidos", f.SomenteExcluidos},
                     {"saldo_anterior", f.SaldoAnterior},
                     {"destacar_linhas", f.DestacarLinhas},
                     {"sort_cols", f.SortCols},
                     {"pagina", f.Pagina},
                     {"texto", f.Texto},
                     {"valor_de", f.ValorDe},
                     {"valor_ate", f.ValorAte}};
}

template <class Json>
void to_json(Json& j, const Totais& t) {
  j = Json{{"entradas", t.Entradas},
                     {"saidas", t.Saidas},
                     {"saldo", t.Saldo},
                     {"saldo_inicial", t.SaldoInicial},
                     {"saldo_final", t.SaldoFinal},
                     {"total_registros", t.TotalRegistros},
                     {"pagina", t.Pagina},
                     {"total_paginas", t.TotalPaginas}};
}
