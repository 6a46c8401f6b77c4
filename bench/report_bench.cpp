// Financial report figures on a generated file of N entries: each HTML report
// rendered in full (into a sink that only counts bytes, and for the
// administrator also into the temporary file the HTTP handler sends from)
// beside the statements the report ran, through the bare SQLite library,
// and a full pass.
//
//   build/bench/report_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <string>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "statements.h"
#include "reports/report_file.h"
#include "reports/reports.h"

namespace {

using reports::ReportType;

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};
const ReportType kTypes[] = {ReportType::Listagem, ReportType::Sintetico, ReportType::Analitico,
                             ReportType::FluxoFuturo, ReportType::DRE, ReportType::CurvaABC};

FiltrosFluxo filtrosOf() {
  FiltrosFluxo f;
  f.Situacao = "todos";
  return f;
}

// The page in kilobytes, written into a sink that only counts bytes; -1 when
// the report failed.
double renderToSink(db::Connection& conn, ReportType type, const SessionUser& u) {
  std::size_t bytes = 0;
  reports::ReportSink sink = [&](std::string_view s) {
    bytes += s.size();
    return true;
  };
  auto r = reports::renderRelatorio(type, conn, reports::ReportInput{"pt", u, filtrosOf()}, sink);
  return r ? static_cast<double>(bytes) / 1024 : -1;
}

double renderToFile(db::Connection& conn, ReportType type, const SessionUser& u) {
  auto page = reports::renderRelatorioToFile(type, conn, reports::ReportInput{"pt", u, filtrosOf()});
  return page ? static_cast<double>(page->size()) / 1024 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  auto lease = (*database)->acquire();
  if (!lease) return 1;
  db::Connection& conn = **lease;
  for (ReportType type : kTypes) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      const auto raw = bench::tracedStatements(conn, [&] { renderToSink(conn, type, *u); });
      const std::string name = std::string(reports::reportTypeName(type)) + (u->isAdmin() ? "/admin" : "/user");
      h->add({.name = name,
              .program = [&conn, type, u] { return renderToSink(conn, type, *u); },
              .raw = raw,
              .countLabel = "KB"});
      // The handler's path, once, for the administrator.
      if (u->isAdmin())
        h->add({.name = name + "/file",
                .program = [&conn, type, u] { return renderToFile(conn, type, *u); },
                .raw = raw,
                .countLabel = "KB"});
    }
  }
  const int result = h->run();
  return result;
}
