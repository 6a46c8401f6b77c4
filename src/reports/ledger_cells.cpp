#include "reports/ledger_cells.h"

#include "i18n/dictionary.h"
#include "ledger/ledger_columns.h"

namespace reports {
namespace {

using Type = LedgerCell::Type;
using ledger::ColumnKind;

LedgerCell text(std::string s) { return s.empty() ? LedgerCell{} : LedgerCell{Type::Text, std::move(s)}; }
LedgerCell date(const std::string& stored, Type type) {
  return stored.empty() ? LedgerCell{} : LedgerCell{type, stored};
}
LedgerCell money(double v) { return LedgerCell{Type::Money, {}, v}; }

std::string statusText(const Fluxo& f, const std::string& lang) {
  if (f.IsSaldoRow) return "";
  // As the grid draws it: only the marker a delete writes shows as deleted.
  if (f.Excluido == "1") return i18n::T(lang, "deleted_badge");
  return i18n::T(lang, f.Confirmacao == 1 ? "cleared" : "open");
}

LedgerCell cell(ColumnKind kind, const Fluxo& f, const std::string& lang) {
  const bool entry = !f.IsSaldoRow;
  switch (kind) {
    case ColumnKind::CashBox: return text(f.CaixaNome.empty() ? std::to_string(f.CodigoContas) : f.CaixaNome);
    case ColumnKind::MovementDate: return date(f.DataMovimento, Type::Date);
    case ColumnKind::Document: return text(f.NumeroDocumento);
    case ColumnKind::Description: return text(entry ? f.Historico : i18n::T(lang, "opening_balance_row"));
    case ColumnKind::Category: return text(f.Cont);
    case ColumnKind::Income: return f.ValorEntrada == 0 ? LedgerCell{} : money(f.ValorEntrada);
    case ColumnKind::Expense: return f.ValorSaida == 0 ? LedgerCell{} : money(f.ValorSaida);
    case ColumnKind::DueDate: return date(f.DataOcorrencia, Type::Date);
    case ColumnKind::Status: return text(statusText(f, lang));
    case ColumnKind::Balance: return money(f.SaldoLinha);
    case ColumnKind::Code: return entry ? LedgerCell{Type::Integer, {}, static_cast<double>(f.CodigoFluxo)} : LedgerCell{};
    case ColumnKind::User: return text(f.Usuario);
    case ColumnKind::CreatedAt: return entry ? date(f.DataCadastro, Type::DateTime) : LedgerCell{};
    case ColumnKind::UpdatedAt: return entry ? date(f.DataAtualizacao, Type::DateTime) : LedgerCell{};
  }
  return {};
}

}  // namespace

std::vector<LedgerCell> ledgerCells(const Fluxo& f, const std::string& lang) {
  std::vector<LedgerCell> out;
  out.reserve(ledger::columns().size());
  for (const auto& c : ledger::columns()) out.push_back(cell(c.Kind, f, lang));
  return out;
}

std::vector<std::string> ledgerHeadings(const std::string& lang) {
  std::vector<std::string> out;
  for (const auto& c : ledger::columns()) out.push_back(i18n::T(lang, c.Label));
  return out;
}

}  // namespace reports
