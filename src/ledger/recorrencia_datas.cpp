/*
 * Turns a recurring entry's text dates into calendar values, steps through the schedule and writes
 * each due date back as text. vencimentos reads the start and optional end with parseDate, stops
 * at the earlier of that end and ate, and hands each date to formatDate. An unreadable date or a
 * Periodicidade other than "M" or "D" gives an empty list.
 */
#include "ledger/recorrencia_datas.h"

#include <fmt/core.h>

namespace recorrencia_datas {

using namespace std::chrono;

std::optional<year_month_day> parseDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lens[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = starts[i]; k < starts[i] + lens[i]; ++k) {
      if (t[k] < '0' || t[k] > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (t[k] - '0');
    }
  }
  year_month_day d{year{parts[0]}, month{static_cast<unsigned>(parts[1])}, day{static_cast<unsigned>(parts[2])}};
  if (!d.ok()) return std::nullopt;
  return d;
}

std::string formatDate(year_month_day d) {
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

std::vector<std::string> vencimentos(const Recorrencia& r, year_month_day ate) {
  std::vector<std::string> out;
  auto inicio = parseDate(r.Inicio);
  if (!inicio) return out;
  year_month_day limite = ate;
  if (!r.Fim.empty()) {
    auto fim = parseDate(r.Fim);
    if (!fim) return out;
    if (sys_days{*fim} < sys_days{limite}) limite = *fim;
  }
  const sys_days first{*inicio}, last{limite};
  if (last < first) return out;
  if (r.Periodicidade == "M") {
    if (r.Dia < 1 || r.Dia > 31) return out;
    for (year_month ym = inicio->year() / inicio->month();; ym += months{1}) {
      const unsigned lastDay = static_cast<unsigned>((ym / std::chrono::last).day());
      // Clamped afresh from Dia each month, so a short month does not shift later ones: Dia 31
      // gives 2025-01-31, 2025-02-28, 2025-03-31.
      const unsigned d = std::min(static_cast<unsigned>(r.Dia), lastDay);
      const sys_days due{ym / day{d}};
      if (due > last) break;
      // Only the start's own month can fail this: start 2025-03-20 with Dia 5 skips 2025-03-05.
      if (due >= first) out.push_back(formatDate(year_month_day{due}));
    }
  } else if (r.Periodicidade == "D") {
    // A zero step would never get past last.
    if (r.Intervalo < 1) return out;
    for (sys_days due = first; due <= last; due += days{r.Intervalo}) out.push_back(formatDate(year_month_day{due}));
  }
  return out;
}

}  // namespace recorrencia_datas
