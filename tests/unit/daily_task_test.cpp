// The daily task: runs once at start, again when asked, never after stop(),
// and stop() waits for a run in progress.
#include "core/daily_task.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

struct Counter {
  std::mutex mu;
  std::condition_variable changed;
  int runs = 0;
  void add() {
    std::lock_guard lock(mu);
    ++runs;
    changed.notify_all();
  }
  // Waits (bounded) until at least n runs happened; returns how many.
  int waitFor(int n) {
    std::unique_lock lock(mu);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return runs >= n; });
    return runs;
  }
};

TEST(DailyTask, RunsAtStartWhenAskedAndNeverAfterStop) {
  Counter c;
  DailyTask task([&] { c.add(); }, std::chrono::hours(1));
  task.start();
  EXPECT_EQ(c.waitFor(1), 1);
  task.runNow();
  EXPECT_EQ(c.waitFor(2), 2);
  task.stop();
  const int afterStop = c.runs;
  task.runNow();
  task.start();  // a stopped task stays stopped
  EXPECT_EQ(c.runs, afterStop);
}

TEST(DailyTask, StopWaitsForTheRunInProgress) {
  std::mutex gate;
  std::unique_lock hold(gate);
  Counter started, finished;
  DailyTask task(
      [&] {
        started.add();
        std::lock_guard wait(gate);
        finished.add();
      },
      std::chrono::hours(1));
  task.start();
  ASSERT_EQ(started.waitFor(1), 1);
  std::thread releaser([&] { hold.unlock(); });
  task.stop();
  EXPECT_EQ(finished.runs, 1);
  releaser.join();
}

}  // namespace
