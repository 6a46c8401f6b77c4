// Writes the benchmarks' generated ledger, with the two accounts they log in
// with, into a database file that does not exist yet: the data file of the
// load run (bench/load_run.sh).
//
//   build/bench/make_ledger --entries=100000 --out=FOLDER/varlo.sqlite --password=TEXT
#include <filesystem>
#include <fmt/core.h>
#include <string>

#include "ledger_generator.h"

int main(int argc, char** argv) {
  std::int64_t entries = 100000;
  std::string out, password;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--entries=")) entries = std::atoll(a.c_str() + 10);
    else if (a.starts_with("--out=")) out = a.substr(6);
    else if (a.starts_with("--password=")) password = a.substr(11);
    else return fmt::print(stderr, "unknown option {}\n", a), 2;
  }
  if (entries < 1 || out.empty() || password.empty() || std::filesystem::exists(out)) {
    fmt::print(stderr, "usage: make_ledger --entries=N --out=NEW_FILE --password=TEXT\n");
    return 2;
  }
  if (auto r = bench::generateLedger(out, entries); !r) return fmt::print(stderr, "{}\n", r.error().message), 1;
  if (auto r = bench::addLedgerUsers(out, password); !r) return fmt::print(stderr, "{}\n", r.error().message), 1;
  return 0;
}
