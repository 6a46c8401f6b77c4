// CSV import into fluxo: the program's reader and import engine beside the
// sqlite3 shell's own .import of the same file into the same schema (the
// whole command, process start included), and a full pass over a generated
// ledger of as many entries, timed in the same run.
//
//   build/bench/import_bench --entries=100000 [--min-time=S]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "db/database.h"
#include "db/schema.h"
#include "import/csv_reader.h"
#include "import/table_import.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every column of fluxo in table order, so the shell's .import can take the
// file as it is.
void writeCsv(const fs::path& path, std::int64_t rows) {
  // The fixed seed makes one build write the same file each time for the same row count, so runs
  // can be compared.
  std::mt19937 rng(42);
  // Days stop at 28 so that any month and year drawn gives a real date.
  std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(2019, 2024), box(1, 5), cat(1, 17);
  std::uniform_int_distribution<int> cents(100, 5000000);
  std::ofstream out(path);
  out << "codigocontas,codigofluxo,datamovimento,numerodocumento,historico,codigoplanodecontas,valorentrada,"
         "valorsaida,dataocorrencia,datacadastro,confirmacao,observacao,usuario,dataatualizacao,datainclusao,"
         "excluido,conta\n";
  for (std::int64_t i = 1; i <= rows; ++i) {
    const std::string date = fmt::format("{}-{:02}-{:02} 00:00:00", year(rng), month(rng), day(rng));
    const bool income = i % 3 == 0;
    // Whole part and cents come from separate draws, so amounts range from 1.00 to 50000.99.
    const std::string amount = fmt::format("{}.{:02}", cents(rng) / 100, cents(rng) % 100);
    // The description is quoted because it holds a comma, which also makes both readers handle
    // quoting. Row 33 is income (33 % 3 is 0), has confirmacao 1 and is marked S in excluido.
    out << box(rng) << ',' << i << ',' << date << ",NF-" << i << ",\"Lançamento " << i << ", parcela " << (i % 12)
        << "\"," << cat(rng) << ',' << (income ? amount : "0") << ',' << (income ? "0" : amount) << ',' << date
        << ',' << date << ',' << (i % 2) << ",,admin," << date << ',' << date << ',' << (i % 33 == 0 ? "S" : "N")
        << ",\n";
  }
}

// Gives an empty database with the program's schema, still open, which the caller must close. It
// runs again for each repeat, so the old file must have no open connection by then.
std::shared_ptr<db::Database> freshDatabase(const fs::path& path) {
  fs::remove(path);
  // A write-ahead log left from the previous repeat belongs to the deleted file and must not be
  // met by the new one.
  fs::remove(path.string() + "-wal");
  fs::remove(path.string() + "-shm");
  auto handle = db::Database::open(path.string());
  if (!handle) {
    fmt::print(stderr, "{}\n", handle.error().message);
    std::exit(1);
  }
  auto lease = (*handle)->acquire();
  if (!lease || !db::migrateSchema(**lease)) {
    fmt::print(stderr, "schema failed\n");
    std::exit(1);
  }
  return *handle;
}

struct ProgramRun {
  double readMs, writeMs;
};

ProgramRun runProgramImport(const fs::path& dbPath, const fs::path& csv, std::int64_t rows) {
  auto database = freshDatabase(dbPath);
  const auto start = Clock::now();
  auto table = readCSVFile(csv.string());
  const double readMs = msSince(start);
  const auto writeStart = Clock::now();
  // A read error is carried into the same result type, so the one check below covers both reading
  // and writing, and no import is tried without a table.
  auto written = table ? ImportTableRows(*database, "fluxo", table->header, table->rows, true)
                       : Result<std::int64_t>(std::unexpected(table.error()));
  const double writeMs = msSince(writeStart);
  if (!written || *written != rows) {
    fmt::print(stderr, "import failed: {}\n", written ? "wrong count" : written.error().message);
    std::exit(1);
  }
  // Closed so that the next repeat can delete and recreate the file.
  database->close();
  return {readMs, writeMs};
}

double runShellImport(const fs::path& dbPath, const fs::path& csv, std::int64_t rows) {
  // The table has to exist before the shell starts, since .import would otherwise create one of
  // its own with different column types. Closing first leaves the file to the shell alone.
  freshDatabase(dbPath)->close();
  const auto start = Clock::now();
  auto run = runProgram("/usr/bin/sqlite3", {"-cmd", "PRAGMA synchronous=NORMAL", dbPath.string(),
                                             ".import --csv --skip 1 " + csv.string() + " fluxo"});
  // Read before the checks, so the returned time covers the command and not the count that
  // follows.
  const double ms = msSince(start);
  if (!run || !run->succeeded) {
    fmt::print(stderr, "sqlite3 .import failed: {}\n", run ? run->err : run.error().message);
    std::exit(1);
  }
  auto check = db::Database::open(dbPath.string());
  auto lease = (*check)->acquire();
  // Success of the command does not say how many rows were stored, so they are counted.
  auto n = (*lease)->scalar("SELECT COUNT(*) FROM fluxo");
  if (!n || !*n || db::asInt(**n) != rows) {
    fmt::print(stderr, "sqlite3 .import stored a different number of rows\n");
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  auto h = bench::Harness::start(argc, argv, {}, status);
  if (!h) return status;
  if (!fs::exists("/usr/bin/sqlite3")) {
    fmt::print(stderr, "the sqlite3 shell (/usr/bin/sqlite3) is needed for the comparison\n");
    return 1;
  }
  const std::int64_t rows = h->entries();
  const fs::path csv = h->folder() / "fluxo.csv";
  writeCsv(csv, rows);
  fmt::print("{} rows, {:.1f} MB of CSV\n", rows, fs::file_size(csv) / 1e6);
  // Each side has its own file in the harness folder, so neither import touches the other's data
  // or the generated ledger, which serves the full pass.
  const fs::path programFile = h->folder() / "program.sqlite", shellFile = h->folder() / "shell.sqlite";
  // The captures are copies, so the cases do not depend on these locals. The figure is simply the
  // row count, because a failed or short import ends the process before returning.
  h->add({.name = "csv import (replace)",
          .program =
              [programFile, csv, rows] {
                runProgramImport(programFile, csv, rows);
                return static_cast<double>(rows);
              },
          .rawCall =
              [shellFile, csv, rows] {
                runShellImport(shellFile, csv, rows);
                return true;
              }});
  return h->run();
}
