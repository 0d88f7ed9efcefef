/*
 * Checks SubclassValueBag's typed takes, its per-subclass first-in-first-out queues, how gather
 * splits a record between the common fields and the bag, and how an interceptor can claim pairs or
 * stop the read. The record texts are built with test::dxf_text and read through DxfTextReader, so
 * each test runs the same stream path the reader uses. The last test covers the padding budgets,
 * where an ObjectPadding draws on a shared ReadPadding.
 */
#include "draftkit/io/dxf/reader/subclass_value_bag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/padding_budget.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf {
namespace {

// Gathers one record from text that starts after its name; `next` receives the value of the pair
// after it ("<end>" at the end of the input).
BaggedObject gather_text(std::string text, std::string* next = nullptr) {
  DxfTextReader stream(std::move(text));
  auto gathered = SubclassValueBag::gather(stream);
  EXPECT_TRUE(gathered.has_value()) << gathered.error().message();
  if (next != nullptr) {
    // Reading one more pair shows whether gather gave the code-0 pair back instead of consuming
    // it. An empty result from read_pair means the input has ended.
    auto pair = stream.read_pair();
    *next = pair && *pair ? std::string((*pair)->text()) : std::string("<end>");
  }
  // On failure an empty object is returned, so the rest of the test still runs after the EXPECT
  // has reported the error.
  return gathered ? std::move(*gathered) : BaggedObject{};
}

TEST(SubclassValueBag, TakesParseTheTrimmedTextOrGiveZero) {
  struct Case {
    std::string text;
    std::int16_t i16;
    std::int32_t i32;
    double f64;
    std::uint64_t handle;
  };
  // Worked cases. "40000" is above the int16 maximum of 32767, so i16 gives 0 while i32 keeps it.
  // Handles read hex, so "40000" becomes 0x40000 and "1A2b" becomes 0x1A2B. "1.5" gives 0 for
  // every integer take, with no truncation. "3000000000" is above the int32 maximum of 2147483647.
  // "-1" is no handle.
  const Case cases[] = {
      {"40000", 0, 40000, 40000.0, 0x40000},
      {" +12 ", 12, 12, 12.0, 0x12},
      {"-", 0, 0, 0.0, 0},
      {"1.5", 0, 0, 1.5, 0},
      {"1,5", 0, 0, 0.0, 0},
      {"2.5\t", 0, 0, 2.5, 0},
      {"1A2b", 0, 0, 0.0, 0x1A2B},
      {"-1", -1, -1, -1.0, 0},
      {"0012", 12, 12, 12.0, 0x12},
      {"3000000000", 0, 0, 3e9, 0x3000000000},
      {"1FFFFFFFFFFFFFFFF", 0, 0, 0.0, 0},  // 17 digits, beyond 64 bits
  };
  for (const Case& c : cases) {
    SubclassValueBag bag;
    // Each take uses its own code, so the four takes each read the same text from separate queues.
    for (int code : {1, 2, 3, 4}) bag.insert("S", code, c.text);
    EXPECT_EQ(bag.take_i16("S", 1), c.i16) << '"' << c.text << '"';
    EXPECT_EQ(bag.take_i32("S", 2), c.i32) << '"' << c.text << '"';
    EXPECT_EQ(bag.take_f64("S", 3), c.f64) << '"' << c.text << '"';
    EXPECT_EQ(bag.take_handle("S", 4), Handle{c.handle}) << '"' << c.text << '"';
  }
  SubclassValueBag bag;
  // A double that overflows gives infinity, not 0. take_text returns the raw value untrimmed. A
  // drained queue gives "", and a subclass that was never inserted gives 0.
  bag.insert("S", 40, "1e400");
  bag.insert("S", 40, " keep me ");
  EXPECT_EQ(bag.take_f64("S", 40), std::numeric_limits<double>::infinity());
  EXPECT_EQ(bag.take_text("S", 40), " keep me ");  // untrimmed
  EXPECT_EQ(bag.take_text("S", 40), "");
  EXPECT_EQ(bag.take_i64("T", 90), 0);
}

TEST(SubclassValueBag, QueuesKeepReadingOrderPerSubclassAndCode) {
  SubclassValueBag bag;
  // Trace of the point takes. take_point3 takes x=1 from code 10, finds nothing at 20 (so y is 0),
  // and takes z=3 from 30. The second 10 value, "4", stays queued, so take_point2 later pairs it
  // with the 5.
  bag.insert("A", 10, "1");
  bag.insert("A", 30, "3");
  bag.insert("A", 10, "4");
  // A point takes one value from each queue on its own: a missing y shifts nothing.
  EXPECT_EQ(bag.take_point3("A", 10), (Vector3{1.0, 0.0, 3.0}));
  bag.insert("A", 20, "5");
  EXPECT_EQ(bag.take_point2("A", 10), (Vector2{4.0, 5.0}));
  EXPECT_FALSE(bag.has_value("A", 10));
  EXPECT_FALSE(bag.has_value("B", 10));

  // take_binary_chunks drains the whole 310 queue, so a later take_text there gives "". An unknown
  // subclass gives an empty vector.
  bag.insert("A", 310, "AB");
  bag.insert("A", 310, "CD");
  EXPECT_EQ(bag.take_binary_chunks("A"), (std::vector<std::string>{"AB", "CD"}));
  EXPECT_EQ(bag.take_text("A", 310), "");
  EXPECT_TRUE(bag.take_binary_chunks("Z").empty());
}

TEST(SubclassValueBag, GatherSetsTheCommonDataAsideAndFilesTheRest) {
  std::string next;
  // Expected filing: the unreadable 5 is neither the handle nor the front of the bag's 5 queue.
  // 330s inside the reactor group become reactors, and the 360 in the xdictionary group becomes
  // xdictionary. The 330 in the other group, and the 330 and 360 after the owner, go to the bag.
  // Values before any 100 are filed under the empty subclass.
  BaggedObject object = gather_text(test::dxf_text({{5, "zz"},
                                                    {5, "2F"},
                                                    {5, "30"},  // a second valid 5 is a value
                                                    {40, "0.5"},
                                                    {102, "{ACAD_REACTORS"},
                                                    {330, "A1"},
                                                    {330, "A2"},
                                                    {102, "}"},
                                                    {102, "{ACAD_XDICTIONARY"},
                                                    {360, "B1"},
                                                    {102, "}"},
                                                    {102, "{BLKREFS"},
                                                    {330, "C1"},  // in a group: not the owner
                                                    {102, "}"},
                                                    {330, "1F"},
                                                    {330, "D1"},
                                                    {360, "E1"},
                                                    {100, "First"},
                                                    {40, "1"},
                                                    {100, "Second"},
                                                    {40, "2"},
                                                    {100, "First"},
                                                    {40, "3"},
                                                    {1001, "APP"},
                                                    {0, "NEXT"}}),
                                    &next);
  // Gathering stops at the code-0 pair and gives it back to the stream.
  EXPECT_EQ(next, "NEXT");
  EXPECT_EQ(object.handle, Handle{0x2F});
  EXPECT_EQ(object.owner, Handle{0x1F});
  EXPECT_EQ(object.reactors, (std::vector<Handle>{Handle{0xA1}, Handle{0xA2}}));
  EXPECT_EQ(object.xdictionary, Handle{0xB1});
  SubclassValueBag& bag = object.values;
  EXPECT_EQ(bag.take_handle("", 5), Handle{0x30});
  EXPECT_EQ(bag.take_f64("", 40), 0.5);
  EXPECT_EQ(bag.take_handle("", 330), Handle{0xC1});
  EXPECT_EQ(bag.take_handle("", 330), Handle{0xD1});
  EXPECT_EQ(bag.take_handle("", 360), Handle{0xE1});
  // A marker that comes twice queues its later values behind the earlier ones.
  EXPECT_EQ(bag.take_f64("First", 40), 1.0);
  EXPECT_EQ(bag.take_f64("First", 40), 3.0);
  EXPECT_EQ(bag.take_f64("Second", 40), 2.0);
  // The 1001 value is filed under the subclass current when it came. Code 100 markers are not
  // stored as values.
  EXPECT_EQ(bag.take_text("First", 1001), "APP");
  EXPECT_FALSE(bag.has_value("First", 100));

  // The end of the input in the middle of an object still gives the object.
  object = gather_text(test::dxf_text({{330, "0"}, {330, "12"}, {100, "S"}, {70, "3"}}), &next);
  EXPECT_EQ(next, "<end>");
  EXPECT_EQ(object.owner, Handle{0});  // the owner's place is taken even by 0
  EXPECT_EQ(object.values.take_handle("", 330), Handle{0x12});
  EXPECT_EQ(object.values.take_i16("S", 70), 3);
}

TEST(SubclassValueBag, InterceptorClaimsPairsAndItsErrorEndsTheGathering) {
  // The interceptor claims only "mine". The bag's 300 queue then holds just "yours", which shows
  // the claimed pair never reached the bag.
  DxfTextReader stream(test::dxf_text({{300, "mine"}, {300, "yours"}, {0, "END"}}));
  int claimed = 0;
  auto gathered = SubclassValueBag::gather(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    if (pair.text() != "mine") return false;
    ++claimed;
    return true;
  });
  ASSERT_TRUE(gathered.has_value());
  EXPECT_EQ(claimed, 1);
  EXPECT_EQ(gathered->values.take_text("", 300), "yours");
  EXPECT_FALSE(gathered->values.has_value("", 300));

  DxfTextReader failing(test::dxf_text({{300, "x"}}));
  // An error from the interceptor makes gather fail as a whole.
  auto failed = SubclassValueBag::gather(failing, [](const DxfCodePair&) -> Result<bool> {
    return std::unexpected(DxfError::parse("stop"));
  });
  EXPECT_FALSE(failed.has_value());
}

TEST(PaddingBudget, FillsWithinBothBudgetsElseOnlyWhatIsPresent) {
  // As the inline notes read, entries(n, present) tops n values up from present, charging the
  // filled count to both budgets. When either budget cannot cover the fill, it returns only
  // present and charges nothing. Here the object allows 100 and the whole read allows 150.
  ReadPadding read(150);
  ObjectPadding first(read, 100);
  EXPECT_EQ(first.entries(5, 9), 5u);     // enough values: nothing filled
  EXPECT_EQ(first.entries(80, 10), 80u);  // 70 filled
  EXPECT_EQ(first.entries(50, 10), 10u);  // 40 more would pass the object's 100
  EXPECT_EQ(first.entries(40, 10), 40u);  // 30 fit exactly
  EXPECT_EQ(first.left(), 0u);
  EXPECT_EQ(read.left(), 50u);
  // The second object's own limit of 100 is cut to the 50 the read still has left.
  ObjectPadding second(read, 100);
  EXPECT_EQ(second.entries(60, 0), 0u);  // past what the read has left
  EXPECT_EQ(second.entries(50, 0), 50u);
  EXPECT_EQ(read.left(), 0u);
}

}  // namespace
}  // namespace draftkit::dxf
