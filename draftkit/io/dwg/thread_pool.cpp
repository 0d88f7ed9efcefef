#include "draftkit/io/dwg/thread_pool.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace draftkit::dwg {

namespace {

constexpr std::size_t kMaxThreads = 4096;

std::size_t configured_threads() {
  if (auto n = parse_thread_setting(std::getenv(std::string(kThreadsVariable).c_str()))) {
    return *n;
  }
  const int logical = tbb::info::default_concurrency();
  return logical > 0 ? static_cast<std::size_t>(logical) : 1;
}

// Created on first use and kept for the life of the process.
tbb::task_arena& process_pool() {
  static tbb::task_arena arena(static_cast<int>(configured_threads()));
  return arena;
}

// True inside an arena a caller entered. Once a thread has used the library, it stays in an
// implicit arena of the default size even outside every `execute`; that one is not the caller's
// choice, and taking it would lose the thread setting from the second read on.
bool inside_an_arena() {
  return tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized &&
         tbb::this_task_arena::max_concurrency() != tbb::info::default_concurrency();
}

// Set while start_pool's thread is setting the library up: a run asked for meanwhile is done on
// the calling thread rather than waiting for it, and the pool's size is the one start_pool
// found (asking the library would wait for its set-up).
std::atomic<bool> pool_starting{false};
std::atomic<std::size_t> starting_size{1};

// How many SerialScopes are alive on this thread.
thread_local int serial_scopes = 0;

// Runs body(i) for i in [from, count) and notes whether all ran.
void run_here(std::size_t from, std::size_t count, const std::function<void(std::size_t)>& body,
              bool& ran) {
  for (std::size_t i = from; i < count; ++i) {
    try {
      body(i);
    } catch (...) {
      ran = false;
    }
  }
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
  if (!inside_an_arena() && pool_starting.load(std::memory_order_acquire)) {
    return starting_size.load(std::memory_order_relaxed);
  }
  const int n = inside_an_arena() ? tbb::this_task_arena::max_concurrency()
                                  : process_pool().max_concurrency();
  return n > 0 ? static_cast<std::size_t>(n) : 1;
}

namespace {

// The thread start_pool sets the library up on, until a reader waits for it. Never destroyed: a
// joinable thread left in a static would end the process at exit.
struct PoolStart {
  std::mutex mutex;
  std::thread thread;
};

PoolStart& pool_start() {
  static PoolStart* start = new PoolStart;
  return *start;
}

}  // namespace

void start_pool() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::size_t threads = configured_threads();
    if (threads <= 1) return;
    starting_size.store(threads, std::memory_order_relaxed);
    // The library's first use loads its allocator and reads the machine's layout, and its workers
    // start on the first run: some milliseconds that the first sections paid, at any size. Done
    // on a thread of its own, they overlap the file header and the first sections, which run on
    // the reading thread until the pool is there.
    pool_starting.store(true, std::memory_order_release);
    PoolStart& start = pool_start();
    const std::lock_guard lock(start.mutex);
    try {
      start.thread = std::thread([] {
        tbb::task_arena& pool = process_pool();
        pool.initialize();
        const int workers = pool.max_concurrency();
        pool.execute([workers] { tbb::parallel_for(0, workers, [](int) {}, tbb::simple_partitioner()); });
        pool_starting.store(false, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      pool_starting.store(false, std::memory_order_release);  // the first run starts the pool as before
    }
  });
}

void wait_for_pool() {
  PoolStart& start = pool_start();
  const std::lock_guard lock(start.mutex);
  if (start.thread.joinable()) start.thread.join();
}

SerialScope::SerialScope() noexcept { ++serial_scopes; }

SerialScope::~SerialScope() { --serial_scopes; }

bool parallel_for_index(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return true;
  bool ran = true;
  if (serial_scopes > 0) {
    run_here(0, count, body, ran);
    return ran;
  }
  std::size_t first = 0;  // the tasks before it have run here
  // While the pool is being set up, tasks run here in index order; those left when it is ready
  // are shared out as usual. Tasks are independent, so where each runs cannot matter.
  while (first < count && pool_starting.load(std::memory_order_acquire)) {
    run_here(first, first + 1, body, ran);
    ++first;
  }
  if (count - first <= 1 || pool_thread_count() == 1) {
    // Nothing to share out: run here, in index order, without waking the pool.
    run_here(first, count, body, ran);
    return ran;
  }
  std::atomic<bool> all_ran{ran};
  auto work = [&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(first, count, 1),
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
  };
  if (inside_an_arena()) {
    work();
  } else {
    process_pool().execute(work);
  }
  return all_ran.load();
}

void run_with_threads(std::size_t threads, const std::function<void()>& body) {
  if (threads == 0) {
    body();
    return;
  }
  tbb::task_arena pool(static_cast<int>(std::min(threads, kMaxThreads)));
  pool.execute(body);
}

}  // namespace draftkit::dwg
