/*
 * Turns statement rows into Fluxo values by column position, and builds the one listing row that
 * comes from a computed balance instead of a stored entry. The page reader extends the table
 * reader, so both depend on the same leading column order.
 */
#include "repository/fluxo_rows.h"

namespace fluxo_rows {

void readTableColumns(const db::Statement& st, Fluxo& f) {
  f.CodigoFluxo = st.getInt(0);
  f.CodigoContas = st.getInt(1);
  f.DataMovimento = st.getText(2);
  f.NumeroDocumento = st.getText(3);
  f.Historico = st.getText(4);
  f.CodigoPlanoContas = st.getInt(5);
  f.ValorEntrada = st.getDouble(6);
  f.ValorSaida = st.getDouble(7);
  f.DataOcorrencia = st.getText(8);
  f.DataCadastro = st.getText(9);
  f.Confirmacao = st.getInt(10);
  f.Observacao = st.getText(11);
  f.Usuario = st.getText(12);
  f.DataAtualizacao = st.getText(13);
  f.DataInclusao = st.getText(14);
  f.Excluido = st.getText(15);
  f.Conta = st.getText(16);
}

void readPageRow(const db::Statement& st, Fluxo& f) {
  // Columns 0 to 16 must match the entry statements; the joined values follow from 17.
  readTableColumns(st, f);
  f.DescricaoPlano = st.getText(17);
  f.CorFundoPlano = st.getText(18);
  f.MnemonicoPlano = st.getText(19);
  f.Cont = f.MnemonicoPlano;
  f.DescricaoConta = st.getText(20);
  f.CaixaNome = f.DescricaoConta;
  f.CodigoTransferencia = st.getInt(21);
}

Fluxo openingBalanceRow(const FiltrosFluxo& filtros, double saldo) {
  // The sign picks the side and the amount stays non-negative: a balance of -30 becomes ValorSaida
  // 30 and ValorEntrada 0.
  return Fluxo{
      .DataMovimento = filtros.PeriodoMovIni + " 00:00:00",
      .NumeroDocumento = std::string("-"),
      .Historico = std::string("SALDO ANTERIOR"),
      .ValorEntrada = saldo >= 0 ? saldo : 0,
      .ValorSaida = saldo >= 0 ? 0 : -saldo,
      .CaixaNome = std::string("-"),
      .DescricaoPlano = std::string("-"),
      .Cont = std::string("SLD"),
      .DescricaoConta = std::string("-"),
      .IsSaldoRow = true,
  };
}

}  // namespace fluxo_rows
