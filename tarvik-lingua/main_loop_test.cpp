/*
 * Drives `MainLoop` with a fake clock to check timer deadlines, skipped firings and the order of
 * tasks posted from another thread. It also checks that `SerialQueue` runs jobs in submission
 * order with no two at once.
 */
#include "tarvik-lingua/main_loop.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tarvik-lingua/fakes_test_support.h"

namespace lingua {
namespace {

using std::chrono::milliseconds;

TEST(MainLoopTest, TimersFireOnScheduleAndSkipMissedFirings) {
  test::FakeClock clock;
  MainLoop loop(clock);
  const TimePoint start = clock.now();
  int fired = 0;
  loop.every(milliseconds(10), [&] { ++fired; });
  // The first deadline is one interval after the start, and nothing fires before it.
  EXPECT_EQ(loop.run_ready(), start + milliseconds(10));
  EXPECT_EQ(fired, 0);
  clock.advance(milliseconds(10));
  EXPECT_EQ(loop.run_ready(), start + milliseconds(20));
  EXPECT_EQ(fired, 1);
  clock.advance(milliseconds(35));  // now at 45: the firings at 20, 30 and 40 come as one
  // At 45 ms late is 25 ms, so next advances three intervals from 20 ms to 50 ms and the action
  // runs once.
  EXPECT_EQ(loop.run_ready(), start + milliseconds(50));
  EXPECT_EQ(fired, 2);
}

TEST(MainLoopTest, TasksFromOtherThreadsRunInOrderOnTheLoop) {
  test::FakeClock clock;
  MainLoop loop(clock);
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) loop.post([&order, i] { order.push_back(i); });
  });
  // Joined before running, so all 100 tasks are queued in posting order.
  poster.join();
  // `run_posted` loops until the deque is empty, so the nested post runs in this same `run_ready`
  // call.
  loop.post([&] { loop.post([&] { order.push_back(100); }); });  // posted by a task: same turn
  loop.run_ready();
  ASSERT_EQ(order.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueueTest, JobsRunOneAtATimeInOrder) {
  SerialQueue queue;
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  for (int i = 0; i < 50; ++i) {
    queue.submit([&, i] {
      // A non-zero count before the increment means another job was still running.
      if (running.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  // Returns once the worker has cleared `busy_` under the mutex, so the vector writes are visible
  // here.
  queue.wait_idle();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace lingua
