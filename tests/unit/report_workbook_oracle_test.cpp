// The workbook export of the six financial reports against an oracle: the
// seeded ledger's expected sheet, cell by cell, recomputed by plain iteration
// over the stored rows, read back with an independent reader (openpyxl), and
// the figures once more as LibreOffice shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "core/clock.h"
#include "core/strings.h"
#include "i18n/format.h"
#include "report_oracle_ledger.h"
#include "reports/report_frame.h"
#include "reports/report_workbook.h"
#include "support/files.h"
#include "support/xlsx_reader.h"
#include "xlsx/cell_ref.h"

namespace {

using namespace report_oracle;
using Cell = std::variant<std::string, double>;
using Sheet = std::map<std::string, Cell>;  // "A1" -> value

// 2024-05-17 13:45:09 local time.
clock_text::TimePoint fixedNow() {
  // tm counts years from 1900 and months from 0, so 124 and 4 are May 2024. tm_isdst = -1 lets
  // mktime work out daylight saving; a fixed 0 or 1 could shift the hour in some time zones and
  // break the expected 134509 in file names.
  std::tm tm{};
  tm.tm_year = 124, tm.tm_mon = 4, tm.tm_mday = 17, tm.tm_hour = 13, tm.tm_min = 45, tm.tm_sec = 9, tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Columns and rows count from 1: ref(1, 6) is "A6" and ref(9, 5) is "I5".
std::string ref(std::uint32_t column, std::uint32_t row) { return xlsx::CellRef{column, row}.text(); }

// The cells of the only sheet of one workbook in the reader's answer.
Sheet sheetOf(const nlohmann::json& book, std::string* sheetName) {
  Sheet out;
  // On this path sheetName keeps whatever the caller had in it, and the empty result makes the
  // later cell comparison list the wanted cells as missing.
  if (!book.contains("sheets") || book["sheets"].empty()) {
    ADD_FAILURE() << "the reader saw no sheet";
    return out;
  }
  *sheetName = book["sheets"][0].get<std::string>();
  EXPECT_EQ(book["sheets"].size(), 1u);
  for (auto& [r, v] : book["cells"][*sheetName].items()) {
    // The type the reader reports is kept, so a number that was stored as text stays
    // distinguishable from a real number.
    if (v.is_string()) out[r] = v.get<std::string>();
    else out[r] = v.get<double>();
  }
  return out;
}

// The workbooks as openpyxl reads them, in one run of the reader.
std::vector<nlohmann::json> readBooks(const std::vector<std::filesystem::path>& files) {
  auto json = testing_support::readManyWithOpenpyxl(files);
  EXPECT_TRUE(json.is_array() && json.size() == files.size()) << json.dump().substr(0, 2000);
  // Still returns one entry per file, each a null JSON, so callers can index by file number;
  // sheetOf then reports a missing sheet for each instead of reading out of range.
  if (!json.is_array() || json.size() != files.size()) return std::vector<nlohmann::json>(files.size());
  return std::vector<nlohmann::json>(json.begin(), json.end());
}

std::string show(const Cell& c) {
  // Text is put in quotes so that a message can tell the text '5' from the number 5.
  return std::holds_alternative<double>(c) ? fmt::format("{}", std::get<double>(c)) : "'" + std::get<std::string>(c) + "'";
}

// Sums of many amounts may differ in their last bits with the order of
// addition inside SQLite's GROUP BY.
bool same(const Cell& a, const Cell& b) {
  // A text never equals a number, even when both would print alike.
  if (a.index() != b.index()) return false;
  if (std::holds_alternative<std::string>(a)) return a == b;
  double x = std::get<double>(a), y = std::get<double>(b);
  // The allowance is relative to the wanted value b, with a floor for small ones: 0.000001 for a
  // want of 0.5, 0.05 for a want of 50000. Callers pass the found value first and the wanted one
  // second.
  return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(y));
}

// An empty text is an empty cell.
void expectSheet(const Sheet& got, const Sheet& want, const std::string& what) {
  // Two passes are needed: this one finds missing and differing cells, the one at the end finds
  // cells nobody expected. The failures are not fatal, so one run lists all the differences of a
  // sheet.
  for (const auto& [r, v] : want) {
    if (auto* s = std::get_if<std::string>(&v); s && s->empty()) {
      EXPECT_FALSE(got.count(r)) << what << ": " << r << " should be empty";
      continue;
    }
    auto it = got.find(r);
    if (it == got.end()) {
      ADD_FAILURE() << what << ": " << r << " missing, want " << show(v);
    } else if (!same(it->second, v)) {
      ADD_FAILURE() << what << ": " << r << " is " << show(it->second) << ", want " << show(v);
    }
  }
  // A cell listed in want with an empty text is skipped here, because the first pass has already
  // reported it if it exists.
  for (const auto& [r, v] : got)
    if (!want.count(r)) ADD_FAILURE() << what << ": unexpected " << r << " = " << show(v);
}

// Runs an export and builds the sheet it should contain from the rows that OracleLedger holds.
// Both sides read lang_, so a test sets it before calling exportReport and expected, and leaves it
// alone between the two.
class ReportWorkbookOracle : public OracleLedger {
 protected:
  void SetUp() override {
    // The base comes first, since it prepares the ledger and the db_ that the exports draw their
    // connection from.
    OracleLedger::SetUp();
    dir_ = testing_support::makeTempFolder("report-workbook");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string t(std::string_view key, const std::map<std::string, std::string>& p = {}) const {
    return i18n::T(lang_, key, p);
  }
  // A stored date that is a real calendar date is a date cell, which the
  // reader shows as "YYYY-MM-DD 00:00:00" (the day, without its time); any
  // other text stays as the page shows it.
  std::string date(const Value& v) const {
    const std::string s = textOr(v, "");
    // Static, so the expression is compiled once although date runs for each dated row of each
    // sheet.
    static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})([ T]\d{2}:\d{2}:\d{2}(\.\d+)?Z?)?$)");
    std::smatch m;
    if (std::regex_match(s, m, form)) {
      const std::chrono::year_month_day ymd{std::chrono::year{std::stoi(m[1])},
                                            std::chrono::month{static_cast<unsigned>(std::stoi(m[2]))},
                                            std::chrono::day{static_cast<unsigned>(std::stoi(m[3]))}};
      // The form alone is not enough: "2024-02-30" matches it but is no calendar day, so it falls
      // through to the text form. A real one loses its time: "2024-05-17 08:30:00" becomes
      // "2024-05-17 00:00:00".
      if (ymd.ok()) return s.substr(0, 10) + " 00:00:00";
    }
    return i18n::FormatDate(lang_, s, false);
  }

  // ---- expected sheets: the three fixed rows, then each layout ----

  Sheet frame(std::string_view titleKey, const FiltrosFluxo& requested) const {
    // Row 4 is left out of the map, and expectSheet treats a cell outside the map as unexpected,
    // so the export has to leave that row blank. requested is what the user asked for, which may
    // differ from the filter that picked the rows.
    return {{"A1", t(titleKey)},
            {"A2", t("app_title") + " | " + t("col_created_at") + ": " +
                       i18n::FormatDate(lang_, clock_text::format(fixedNow()), true)},
            {"A3", t("filters") + ": " + reports::formatFiltersDesc(lang_, requested)}};
  }

  static void headings(Sheet& s, const std::vector<std::string>& labels) {
    // Labels go into row 5 from column A on, which is why each layout starts its data at row 6.
    for (std::size_t i = 0; i < labels.size(); ++i) s[ref(static_cast<std::uint32_t>(i + 1), 5)] = labels[i];
  }

  Sheet listagem(std::vector<Shown> v, const FiltrosFluxo& f) const {
    Sheet s = frame("report_listing_title", f);
    headings(s, {t("col_movement_date"), t("col_document"), t("col_history"), t("col_cash_box"),
                 t("chart_of_accounts"), t("col_entry"), t("col_exit"), t("col_due_date"), t("col_status")});
    // Taken by value so that it can be sorted here; the order matters because cells are compared
    // by address.
    v = byMovement(std::move(v));
    std::uint32_t row = 6;
    double in = 0, out = 0;
    for (const auto& x : v) {
      const Entry& e = *x.e;
      // Both a null and a zero conf count as open; any other number counts as cleared.
      const bool cleared = !isNull(e.conf) && db::asInt(e.conf) != 0;
      s[ref(1, row)] = date(e.mov);
      s[ref(2, row)] = textOr(e.doc, "");
      s[ref(3, row)] = textOr(e.hist, "");
      // This fallback and "Sem Plano" are plain Portuguese texts and do not go through t, so they
      // are expected unchanged in English and Spanish workbooks too.
      s[ref(4, row)] = textOr(x.boxName, "Sem Caixa");
      s[ref(5, row)] = textOr(x.planoDesc, "Sem Plano");
      s[ref(6, row)] = num(e.entrada);
      s[ref(7, row)] = num(e.saida);
      s[ref(8, row)] = date(e.oco);
      s[ref(9, row)] = t(cleared ? "cleared" : "open");
      in += num(e.entrada);
      out += num(e.saida);
      ++row;
    }
    // After the loop row is the first free one, so the totals sit directly under the data, or at
    // row 6 when there is none. The other columns of this row are not listed and therefore have to
    // be empty.
    s[ref(5, row)] = t("result_total");
    s[ref(6, row)] = in;
    s[ref(7, row)] = out;
    return s;
  }

  Sheet sintetico(const std::vector<Shown>& v, const FiltrosFluxo& f) const {
    Sheet s = frame("report_synthetic_title", f);
    headings(s, {t("chart_of_accounts"), t("col_entry"), t("col_exit"), t("col_balance")});
    std::uint32_t row = 6;
    double in = 0, out = 0;
    // Each g already carries the summed entries and exits of one category; the loop only lays them
    // out and adds up the grand totals.
    for (const auto& g : byCategory(v)) {
      const double e = g.entrada, o = g.saida;
      s[ref(1, row)] = g.label;
      s[ref(2, row)] = e;
      s[ref(3, row)] = o;
      s[ref(4, row)] = e - o;
      in += e;
      out += o;
      ++row;
    }
    s[ref(1, row)] = t("result_total");
    s[ref(2, row)] = in;
    s[ref(3, row)] = out;
    // The balance of the totals, which equals the sum of the balance column apart from rounding.
    s[ref(4, row)] = in - out;
    return s;
  }

  Sheet analitico(std::vector<Shown> v, const FiltrosFluxo& f) const {
    Sheet s = frame("report_analytic_title", f);
    headings(s, {t("col_cash_box"), t("chart_of_accounts"), t("col_movement_date"), t("col_document"),
                 t("col_history"), t("col_entry"), t("col_exit")});
    // Sorted by box and then category, matching the first two columns.
    v = byBoxAndCategory(std::move(v));
    std::uint32_t row = 6;
    double in = 0, out = 0;
    for (const auto& x : v) {
      const Entry& e = *x.e;
      s[ref(1, row)] = textOr(x.boxName, "Sem Caixa");
      // Uses label from the ledger where the listing shows planoDesc with a fallback, so the two
      // layouts may name the same category differently.
      s[ref(2, row)] = label(x);
      s[ref(3, row)] = date(e.mov);
      s[ref(4, row)] = textOr(e.doc, "");
      s[ref(5, row)] = textOr(e.hist, "");
      s[ref(6, row)] = num(e.entrada);
      s[ref(7, row)] = num(e.saida);
      in += num(e.entrada);
      out += num(e.saida);
      ++row;
    }
    s[ref(5, row)] = t("result_total");
    s[ref(6, row)] = in;
    s[ref(7, row)] = out;
    return s;
  }

  // open: the entries the future cash flow lists; requested: what A3 shows.
  Sheet fluxoFuturo(std::vector<Shown> open, const FiltrosFluxo& requested) const {
    Sheet s = frame("report_future_title", requested);
    headings(s, {t("col_due_date"), t("col_cash_box"), t("chart_of_accounts"), t("col_document"), t("col_history"),
                 t("to_receive"), t("to_pay")});
    // The caller has already narrowed the rows to open entries; only the order by due date is
    // applied here.
    open = byDueDate(std::move(open));
    std::uint32_t row = 6;
    double in = 0, out = 0;
    for (const auto& x : open) {
      const Entry& e = *x.e;
      s[ref(1, row)] = date(e.oco);
      s[ref(2, row)] = textOr(x.boxName, "Sem Caixa");
      s[ref(3, row)] = textOr(x.planoDesc, "Sem Plano");
      s[ref(4, row)] = textOr(e.doc, "");
      s[ref(5, row)] = textOr(e.hist, "");
      s[ref(6, row)] = num(e.entrada);
      s[ref(7, row)] = num(e.saida);
      in += num(e.entrada);
      out += num(e.saida);
      ++row;
    }
    s[ref(5, row)] = t("grand_total_projected");
    s[ref(6, row)] = in;
    s[ref(7, row)] = out;
    // A second closing row holds receipts minus payments in column F. With 300 to receive and 120
    // to pay, F shows 180 and G stays empty.
    s[ref(5, row + 1)] = t("period_balance");
    s[ref(6, row + 1)] = in - out;
    return s;
  }

  Sheet dre(const std::vector<Shown>& v, const FiltrosFluxo& f) const {
    Sheet s = frame("report_dre_title", f);
    const Statement figures = statement(v);
    const auto& months = figures.months;
    const auto& inc = figures.incomes;
    const auto& exp = figures.expenses;
    // Months take the columns from B on and the total follows them: three months fill B, C and D,
    // and the total goes to column 5, E. Without months it moves up to B.
    const std::uint32_t totalCol = 2 + static_cast<std::uint32_t>(months.size());
    s["A5"] = t("classification") + " / " + t("chart_of_accounts");
    std::uint32_t col = 2;
    for (const auto& m : months) s[ref(col++, 5)] = m;
    s[ref(totalCol, 5)] = t("result_total");
    std::uint32_t row = 6;
    // Collects the result of each month across both sections; the last row of the sheet is written
    // from it.
    std::map<std::string, double> net;
    double netAll = 0;
    // Moves row and col forward and adds into net and netAll by reference, so the calls must
    // follow the order of the sheet. sign is 1 for incomes and -1 for expenses, which affects only
    // the net figures; the section itself shows its plain sums.
    auto section = [&](const std::map<std::string, std::map<std::string, double>>& lines, const char* key,
                       double sign) {
      const std::string title = t(key);
      s[ref(1, row++)] = str::upperAscii(title);
      std::map<std::string, double> totals;
      double all = 0;
      for (const auto& [name, byMonth] : lines) {
        s[ref(1, row)] = name;
        double sum = 0;
        col = 2;
        for (const auto& m : months) {
          // A month without an amount for this line is expected as a 0 cell, not as a blank one.
          double x = byMonth.count(m) ? byMonth.at(m) : 0;
          s[ref(col++, row)] = x;
          totals[m] += x;
          sum += x;
        }
        s[ref(totalCol, row++)] = sum;
        all += sum;
      }
      s[ref(1, row)] = t("total_of", {{"title", title}});
      col = 2;
      for (const auto& m : months) {
        // operator[] supplies 0 for each month when the section has no lines, so the total row is
        // still filled from side to side.
        s[ref(col++, row)] = totals[m];
        net[m] += sign * totals[m];
      }
      s[ref(totalCol, row)] = all;
      netAll += sign * all;
      // Leaves one blank row after the total. With two income lines the title is at 6, the lines
      // at 7 and 8, the total at 9, and the expenses start at 11.
      row += 2;
    };
    section(inc, "incomes", 1);
    section(exp, "expenses", -1);
    // The blank row left by the second section separates this result from the expense total.
    s[ref(1, row)] = t("pnl_result");
    col = 2;
    for (const auto& m : months) s[ref(col++, row)] = net[m];
    s[ref(totalCol, row)] = netAll;
    return s;
  }

  Sheet curvaAbc(const std::vector<Shown>& v, const FiltrosFluxo& f) const {
    Sheet s = frame("report_abc_title", f);
    headings(s, {"Pos.", t("chart_of_accounts") + " / " + t("col_exit"), t("amount_spent"), t("pct_of_total"),
                 t("pct_accumulated"), t("abc_class")});
    double total = 0;
    // Fills total through its reference argument, so it has to run before the shares below are
    // worked out.
    const auto items = spending(v, total);
    double sofar = 0;
    std::uint32_t row = 6;
    // With no spending the loop does not run, so the divisions by total are not reached, and only
    // the closing row is written.
    for (std::size_t n = 0; n < items.size(); ++n, ++row) {
      sofar += items[n].second;
      // The share includes the current item: amounts 70, 20 and 10 give 70, 90 and 100. The cap at
      // 100 absorbs rounding in the running sum, which could end slightly above it. The class is
      // taken from this value and not from the item's own share.
      double acc = std::min(100.0, sofar * 100 / total);
      const char* cls = abcClass(acc);
      s[ref(1, row)] = fmt::format("#{}", n + 1);
      s[ref(2, row)] = items[n].first;
      s[ref(3, row)] = items[n].second;
      // Percentages are expected as text with two decimals, so they are compared exactly and
      // without the tolerance that numbers get.
      s[ref(4, row)] = fmt::format("{:.2f}%", items[n].second * 100 / total);
      s[ref(5, row)] = fmt::format("{:.2f}%", acc);
      s[ref(6, row)] = t("abc_class") + " " + cls;
    }
    s[ref(2, row)] = t("total_expenses");
    s[ref(3, row)] = total;
    return s;
  }

  // ---- running the export ----

  struct Exported {
    // saved is where the export put its copy; kept is the test's own copy, which the readers open
    // later.
    std::filesystem::path saved, kept;
    reports::ReportExport result;
  };

  Exported exportReport(std::string_view tipo, const SessionUser& user, const FiltrosFluxo& f) {
    // Held until the function returns, because the export works on the leased connection.
    auto lease = db_->acquire();
    EXPECT_TRUE(lease);
    // The same fixed time goes into the export and into frame; with the real clock row 2 and the
    // file names could not be predicted.
    auto r = reports::exportRelatorioExcel(**lease, reports::ReportInput{lang_, user, f}, tipo, fixedNow(),
                                           (dir_ / "saida").string());
    EXPECT_TRUE(r) << r.error().message;
    // kept is then an empty path; the failure has been recorded just above, so the test fails
    // whatever the reader makes of it.
    if (!r) return {};
    EXPECT_FALSE(r->savedPath.empty());
    // The copy in the folder is the workbook that is sent.
    EXPECT_GT(r->file.size(), 0u);
    EXPECT_EQ(testing_support::readFile(r->savedPath), testing_support::readFile(r->file.procPath()));
    // Later exports of the same report in the same second replace the saved
    // copy; the test keeps each under a name of its own.
    const auto kept = dir_ / fmt::format("export_{}.xlsx", ++exports_);
    std::filesystem::copy_file(r->savedPath, kept);
    // Braced values are evaluated from left to right, so savedPath is copied before *r is moved
    // from.
    return {r->savedPath, kept, std::move(*r)};
  }

  Sheet expected(std::string_view tipo, const SessionUser& user, const FiltrosFluxo& f) const {
    const auto shown = visible(user, f);
    if (tipo == "sintetico") return sintetico(shown, f);
    if (tipo == "analitico") return analitico(shown, f);
    if (tipo == "dre") return dre(shown, f);
    if (tipo == "curva_abc") return curvaAbc(shown, f);
    if (tipo == "fluxo_futuro") {
      FiltrosFluxo open = f;
      // Only the selection of rows is forced to open entries. The unchanged f is still passed on,
      // because the third row has to describe the request.
      open.Situacao = "abertos";
      return fluxoFuturo(visible(user, open), f);
    }
    // Reached by "listagem" and by any type not named above, which is how "excel" and unknown
    // names come to expect the listing.
    return listagem(shown, f);
  }

  std::filesystem::path dir_;
  std::string lang_ = "pt";
  // Numbers the kept copies within one test, so no two exports share a file name.
  int exports_ = 0;
};

// The tests use the position in this array to pair a type with its file, so the order of exports
// and of results must be the same.
const char* const kTypes[] = {"listagem", "sintetico", "analitico", "fluxo_futuro", "dre", "curva_abc"};

TEST_F(ReportWorkbookOracle, EveryLayoutMatchesCellByCell) {
  FiltrosFluxo all;
  all.Situacao = "todos";
  FiltrosFluxo narrow;
  narrow.Situacao = "baixados";
  narrow.PeriodoMovIni = "2023-03-01";
  narrow.PeriodoMovFim = "2023-11-30";
  narrow.Historico = "VENDA";
  narrow.Caixas = {"1", "3", "9"};
  FiltrosFluxo nothing;
  nothing.Historico = "nada assim";
  struct Case {
    const SessionUser* user;
    const FiltrosFluxo* filtros;
    std::string lang;
    std::string sheet;
  };
  // Together the four cases cover two users, three filters and four language codes. "xx" is not a
  // known language and is expected to give the Portuguese sheet name.
  const Case cases[] = {{&kAdmin, &all, "pt", "Relatório"},
                        {&kMaria, &narrow, "es", "Informe"},
                        {&kMaria, &all, "en", "Report"},
                        {&kAdmin, &nothing, "xx", "Relatório"}};
  struct Done {
    std::string what, sheet;
    Sheet want;
  };
  std::vector<Done> done;
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) {
    // Must come before the inner loop: both the export and the expected sheet of each type take
    // their language from it.
    lang_ = c.lang;
    for (const char* tipo : kTypes) {
      // files and done grow together, one entry each per turn, so that index i means the same
      // workbook in both and in books.
      files.push_back(exportReport(tipo, *c.user, *c.filtros).kept);
      done.push_back({fmt::format("{}/{}/{}/{}", c.user->Usuario, c.lang, c.filtros->Situacao, tipo), c.sheet,
                      expected(tipo, *c.user, *c.filtros)});
    }
  }
  // Four cases by six types make 24 workbooks, all handed to the reader in a single call after the
  // exports are finished.
  const auto books = readBooks(files);
  for (std::size_t i = 0; i < done.size(); ++i) {
    std::string sheetName;
    Sheet cells = sheetOf(books[i], &sheetName);
    EXPECT_EQ(sheetName, done[i].sheet) << done[i].what;
    expectSheet(cells, done[i].want, done[i].what);
    // Stops at the first workbook with a difference, since a fault shared by several layouts would
    // otherwise repeat its messages for the rest. A failed export earlier also ends the loop here.
    if (HasFailure()) return;
  }
}

// "excel" and unknown types export the listing; the ledger's texts carry XML
// specials and accents, which the reader gets back as they were stored.
TEST_F(ReportWorkbookOracle, ExcelAndUnknownTypesExportTheListing) {
  FiltrosFluxo all;
  const auto want = expected("listagem", kAdmin, all);
  // Checks the test data and not the export: without a stored text holding "<b>&" the comparison
  // would pass without having tried any escaping.
  bool hostile = false;
  for (const auto& [r, v] : want)
    if (auto* s = std::get_if<std::string>(&v); s && s->find("<b>&") != std::string::npos) hostile = true;
  EXPECT_TRUE(hostile) << "the seeded ledger should hold a text with XML specials";
  const char* const tipos[] = {"excel", "", "qualquer"};
  std::vector<std::filesystem::path> files;
  for (const char* tipo : tipos) files.push_back(exportReport(tipo, kAdmin, all).kept);
  const auto books = readBooks(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string sheetName;
    expectSheet(sheetOf(books[i], &sheetName), want, tipos[i]);
  }
}

TEST_F(ReportWorkbookOracle, EmptyListingHasHeadingsAndZeroTotals) {
  FiltrosFluxo none;
  none.Documento = "sem documento igual";
  std::string sheetName;
  Sheet cells = sheetOf(readBooks({exportReport("listagem", kAdmin, none).kept})[0], &sheetName);
  // I5 is the last of the nine headings. Asking for an absent cell creates an empty text, so a
  // missing heading fails the comparison.
  EXPECT_EQ(std::get<std::string>(cells["I5"]), i18n::T("pt", "col_status"));
  EXPECT_EQ(std::get<std::string>(cells["E6"]), i18n::T("pt", "result_total"));
  // The zeros must be real number cells: std::get<double> throws if the cell is absent or holds
  // text.
  EXPECT_EQ(std::get<double>(cells["F6"]), 0);
  EXPECT_EQ(std::get<double>(cells["G6"]), 0);
  // The totals take row 6 with their label in column E, so A6 has to be empty, and nothing may
  // follow in row 7.
  EXPECT_FALSE(cells.count("A6"));
  EXPECT_FALSE(cells.count("A7"));
}

// The future cash flow lists open entries only, while A3 still describes the
// situation the request asked for; its copy lands directly in saida under the
// title with spaces and "/" replaced.
TEST_F(ReportWorkbookOracle, FutureCashFlowListsOpenEntriesButDescribesTheRequest) {
  FiltrosFluxo cleared;
  cleared.Situacao = "baixados";
  const char* const langs[] = {"pt", "en", "es"};
  // The exports, the wanted sheets and the file paths are filled in step, one per language, and
  // read back by the same index below.
  std::vector<Exported> got;
  std::vector<Sheet> want;
  std::vector<std::filesystem::path> files;
  for (const char* lang : langs) {
    lang_ = lang;
    got.push_back(exportReport("fluxo_futuro", kAdmin, cleared));
    files.push_back(got.back().kept);
    // Computed while lang_ still holds this export's language; after the loop it would be Spanish
    // for all three.
    want.push_back(expected("fluxo_futuro", kAdmin, cleared));
  }
  const auto books = readBooks(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const char* lang = langs[i];
    std::string sheetName;
    Sheet cells = sheetOf(books[i], &sheetName);
    expectSheet(cells, want[i], lang);
    // The rows are open entries, yet the description must contain the word for cleared, since that
    // is what the request named.
    EXPECT_NE(std::get<std::string>(cells["A3"]).find(i18n::T(lang, "cleared")), std::string::npos) << lang;
    EXPECT_EQ(got[i].saved.parent_path(), dir_ / "saida");
    const std::string title = reports::workbookFileTitle(i18n::T(lang, "report_future_title"));
    EXPECT_EQ(title.find_first_of(" /"), std::string::npos);
    // The title, the time and 16 random hexadecimal digits.
    const std::string saved = got[i].saved.filename().string();
    const std::string stem = title + "_20240517_134509_";
    // The length is the stem plus 16 digits plus the 5 characters of ".xlsx". The first character
    // after the stem that is not a hexadecimal digit must be the dot, at size() - 5, which proves
    // that all 16 are digits.
    EXPECT_TRUE(saved.starts_with(stem) && saved.ends_with(".xlsx") && saved.size() == stem.size() + 16 + 5 &&
                saved.find_first_not_of("0123456789abcdef", stem.size()) == saved.size() - 5)
        << saved;
    // The name offered for download has only the date, with dashes, and carries neither the time
    // nor the random digits of the saved copy.
    EXPECT_EQ(got[i].result.downloadName, title + "_2024-05-17.xlsx");
  }
}

// The figures as a spreadsheet program shows them: every number of each
// layout, read from LibreOffice's CSV of the sheet.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // Starts with one empty row so that rows.back() is valid before the first line break.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // A doubled quote inside a quoted field stands for one quote, and the extra step skips the
      // second. Commas and line breaks in quotes fall to the last branch and stay in the field, so
      // "a ""b"", c" is the one field a "b", c.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      // A string that has been moved from has an unspecified value, so it is cleared before the
      // next field is collected.
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  // Stores the last line when the text does not end in a line break. When it does, an empty row
  // remains at the end, which does no harm because cells are looked up by position.
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  return rows;
}

TEST_F(ReportWorkbookOracle, LibreOfficeShowsTheSameFigures) {
  // A machine without LibreOffice fails this test; it is not skipped.
  ASSERT_TRUE(testing_support::haveLibreOffice()) << testing_support::kNoLibreOffice;
  FiltrosFluxo all;
  all.Situacao = "todos";
  std::vector<std::filesystem::path> files;
  for (const char* tipo : kTypes) files.push_back(exportReport(tipo, kAdmin, all).kept);
  const auto csvs = testing_support::libreOfficeCsvs(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const char* tipo = kTypes[i];
    const auto want = expected(tipo, kAdmin, all);
    ASSERT_FALSE(csvs[i].empty()) << tipo;
    auto rows = parseCsv(csvs[i]);
    // Counts the numbers compared, so that a layout without figures cannot pass unnoticed.
    std::size_t numbers = 0;
    for (const auto& [r, v] : want) {
      auto at = xlsx::parseCellRef(r);
      ASSERT_TRUE(at);
      std::string shown = at->row <= rows.size() && at->column <= rows[at->row - 1].size()
                              ? rows[at->row - 1][at->column - 1]
                              : std::string("<none>");
      if (auto* s = std::get_if<std::string>(&v); s && s->empty()) continue;
      if (auto* d = std::get_if<double>(&v)) {
        ++numbers;
        char* end = nullptr;
        const double x = std::strtod(shown.c_str(), &end);
        // The whole text must be a number: strtod stops at the comma of "1,234.50", leaving end
        // short of the terminator. The check for empty is needed as well, because strtod turns an
        // empty text into 0 with end at the terminator.
        EXPECT_TRUE(!shown.empty() && *end == '\0' && same(Cell(x), v))
            << tipo << " " << r << ": LibreOffice shows '" << shown << "', want " << *d;
      } else if (std::smatch m; std::regex_match(std::get<std::string>(v), m,
                                                 std::regex(R"(^(\d{4})-(\d{2})-(\d{2}) 00:00:00$)"))) {
        // A date cell: LibreOffice shows it in its own short-date form.
        const std::string y = m[1], mo = m[2], d = m[3];
        // The order of day and month depends on the locale LibreOffice runs in, so month first,
        // day first and year first are all accepted, each with leading zeros and a four-digit
        // year.
        EXPECT_TRUE(shown == mo + "/" + d + "/" + y || shown == d + "/" + mo + "/" + y || shown == y + "-" + mo + "-" + d)
            << tipo << " " << r << ": LibreOffice shows '" << shown << "', want the date " << std::get<std::string>(v);
      } else {
        EXPECT_EQ(shown, std::get<std::string>(v)) << tipo << " " << r;
      }
      if (HasFailure()) return;
    }
    // At least four number cells per layout, so the figures were really compared.
    EXPECT_GT(numbers, 3u) << tipo;
  }
}

}  // namespace
