/*
 * Parses the command line, builds a temporary ledger, and times queued cases against bare SQLite
 * and a full table pass, printing one row per case. A program calls start first, queues work with
 * add, then calls run, which times the queue in order and empties it; the figures stay readable by
 * name afterwards. One bare SQLite connection, opened for the first timed case, is shared by the
 * later ones. Destroying the harness closes that connection and deletes the folder, so the ledger
 * lives no longer than the object.
 */
#include "harness.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/core.h>

#include "ledger_generator.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Takes a copy, so sorting leaves the caller's vector alone. {4, 1, 3, 2} sorts to {1, 2, 3, 4}
// and gives (2 + 3) / 2 = 2.5; no samples give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void usage(const std::vector<std::string>& extra) {
  fmt::print(stderr, "options: --entries=N --min-time=SECONDS --filter=TEXT");
  for (const auto& e : extra) fmt::print(stderr, " --{}=VALUE", e);
  fmt::print(stderr, "\n");
}

}  // namespace

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::unique_ptr<Harness> Harness::start(int argc, char** argv, const std::vector<std::string>& extraOptions,
                                        int& exitStatus, bool withLedger) {
  std::unique_ptr<Harness> h(new Harness());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only the first equals sign splits, so a value may hold others. For --entries=5 it stands at
    // index 9, giving the seven characters "entries" and the value "5".
    const auto eq = a.find('=');
    if (!a.starts_with("--") || eq == std::string::npos) {
      usage(extraOptions);
      exitStatus = 2;
      return nullptr;
    }
    const std::string name = a.substr(2, eq - 2), value = a.substr(eq + 1);
    // Text that is not a number becomes 0 here and is turned away by the check below 1 after the
    // loop. When an option is repeated the last one wins.
    if (name == "entries") h->entries_ = std::atoll(value.c_str());
    else if (name == "min-time") h->minSeconds_ = std::atof(value.c_str());
    else if (name == "filter") h->filter_ = value;
    else if (std::find(extraOptions.begin(), extraOptions.end(), name) != extraOptions.end()) h->options_[name] = value;
    else {
      fmt::print(stderr, "unknown option {}\n", a);
      usage(extraOptions);
      exitStatus = 2;
      return nullptr;
    }
  }
  if (h->entries_ < 1) {
    fmt::print(stderr, "--entries must be a positive number\n");
    exitStatus = 2;
    return nullptr;
  }
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/varlo-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    fmt::print(stderr, "cannot create a temporary folder\n");
    exitStatus = 1;
    return nullptr;
  }
  // Set before the ledger is generated: if that fails, returning null destroys the harness, and
  // its destructor removes the half-filled folder.
  h->folder_ = pattern;
  h->file_ = (h->folder_ / "varlo.sqlite").string();
  if (withLedger) {
    const auto t0 = Clock::now();
    if (auto r = generateLedger(h->file_, h->entries_); !r) {
      fmt::print(stderr, "generating the ledger failed: {}\n", r.error().message);
      exitStatus = 1;
      return nullptr;
    }
    fmt::print("generated {} entries in {:.1f} s ({} MB)\n", h->entries_, msSince(t0) / 1000,
               std::filesystem::file_size(h->file_) / (1024 * 1024));
  }
  exitStatus = 0;
  return h;
}

// The connection and the cases' captures go before the files they may use. The error_code form
// keeps a failed removal from throwing out of a destructor.
Harness::~Harness() {
  raw_.reset();
  cases_.clear();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string Harness::option(const std::string& name, const std::string& fallback) const {
  auto it = options_.find(name);
  return it == options_.end() ? fallback : it->second;
}

// The fallback stands in only for an option that was not given; one given with text that is not a
// number reads as 0.
std::int64_t Harness::intOption(const std::string& name, std::int64_t fallback) const {
  auto it = options_.find(name);
  return it == options_.end() ? fallback : std::atoll(it->second.c_str());
}

void Harness::add(Case c) {
  if (!filter_.empty() && c.name.find(filter_) == std::string::npos) return;
  cases_.push_back(std::move(c));
}

// Null for a case that was filtered out or has not run yet. The pointer stays valid while later
// runs add figures, since map nodes do not move, but running the same name again overwrites what
// it points to.
const Figures* Harness::figures(const std::string& name) const {
  auto it = figures_.find(name);
  return it == figures_.end() ? nullptr : &it->second;
}

Figures Harness::time(const Case& c) {
  if (!raw_) raw_ = std::make_unique<RawSqlite>(file_);
  const std::vector<RawStatement> pass{{kFullPass, {}}};
  std::vector<double> program, raw, passes;
  double programCpu = 0, passCpu = 0;
  const auto cpuClock = c.cpuClock ? c.cpuClock : threadCpuSeconds;
  Figures f;
  // The minimum time counts all three sides together, and minRuns_ rounds happen however slow they
  // are. With rounds of 0.5 s and a minimum of 1 s, three rounds run, not two.
  const auto started = Clock::now();
  // Three sides take turns in a rotating order: program, bare statements,
  // full pass; then bare, pass, program; and so on.
  for (int run = 0; run < minRuns_ || msSince(started) < minSeconds_ * 1000; ++run) {
    for (int k = 0; k < 3; ++k) {
      const int side = (run + k) % 3;
      const auto t0 = Clock::now();
      if (side == 0) {
        const double c0 = cpuClock();
        f.count = c.program();
        // Wall time is taken before the second processor reading, because a case's own cpuClock
        // may be slow, such as one reading files under /proc.
        program.push_back(msSince(t0));
        programCpu += cpuClock() - c0;
        if (f.count < 0) f.failed = true;
      } else if (side == 1) {
        if (c.rawCall) {
          if (!c.rawCall()) f.failed = true;
        } else if (c.raw.empty()) {
          // Nothing is pushed, so raw stays empty, its median is 0, and run prints a dash.
          continue;
        } else if (raw_->run(c.raw) < 0) {
          f.failed = true;
        }
        raw.push_back(msSince(t0));
      } else {
        const double c0 = threadCpuSeconds();
        if (raw_->run(pass) < 0) f.failed = true;
        passes.push_back(msSince(t0));
        passCpu += threadCpuSeconds() - c0;
      }
    }
    if (f.failed) break;
    // Bounds the sample vectors for very quick cases: run counts from 0, so at most 10002 rounds
    // are made.
    if (run > 10000) break;
  }
  f.runs = static_cast<int>(program.size());
  f.programMs = median(program);
  f.rawMs = median(raw);
  f.passMs = median(passes);
  // A mean, unlike the wall figures, because only the sum is kept: 0.6 s over 3 runs gives 200 ms.
  f.programCpuMs = program.empty() ? 0 : programCpu * 1000 / static_cast<double>(program.size());
  f.passCpuMs = passes.empty() ? 0 : passCpu * 1000 / static_cast<double>(passes.size());
  if (c.after) c.after();
  return f;
}

int Harness::run() {
  int status = 0;
  fmt::print("\n{:<38} {:>10} {:>10} {:>6} {:>8} {:>7} {:>7} {:>8} {:>8} {:>7} {:>5} {:>10}\n",
             fmt::format("{} entries", entries_), "program ms", "sqlite3 ms", "ratio", "pass ms", "passes", "sqlite3",
             "prog cpu", "pass cpu", "passes", "runs", "count");
  for (const auto& c : cases_) {
    const Figures f = time(c);
    // Stored before the failure check, so figures also finds a failed case, with failed set.
    figures_[c.name] = f;
    if (f.failed) {
      status = 1;
      fmt::print("{:<38} failed\n", c.name);
      std::fflush(stdout);
      continue;
    }
    // A case with neither statements nor a rawCall has nothing to compare with, so its three
    // bare-library columns show a dash instead of a misleading zero.
    const bool noRaw = c.raw.empty() && !c.rawCall;
    const std::string rawMs = noRaw ? "-" : fmt::format("{:.2f}", f.rawMs);
    const std::string ratio = noRaw || f.rawMs <= 0 ? "-" : fmt::format("{:.2f}", f.programMs / f.rawMs);
    const std::string rawPasses = noRaw || f.passMs <= 0 ? "-" : fmt::format("{:.2f}", f.rawMs / f.passMs);
    // With program 12 ms, bare 8 ms and pass 24 ms, the ratio is 1.50, the program takes 0.500
    // passes and the bare library 0.33.
    fmt::print("{:<38} {:>10.2f} {:>10} {:>6} {:>8.2f} {:>7.3f} {:>7} {:>8.2f} {:>8.2f} {:>7.3f} {:>5} {:>10}\n", c.name,
               f.programMs, rawMs, ratio, f.passMs, f.passMs > 0 ? f.programMs / f.passMs : 0, rawPasses,
               f.programCpuMs, f.passCpuMs, f.passCpuMs > 0 ? f.programCpuMs / f.passCpuMs : 0, f.runs,
               fmt::format("{:.0f} {}", f.count, c.countLabel));
    std::fflush(stdout);
  }
  // Lets a program add further cases and call run again without repeating these, and releases what
  // their lambdas captured.
  cases_.clear();
  return status;
}

}  // namespace bench
