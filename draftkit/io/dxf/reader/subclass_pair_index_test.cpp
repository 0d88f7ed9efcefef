/*
 * Checks SubclassPairIndex against small records built by the test helpers. It covers how gather
 * separates handle, owner, reactors and extension dictionary from field pairs, and where gathering
 * stops. It also covers the raw copy and the lookups' parsing, trimming, defaults and list rules.
 * Most tests fill an index through add directly, so each lookup rule is exercised without a
 * stream.
 */
#include "draftkit/io/dxf/reader/subclass_pair_index.h"

#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dxf/reader/dynamic_block_test_support.h"

namespace draftkit::dxf {
namespace {

using test::gather_pairs;
using test::Pairs;

TEST(SubclassPairIndex, GatheringSeparatesCommonDataFromFields) {
  // The record mixes groups, a repeated 5, 330s before and after the first marker, and two runs of
  // the same marker, so each rule of gather shows in one result.
  const GatheredObject g = gather_pairs("BLOCKXYGRIP", {{5, "1A"},
                                                        {102, "{ACAD_REACTORS"},
                                                        {330, "2B"},
                                                        {102, "}"},
                                                        {330, "10"},
                                                        {330, "11"},
                                                        {102, "{ACAD_XDICTIONARY"},
                                                        {360, "3C"},
                                                        {102, "}"},
                                                        {360, "4D"},
                                                        {5, "1F"},
                                                        {100, "AcDbEvalExpr"},
                                                        {330, "12"},
                                                        {102, "{ACAD_REACTORS"},
                                                        {330, "13"},
                                                        {90, "7"},
                                                        {102, "}"},
                                                        {100, "AcDbEvalExpr"},
                                                        {90, "8"}});
  EXPECT_EQ(g.name, "BLOCKXYGRIP");
  EXPECT_EQ(g.class_name, "AcDbBlockXYGrip");
  EXPECT_EQ(g.handle, Handle{0x1F});  // the second 5 wins
  EXPECT_EQ(g.owner, Handle{0x10});   // only the first 330 outside a group, before any marker
  // Reactors come from both reactors groups, the second of which follows the marker.
  EXPECT_EQ(g.reactors, (std::vector<Handle>{Handle{0x2B}, Handle{0x13}}));
  // The 360 inside the dictionary group wins, not the later one outside it.
  EXPECT_EQ(g.xdictionary, Handle{0x3C});
  const SubclassPairIndex& index = g.pairs;
  // The second 330 and the 360 outside its group are fields of the unnamed subclass.
  EXPECT_EQ(index.handle_of("", 330), Handle{0x11});
  EXPECT_EQ(index.handle_of("", 360), Handle{0x4D});
  // A 330 after a marker is a field, and both runs of a repeated marker are one list in order.
  EXPECT_EQ(index.handle_of("AcDbEvalExpr", 330), Handle{0x12});
  EXPECT_EQ(index.values_of("AcDbEvalExpr", 90), (std::vector<std::string_view>{"7", "8"}));
  EXPECT_EQ(index.i32_of("AcDbEvalExpr", 90), 8);
  // A subclass that was never marked gives null and an empty list rather than an error.
  EXPECT_EQ(index.pairs_of("AcDbMissing"), nullptr);
  EXPECT_TRUE(index.values_of("AcDbMissing", 90).empty());
}

TEST(SubclassPairIndex, OwnerIsNotTakenAfterAMarker) {
  // With a marker first, the 330 is filed as a field and the owner stays handle 0.
  const GatheredObject g = gather_pairs("X", {{100, "AcDbEvalExpr"}, {330, "12"}});
  EXPECT_EQ(g.owner, Handle{0});
  EXPECT_EQ(g.pairs.handle_of("AcDbEvalExpr", 330), Handle{0x12});
}

TEST(SubclassPairIndex, GatheringStopsBeforeTheNextRecordAndAtTheEnd) {
  // The input holds a following record, so the first gather must stop at its 0 pair and give that
  // pair back to the stream.
  XDataRecorder stream{DxfTextReader(test::dxf_text({{5, "A"}, {90, "1"}, {0, "NEXT"}, {5, "B"}}))};
  auto first = SubclassPairIndex::gather(stream, "X", "AcDbObject");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->handle, Handle{0xA});
  // The given-back 0 pair is what the next read returns.
  auto next = stream.read_pair();
  ASSERT_TRUE(next && *next);
  EXPECT_EQ((*next)->text(), "NEXT");
  // The record that ends with the input is still built.
  auto last = SubclassPairIndex::gather(stream, "X", "AcDbObject");
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->handle, Handle{0xB});
}

TEST(SubclassPairIndex, RawSinkKeepsEveryPairInOrder) {
  XDataRecorder stream{DxfTextReader(test::dxf_text({{5, "A"}, {100, "S"}, {90, "1"}}))};
  RawPairs raw;
  // The 5, the marker and the field pair all land in raw in file order, even though gather took
  // the 5 and 100 out.
  ASSERT_TRUE(SubclassPairIndex::gather(stream, "X", "AcDbObject", &raw).has_value());
  EXPECT_EQ(raw, (RawPairs{{5, "A"}, {100, "S"}, {90, "1"}}));
}

TEST(SubclassPairIndex, ValueLookupsParseStrictlyWithDefaults) {
  SubclassPairIndex index;
  // Resets the index on each call, so every case sees exactly one value under S.
  const auto value_of = [&](std::int32_t code, std::string_view text) {
    index = SubclassPairIndex{};
    index.add("S", code, text);
  };
  struct RealCase {
    std::string_view text;
    double expected;
  };
  // Blanks around a code-40 value are trimmed; text that does not read, or empty text, falls back
  // to 0.0.
  for (const RealCase& c : {RealCase{"  12.5  ", 12.5}, RealCase{"1e3", 1000.0},
                            RealCase{"abc", 0.0}, RealCase{"", 0.0}}) {
    value_of(40, c.text);
    EXPECT_EQ(index.f64_of("S", 40), c.expected) << '"' << c.text << '"';
  }
  struct IntCase {
    std::string_view text;
    std::int32_t expected;
  };
  // 2147483648 is one past the int32 maximum, so it reads as 0; a lone sign and a doubled sign are
  // refused as well.
  for (const IntCase& c : {IntCase{"+7", 7}, IntCase{" -3 ", -3}, IntCase{"-", 0},
                           IntCase{"2147483647", 2147483647}, IntCase{"2147483648", 0},
                           IntCase{"12a", 0}, IntCase{"+-1", 0}}) {
    value_of(90, c.text);
    EXPECT_EQ(index.i32_of("S", 90), c.expected) << '"' << c.text << '"';
  }
  // A missing code, a missing subclass and a missing handle each give their zero default.
  EXPECT_EQ(index.i32_of("S", 91), 0);
  EXPECT_EQ(index.f64_of("T", 40), 0.0);
  EXPECT_EQ(index.handle_of("S", 330), Handle{0});
}

TEST(SubclassPairIndex, TextsKeepBlanksOnlyForStringCodes) {
  SubclassPairIndex index;
  // Codes 1 and 300 are string codes and keep their blanks. Codes 90 and 330 are typed and get
  // trimmed, so " +1f " reads as handle 0x1F.
  index.add("S", 1, " a b ");
  index.add("S", 300, "  x");
  index.add("S", 90, " 12 ");
  index.add("S", 330, " +1f ");
  EXPECT_EQ(index.text_of("S", 1), " a b ");
  EXPECT_EQ(index.text_of("S", 300), "  x");
  EXPECT_EQ(index.text_of("S", 90), "12");
  EXPECT_EQ(index.handle_of("S", 330), Handle{0x1F});
  // An absent string code reads as empty.
  EXPECT_EQ(index.text_of("S", 2), "");
}

TEST(SubclassPairIndex, PointsAndTheVectorOf140) {
  SubclassPairIndex index;
  for (auto [code, text] : {std::pair{140, "1"}, {150, "2"}, {160, "3"}, {1010, "4"},
                            {1020, "5"}, {1030, "6"}}) {
    index.add("S", code, text);
  }
  // No 141 or 142 is present yet, so y and z come from 150 and 160.
  EXPECT_EQ(index.vector140_of("S"), (Vector3{1, 2, 3}));
  EXPECT_EQ(index.point_of("S", 1010), (Vector3{4, 5, 6}));
  index.add("S", 141, "7");
  index.add("S", 142, "8");
  // Once 141 and 142 exist, they take precedence over 150 and 160.
  EXPECT_EQ(index.vector140_of("S"), (Vector3{1, 7, 8}));
}

TEST(SubclassPairIndex, ListLookupsDropWhatDoesNotRead) {
  SubclassPairIndex index;
  for (const char* text : {"4", "x", "6"}) index.add("S", 91, text);
  for (const char* text : {"1.5", "y"}) index.add("S", 41, text);
  for (const char* text : {"A", "zz"}) index.add("S", 331, text);
  EXPECT_EQ(ints_of(index, "S", 91), (std::vector<std::int32_t>{4, 6}));
  EXPECT_EQ(reals_of(index, "S", 41), (std::vector<double>{1.5}));
  // The unreadable "zz" keeps its slot as handle 0, while the int and real lists drop "x" and "y".
  EXPECT_EQ(handles_of(index, "S", 331), (std::vector<Handle>{Handle{0xA}, Handle{0}}));
  // nth_of returns texts, so the unreadable "x" still counts as the second value.
  EXPECT_EQ(index.nth_of("S", 91, 1), "x");
  EXPECT_EQ(index.nth_of("S", 91, 3), std::nullopt);
  for (auto [text, expected] : {std::pair<std::string_view, std::uint64_t>{"+3", 3},
                                {"-3", 0}, {"+", 0}, {"18446744073709551616", 0}, {"7x", 0}}) {
    EXPECT_EQ(parse_unsigned_or_zero(text), expected) << text;
  }
}

}  // namespace
}  // namespace draftkit::dxf
