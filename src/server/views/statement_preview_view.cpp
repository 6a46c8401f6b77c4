#include "server/views/statement_preview_view.h"

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "i18n/format.h"

namespace {

nlohmann::ordered_json problemsJson(const StatementLine& l) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& p : l.Problems) out.push_back({{"column", p.Column}, {"value", p.Value}});
  return out;
}

std::string delimiterName(char d) { return d == '\t' ? "tab" : std::string(1, d); }

}  // namespace

std::int64_t categoryFor(const std::string& text, const std::vector<PlanoDeContas>& planos) {
  const std::string wanted = str::lower(str::trim(text));
  if (wanted.empty()) return 0;
  for (const auto& p : planos)
    if (str::lower(str::trim(p.Mnemonico)) == wanted) return p.CodigoPlanoDeContas;
  for (const auto& p : planos)
    if (str::lower(str::trim(p.Descricao)) == wanted) return p.CodigoPlanoDeContas;
  return 0;
}

nlohmann::ordered_json statementPreviewJson(const ReadStatement& s, const std::vector<bool>& duplicate,
                                            const std::vector<PlanoDeContas>& planos, const std::string& lang) {
  nlohmann::ordered_json out;
  out["format"] = s.Ofx ? "ofx" : "csv";
  if (!s.Ofx) {
    const auto& l = s.Csv.Layout;
    out["layout"] = {{"delimiter", delimiterName(l.Delimiter)},
                     {"encoding", l.Encoding},
                     {"header", l.HasHeader},
                     {"date_order", dateOrderName(l.Order)},
                     {"decimal", std::string(1, l.Decimal)}};
    out["columns"] = s.Csv.Columns;
    const auto& m = s.Mapping;
    out["mapping"] = {{"date", m.Date},       {"description", m.Description}, {"document", m.Document},
                      {"amount", m.Amount},   {"in", m.In},                   {"out", m.Out},
                      {"category", m.Category}};
    out["mapping_complete"] = m.complete();
    out["remembered"] = s.UsedRemembered;
  }
  std::size_t duplicates = 0, unreadable = 0, shown = 0;
  auto lines = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < s.Lines.size(); ++i) {
    const auto& l = s.Lines[i];
    const bool dup = duplicate[i];
    duplicates += dup;
    unreadable += !l.readable();
    if (shown >= kStatementPreviewLines && !dup && l.readable()) continue;
    ++shown;
    lines.push_back({{"index", i},
                     {"row", l.Row},
                     {"date", l.Date},
                     {"date_text", l.Date.empty() ? "" : i18n::FormatDate(lang, l.Date, false)},
                     {"amount", l.AmountRead ? nlohmann::ordered_json(l.Amount) : nlohmann::ordered_json(nullptr)},
                     {"amount_text", l.AmountRead ? i18n::FormatCurrency(lang, l.Amount) : ""},
                     {"description", l.Description},
                     {"document", l.Document},
                     {"fitid", l.Fitid},
                     {"category", categoryFor(l.Category, planos)},
                     {"duplicate", dup},
                     {"problems", problemsJson(l)}});
  }
  out["lines"] = std::move(lines);
  out["total"] = s.Lines.size();
  out["duplicates"] = duplicates;
  out["unreadable"] = unreadable;
  out["summary"] = i18n::T(lang, "stmt_preview_summary",
                           {{"total", std::to_string(s.Lines.size())},
                            {"duplicates", std::to_string(duplicates)},
                            {"unreadable", std::to_string(unreadable)}});
  if (!s.Ofx && !s.Mapping.complete()) out["warning"] = i18n::T(lang, "stmt_mapping_incomplete");
  return out;
}

nlohmann::ordered_json statementOutcomeJson(const StatementOutcome& o, const std::vector<StatementLine>& lines,
                                            const std::string& lang) {
  auto refused = nlohmann::ordered_json::array();
  for (const auto& l : lines)
    for (const auto& p : l.Problems)
      refused.push_back({{"row", l.Row},
                         {"message", i18n::T(lang, "stmt_refused_line",
                                             {{"row", std::to_string(l.Row)}, {"column", p.Column}, {"value", p.Value}})}});
  return {{"success", true},
          {"added", o.Added},
          {"skipped", o.Skipped},
          {"refused", o.Refused},
          {"message", i18n::T(lang, "stmt_import_summary",
                              {{"added", std::to_string(o.Added)},
                               {"skipped", std::to_string(o.Skipped)},
                               {"refused", std::to_string(o.Refused)}})},
          {"refused_lines", std::move(refused)}};
}
