// The six financial reports against an oracle: a seeded ledger whose report
// rows (every entry, group header, subtotal and total, in order) the test
// recomputes by plain iteration over the stored rows, for an administrator and
// an ordinary user, without and with filters, in two languages.
#include <gtest/gtest.h>

#include "support/kept_totals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "report_oracle_ledger.h"
#include "i18n/dictionary.h"
#include "i18n/format.h"
#include "reports/reports.h"
#include "support/report_rows.h"
#include "support/sql_values.h"

namespace {

using namespace report_oracle;
using report_rows::Row;

// Each builder below turns the entries from visible() into expected rows: a CSS class, the cell
// texts in page order, and a blank html field. Amounts, dates and labels go through lang_, which
// render() also passes to the report, so it must not change between rendering a page and building
// its expected rows.
class ReportsOracle : public report_oracle::OracleLedger {
 protected:
  // ---- expected rows ----

  std::string money(double v) const { return i18n::FormatCurrency(lang_, v); }
  std::string date(const Value& v) const { return i18n::FormatDate(lang_, textOr(v, ""), false); }
  std::string t(std::string_view key, const std::map<std::string, std::string>& p = {}) const {
    return i18n::T(lang_, key, p);
  }
  Row noRecords() const { return Row{"", {t("no_records_found")}, ""}; }

  // Taken by value because byMovement() reorders the entries before they are printed one by one.
  std::vector<Row> listagem(std::vector<Shown> v) const {
    v = byMovement(std::move(v));
    std::vector<Row> rows;
    double in = 0, out = 0;
    for (const auto& s : v) {
      // A null confirmation counts as open, the same as a stored 0.
      const bool cleared = !isNull(s.e->conf) && db::asInt(s.e->conf) != 0;
      rows.push_back({"",
                      {date(s.e->mov), textOr(s.e->doc, ""), textOr(s.e->hist, ""), textOr(s.boxName, "Sem Caixa"),
                       textOr(s.planoDesc, "Sem Plano"), money(num(s.e->entrada)), money(num(s.e->saida)),
                       date(s.e->oco), t(cleared ? "cleared" : "open")},
                      ""});
      in += num(s.e->entrada);
      out += num(s.e->saida);
    }
    if (v.empty()) return {noRecords()};
    // The total row has four cells against the nine of an entry, and the balance shares its cell
    // with a label. With 100 in and 30 out, that last cell ends in the formatted 70.
    rows.push_back({"grand-total-row",
                    {t("result_total") + ":", money(in), money(out), t("col_balance") + ": " + money(in - out)},
                    ""});
    return rows;
  }

  // byCategory() has already summed the groups, so this only adds the difference per group and the
  // overall total. Empty input gives the single "no records" row and no total.
  std::vector<Row> sintetico(const std::vector<Shown>& v) const {
    const auto groups = byCategory(v);
    if (groups.empty()) return {noRecords()};
    std::vector<Row> rows;
    double in = 0, out = 0;
    for (const auto& g : groups) {
      const double e = g.entrada, o = g.saida;
      rows.push_back({"", {g.label, money(e), money(o), money(e - o)}, ""});
      in += e;
      out += o;
    }
    rows.push_back({"grand-total-row", {t("result_total") + ":", money(in), money(out), money(in - out)}, ""});
    return rows;
  }

  // Three nested loops share the index i: boxes, categories within a box, and entries within a
  // category. The sort must bring equal names together first, since a name split into two runs
  // would print two headers and two subtotals.
  std::vector<Row> analitico(std::vector<Shown> v) const {
    v = byBoxAndCategory(std::move(v));
    if (v.empty()) return {noRecords()};
    // Boxes, then categories inside each, as consecutive runs of equal names.
    std::vector<Row> rows;
    double in = 0, out = 0;
    std::size_t i = 0;
    while (i < v.size()) {
      const std::string box = textOr(v[i].boxName, "Sem Caixa");
      rows.push_back({"group-header-caixa", {t("col_cash_box") + ": " + box}, ""});
      double boxIn = 0, boxOut = 0;
      // Boxes are compared by printed name, not by code, so entries without a box name gather
      // under "Sem Caixa".
      while (i < v.size() && textOr(v[i].boxName, "Sem Caixa") == box) {
        const std::string cat = label(v[i]);
        rows.push_back({"group-header-plano", {t("chart_of_accounts") + ": " + cat}, ""});
        double catIn = 0, catOut = 0;
        // The entry at i always matches the box and category just read from it, so each pass
        // consumes at least one entry and the outer loops end.
        for (; i < v.size() && textOr(v[i].boxName, "Sem Caixa") == box && label(v[i]) == cat; ++i) {
          const auto& e = *v[i].e;
          rows.push_back({"", {date(e.mov), textOr(e.doc, ""), textOr(e.hist, ""), money(num(e.entrada)),
                               money(num(e.saida))}, ""});
          catIn += num(e.entrada);
          catOut += num(e.saida);
        }
        // A category whose entries are all zero keeps its header and rows but gets no subtotal.
        // The box subtotal below follows the same rule, while the final two rows are printed
        // regardless.
        if (catIn > 0 || catOut > 0) rows.push_back({"subtotal-row", {t("subtotal_plan"), money(catIn), money(catOut)}, ""});
        boxIn += catIn;
        boxOut += catOut;
      }
      if (boxIn > 0 || boxOut > 0)
        rows.push_back({"grand-total-row",
                        {t("subtotal_account") + " (" + box + "):", money(boxIn), money(boxOut)}, ""});
      in += boxIn;
      out += boxOut;
    }
    rows.push_back({"grand-total-row", {t("result_total") + ":", money(in), money(out)}, ""});
    rows.push_back({"grand-total-row", {t("period_balance") + ":", money(in - out)}, ""});
    return rows;
  }

  // Groups the entries by due date, with the day repeated in the first cell of each entry instead
  // of in a header row. It relies on byDueDate() to make equal days adjacent.
  std::vector<Row> fluxoFuturo(std::vector<Shown> v) const {
    v = byDueDate(std::move(v));
    if (v.empty()) return {noRecords()};
    std::vector<Row> rows;
    double in = 0, out = 0;
    std::size_t i = 0;
    while (i < v.size()) {
      // The formatted text is what gets compared, so stored values that print as the same date
      // share one subtotal.
      const std::string day = date(v[i].e->oco);
      double dayIn = 0, dayOut = 0;
      for (; i < v.size() && date(v[i].e->oco) == day; ++i) {
        const auto& e = *v[i].e;
        std::string hist = textOr(e.hist, "");
        // The document is appended to the description only when there is one: "Venda" with
        // document 15 becomes "Venda (", the column label, then ": 15)".
        if (!textOr(e.doc, "").empty()) hist += " (" + t("col_document") + ": " + db::asText(e.doc) + ")";
        rows.push_back({"", {day, textOr(v[i].boxName, "Sem Caixa"), textOr(v[i].planoDesc, "Sem Plano"), hist,
                             money(num(e.entrada)), money(num(e.saida))}, ""});
        dayIn += num(e.entrada);
        dayOut += num(e.saida);
      }
      // Tests for non-zero, unlike the analytic report, which asks for a sum above zero, so a day
      // with a negative sum still gets its subtotal.
      if (dayIn != 0 || dayOut != 0)
        rows.push_back({"subtotal-row", {t("subtotal_day", {{"date", day}}), money(dayIn), money(dayOut)}, ""});
      in += dayIn;
      out += dayOut;
    }
    rows.push_back({"grand-total-row",
                    {t("grand_total_projected") + " (" + t("to_receive") + " / " + t("to_pay") + "):", money(in),
                     money(out)}, ""});
    rows.push_back({"grand-total-row", {t("period_balance") + ":", money(in - out)}, ""});
    return rows;
  }

  // Builds the income statement with one column per month plus a total, and replaces the content
  // of header with the matching column titles. There is no "no records" row here: without lines,
  // both sections still print their title and total.
  std::vector<Row> dre(const std::vector<Shown>& v, std::vector<std::string>& header) const {
    const Statement figures = statement(v);
    const auto& months = figures.months;
    const auto& inc = figures.incomes;
    const auto& exp = figures.expenses;
    header = {t("classification") + " / " + t("chart_of_accounts")};
    // Months are keyed year first, so "2023-03" becomes "03/2023".
    for (const auto& m : months) header.push_back(m.substr(5) + "/" + m.substr(0, 4));
    header.push_back(t("result_total"));

    std::vector<Row> rows;
    std::map<std::string, double> net;
    double netAll = 0;
    // Adds one section and folds its totals into net. The sign affects only net, so expenses are
    // printed with the sign they are stored with and are subtracted just in the result row.
    auto section = [&](const auto& lines, const char* key, double sign) {
      std::string title = t(key);
      std::string upper = title;
      // The cast to unsigned char is needed because std::toupper is undefined for negative values,
      // which bytes of accented letters can be where char is signed.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      rows.push_back({"group-header-caixa", {upper}, ""});
      std::map<std::string, double> totals;
      double all = 0;
      for (const auto& [name, byMonth] : lines) {
        Row r{"", {name}, ""};
        double sum = 0;
        for (const auto& m : months) {
          // A line without entries in a month still gets a zero cell, otherwise its later cells
          // would shift under the wrong month.
          double x = byMonth.count(m) ? byMonth.at(m) : 0;
          r.cells.push_back(money(x));
          totals[m] += x;
          sum += x;
        }
        r.cells.push_back(money(sum));
        all += sum;
        rows.push_back(r);
      }
      Row total{"subtotal-row", {t("total_of", {{"title", title}})}, ""};
      for (const auto& m : months) {
        total.cells.push_back(money(totals[m]));
        // With incomes of 500 and expenses of 200 in a month, net goes to 500 in the first section
        // and to 300 in the second.
        net[m] += sign * totals[m];
      }
      total.cells.push_back(money(all));
      netAll += sign * all;
      rows.push_back(total);
    };
    section(inc, "incomes", 1);
    section(exp, "expenses", -1);
    // Must come after both sections, because it reads the net that they accumulate.
    Row result{"grand-total-row", {t("pnl_result")}, ""};
    for (const auto& m : months) result.cells.push_back(money(net[m]));
    result.cells.push_back(money(netAll));
    rows.push_back(result);
    return rows;
  }

  // spending() returns the categories with their amounts and sets total, the divisor of both
  // percentages. The early return for no items keeps an unset total out of the divisions.
  std::vector<Row> curvaAbc(const std::vector<Shown>& v) const {
    double total = 0;
    const auto items = spending(v, total);
    if (items.empty()) return {noRecords()};
    std::vector<Row> rows;
    double sofar = 0;
    for (std::size_t n = 0; n < items.size(); ++n) {
      sofar += items[n].second;
      // The share is cumulative in the order of items: amounts of 60, 30 and 10 give 60, 90 and
      // 100 percent. The cap stops floating-point rounding from carrying the last share past 100.
      double acc = std::min(100.0, sofar * 100 / total);
      const char* cls = abcClass(acc);
      rows.push_back({"", {fmt::format("#{}", n + 1), items[n].first, money(items[n].second),
                           fmt::format("{:.2f}%", items[n].second * 100 / total), fmt::format("{:.2f}%", acc),
                           t("abc_class") + " " + cls}, ""});
    }
    rows.push_back({"grand-total-row", {t("total_expenses") + ":", money(total), "100.00%", ""}, ""});
    return rows;
  }

  // Runs the real report on a leased connection and joins the pieces it sends to the sink into one
  // page.
  std::string render(reports::ReportType type, const SessionUser& user, const FiltrosFluxo& f) {
    auto lease = db_->acquire();
    std::string html;
    reports::ReportSink sink = [&](std::string_view s) {
      html += s;
      return true;
    };
    auto r = reports::renderRelatorio(type, **lease, reports::ReportInput{lang_, user, f}, sink);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. After an
    // error the partial page is returned and goes on to the row comparison.
    EXPECT_TRUE(r) << r.error().message;
    return html;
  }

  // The rows read back from the page carry their cell texts trimmed.
  void expectRows(const std::vector<Row>& got, std::vector<Row> want, const std::string& what) {
    for (auto& row : want)
      for (auto& cell : row.cells) {
        auto first = cell.find_first_not_of(' ');
        // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
        // A cell of nothing but spaces becomes empty.
        cell = first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1);
      }
    // The sizes must agree before the loop, which indexes want by the positions of got.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].cls, want[i].cls) << what << " row " << i;
      EXPECT_EQ(got[i].cells, want[i].cells) << what << " row " << i << ": " << got[i].html;
      // Stops at the first differing row to keep the output short. HasFailure() covers the whole
      // test, so after any earlier failure later calls stop after their first row too.
      if (HasFailure()) return;
    }
  }

  void everyReportMatches();

  std::string lang_ = "pt";
};

// Runs each combination of user, filter and language through all six reports, comparing the
// rendered page with rows built from the same visible entries.
void ReportsOracle::everyReportMatches() {
  FiltrosFluxo all;
  all.Situacao = "todos";
  FiltrosFluxo narrow;
  narrow.Situacao = "baixados";
  narrow.PeriodoMovIni = "2023-03-01";
  narrow.PeriodoMovFim = "2023-11-30";
  narrow.Historico = "VENDA";
  narrow.Caixas = {"1", "3", "9"};
  struct Case {
    const SessionUser* user;
    const FiltrosFluxo* filtros;
    std::string lang;
  };
  const Case cases[] = {{&kAdmin, &all, "pt"}, {&kMaria, &all, "pt"}, {&kAdmin, &narrow, "pt"},
                        {&kMaria, &narrow, "es"}, {&kAdmin, &all, "en"}, {&kMaria, &all, "en"}};
  using reports::ReportType;
  for (const auto& c : cases) {
    lang_ = c.lang;
    const std::string what = c.user->Usuario + "/" + c.lang + (c.filtros == &all ? "/all" : "/narrow");
    const auto shown = visible(*c.user, *c.filtros);
    // An empty selection would let the reports agree on a bare "no records" row and prove nothing.
    ASSERT_FALSE(shown.empty()) << what;

    expectRows(report_rows::bodyRows(render(ReportType::Listagem, *c.user, *c.filtros)), listagem(shown),
               what + " listing");
    expectRows(report_rows::bodyRows(render(ReportType::Sintetico, *c.user, *c.filtros)), sintetico(shown),
               what + " synthetic");
    expectRows(report_rows::bodyRows(render(ReportType::Analitico, *c.user, *c.filtros)), analitico(shown),
               what + " analytic");
    expectRows(report_rows::bodyRows(render(ReportType::CurvaABC, *c.user, *c.filtros)), curvaAbc(shown),
               what + " abc");

    std::vector<std::string> header;
    const std::string dreHtml = render(ReportType::DRE, *c.user, *c.filtros);
    // dre() fills header as it builds the rows, so this has to run before the header comparison
    // below.
    expectRows(report_rows::bodyRows(dreHtml), dre(shown, header), what + " dre");
    EXPECT_EQ(report_rows::headerCells(dreHtml), header) << what;

    // The page is rendered with the original filter but expected to list open entries only. Even
    // the narrow filter, which asks for "baixados", must therefore give the "abertos" rows here.
    FiltrosFluxo open = *c.filtros;
    open.Situacao = "abertos";
    expectRows(report_rows::bodyRows(render(ReportType::FluxoFuturo, *c.user, *c.filtros)),
               fluxoFuturo(visible(*c.user, open)), what + " future");
  }
}

TEST_F(ReportsOracle, EveryReportMatchesForBothProfilesFiltersAndLanguages) {
  // Confirms that the seeded ledger does not allow the kept totals, so this test and the next one
  // exercise different sources.
  ASSERT_FALSE(testing_support::keptTotalsUsable(*db_));
  everyReportMatches();
}

// The same once every entry is one the kept totals hold: the synthetic
// report, the income statement and the ABC curve then read them.
TEST_F(ReportsOracle, KeptTotalsGiveTheSameReports) {
  testing_support::makeEntriesRegular(*db_);
  if (HasFatalFailure()) return;
  // The stored rows have just been changed, so the copy in entries_ is dropped and read again; the
  // oracle would otherwise compute from the old values.
  entries_.clear();
  load();
  everyReportMatches();
}

}  // namespace
