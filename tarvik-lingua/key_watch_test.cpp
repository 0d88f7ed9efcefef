/*
 * Tests KeyWatch against the fake keyboard, frontmost application and clock, collecting every line
 * the reply channel sends. Time moves only when a test advances the clock, so hold lengths are
 * exact. The tests cover the quarter-second threshold, exact modifier matching, cancelling by
 * other keys, a required extra key, changing the watch while down, and how many key queries a tick
 * makes.
 */
#include "tarvik-lingua/key_watch.h"

#include <gtest/gtest.h>

#include "tarvik-lingua/fakes_test_support.h"

namespace lingua {
namespace {

using std::chrono::milliseconds;

class KeyWatchTest : public ::testing::Test {
 protected:
  void tick_after(Duration d) {
    clock.advance(d);
    watch.tick();
  }
  // Returns the lines sent so far and clears them for the next check.
  std::vector<std::string> take() { return std::exchange(lines, {}); }

  test::FakeKeyboard keyboard;
  test::FakeFrontmost frontmost;
  test::FakeClock clock;
  std::vector<std::string> lines;
  ReplyChannel out{[this](std::string_view line) { lines.emplace_back(line); }};
  // Declared after the fakes and the channel it refers to, so those exist before it is built.
  KeyWatch watch{keyboard, frontmost, clock, out};
};

TEST_F(KeyWatchTest, QuarterSecondHoldGivesOneDownAndReleaseOneUp) {
  frontmost.bundle = "com.example.Editor";
  keyboard.flags = kControlFlag | kOptionFlag;
  // The first matching tick starts the hold at the clock's current time.
  watch.tick();
  tick_after(milliseconds(240));
  EXPECT_TRUE(take().empty());  // 0.24 s is not enough
  tick_after(milliseconds(10));  // exactly 0.25 s is
  EXPECT_EQ(take(), std::vector<std::string>{"{\"bundle\":\"com.example.Editor\",\"type\":\"down\"}\n"});
  for (int i = 0; i < 10; ++i) tick_after(kTickInterval);
  EXPECT_TRUE(take().empty());
  // Dropping option breaks the match, so the next tick sends one up.
  keyboard.flags = kControlFlag;
  tick_after(kTickInterval);
  EXPECT_EQ(take(), std::vector<std::string>{"{\"type\":\"up\"}\n"});
  tick_after(kTickInterval);
  EXPECT_TRUE(take().empty());
}

TEST_F(KeyWatchTest, ShortHoldGivesNothingAndRestartsTheHold) {
  keyboard.flags = kControlFlag | kOptionFlag;
  watch.tick();
  tick_after(milliseconds(200));
  // Releasing the modifiers for one tick resets the hold start.
  keyboard.flags = 0;
  tick_after(kTickInterval);
  keyboard.flags = kControlFlag | kOptionFlag;
  tick_after(kTickInterval);
  tick_after(milliseconds(200));  // 0.2 s into the new hold; the old one does not count
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(watch.is_down());
}

TEST_F(KeyWatchTest, ActiveOnlyOnExactModifiersAndNoOtherKey) {
  struct Case {
    const char* what;
    std::uint64_t flags;
    std::set<std::uint16_t> keys;
    bool down;
  };
  const Case cases[] = {
      {"exact", kControlFlag | kOptionFlag, {}, true},
      {"extra shift", kControlFlag | kOptionFlag | kShiftFlag, {}, false},
      {"control only", kControlFlag, {}, false},
      {"caps lock and fn flags ignored", kControlFlag | kOptionFlag | 0x10000 | 0x800000, {}, true},
      {"letter a", kControlFlag | kOptionFlag, {0}, false},
      {"digit 1", kControlFlag | kOptionFlag, {18}, false},
      {"left arrow", kControlFlag | kOptionFlag, {123}, false},
      {"modifier keys are not other keys", kControlFlag | kOptionFlag, {54, 57, 59, 61, 63}, true},
      {"codes past 127 are not scanned", kControlFlag | kOptionFlag, {128, 200}, true},
  };
  for (const Case& c : cases) {
    // Fresh fakes for each case, so no hold or down carries over from the case before.
    test::FakeKeyboard kb;
    test::FakeClock ck;
    std::vector<std::string> got;
    ReplyChannel ch([&](std::string_view l) { got.emplace_back(l); });
    test::FakeFrontmost app;
    KeyWatch w(kb, app, ck, ch);
    kb.flags = c.flags;
    kb.keys = c.keys;
    // Two ticks exactly kHold apart: just enough for a down when the case matches.
    w.tick();
    ck.advance(kHold);
    w.tick();
    EXPECT_EQ(w.is_down(), c.down) << c.what;
    EXPECT_EQ(got.size(), c.down ? 1u : 0u) << c.what;
  }
}

TEST_F(KeyWatchTest, OtherKeyEndsAHeldCombination) {
  keyboard.flags = kControlFlag | kOptionFlag;
  watch.tick();
  tick_after(kHold);
  ASSERT_EQ(take().size(), 1u);
  keyboard.keys = {0};
  tick_after(kTickInterval);
  EXPECT_EQ(take(), std::vector<std::string>{"{\"type\":\"up\"}\n"});
}

TEST_F(KeyWatchTest, WantedKeyMustBeHeldAndItsReleaseGivesUp) {
  watch.apply_watch({"command", "shift"}, 40);
  keyboard.flags = kCommandFlag | kShiftFlag;
  watch.tick();
  tick_after(kHold);
  EXPECT_TRUE(take().empty());
  // The hold counts from this tick, so one more kHold is needed.
  keyboard.keys = {40};
  tick_after(kTickInterval);
  tick_after(kHold);
  // No bundle was set, so the down carries an empty one.
  EXPECT_EQ(take(), std::vector<std::string>{"{\"bundle\":\"\",\"type\":\"down\"}\n"});
  keyboard.keys.clear();
  tick_after(kTickInterval);
  EXPECT_EQ(take(), std::vector<std::string>{"{\"type\":\"up\"}\n"});
}

TEST_F(KeyWatchTest, ModifierKeyCodeAsWantedKeyIsRequired) {
  // Code 56 lies in the skipped modifier range, yet as the wanted key it is tested directly and
  // must be down.
  watch.apply_watch({"control"}, 56);
  keyboard.flags = kControlFlag;
  watch.tick();
  tick_after(kHold);
  EXPECT_FALSE(watch.is_down());
  keyboard.keys = {56};
  tick_after(kTickInterval);
  tick_after(kHold);
  EXPECT_TRUE(watch.is_down());
}

TEST_F(KeyWatchTest, EmptyWatchWhileDownSendsUpThenNothing) {
  keyboard.flags = kControlFlag | kOptionFlag;
  watch.tick();
  tick_after(kHold);
  ASSERT_EQ(take().size(), 1u);
  // An empty watch can never match, but apply_watch leaves down set, so the next tick still owes
  // an up.
  watch.apply_watch({}, std::nullopt);
  EXPECT_EQ(watch.want(), 0u);
  EXPECT_TRUE(watch.is_down());  // applyWatch keeps the pending down
  tick_after(kTickInterval);
  EXPECT_EQ(take(), std::vector<std::string>{"{\"type\":\"up\"}\n"});
  for (int i = 0; i < 20; ++i) tick_after(kTickInterval);
  EXPECT_TRUE(take().empty());
}

TEST_F(KeyWatchTest, ChangingTheCombinationWhileHeld) {
  keyboard.flags = kControlFlag | kOptionFlag;
  watch.tick();
  tick_after(kHold);
  ASSERT_EQ(take().size(), 1u);
  // Still matching: the hold goes on without a second down.
  watch.apply_watch({"option", "control", "nonsense"}, std::nullopt);
  // The unknown name is ignored, leaving control and option. apply_watch reset the hold, but down
  // is already set, so reaching kHold again sends no second down.
  EXPECT_FALSE(watch.is_holding());
  for (int i = 0; i < 20; ++i) tick_after(kTickInterval);
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(watch.is_down());
  // No longer matching: up at once.
  watch.apply_watch({"shift"}, std::nullopt);
  tick_after(kTickInterval);
  EXPECT_EQ(take(), std::vector<std::string>{"{\"type\":\"up\"}\n"});
}

TEST_F(KeyWatchTest, ScanAsksOnlyWhenModifiersMatchAndSkipsModifierKeys) {
  keyboard.flags = kShiftFlag;
  // Shift alone fails the modifier test, so no key is queried.
  watch.tick();
  EXPECT_EQ(keyboard.queries, 0);
  keyboard.flags = kControlFlag | kOptionFlag;
  watch.tick();
  // 128 codes from 0 to 127, less the ten modifier codes 54 to 63, and no wanted key to test.
  EXPECT_EQ(keyboard.queries, 118);
  keyboard.queries = 0;
  keyboard.keys = {5};
  // Codes 0 to 5 are asked before 5 answers down: six queries.
  watch.tick();
  EXPECT_EQ(keyboard.queries, 6);  // stops at the first key found down
}

}  // namespace
}  // namespace lingua
