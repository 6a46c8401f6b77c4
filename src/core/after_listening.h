#pragma once
// Start-up work that no request has to wait for. It runs once the server
// listens, in the order given, on a thread of its own, so that nothing it does
// delays the first page. Whatever a page relies on (the schema, the clean-up of
// the entries) is not such work: it stays in the database's preparation.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"

struct AfterListeningTask {
  std::string name;  // names the task in the log line of its failure
  std::function<Result<>()> run;
};

class AfterListening {
 public:
  explicit AfterListening(std::vector<AfterListeningTask> tasks) : tasks_(std::move(tasks)) {}
  ~AfterListening() { wait(); }
  AfterListening(const AfterListening&) = delete;
  AfterListening& operator=(const AfterListening&) = delete;

  // Starts the thread that runs the tasks; a second call does nothing. A task
  // that fails is logged with its name and the next one still runs.
  void start();
  // Until every task has run (at once when start was never called).
  void wait();

 private:
  std::vector<AfterListeningTask> tasks_;
  std::once_flag started_;
  std::mutex threadMu_;
  std::thread thread_;
};
