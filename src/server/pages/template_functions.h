#pragma once
// Formatting and lookups that pages need. The templates are logic-less, so
// handlers call these while building a page's view model and hand the
// results to the page as plain text (escaped by the engine like any other
// value), except toJson, whose result is meant for triple braces inside a
// <script type="application/json"> block.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace page_fn {

// FormatCurrency of the language.
std::string fmtMoney(std::string_view lang, double amount);

// FormatDate of the language.
std::string fmtDate(std::string_view lang, std::string_view text, bool withTime);

// The date part (YYYY-MM-DD) of a stored date or date-time; other text is cut
// to its first 10 bytes.
std::string fmtISODate(std::string_view text);

// The amount with its currency sign: "R$ 1.234,50" (pt), "$ 1234.50" (en),
// "$ 1.234,50" for any other code.
std::string formatMoeda(std::string_view lang, double amount);

// Compact JSON that is safe inside a script element: "<", ">" and "&" are
// written as \u003c, \u003e and \u0026. Any failure gives "[]".
std::string toJson(const nlohmann::ordered_json& value);
std::string toJson(const nlohmann::json& value);

// Any value nlohmann can convert (records with to_json, lists of them, maps).
// Records keep their field order when their to_json accepts ordered_json.
template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, nlohmann::json> &&
           !std::is_same_v<std::remove_cvref_t<T>, nlohmann::ordered_json>)
std::string toJson(const T& value) {
  try {
    if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
      return toJson(nlohmann::ordered_json(value));
    } else {
      return toJson(nlohmann::json(value));
    }
  } catch (...) {
    return "[]";
  }
}

// Backslashes doubled, then ' and " preceded by a backslash: for text placed
// inside a quoted script string.
std::string addslashes(std::string_view text);

// True when the decimal form of code equals one of values exactly (no trimming).
bool isSelectedCaixa(std::int64_t code, const std::vector<std::string>& values);

// True when the decimal form of code equals one of the comma-separated items
// of csv, each item trimmed of surrounding white space.
bool hasItemInCSV(std::int64_t code, std::string_view csv);

// Labels of the value field of a spreadsheet-report item and of a
// confirmation filter ("0", "1", anything else), in the language.
std::string campoTabelaLabel(std::string_view field, std::string_view lang);
std::string confirmacaoLabel(std::string_view value, std::string_view lang);

// "512 B", "2.00 KB", "1.50 MB" in the language's decimal separator (i18n::FormatBytes).
std::string fmtBytes(const std::string& lang, std::int64_t bytes);

// Each non-empty trimmed piece of the comma-separated codes is read as an
// integer (0 when it is not one) and replaced by name(code), or kept as the
// trimmed piece when name finds nothing; the results are joined with ", ".
std::string resolveCodes(std::string_view codes, const std::function<std::optional<std::string>(std::int64_t)>& name);

// Category codes as their mnemonics (the description when a category has no
// mnemonic). Works over any list of records with CodigoPlanoDeContas,
// Descricao and Mnemonico.
template <class Planos>
std::string resolveMnemonicos(std::string_view codes, const Planos& planos) {
  return resolveCodes(codes, [&](std::int64_t code) -> std::optional<std::string> {
    for (const auto& plano : planos) {
      if (static_cast<std::int64_t>(plano.CodigoPlanoDeContas) == code) {
        return plano.Mnemonico.empty() ? plano.Descricao : plano.Mnemonico;
      }
    }
    return std::nullopt;
  });
}

// Cash-box codes as their descriptions, over any list of records with
// CodigoContas and Descricao.
template <class Contas>
std::string resolveContas(std::string_view codes, const Contas& contas) {
  return resolveCodes(codes, [&](std::int64_t code) -> std::optional<std::string> {
    for (const auto& conta : contas) {
      if (static_cast<std::int64_t>(conta.CodigoContas) == code) return conta.Descricao;
    }
    return std::nullopt;
  });
}

}  // namespace page_fn
