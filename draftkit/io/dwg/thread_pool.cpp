#include "draftkit/io/dwg/thread_pool.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace draftkit::dwg {

namespace {

constexpr std::size_t kMaxThreads = 4096;

// The processors this process may run on.
std::size_t logical_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

std::size_t configured_threads() {
  if (auto n = parse_thread_setting(std::getenv(std::string(kThreadsVariable).c_str()))) {
    return *n;
  }
  return std::min(logical_processors(), kMaxThreads);
}

// True on the pool's own threads: a run they ask for is done where they are.
thread_local bool on_pool_thread = false;

// Runs every index here, in order.
bool run_here(std::size_t count, const std::function<void(std::size_t)>& body) {
  bool ran = true;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      body(i);
    } catch (...) {
      ran = false;
    }
  }
  return ran;
}

// Threads that sleep until a run is posted and then take indices from one counter together with
// the thread that posted it. Between runs they wait on a condition, not on the processor: the
// phases between runs keep every core the machine gives them. One run at a time; a caller that
// finds a run going does its work alone.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads) {
    std::size_t started = 0;
    for (; started + 1 < threads; ++started) {
      try {
        std::thread(&WorkerPool::work, this).detach();
      } catch (const std::system_error&) {
        break;  // the system gives no more threads: run with those there are
      }
    }
    size_ = started + 1;
  }

  std::size_t size() const noexcept { return size_; }

  bool run(std::size_t count, const std::function<void(std::size_t)>& body) {
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) {
      return run_here(count, body);
    }
    {
      const std::lock_guard<std::mutex> hold(lock_);
      body_ = &body;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      all_ran_.store(true, std::memory_order_relaxed);
      open_ = true;
      ++generation_;
    }
    posted_.notify_all();
    take_indices();
    {
      std::unique_lock<std::mutex> hold(lock_);
      open_ = false;  // a worker waking from now on leaves this run alone
      finished_.wait(hold, [this] { return working_ == 0; });
      body_ = nullptr;
    }
    const bool ran = all_ran_.load(std::memory_order_relaxed);
    busy_.store(false, std::memory_order_release);
    return ran;
  }

 private:
  void work() {
    on_pool_thread = true;
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      posted_.wait(hold, [&] { return generation_ != seen; });
      seen = generation_;
      if (!open_) continue;
      ++working_;
      hold.unlock();
      take_indices();
      hold.lock();
      if (--working_ == 0) finished_.notify_one();
    }
  }

  // The fields of the run read here stay as they are while a thread is counted in it.
  void take_indices() {
    for (;;) {
      const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) return;
      try {
        (*body_)(i);
      } catch (...) {
        all_ran_.store(false, std::memory_order_relaxed);
      }
    }
  }

  std::size_t size_ = 1;
  std::mutex lock_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  std::uint64_t generation_ = 0;  // runs posted
  bool open_ = false;             // the current run still takes workers in
  std::size_t working_ = 0;       // workers inside the current run
  const std::function<void(std::size_t)>* body_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<bool> busy_{false};
  std::atomic<bool> all_ran_{true};
  // Taken by every thread for every index: a cache line of its own (the last member of a
  // class aligned to whole lines).
  alignas(64) std::atomic<std::size_t> next_{0};
};

// Created on first use and kept for the life of the process: its threads may still wait on it
// while the program ends.
WorkerPool& process_pool() {
  static WorkerPool* pool = new WorkerPool(configured_threads());
  return *pool;
}

// True inside an arena a caller of the task library entered (tests size the pool so). Once a
// thread has used the library, it stays in an implicit arena of the default size even outside
// every `execute`; that one is not the caller's choice, and taking it would lose the thread
// setting.
bool inside_an_arena() {
  return tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized &&
         tbb::this_task_arena::max_concurrency() != tbb::info::default_concurrency();
}

bool run_in_arena(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::atomic<bool> all_ran{true};
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count, 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          try {
            body(i);
          } catch (...) {
            all_ran.store(false, std::memory_order_relaxed);
          }
        }
      },
      tbb::simple_partitioner());
  return all_ran.load();
}

}  // namespace

std::optional<std::size_t> parse_thread_setting(const char* value) {
  if (value == nullptr) return std::nullopt;
  const char* end = value + std::strlen(value);
  if (value == end || *value < '0' || *value > '9') return std::nullopt;
  std::size_t n = 0;
  auto [ptr, ec] = std::from_chars(value, end, n);
  if (ec != std::errc() || ptr != end || n == 0 || n > kMaxThreads) return std::nullopt;
  return n;
}

std::size_t pool_thread_count() {
  if (inside_an_arena()) {
    const int n = tbb::this_task_arena::max_concurrency();
    return n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return process_pool().size();
}

void start_pool() { (void)process_pool(); }

bool parallel_for_index(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return true;
  // Nothing to share out: run here, in index order, without waking any thread.
  if (count == 1 || on_pool_thread) return run_here(count, body);
  if (inside_an_arena()) {
    if (tbb::this_task_arena::max_concurrency() <= 1) return run_here(count, body);
    return run_in_arena(count, body);
  }
  WorkerPool& pool = process_pool();
  if (pool.size() == 1) return run_here(count, body);
  return pool.run(count, body);
}

}  // namespace draftkit::dwg
