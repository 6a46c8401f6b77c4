#pragma once
// Small pieces of report table markup shared by the renderers.
#include <string>
#include <string_view>

#include "i18n/dictionary.h"
#include "i18n/format.h"
#include "reports/report_writer.h"

namespace reports {

inline constexpr std::string_view kIncomeStyle = "color:#166534";
inline constexpr std::string_view kExpenseStyle = "color:#991b1b";
inline constexpr std::string_view kIncomeTotalStyle = "color:#166534;font-weight:700";
inline constexpr std::string_view kExpenseTotalStyle = "color:#991b1b;font-weight:700";

// <td class="num" style="..."> with the amount in the report's money format.
inline void moneyCell(ReportWriter& w, std::string_view lang, double amount, std::string_view style = {}) {
  w.raw("<td class=\"num\"");
  if (!style.empty()) w.raw(" style=\"").raw(style).raw("\"");
  w.raw(">").text(i18n::FormatCurrency(lang, amount)).raw("</td>");
}

// The income and the expense cell of a row in their colours, bold for totals.
inline void amountCells(ReportWriter& w, std::string_view lang, double income, double expense, bool total = false) {
  moneyCell(w, lang, income, total ? kIncomeTotalStyle : kIncomeStyle);
  moneyCell(w, lang, expense, total ? kExpenseTotalStyle : kExpenseStyle);
}

inline void textCell(ReportWriter& w, std::string_view text) { w.raw("<td>").text(text).raw("</td>"); }

// The single row of a report without data.
inline void noRecordsRow(ReportWriter& w, std::string_view lang, int columns) {
  w.raw("<tr><td colspan=\"")
      .raw(std::to_string(columns))
      .raw("\" style=\"text-align:center;color:#64748b;padding:20px\">")
      .text(i18n::T(lang, "no_records_found"))
      .raw("</td></tr>");
}

// Opens a total row with its label cell, right-aligned over span columns
// (1: a plain cell); style goes before the bold weight. The caller writes the
// amount cells and closes the row.
inline void totalRowLabel(ReportWriter& w, std::string_view label, int span, std::string_view style = {}) {
  w.raw("<tr class=\"grand-total-row\"><td");
  if (span > 1) w.raw(" colspan=\"").raw(std::to_string(span)).raw("\"");
  w.raw(" style=\"text-align:right;").raw(style).raw("font-weight:700\">").text(label).raw(":</td>");
}

// A header cell: label escaped, optional class and width.
inline void headerCell(ReportWriter& w, std::string_view label, std::string_view cls = {}, std::string_view style = {}) {
  w.raw("<th");
  if (!cls.empty()) w.raw(" class=\"").raw(cls).raw("\"");
  if (!style.empty()) w.raw(" style=\"").raw(style).raw("\"");
  w.raw(">").text(label).raw("</th>");
}

// "mnemonic - name", or the name alone without a mnemonic.
inline std::string planoLabel(const std::string& mnemonico, const std::string& nome) {
  return mnemonico.empty() ? nome : mnemonico + " - " + nome;
}

}  // namespace reports

