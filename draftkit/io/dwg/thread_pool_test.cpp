#include "draftkit/io/dwg/thread_pool.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <stdexcept>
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

}  // namespace
}  // namespace draftkit::dwg
