#pragma once
// The statements of the dashboard. The repository runs them; the benchmark runs
// the very same texts through the bare SQLite library to compare.
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.h"
#include "models/session_user.h"

namespace dashboard_sql {

// The condition every figure of the dashboard shares, with its arguments in
// the order of its "?".
struct Condition {
  std::string Sql;
  db::Params Args;
};

// Live entries dated within [dataIni 00:00:00, dataFim 23:59:59] (dates as
// given, YYYY-MM-DD), in the boxes and categories of the lists when they hold
// a code that is not blank (codes are trimmed; blank ones are ignored), and for
// an ordinary user outside administrator-only boxes and codes that name no box.
// With kept set, the same condition over the kept per-category totals
// (fluxo_totais_plano, named f), for keptRows.
Condition condition(const std::string& dataIni, const std::string& dataFim, const std::vector<std::string>& caixas,
                    const std::vector<std::string>& planos, const SessionUser& user, bool kept = false);

// Every live entry of the condition, one row each, in one pass that the
// movement-date index answers alone: movement date, income, expense and
// category code as stored. The repository adds the rows up.
std::string rows(const Condition& c);
// The same columns from the kept totals, one row per date, box, category and
// status: the amounts are the sums of its entries.
std::string keptRows(const Condition& c);
// Code and description ("Outros" when it has none) of every category.
std::string categories();
// The day (YYYY-MM-DD) SQLite reads in one stored movement date, NULL when it
// reads none: for the dates the repository does not read itself.
std::string dayOf();

}  // namespace dashboard_sql

// The period a dashboard covers: an empty start is the first day of the month of
// today, an empty end its last day; today is a local date, YYYY-MM-DD.
struct DashboardPeriod {
  std::string DataIni;
  std::string DataFim;
};
DashboardPeriod effectivePeriod(const std::string& dataIni, const std::string& dataFim, std::string_view today);
