// Workbook export of the financial reports on a generated file of N entries:
// each report exported in full (rows streamed into the sheet, the workbook
// packed into its copy in saida and opened for the download, as a download
// does) beside the statements it ran, through the bare SQLite library, and a
// full pass. Prints the process's peak memory at the end, and the peak of one
// export of each report on its own.
//
//   build/bench/report_workbook_bench --entries=100000 [--min-time=S] [--filter=TEXT]
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <fmt/core.h>
#include <string>
#include <vector>

#include "db/database.h"
#include "harness.h"
#include "statements.h"
#include "reports/report_workbook.h"

namespace {

const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
const SessionUser kUser{2, "Maria Silva", "maria", "usuario", "pt"};
const char* const kTypes[] = {"listagem", "sintetico", "analitico", "fluxo_futuro", "dre", "curva_abc"};

FiltrosFluxo filtrosOf() {
  FiltrosFluxo f;
  f.Situacao = "todos";
  return f;
}

// The workbook's size in kilobytes; -1 when the export failed.
double exportOnce(db::Connection& conn, const char* tipo, const SessionUser& u, const std::string& saida) {
  auto r = reports::exportRelatorioExcel(conn, reports::ReportInput{"pt", u, filtrosOf()}, tipo,
                                         std::chrono::system_clock::now(), saida);
  return r && !r->savedPath.empty() ? static_cast<double>(r->file.size()) / 1024 : -1;
}

// A field of /proc/self/status in megabytes (VmRSS, VmHWM); -1 when unread.
double statusMb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
  return -1;
}

// Sets the peak back to what is resident now (Linux 4.0 and later).
bool resetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  const std::string saida = (h->folder() / "saida").string();
  auto database = db::Database::open(h->file());
  if (!database) return 1;
  auto lease = (*database)->acquire();
  if (!lease) return 1;
  db::Connection& conn = **lease;
  for (const char* tipo : kTypes) {
    for (const SessionUser* u : {&kAdmin, &kUser}) {
      const auto raw = bench::tracedStatements(conn, [&] { exportOnce(conn, tipo, *u, saida); });
      h->add({.name = std::string(tipo) + (u->isAdmin() ? "/admin" : "/user"),
              .program = [&conn, tipo, u, saida] { return exportOnce(conn, tipo, *u, saida); },
              .raw = raw,
              .countLabel = "KB"});
    }
  }
  const int result = h->run();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  fmt::print("peak memory of the process: {:.0f} MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  // The peak of each export alone: the ledger's generation and the other
  // cases left out.
  for (const char* tipo : kTypes) {
    const double before = statusMb("VmRSS");
    if (!resetPeak()) break;
    const double kb = exportOnce(conn, tipo, kAdmin, saida);
    fmt::print("one export of {}/admin: {:.0f} KB, resident before {:.1f} MB, peak {:.1f} MB\n", tipo, kb, before,
               statusMb("VmHWM"));
  }
  return result;
}
