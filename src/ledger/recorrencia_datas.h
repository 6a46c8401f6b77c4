#pragma once
// The due dates of a recurring entry, by plain calendar arithmetic.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/recorrencia.h"

namespace recorrencia_datas {

// "YYYY-MM-DD" of a real calendar date, or nullopt.
std::optional<std::chrono::year_month_day> parseDate(std::string_view text);
std::string formatDate(std::chrono::year_month_day d);

// The due dates of the schedule from its start up to and including `ate`
// (and its end, when it has one), in order. Monthly schedules fall on day Dia
// of each month from the start's month on, on the month's last day when Dia
// is past it, never before the start; the others every Intervalo days from
// the start. A schedule whose fields cannot make a date gives none.
std::vector<std::string> vencimentos(const Recorrencia& r, std::chrono::year_month_day ate);

}  // namespace recorrencia_datas
