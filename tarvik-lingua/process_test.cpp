/*
 * Runs real programs through `run_process` to check input and output pass through without a shell,
 * large transfers do not deadlock, limits kill the child, and a missing program yields no result.
 */
#include "tarvik-lingua/process.h"

#include <gtest/gtest.h>

namespace lingua {
namespace {

using std::chrono::seconds;

TEST(ProcessTest, InputGoesInAndOutputComesBackWithoutAShell) {
  // Shell characters reach `cat` as plain bytes and come back unchanged.
  auto result = run_process({"cat"}, "a; echo $HOME | x", seconds(30), 1 << 20);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 0);
  EXPECT_EQ(result->out, "a; echo $HOME | x");
  EXPECT_FALSE(result->timed_out);
}

TEST(ProcessTest, LargeInputAndOutputDoNotDeadlock) {
  // 3 MiB each way is more than a pipe holds, so it completes only if writes and reads are
  // interleaved.
  const std::string big(std::size_t{3} << 20, 'q');
  auto result = run_process({"cat"}, big, seconds(60), std::size_t{4} << 20);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->out.size(), big.size());
}

TEST(ProcessTest, TimeLimitAndOutputCapKillTheChild) {
  // `sleep` never writes or exits within 200 ms, so the deadline ends the run.
  auto slow = run_process({"sleep", "30"}, "", std::chrono::milliseconds(200), 1024);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->timed_out);
  auto loud = run_process({"yes"}, "", seconds(30), 4096);
  ASSERT_TRUE(loud);
  EXPECT_TRUE(loud->output_capped);
  // The chunk that would have passed the cap is discarded, so at most 4096 bytes are kept.
  EXPECT_LE(loud->out.size(), 4096u);
}

TEST(ProcessTest, MissingProgramIsNoProcess) {
  EXPECT_FALSE(run_process({"/nonexistent/program"}, "", seconds(5), 16).has_value());
}

}  // namespace
}  // namespace lingua
