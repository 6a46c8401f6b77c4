/*
 * Reads and writes the programacao and programacao_item tables, and runs the statement that yields
 * one item's amount. Each method takes its own lease on a connection, turns a failed lease or
 * statement into the error it returns, and keeps no state between calls. The column lists and the
 * code that reads them are tied by position alone, so they change together. Work that needs
 * several statements to agree, such as deleting a definition or numbering an item, runs in one
 * transaction on one lease.
 */
#include "repository/programacao_repository.h"

namespace {

// The order is that of the indexes GetProgramacaoItems reads: 0 and 1 are the two numbers, 2 to 16
// the texts. The texts may be NULL in the table, hence the COALESCE on each.
constexpr const char* kItemColumns =
    "programacao_numero, item, COALESCE(descricao_item, ''), COALESCE(campo_tabela, ''), "
    "COALESCE(cond_dt_mov_ini, ''), COALESCE(cond_dt_mov_fim, ''), COALESCE(cond_dt_ocor_ini, ''), "
    "COALESCE(cond_dt_ocor_fim, ''), COALESCE(plano_de_contas, ''), COALESCE(contas, ''), "
    "COALESCE(posicao_data_inicial_planilha, ''), COALESCE(posicao_data_final_planilha, ''), "
    "COALESCE(posicao_resultado_planilha, ''), COALESCE(pasta_planilha, ''), COALESCE(confirmacao, ''), "
    "COALESCE(numerodocumento, ''), COALESCE(historico, '')";

// Expects a row selected with kProgramacaoColumns: index 0 is the number, 1 to 3 the texts.
Programacao readProgramacao(db::Statement& st) {
  return Programacao{st.getInt(0), st.getText(1), st.getText(2), st.getText(3)};
}

constexpr const char* kProgramacaoColumns =
    "numero, COALESCE(nome_programacao, ''), COALESCE(descricao_programacao, ''), COALESCE(nome_arquivo_xls, '')";

}  // namespace

// No rows gives an empty vector, not an error; the rows gathered are dropped if the query fails.
Result<std::vector<Programacao>> ProgramacaoRepository::GetProgramacoes() {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  std::vector<Programacao> out;
  auto r = (*lease)->query(std::string("SELECT ") + kProgramacaoColumns + " FROM programacao ORDER BY numero ASC", {},
                           [&](db::Statement& st) {
                             out.push_back(readProgramacao(st));
                             return true;
                           });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<Programacao> ProgramacaoRepository::GetProgramacaoByNumero(std::int64_t numero) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  // Stays empty when no row matches, which tells a missing definition apart from one whose texts
  // are all empty.
  std::optional<Programacao> found;
  auto r = (*lease)->query(std::string("SELECT ") + kProgramacaoColumns + " FROM programacao WHERE numero = ?",
                           {numero}, [&](db::Statement& st) {
                             found = readProgramacao(st);
                             // One row is enough, so the callback returns false where the list
                             // readers return true to go on.
                             return false;
                           });
  if (!r) return std::unexpected(r.error());
  if (!found) return fail(ErrorKind::NotFound, kProgramacaoNaoEncontrada);
  return *found;
}

Result<> ProgramacaoRepository::SaveProgramacao(const Programacao& p) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  Result<std::int64_t> r;
  // The number the database assigns on insert is not handed back, and p is left as it was. An
  // update that matches no row changes nothing and still succeeds, since the row count is not
  // looked at.
  if (p.Numero < 1) {
    r = (*lease)->execute(
        "INSERT INTO programacao (nome_programacao, descricao_programacao, nome_arquivo_xls) VALUES (?, ?, ?)",
        {p.NomeProgramacao, p.DescricaoProgramacao, p.NomeArquivoXLS});
  } else {
    r = (*lease)->execute(
        "UPDATE programacao SET nome_programacao = ?, descricao_programacao = ?, nome_arquivo_xls = ? "
        "WHERE numero = ?",
        {p.NomeProgramacao, p.DescricaoProgramacao, p.NomeArquivoXLS, p.Numero});
  }
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<> ProgramacaoRepository::DeleteProgramacao(std::int64_t numero) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  // Items go before the definition they point to, and an error from either delete is returned out
  // of the lambda so that the transaction does not commit half the work.
  return db::inTransaction(**lease, [&]() -> Result<> {
    if (auto r = (*lease)->execute("DELETE FROM programacao_item WHERE programacao_numero = ?", {numero}); !r)
      return std::unexpected(r.error());
    if (auto r = (*lease)->execute("DELETE FROM programacao WHERE numero = ?", {numero}); !r)
      return std::unexpected(r.error());
    return {};
  });
}

Result<std::vector<ProgramacaoItem>> ProgramacaoRepository::GetProgramacaoItems(std::int64_t numero) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  std::vector<ProgramacaoItem> out;
  auto r = (*lease)->query(
      std::string("SELECT ") + kItemColumns + " FROM programacao_item WHERE programacao_numero = ? ORDER BY item ASC",
      {numero}, [&](db::Statement& st) {
        // Filled by position, so the fields of ProgramacaoItem must be declared in the order of
        // kItemColumns; two texts swapped would still compile.
        out.push_back(ProgramacaoItem{st.getInt(0), st.getInt(1), st.getText(2), st.getText(3), st.getText(4),
                                      st.getText(5), st.getText(6), st.getText(7), st.getText(8), st.getText(9),
                                      st.getText(10), st.getText(11), st.getText(12), st.getText(13),
                                      st.getText(14), st.getText(15), st.getText(16)});
        return true;
      });
  if (!r) return std::unexpected(r.error());
  return out;
}

Result<std::int64_t> ProgramacaoRepository::SaveProgramacaoItem(const ProgramacaoItem& item) {
  // Checked before a connection is taken. Zero passes, since it asks for a new number.
  if (item.Item < 0) return fail(ErrorKind::InvalidInput, "número de item inválido: " + std::to_string(item.Item));
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  // A copy, because item is const: the lambda replaces a 0 with the number chosen, and the caller
  // gets that value back.
  std::int64_t numero = item.Item;
  // Numbering and insert share one write transaction, so two saves of new items
  // at once never take the same number.
  auto r = db::inTransaction(**lease, [&]() -> Result<> {
    if (numero == 0) {
      auto max = (*lease)->scalar("SELECT COALESCE(MAX(item), 0) FROM programacao_item WHERE programacao_numero = ?",
                                  {item.ProgramacaoNumero});
      if (!max) return std::unexpected(max.error());
      // A highest item of 7 gives 8; with no items COALESCE yields 0 and the first becomes 1. Gaps
      // left by deleted items are not filled, but deleting the highest one frees its number.
      numero = (*max ? db::asInt(**max) : 0) + 1;
    }
    // The values follow the column list one by one, with numero in place of item.Item. REPLACE
    // removes the old row first, so a column left out of this list would not keep its former
    // value.
    auto ins = (*lease)->execute(
        "INSERT OR REPLACE INTO programacao_item (programacao_numero, item, descricao_item, campo_tabela, "
        "cond_dt_mov_ini, cond_dt_mov_fim, cond_dt_ocor_ini, cond_dt_ocor_fim, plano_de_contas, contas, "
        "posicao_data_inicial_planilha, posicao_data_final_planilha, posicao_resultado_planilha, pasta_planilha, "
        "confirmacao, numerodocumento, historico) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {item.ProgramacaoNumero, numero, item.DescricaoItem, item.CampoTabela, item.CondDtMovIni,
         item.CondDtMovFim, item.CondDtOcorIni, item.CondDtOcorFim, item.PlanoDeContas, item.Contas,
         item.PosicaoDataInicialPlanilha, item.PosicaoDataFinalPlanilha, item.PosicaoResultadoPlanilha,
         item.PastaPlanilha, item.Confirmacao, item.NumeroDocumento, item.Historico});
    if (!ins) return std::unexpected(ins.error());
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return numero;
}

Result<> ProgramacaoRepository::DeleteProgramacaoItem(std::int64_t numero, std::int64_t item) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  // Both keys are needed, as item numbers repeat across definitions. Deleting a pair that does not
  // exist succeeds.
  auto r = (*lease)->execute("DELETE FROM programacao_item WHERE programacao_numero = ? AND item = ?", {numero, item});
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<double> ProgramacaoRepository::ExecuteItemSQL(const std::string& sql, const db::Params& params) {
  auto lease = db_.acquire();
  if (!lease) return std::unexpected(lease.error());
  auto v = (*lease)->scalar(sql, params);
  if (!v) return std::unexpected(v.error());
  // A statement that returns no value counts as 0.0, so the caller can't tell it from a sum of
  // zero.
  return *v ? db::asDouble(**v) : 0.0;
}
