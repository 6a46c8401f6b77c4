/*
 * Fills one balance row for each cash box the user may pick, plus a catch-all row and a total. The
 * boxes are listed first, and each row of sums is then matched to its box by code through indexOf.
 * The sums come from one of two queries: integer cents when fluxo_totais::usable accepts the
 * connection, otherwise amounts read as doubles. Both paths hand their rows to place, so the
 * choice of box is the same for both. The total is added up last, from the finished rows.
 */
#include "repository/saldos_caixas_repository.h"

#include <chrono>
#include <fmt/core.h>
#include <map>
#include <optional>

#include "repository/fluxo_filter.h"
#include "repository/fluxo_totais.h"
#include "repository/saldos_caixas_queries.h"

namespace {

// Adds the figures only and leaves the code, description and SemCaixa flag of the target alone, so
// it serves a box, the catch-all row and the total alike. A new summed figure has to be added here
// as well, or it stays zero in all three.
void add(SaldoCaixa& to, const SaldoCaixa& from) {
  to.EntradasHoje += from.EntradasHoje;
  to.SaidasHoje += from.SaidasHoje;
  to.EntradasPeriodo += from.EntradasPeriodo;
  to.SaidasPeriodo += from.SaidasPeriodo;
  to.AbertoEntradas += from.AbertoEntradas;
  to.AbertoSaidas += from.AbertoSaidas;
  to.Vencidos += from.Vencidos;
}

// Needs a text that starts with YYYY-MM, since std::stoi throws on anything that is not a number;
// the caller checks isCalendarDate first.
std::string lastDayOfMonth(const std::string& hoje) {
  using namespace std::chrono;
  int y = std::stoi(hoje.substr(0, 4));
  unsigned m = static_cast<unsigned>(std::stoi(hoje.substr(5, 2)));
  // The calendar type knows month lengths and leap years: "2024-02-10" gives y = 2024, m = 2 and
  // last day 29, so "2024-02-29".
  year_month_day_last last{year{y} / month{m} / std::chrono::last};
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, static_cast<unsigned>(last.day()));
}

}  // namespace

// The order of the tests is the precedence: a written end date beats both shortcuts, and today
// beats the month when both are set.
std::string fimDoPeriodo(const FiltrosFluxo& f, const std::string& hoje) {
  if (!f.PeriodoMovFim.empty()) return f.PeriodoMovFim;
  if (f.AtalhoHoje) return hoje;
  if (f.AtalhoMes && isCalendarDate(hoje)) return lastDayOfMonth(hoje);
  return "";
}

Result<SaldosCaixas> SaldosCaixasRepository::GetSaldos(const SaldosCaixasDatas& datas, const SessionUser& user) {
  const bool admin = user.isAdmin();
  return db_.readTransaction([&](db::Connection& conn) -> Result<SaldosCaixas> {
    SaldosCaixas out;
    // The boxes this user may pick, as the entry form lists them.
    std::map<std::int64_t, std::size_t> indexOf;
    const std::string caixas = admin ? "SELECT codigocontas, descricao FROM contas ORDER BY codigocontas"
                                     : "SELECT codigocontas, descricao FROM contas WHERE administrador IS NULL "
                                       "OR administrador = 0 ORDER BY codigocontas";
    auto listed = conn.query(caixas, {}, [&](db::Statement& st) {
      SaldoCaixa c;
      c.CodigoContas = st.getInt(0);
      c.Descricao = st.getText(1);
      // The index is taken before the push, so it is the position the box is about to get.
      // Positions stay valid while the vector grows; pointers to its elements would not.
      indexOf[c.CodigoContas] = out.Caixas.size();
      out.Caixas.push_back(std::move(c));
      return true;
    });
    if (!listed) return std::unexpected(listed.error());

    // Kept outside out.Caixas until the end, so the row comes after the boxes and appears only if
    // something was added to it.
    SaldoCaixa semCaixa;
    semCaixa.SemCaixa = true;
    bool temSemCaixa = false;
    // A code that names no listed box (none at all, or a box since removed)
    // still counts in the ledger's sums: it goes to its own row.
    auto place = [&](const std::optional<std::int64_t>& code, const SaldoCaixa& row) {
      // A box hidden from this user looks the same here as a removed one, so the sums must leave
      // out reserved boxes themselves; that is why both queries receive the admin flag.
      auto it = code ? indexOf.find(*code) : indexOf.end();
      if (it == indexOf.end()) {
        add(semCaixa, row);
        temSemCaixa = true;
      } else {
        add(out.Caixas[it->second], row);
      }
    };
    Result<> summed;
    if (fluxo_totais::usable(conn)) {
      // Whole cents per box code, turned into amounts once added up.
      struct Cents {
        // Integers add up exactly, while repeated sums of doubles would gather rounding errors.
        std::int64_t entradasHoje = 0, saidasHoje = 0, entradasPeriodo = 0, saidasPeriodo = 0, abertoEntradas = 0,
                     abertoSaidas = 0, vencidos = 0;
      };
      // An empty optional is a valid key of its own, so rows with a NULL code gather in one entry.
      std::map<std::optional<std::int64_t>, Cents> byCode;
      summed = conn.query(saldos_sql::porCaixaKept(admin), saldos_sql::porCaixaKeptArgs(datas), [&](db::Statement& st) {
        // The kept codes are whole numbers or NULL.
        Cents& c = byCode[st.isNull(0) ? std::nullopt : std::optional(st.getInt(0))];
        // Columns 1 to 4 are flags saying which figures the row belongs to, and several may be
        // set. A row with 1500 in column 6 and flags 1 and 2 adds 15.00 to both today's and the
        // period's income.
        const std::int64_t entradas = st.getInt(6), saidas = st.getInt(7);
        if (st.getInt(1)) c.entradasHoje += entradas, c.saidasHoje += saidas;
        if (st.getInt(2)) c.entradasPeriodo += entradas, c.saidasPeriodo += saidas;
        if (st.getInt(3)) c.abertoEntradas += entradas, c.abertoSaidas += saidas;
        // This is added as a whole number and is not divided by 100 below.
        if (st.getInt(4)) c.vencidos += st.getInt(5);
        return true;
      });
      // After a failed query these may be partial sums, but they never leave the function: summed
      // is tested before out is returned.
      for (const auto& [code, c] : byCode) {
        SaldoCaixa row;
        row.EntradasHoje = static_cast<double>(c.entradasHoje) / 100.0;
        row.SaidasHoje = static_cast<double>(c.saidasHoje) / 100.0;
        row.EntradasPeriodo = static_cast<double>(c.entradasPeriodo) / 100.0;
        row.SaidasPeriodo = static_cast<double>(c.saidasPeriodo) / 100.0;
        row.AbertoEntradas = static_cast<double>(c.abertoEntradas) / 100.0;
        row.AbertoSaidas = static_cast<double>(c.abertoSaidas) / 100.0;
        row.Vencidos = c.vencidos;
        place(code, row);
      }
    } else {
      summed = conn.query(saldos_sql::porCaixa(admin), saldos_sql::porCaixaArgs(datas), [&](db::Statement& st) {
        SaldoCaixa row;
        row.EntradasHoje = st.getDouble(1);
        row.SaidasHoje = st.getDouble(2);
        row.EntradasPeriodo = st.getDouble(3);
        row.SaidasPeriodo = st.getDouble(4);
        row.AbertoEntradas = st.getDouble(5);
        row.AbertoSaidas = st.getDouble(6);
        row.Vencidos = st.getInt(7);
        // A code stored as text or a fraction is no box's.
        const bool whole = !st.isNull(0) && st.getText(0) == std::to_string(st.getInt(0));
        // A stored 3.5 reads as the integer 3 but as the text "3.5"; the two differ, so the row
        // goes to the catch-all instead of box 3.
        place(whole ? std::optional(st.getInt(0)) : std::nullopt, row);
        return true;
      });
    }
    if (!summed) return std::unexpected(summed.error());
    // Must come before the loop below, or the total would miss these entries.
    if (temSemCaixa) out.Caixas.push_back(std::move(semCaixa));
    for (const auto& c : out.Caixas) add(out.Total, c);
    return out;
  });
}
