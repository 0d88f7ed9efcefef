#include "draftkit/io/dwg/thread_pool.h"

#include <gtest/gtest.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace draftkit::dwg {
namespace {

TEST(ThreadPool, ParsesTheThreadSetting) {
  EXPECT_EQ(parse_thread_setting("1"), 1u);
  EXPECT_EQ(parse_thread_setting("8"), 8u);
  EXPECT_EQ(parse_thread_setting("4096"), 4096u);
  for (const char* bad :
       {"", "0", "-2", "+3", "8 ", " 8", "eight", "4097", "99999999999999999999"}) {
    EXPECT_EQ(parse_thread_setting(bad), std::nullopt) << '"' << bad << '"';
  }
  EXPECT_EQ(parse_thread_setting(nullptr), std::nullopt);
}

TEST(ThreadPool, SizeFollowsTheCallersArena) {
  EXPECT_GE(pool_thread_count(), 1u);
  for (int n : {1, 3}) {
    tbb::task_arena arena(n);
    arena.execute([&] { EXPECT_EQ(pool_thread_count(), static_cast<std::size_t>(n)); });
  }
}

TEST(ThreadPool, RunsEveryIndexAndContainsExceptions) {
  std::vector<int> out(1000, 0);
  EXPECT_TRUE(
      parallel_for_index(out.size(), [&](std::size_t i) { out[i] = static_cast<int>(i) * 2; }));
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<int>(i) * 2);

  std::vector<int> ran(100, 0);
  const bool ok = parallel_for_index(ran.size(), [&](std::size_t i) {
    if (i == 17) throw std::runtime_error("bad page");
    ran[i] = 1;
  });
  EXPECT_FALSE(ok);
  int count = 0;
  for (int r : ran) count += r;
  EXPECT_EQ(count, 99);  // the sibling tasks were not cancelled
  EXPECT_TRUE(parallel_for_index(0, [](std::size_t) {}));
}

TEST(ThreadPool, InsideASerialScopeEveryTaskRunsHereInOrder) {
  std::vector<std::size_t> order;
  std::vector<std::thread::id> threads;
  bool ok = false;
  {
    const SerialScope serial;
    ok = parallel_for_index(64, [&](std::size_t i) {
      if (i == 5) throw std::runtime_error("bad record");
      order.push_back(i);  // unguarded: only one thread may run these
      threads.push_back(std::this_thread::get_id());
    });
  }
  EXPECT_FALSE(ok);
  ASSERT_EQ(order.size(), 63u);
  for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], k < 5 ? k : k + 1);
  for (const auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  // Once the scope has ended, runs share out again and still do every index.
  std::vector<int> out(1000, 0);
  EXPECT_TRUE(parallel_for_index(out.size(), [&](std::size_t i) { out[i] = 1; }));
  for (const int v : out) ASSERT_EQ(v, 1);
}

// A task may start a run of its own, and two threads may start runs at once: each run still
// does every index once and returns.
TEST(ThreadPool, NestedAndConcurrentRunsDoEveryIndex) {
  auto nested_sum = [] {
    std::vector<std::atomic<int>> cells(64);
    const bool ok = parallel_for_index(cells.size(), [&](std::size_t i) {
      parallel_for_index(16, [&](std::size_t j) {
        cells[i].fetch_add(static_cast<int>(j), std::memory_order_relaxed);
      });
    });
    int sum = 0;
    for (const auto& cell : cells) sum += cell.load();
    return ok && sum == 64 * 120;
  };
  for (int round = 0; round < 20; ++round) {
    bool first = false;
    std::thread other([&] { first = nested_sum(); });
    const bool second = nested_sum();
    other.join();
    ASSERT_TRUE(first && second) << "round " << round;
  }
}

// Sets DRAFTKIT_THREADS for the fresh process a death test starts, and puts it back after.
class ThreadsSetting {
 public:
  explicit ThreadsSetting(const std::string& value) {
    const char* old = std::getenv("DRAFTKIT_THREADS");
    if (old != nullptr) saved_ = old;
    ::setenv("DRAFTKIT_THREADS", value.c_str(), 1);
  }
  ~ThreadsSetting() {
    if (saved_) {
      ::setenv("DRAFTKIT_THREADS", saved_->c_str(), 1);
    } else {
      ::unsetenv("DRAFTKIT_THREADS");
    }
  }
  ThreadsSetting(const ThreadsSetting&) = delete;
  ThreadsSetting& operator=(const ThreadsSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

// After its first parallel run a thread sits in the library's implicit arena of the default size;
// the thread setting must still size the pool on the next run. Checked in a fresh process, where
// the pool is created from the setting.
TEST(ThreadPoolDeathTest, ThreadSettingHoldsAfterTheFirstRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t wanted = static_cast<std::size_t>(tbb::info::default_concurrency()) + 1;
  const ThreadsSetting setting(std::to_string(wanted));
  EXPECT_EXIT(
      {
        parallel_for_index(8, [](std::size_t) {});
        const bool first = pool_thread_count() == wanted;
        parallel_for_index(8, [](std::size_t) {});
        std::_Exit(first && pool_thread_count() == wanted ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Runs asked for while the pool is still being set up start on the calling thread and share out
// what is left once it is ready: every index still runs exactly once, and the size reported
// meanwhile is the one the setting asks for. Checked in a fresh process, whose pool starts here.
TEST(ThreadPoolDeathTest, RunsDuringStartUpDoEveryIndexOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ThreadsSetting setting("4");
  EXPECT_EXIT(
      {
        start_pool();
        bool sizes = pool_thread_count() == 4;
        bool once = true;
        for (int round = 0; round < 50; ++round) {
          std::vector<std::atomic<int>> runs(512);
          parallel_for_index(runs.size(), [&](std::size_t i) {
            runs[i].fetch_add(1, std::memory_order_relaxed);
          });
          for (const auto& r : runs) once = once && r.load() == 1;
          sizes = sizes && pool_thread_count() == 4;
        }
        std::_Exit(once && sizes ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A read waits for the pool's set-up before it returns, however short the read: a process that
// reads and exits at once must not exit under the thread doing the set-up. Waiting twice, or
// after it ended, returns at once; the exit runs the static destructors.
TEST(ThreadPoolDeathTest, WaitingForTheSetUpLetsTheProcessExitAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ThreadsSetting setting("4");
  EXPECT_EXIT(
      {
        start_pool();
        wait_for_pool();
        wait_for_pool();
        start_pool();
        wait_for_pool();
        std::exit(pool_thread_count() == 4 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace draftkit::dwg
