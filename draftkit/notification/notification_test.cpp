/*
 * Tests NotificationCollection's cap of 1000 stored messages with saturating drop counts, the
 * cutting of long messages by characters, and extend merging one collection into another through
 * that cap.
 */
#include "draftkit/notification/notification.h"

#include <string>

#include <gtest/gtest.h>

#include "draftkit/notification/message_limit.h"

namespace draftkit {
namespace {

// Counts UTF-8 characters by counting bytes that are not continuation bytes (10xxxxxx), the same
// rule truncate_message uses.
std::size_t count_chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Messages run from "message 0" to "message count-1", all of one kind.
NotificationCollection filled(std::size_t count, NotificationType kind) {
  NotificationCollection c;
  for (std::size_t i = 0; i < count; ++i) c.notify(kind, "message " + std::to_string(i));
  return c;
}

TEST(NotificationTest, KeepsAThousandThenOnlyCounts) {
  NotificationCollection c = filled(1000, NotificationType::Warning);
  EXPECT_EQ(c.size(), 1000u);
  EXPECT_EQ(c.dropped(), 0u);
  c.notify(NotificationType::Warning, "late warning");
  EXPECT_EQ(c.size(), 1000u);
  EXPECT_EQ(c.dropped(), 1u);
  EXPECT_EQ(c.dropped_errors(), 0u);
  c.notify(NotificationType::Error, "late error");
  EXPECT_EQ(c.dropped(), 2u);
  EXPECT_EQ(c.dropped_errors(), 1u);
  EXPECT_EQ(c.notifications().front().message, "message 0");
  EXPECT_EQ(c.notifications().back().message, "message 999");
}

TEST(NotificationTest, LongMessagesAreCutByCharacters) {
  const std::string mark = "\u2026 [message truncated]";
  struct Case {
    std::string unit;  // one character
    std::size_t count;
    bool cut;
  };
  // The boundary is 2000 characters, not bytes: 2000 é take 4000 bytes yet stay whole, and the
  // four-byte emoji case is cut after 2000 emoji.
  const Case cases[] = {
      {"a", 2000, false},
      {"a", 2001, true},
      {"\xC3\xA9", 2000, false},
      {"\xC3\xA9", 2001, true},
      {"\xF0\x9F\x98\x80", 2500, true},
  };
  for (const Case& c : cases) {
    NotificationCollection col;
    const std::string message = repeat(c.unit, c.count);
    col.notify(NotificationType::Error, message);
    const std::string& kept = col.notifications().at(0).message;
    if (!c.cut) {
      EXPECT_EQ(kept, message);
      continue;
    }
    EXPECT_EQ(kept, repeat(c.unit, 2000) + mark) << c.unit << " x " << c.count;
    // 2021 is the 2000 kept characters plus the mark's 21: the ellipsis, a blank and the 19 of
    // "[message truncated]".
    EXPECT_EQ(count_chars(kept), 2021u);
    // Cutting again gives the same text, so a merged collection keeps it unchanged.
    EXPECT_EQ(truncate_message(kept), kept);
  }
}

TEST(NotificationTest, ExtendMergesThroughTheCap) {
  NotificationCollection into = filled(600, NotificationType::Warning);
  NotificationCollection other = filled(1000, NotificationType::Error);
  other.notify(NotificationType::Error, "dropped in other");
  other.notify(NotificationType::Warning, "dropped in other too");
  NotificationCollection six_hundred = filled(600, NotificationType::Error);
  // into has room for 400 of the 600 errors; the other 200 are dropped, all of kind Error.
  into.extend(six_hundred);
  EXPECT_EQ(into.size(), 1000u);
  EXPECT_EQ(into.dropped(), 200u);
  EXPECT_EQ(into.dropped_errors(), 200u);
  EXPECT_EQ(into.notifications()[600].message, "message 0");
  EXPECT_EQ(into.notifications()[600].kind, NotificationType::Error);

  NotificationCollection empty;
  // An empty collection takes other's 1000 messages and inherits its 2 drops, 1 of them an error.
  empty.extend(other);
  EXPECT_EQ(empty.size(), 1000u);
  EXPECT_EQ(empty.dropped(), 2u);
  EXPECT_EQ(empty.dropped_errors(), 1u);
  // into is already full, so all 1000 of other's Error messages are dropped here, on top of
  // other's own 2 drops and 1 error drop.
  into.extend(other);
  EXPECT_EQ(into.dropped(), 200u + 1000u + 2u);
  EXPECT_EQ(into.dropped_errors(), 200u + 1000u + 1u);
}

}  // namespace
}  // namespace draftkit
