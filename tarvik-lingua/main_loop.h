// The main thread's run loop (posted tasks and repeating timers) and the serial work queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tarvik-lingua/platform.h"

namespace lingua {

class SteadyClock final : public Clock {
 public:
  TimePoint now() override;
};

// Tasks posted from any thread run on the loop's thread in the order they were posted; repeating
// timers fire on the same thread. All key-watch and translation state lives here, so it needs no lock.
class MainLoop {
 public:
  explicit MainLoop(Clock& clock) : clock_(clock) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  void post(std::function<void()> task);
  // A repeating timer whose first firing is one interval from now. A timer that falls behind skips
  // the firings it missed instead of firing in a burst.
  void every(Duration interval, std::function<void()> action);

  // Runs every posted task (including tasks those tasks post) and every timer due at the clock's
  // present time; returns the next timer deadline. Tests drive the loop with this and a fake clock.
  std::optional<TimePoint> run_ready();

  // Serves the loop for ever; the clock must be the steady clock.
  [[noreturn]] void run_forever();

 private:
  struct Timer {
    Duration interval;
    TimePoint next;
    std::function<void()> action;
  };
  void run_posted();

  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<Timer> timers_;  // touched only on the loop's thread
};

// One worker thread running submitted jobs one at a time, in submission order.
class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void submit(std::function<void()> job);
  // Blocks until every job submitted so far has finished (used by tests).
  void wait_idle();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace lingua
