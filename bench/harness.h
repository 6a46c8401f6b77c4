#pragma once
// The one frame every benchmark program runs in: its options (--entries=N,
// --min-time=S, --filter=TEXT and the program's own), a fresh temporary
// folder, a generated ledger of N entries in it, the timing loop and the
// printed table.
//
// Each case is timed beside two yardsticks measured in the same iterations on
// the same file, taking turns in a rotating order so that cache warmth and
// machine drift favour none: the same statements run through the bare SQLite
// library (what the program adds to them) and one plain full pass over the
// entries table (what the work costs, printed as "passes", from wall time and
// from processor time).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raw_sqlite.h"

namespace bench {

// The full pass every figure is also given in.
inline constexpr const char* kFullPass = "select count(*), sum(valorentrada), sum(valorsaida) from fluxo";

struct Case {
  std::string name;
  // One run of the program's side; returns a figure worth printing beside the
  // time (rows, days, kilobytes), or a negative number when it failed.
  std::function<double()> program;
  // The same statements on the bare library, every column of every row read;
  // empty when the case has no statement-level equivalent.
  std::vector<RawStatement> raw;
  // Instead of raw, the least the bare library needs for the same result when
  // that is more than statements on the file; returns false when it failed.
  std::function<bool()> rawCall;
  // What program's figure counts.
  std::string countLabel = "rows";
  // Runs once after the timing; for cases that change the file.
  std::function<void()> after;
  // The processor time the program side has used so far, in seconds; by
  // default that of the calling thread. A case whose work runs in another
  // process reads that process's.
  std::function<double()> cpuClock;
};

// The processor time of the calling thread, in seconds.
double threadCpuSeconds();

struct Figures {
  double programMs = 0, rawMs = 0, passMs = 0, count = 0;
  // Processor time, averaged over the runs: on a machine busy with other
  // work wall time also holds the waits for a core, processor time does not.
  double programCpuMs = 0, passCpuMs = 0;
  int runs = 0;
  bool failed = false;
};

class Harness {
 public:
  // Reads the options; extraOptions names the program's own (given as
  // --name=value, read back through option()). Unless withLedger is false,
  // generates the ledger. Returns null (after saying why on stderr) with the
  // exit status in exitStatus.
  static std::unique_ptr<Harness> start(int argc, char** argv, const std::vector<std::string>& extraOptions,
                                        int& exitStatus, bool withLedger = true);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  std::int64_t entries() const { return entries_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The generated ledger.
  const std::string& file() const { return file_; }
  // A program option's value, or fallback.
  std::string option(const std::string& name, const std::string& fallback = "") const;
  std::int64_t intOption(const std::string& name, std::int64_t fallback) const;

  // Cases whose name does not hold --filter are skipped.
  void add(Case c);
  // Times every case added since the last run and prints their table;
  // returns the exit status (1 when a case failed).
  int run();
  // The figures of a case already run.
  const Figures* figures(const std::string& name) const;

 private:
  Harness() = default;
  Figures time(const Case& c);

  std::int64_t entries_ = 100000;
  double minSeconds_ = 1.0;
  int minRuns_ = 3;
  std::string filter_;
  std::map<std::string, std::string> options_;
  std::filesystem::path folder_;
  std::string file_;
  std::vector<Case> cases_;
  std::map<std::string, Figures> figures_;
  std::unique_ptr<RawSqlite> raw_;
};

}  // namespace bench
