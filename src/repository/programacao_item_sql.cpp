// The SQL text of a template report item. The text is also shown to the user as
// a preview, so it is laid out to be read.
#include <array>
#include <string_view>

#include "core/strings.h"
#include "repository/fluxo_filter.h"
#include "repository/programacao_repository.h"

namespace {

constexpr std::array<std::string_view, 5> kOperators = {">=", "<=", ">", "<", "="};

bool isOperator(std::string_view op) {
  for (auto o : kOperators)
    if (op == o) return true;
  return false;
}

std::string summedExpression(std::string_view campo) {
  if (campo == "valorsaida") return "valorsaida";
  if (campo == "valorentrada-valorsaida") return "valorentrada - valorsaida";
  if (campo == "valorsaida-valorentrada") return "valorsaida - valorentrada";
  return "valorentrada";
}

// A SQL string literal. NUL would end the statement text early, so it goes.
std::string sqlText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\0') continue;
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// "3, ,x,7" keeps 3 and 7: elements that are not whole numbers are dropped.
std::string codeList(std::string_view csv) {
  std::vector<std::string> codes;
  for (const auto& part : str::split(csv, ',')) {
    if (auto n = str::parseInt(str::trim(part))) codes.push_back(std::to_string(*n));
  }
  return str::join(codes, ", ");
}

}  // namespace

namespace {

// One condition as the preview shows it and as it is run: the run binds every
// text and date the user chose, so none of them ever becomes SQL.
struct Condition {
  std::string preview;
  std::string bound;
  db::Params params;
};

std::vector<Condition> itemConditions(const std::string& dataInicial, const std::string& dataFinal,
                                      const ProgramacaoItem& item, const SessionUser& user) {
  std::vector<Condition> conds;
  auto fixed = [&](std::string text) { conds.push_back({text, text, {}}); };
  auto withValue = [&](const std::string& left, std::string previewValue, std::string value) {
    conds.push_back({left + " " + previewValue, left + " ?", {std::move(value)}});
  };
  fixed("(excluido = 0 OR excluido = '0' OR excluido = 'N' OR excluido IS NULL)");
  if (!user.isAdmin()) fixed(openBoxCondition("codigocontas"));
  auto compare = [&](const std::string& op, const char* column, const std::string& date, const char* placeholder) {
    if (!isOperator(op)) return;
    const std::string left = std::string(column) + " " + op;
    // Without a real date the preview shows the placeholder; such a text is
    // never run (a run needs both dates).
    if (isCalendarDate(date)) withValue(left, sqlText(date), date);
    else conds.push_back({left + " " + placeholder, left + " NULL", {}});
  };
  compare(item.CondDtMovIni, "datamovimento", dataInicial, ":data_inicial");
  compare(item.CondDtMovFim, "datamovimento", dataFinal, ":data_final");
  compare(item.CondDtOcorIni, "dataocorrencia", dataInicial, ":data_inicial");
  compare(item.CondDtOcorFim, "dataocorrencia", dataFinal, ":data_final");
  if (auto planos = codeList(item.PlanoDeContas); !planos.empty()) fixed("codigoplanodecontas IN (" + planos + ")");
  if (auto contas = codeList(item.Contas); !contas.empty()) fixed("codigocontas IN (" + contas + ")");
  if (!item.Confirmacao.empty()) withValue("confirmacao =", sqlText(item.Confirmacao), item.Confirmacao);
  if (!item.NumeroDocumento.empty())
    withValue("numerodocumento =", sqlText(item.NumeroDocumento), item.NumeroDocumento);
  if (!item.Historico.empty()) {
    const std::string pattern = "%" + item.Historico + "%";
    withValue("historico LIKE", sqlText(pattern), pattern);
  }
  return conds;
}

std::string layout(std::string_view campo, const std::vector<std::string>& conds) {
  return "SELECT\n    COALESCE(SUM(" + summedExpression(campo) + "), 0) AS soma\nFROM fluxo\nWHERE " +
         str::join(conds, "\n  AND ") + ";";
}

}  // namespace

std::string ProgramacaoRepository::MontarItemSQL(const std::string& dataInicial, const std::string& dataFinal,
                                                 const ProgramacaoItem& item, const SessionUser& user) {
  std::vector<std::string> texts;
  for (auto& c : itemConditions(dataInicial, dataFinal, item, user)) texts.push_back(std::move(c.preview));
  return layout(item.CampoTabela, texts);
}

ItemQuery ProgramacaoRepository::MontarItemQuery(const std::string& dataInicial, const std::string& dataFinal,
                                                 const ProgramacaoItem& item, const SessionUser& user) {
  ItemQuery out;
  std::vector<std::string> texts;
  for (auto& c : itemConditions(dataInicial, dataFinal, item, user)) {
    texts.push_back(std::move(c.bound));
    for (auto& p : c.params) out.Params.push_back(std::move(p));
  }
  out.Sql = layout(item.CampoTabela, texts);
  return out;
}
