/*
 * Runs posted tasks and repeating timers on a single loop thread, and runs submitted jobs one at a
 * time on a private worker thread. `post` appends under `mutex_` and wakes `wake_`. `run_ready`
 * drains the task deque, fires each due timer (draining tasks again after each one) and reports
 * the earliest deadline, which `run_forever` sleeps until unless a post wakes it first.
 * `SerialQueue` shares `mutex_`, `changed_`, `jobs_`, `busy_` and `stopping_` between callers and
 * its worker, and `busy_` lets `wait_idle` tell a running job from an empty queue.
 */
#include "tarvik-lingua/main_loop.h"

namespace lingua {

TimePoint SteadyClock::now() {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void MainLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void MainLoop::every(Duration interval, std::function<void()> action) {
  // A non-positive interval becomes one nanosecond, because the catch-up step divides by the
  // interval and a zero step would leave `next` where it is.
  if (interval <= Duration::zero()) interval = Duration(1);
  timers_.push_back(Timer{interval, clock_.now() + interval, std::move(action)});
}

void MainLoop::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      // The lock is released before each task runs, so a task may call `post` without deadlocking;
      // tasks it posts are picked up by this same loop.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

std::optional<TimePoint> MainLoop::run_ready() {
  run_posted();
  TimePoint now = clock_.now();
  // Index loop: a timer action may not add timers, but stay safe if one ever does.
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].next > now) continue;
    const Duration late = now - timers_[i].next;
    // Skips to the first slot after now: with interval 10 ms, next at 20 ms and now at 45 ms, late
    // is 25 ms, 25 / 10 is 2, and next moves on 3 intervals to 50 ms, so the action runs once.
    timers_[i].next += timers_[i].interval * (late / timers_[i].interval + 1);
    // The action is copied before it is called so it stays alive even if `timers_` reallocates
    // while it runs.
    auto action = timers_[i].action;
    action();
    run_posted();
  }
  std::optional<TimePoint> next;
  for (const Timer& t : timers_) {
    if (!next || t.next < *next) next = t.next;
  }
  return next;
}

void MainLoop::run_forever() {
  for (;;) {
    std::optional<TimePoint> next = run_ready();
    std::unique_lock lock(mutex_);
    // Checked under the lock, so a task posted after `run_ready` drained the deque is not slept
    // through.
    if (!tasks_.empty()) continue;
    if (next) {
      // Converts the nanosecond `TimePoint` to the steady clock's own time point, which is only
      // meaningful when `clock_` is the steady clock; a spurious or early wake just goes round the
      // loop again.
      wake_.wait_until(lock, std::chrono::steady_clock::time_point(
                                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     next->time_since_epoch())));
    } else {
      wake_.wait(lock);
    }
  }
}

// `worker_` is the last member, so the mutex, condition variable, deque and flags exist before the
// thread starts using them.
SerialQueue::SerialQueue() : worker_([this] { serve(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SerialQueue::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void SerialQueue::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialQueue::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Returns only when stopping with an empty queue, so the destructor lets every queued job run
    // first.
    if (jobs_.empty()) return;  // stopping with nothing left
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking so `wait_idle` never sees an empty queue while a job is still running.
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    // One condition variable serves both the worker and `wait_idle` waiters, so all of them are
    // woken.
    changed_.notify_all();
  }
}

}  // namespace lingua
