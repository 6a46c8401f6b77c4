#pragma once
// A task run on a thread of its own: once when started, then once a day (the
// first check after the local date changes), and whenever asked. stop() waits
// for a run in progress to end, so the process never leaves one half done.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class DailyTask {
 public:
  explicit DailyTask(std::function<void()> task, std::chrono::milliseconds checkEvery = std::chrono::minutes(10));
  ~DailyTask();
  DailyTask(const DailyTask&) = delete;
  DailyTask& operator=(const DailyTask&) = delete;

  void start();
  // Runs the task again soon, without waiting for the next day.
  void runNow();
  void stop();

 private:
  void loop();

  std::function<void()> task_;
  std::chrono::milliseconds checkEvery_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool asked_ = false;
  std::thread thread_;
};
