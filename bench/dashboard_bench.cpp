// Dashboard figures on a generated file of N entries: GetDashboardData beside
// its statements through the bare SQLite library and a full pass.
//
//   build/bench/dashboard_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <string>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "statements.h"
#include "repository/dashboard_repository.h"

namespace {

// One stretch of the ledger to ask for. The same dates and lists go to GetDashboardData and to the
// bare statements, so both sides do the same work.
struct Period {
  std::string name;
  std::string dataIni, dataFim;
  std::vector<std::string> caixas, planos;
};

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};

// The names become case names, so --filter=one_year/user leaves a single case. year_boxes_plans
// repeats the dates of one_year, so the two differ only in the box and plan lists.
const std::vector<Period> kPeriods = {
    {"one_month", "2024-03-01", "2024-03-31", {}, {}},
    {"one_year", "2023-01-01", "2023-12-31", {}, {}},
    {"year_boxes_plans", "2023-01-01", "2023-12-31", {"1", "4"}, {"1", "2", "3", "9", "12"}},
    {"whole_ledger", "2019-01-01", "2024-12-31", {}, {}},
};

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  DashboardRepository repo(**database);
  for (const auto& p : kPeriods) {
    // Four periods for two users give eight cases. The lambda keeps the pointer u, which stays
    // valid because both users are constants that live as long as the program.
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      h->add({.name = p.name + (u->isAdmin() ? "/admin" : "/user"),
              .program =
                  [&repo, p, u] {
                    return static_cast<double>(
                        repo.GetDashboardData(p.dataIni, p.dataFim, p.caixas, p.planos, *u).Evolucao.size());
                  },
              .raw = bench::dashboardStatements(p.dataIni, p.dataFim, p.caixas, p.planos, *u),
              .countLabel = "days"});
    }
  }
  // The queued lambdas run only here and hold repo by reference, so the database must stay open
  // until this returns. The status is kept aside so that closing can come before the return.
  const int result = h->run();
  (*database)->close();
  return result;
}
