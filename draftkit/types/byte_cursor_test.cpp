#include "draftkit/types/byte_cursor.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

TEST(ByteCursorTest, ReadsLittleEndianFieldsInOrder) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0xAA};
  ByteCursor c(bytes);
  EXPECT_EQ(c.u8(), 0x01);
  EXPECT_EQ(c.u16(), 0x1234);
  EXPECT_EQ(c.i16(), -2);
  EXPECT_EQ(c.u32(), 0x12345678u);
  EXPECT_EQ(c.f64(), 1.0);
  EXPECT_EQ(c.peek(), 0xAA);
  EXPECT_EQ(c.i8(), static_cast<std::int8_t>(0xAA));
  EXPECT_TRUE(c.ok());
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(c.peek(), 0);  // the end is no error
  EXPECT_TRUE(c.ok());
}

// Each case reads up to a failure: the failing read gives zero, the offset stays where that read
// began, every later read (even one that would fit) gives zero, and the first failure is kept.
TEST(ByteCursorTest, FirstShortReadIsKeptAndLaterReadsGiveZero) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t start;
    std::function<std::uint64_t(ByteCursor&)> read;
    ShortRead error;
  };
  const std::vector<Case> cases = {
      {"u8 of nothing", {}, 0, [](ByteCursor& c) { return c.u8(); }, {0, 1, 0}},
      {"u16 of one byte", {0x7F}, 0, [](ByteCursor& c) { return c.u16(); }, {0, 2, 1}},
      {"u32 of three", {1, 2, 3}, 0, [](ByteCursor& c) { return c.u32(); }, {0, 4, 3}},
      {"u64 after one", {9, 1, 2, 3, 4, 5, 6, 7}, 1, [](ByteCursor& c) { return c.u64(); },
       {1, 8, 7}},
      {"f64 of four", {0, 0, 0xF0, 0x3F}, 0,
       [](ByteCursor& c) { return static_cast<std::uint64_t>(c.f64()); }, {0, 8, 4}},
      {"take past the end", {1, 2, 3}, 1,
       [](ByteCursor& c) { return static_cast<std::uint64_t>(c.take(3).size()); }, {1, 3, 2}},
      {"skip past the end", {1, 2}, 0,
       [](ByteCursor& c) {
         c.skip(3);
         return std::uint64_t{0};
       },
       {0, 3, 2}},
      {"start past the end", {1, 2}, 5, [](ByteCursor& c) { return c.u8(); }, {5, 1, 0}},
      {"nothing taken past the end", {1, 2}, 3,
       [](ByteCursor& c) { return static_cast<std::uint64_t>(c.take(0).size()); }, {3, 0, 0}},
      {"seek past the end", {1, 2}, 0,
       [](ByteCursor& c) {
         c.seek(3);
         return std::uint64_t{0};
       },
       {3, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ByteCursor c(k.bytes, k.start);
    EXPECT_EQ(k.read(c), 0u);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.error(), k.error);
    EXPECT_EQ(c.offset(), k.start);
    // Sticky: a read that would fit on its own still gives zero and does not move.
    c.seek(0);
    EXPECT_EQ(c.u8(), 0);
    EXPECT_TRUE(c.take(0).empty());
    EXPECT_EQ(c.peek(), 0);
    EXPECT_EQ(c.offset(), k.start);
    EXPECT_EQ(c.error(), k.error);
  }
}

TEST(ByteCursorTest, ExactFitSucceedsAndSeekMovesBothWays) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  ByteCursor c(bytes);
  c.seek(4);
  EXPECT_TRUE(c.take(0).empty());
  EXPECT_TRUE(c.ok());
  c.seek(2);
  EXPECT_EQ(c.u16(), 0x0403);
  const auto all = ByteCursor(bytes, 0).take(4);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_TRUE(c.ok());
}

}  // namespace
}  // namespace draftkit
