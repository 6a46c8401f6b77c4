#include "repository/saldos_caixas_repository.h"

#include <chrono>
#include <fmt/core.h>
#include <map>

#include "repository/fluxo_filter.h"
#include "repository/fluxo_totais.h"
#include "repository/saldos_caixas_queries.h"

namespace {

void add(SaldoCaixa& to, const SaldoCaixa& from) {
  to.EntradasHoje += from.EntradasHoje;
  to.SaidasHoje += from.SaidasHoje;
  to.EntradasPeriodo += from.EntradasPeriodo;
  to.SaidasPeriodo += from.SaidasPeriodo;
  to.AbertoEntradas += from.AbertoEntradas;
  to.AbertoSaidas += from.AbertoSaidas;
  to.Vencidos += from.Vencidos;
}

std::string lastDayOfMonth(const std::string& hoje) {
  using namespace std::chrono;
  int y = std::stoi(hoje.substr(0, 4));
  unsigned m = static_cast<unsigned>(std::stoi(hoje.substr(5, 2)));
  year_month_day_last last{year{y} / month{m} / std::chrono::last};
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, static_cast<unsigned>(last.day()));
}

}  // namespace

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
      indexOf[c.CodigoContas] = out.Caixas.size();
      out.Caixas.push_back(std::move(c));
      return true;
    });
    if (!listed) return std::unexpected(listed.error());

    SaldoCaixa semCaixa;
    semCaixa.SemCaixa = true;
    bool temSemCaixa = false;
    const std::string sums = fluxo_totais::usable(conn) ? saldos_sql::porCaixaKept(admin) : saldos_sql::porCaixa(admin);
    auto summed = conn.query(sums, saldos_sql::porCaixaArgs(datas), [&](db::Statement& st) {
      SaldoCaixa row;
      row.EntradasHoje = st.getDouble(1);
      row.SaidasHoje = st.getDouble(2);
      row.EntradasPeriodo = st.getDouble(3);
      row.SaidasPeriodo = st.getDouble(4);
      row.AbertoEntradas = st.getDouble(5);
      row.AbertoSaidas = st.getDouble(6);
      row.Vencidos = st.getInt(7);
      // A code that names no listed box (none at all, or a box since
      // removed) still counts in the ledger's sums: it goes to its own row.
      auto it = st.isNull(0) ? indexOf.end() : indexOf.find(st.getInt(0));
      if (it == indexOf.end() || st.getText(0) != std::to_string(st.getInt(0))) {
        add(semCaixa, row);
        temSemCaixa = true;
      } else {
        add(out.Caixas[it->second], row);
      }
      return true;
    });
    if (!summed) return std::unexpected(summed.error());
    if (temSemCaixa) out.Caixas.push_back(std::move(semCaixa));
    for (const auto& c : out.Caixas) add(out.Total, c);
    return out;
  });
}
