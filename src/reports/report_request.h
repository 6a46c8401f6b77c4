#pragma once
// Reading a financial report request: the parameter table, the language of the
// answer and the choice between the HTML page and the workbook. Pure functions
// over what the handler gathered, so the rules are tested without a server.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fields.h"
#include "models/fluxo.h"

namespace reports {

// The two parts of a report request: a report form posts its fields, and a
// link or a reload carries them in the query.
struct ReportParams {
  FieldPairs body;
  FieldPairs query;

  // The body's first value of key when it is not empty, else the query's first
  // value; keys match exactly.
  std::string value(std::string_view key) const;
  // Every value of key, body values first.
  std::vector<std::string> values(std::string_view key) const;
};

// The six report types; "excel" and anything unknown render as the listing.
enum class ReportType { Listagem, Sintetico, Analitico, FluxoFuturo, DRE, CurvaABC };

ReportType reportTypeOf(std::string_view tipoRelatorio);
// The request value of each type ("listagem", "sintetico", ...).
std::string_view reportTypeName(ReportType type);

// The filter record a report request describes; fields without a parameter
// stay empty.
FiltrosFluxo filtrosFromParams(const ReportParams& params);

// The workbook is asked for by exportar_excel=1, export=excel or abrir_excel=1.
bool wantsWorkbook(const ReportParams& params);

// Language of the answer, first match wins: the query's set_lang, the request's
// lang, the varlo_lang cookie (when present and not empty: its value if it is a
// known language, else the user's), the user's language, then "pt".
std::string reportLanguage(const ReportParams& params, const std::optional<std::string>& langCookie,
                           std::string_view userLang);

}  // namespace reports
