/*
 * Tests the colour book name routines. A table of texts checks where a split puts each part,
 * including repeated, leading and trailing "$" and empty input. Direct calls check that a join
 * drops empty parts and round-trips through a split.
 */
#include "draftkit/text/color_book.h"

#include <gtest/gtest.h>

namespace draftkit::dxf {
namespace {

using std::nullopt;

TEST(ColorBookTest, SplitAtTheFirstDollar) {
  struct Case {
    std::string_view text;
    ColorBookName expected;
  };
  const Case cases[] = {
      {"PANTONE$RED 032", {"PANTONE", "RED 032"}},
      {"A$B$C", {"A", "B$C"}},
      {"BOOK$", {"BOOK", nullopt}},
      {"$RED", {nullopt, "RED"}},
      {"$", {nullopt, nullopt}},
      {"RED", {nullopt, "RED"}},
      {"", {nullopt, nullopt}},
  };
  for (const Case& c : cases) {
    // Streaming c.text names the failing row, since one test runs every case.
    EXPECT_EQ(split_color_book_name(c.text), c.expected) << c.text;
  }
}

TEST(ColorBookTest, JoinTreatsEmptyAsAbsent) {
  EXPECT_EQ(join_color_book_name("BOOK", "RED"), "BOOK$RED");
  EXPECT_EQ(join_color_book_name("BOOK", nullopt), "BOOK$");
  EXPECT_EQ(join_color_book_name("BOOK", ""), "BOOK$");
  EXPECT_EQ(join_color_book_name(nullopt, "RED"), "RED");
  EXPECT_EQ(join_color_book_name("", "RED"), "RED");
  EXPECT_EQ(join_color_book_name(nullopt, nullopt), nullopt);
  EXPECT_EQ(join_color_book_name("", ""), nullopt);
  // Splitting a joined name gives the parts back.
  const ColorBookName parts = split_color_book_name(*join_color_book_name("B", "C"));
  EXPECT_EQ(parts, (ColorBookName{"B", "C"}));
}

}  // namespace
}  // namespace draftkit::dxf
