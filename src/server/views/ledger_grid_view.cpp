#include "server/views/ledger_grid_view.h"

#include <fmt/format.h>

#include "i18n/dictionary.h"
#include "ledger/ledger_columns.h"
#include "ledger/vencimento.h"
#include "server/pages/template_functions.h"

namespace {

// The stored amount exactly (the shortest text that reads back as the same
// number), so that a form opened from the row saves back what is stored.
std::string amountText(double v) { return fmt::format("{}", v); }

// Income and expense cells stay blank for zero.
std::string moneyOrBlank(const std::string& lang, double v) { return v == 0 ? "" : page_fn::fmtMoney(lang, v); }

View columnsView(const std::string& lang) {
  View list{View::type::list};
  for (const auto& c : ledger::columns()) {
    View col;
    col.set("Key", c.SortKey);
    col.set("Label", i18n::T(lang, c.Label));
    col.set("Class", c.Class);
    col.set("Sortable", viewBool(*c.SortKey != '\0'));
    list.push_back(col);
  }
  return list;
}

View rowView(const Fluxo& f, const std::string& lang, const std::string& hoje) {
  // Only the marker written by a delete draws a row as deleted; a legacy "S"
  // is filtered as deleted yet drawn like a live row.
  bool deleted = !f.IsSaldoRow && f.Excluido == "1";
  View r;
  r.set("IsSaldoRow", viewBool(f.IsSaldoRow));
  r.set("IsEntry", viewBool(!f.IsSaldoRow));
  r.set("IsDeleted", viewBool(deleted));
  r.set("IsCleared", viewBool(f.Confirmacao == 1));
  r.set("IsVencido", viewBool(isVencido(f, hoje)));
  r.set("RowClass", f.IsSaldoRow ? "row-saldo" : deleted ? "row-deleted" : "row-entry");
  r.set("Id", std::to_string(f.CodigoFluxo));
  r.set("Codigo", f.IsSaldoRow ? "" : std::to_string(f.CodigoFluxo));
  r.set("CorFundo", f.CorFundoPlano);
  r.set("CodigoContas", std::to_string(f.CodigoContas));
  r.set("CodigoPlano", std::to_string(f.CodigoPlanoContas));
  r.set("CaixaLabel", f.CaixaNome.empty() ? std::to_string(f.CodigoContas) : f.CaixaNome);
  r.set("Cont", f.Cont);
  r.set("DataMovISO", page_fn::fmtISODate(f.DataMovimento));
  r.set("DataOcoISO", page_fn::fmtISODate(f.DataOcorrencia));
  // The stored texts, time of day included, for the entry form to send back
  // unchanged when its date fields were not changed.
  r.set("DataMovRaw", f.DataMovimento);
  r.set("DataOcoRaw", f.DataOcorrencia);
  r.set("DataMov", page_fn::fmtDate(lang, f.DataMovimento, false));
  r.set("DataOco", page_fn::fmtDate(lang, f.DataOcorrencia, false));
  r.set("DataCad", f.IsSaldoRow ? "" : page_fn::fmtDate(lang, f.DataCadastro, true));
  r.set("DataAtu", f.IsSaldoRow ? "" : page_fn::fmtDate(lang, f.DataAtualizacao, true));
  r.set("Doc", f.NumeroDocumento);
  r.set("Hist", f.IsSaldoRow ? i18n::T(lang, "opening_balance_row") : f.Historico);
  r.set("Obs", f.Observacao);
  r.set("Entrada", amountText(f.ValorEntrada));
  r.set("Saida", amountText(f.ValorSaida));
  r.set("EntradaFmt", moneyOrBlank(lang, f.ValorEntrada));
  r.set("SaidaFmt", moneyOrBlank(lang, f.ValorSaida));
  r.set("SaldoFmt", page_fn::fmtMoney(lang, f.SaldoLinha));
  r.set("Confirmacao", std::to_string(f.Confirmacao));
  r.set("Excluido", deleted ? "1" : "0");
  r.set("Usuario", f.Usuario);
  r.set("IsTransfer", viewBool(f.CodigoTransferencia != 0));
  r.set("Transferencia", f.CodigoTransferencia != 0 ? std::to_string(f.CodigoTransferencia) : "");
  r.set("StatusTitle", f.Confirmacao == 1 ? i18n::T(lang, "cleared") + " — " + i18n::T(lang, "status_click_to_reopen")
                                          : i18n::T(lang, "open") + " — " + i18n::T(lang, "status_click_to_clear"));
  return r;
}

View totaisView(const IndexPage& p) {
  const auto& t = p.TotaisPagina;
  View v;
  v.set("TotalRegistros", std::to_string(t.TotalRegistros));
  v.set("Entradas", page_fn::fmtMoney(p.Lang, t.Entradas));
  v.set("Saidas", page_fn::fmtMoney(p.Lang, t.Saidas));
  v.set("Saldo", page_fn::fmtMoney(p.Lang, t.Saldo));
  v.set("SaldoClass", t.Saldo < 0 ? "neg" : "pos");
  v.set("HasMore", viewBool(t.Pagina < t.TotalPaginas));
  return v;
}

}  // namespace

void addLedgerGridView(View& v, const IndexPage& p) {
  const auto& lang = p.Lang;
  v.set("Columns", columnsView(lang));
  View items{View::type::list};
  for (const auto& f : p.Items) items.push_back(rowView(f, lang, p.TodayDate));
  v.set("Items", items);
  v.set("HasItems", viewBool(!p.Items.empty()));
  v.set("NoRowsText", i18n::T(lang, p.Filtros.SomenteExcluidos ? "no_deleted_found_all" : "no_records_found"));
  v.set("NoRowsDeleted", viewBool(p.Filtros.SomenteExcluidos));
  v.set("Totais", totaisView(p));
  v.set("QuerySQL", p.QuerySQL);
}
