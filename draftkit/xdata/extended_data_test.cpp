/*
 * Checks that ExtendedData keeps records and values exactly as they were added. Records stay
 * separate and in order even when an application repeats, and empty records and empty payloads
 * survive. A copy compares equal value by value, including the numbered pairs.
 */
#include "draftkit/xdata/extended_data.h"

#include <gtest/gtest.h>

namespace draftkit {
namespace {

using V = XDataValue;

TEST(ExtendedDataTest, RecordsStayInOrderAndAreNotMerged) {
  ExtendedData data;
  data.add_record({"ACAD", {V::String{"first"}}});
  data.add_record({"OTHER", {}});  // a 1001 directly followed by the next 1001
  data.add_record({"ACAD", {V::Integer16{5}}});
  ASSERT_EQ(data.records.size(), 3u);
  EXPECT_EQ(data.records[0].application_name, "ACAD");
  EXPECT_EQ(data.records[1].values.size(), 0u);
  // Values compare by kind and payload through the variant's equality.
  EXPECT_EQ(data.records[2].values[0], V(V::Integer16{5}));
}

TEST(ExtendedDataTest, ValuesKeepKindsOrderAndEmptyPayloads) {
  const std::vector<XDataValue> values = {
      V::ControlString{"{"}, V::String{""},          V::BinaryData{},     V::Handle{Handle{0x1F}},
      V::Point{{1, 2, 3}},   V::Position{{1, 2, 3}}, V::Displacement{},   V::Direction{},
      V::Real{1.5},          V::Distance{2.5},       V::ScaleFactor{3.5}, V::Integer32{-7},
      V::LayerName{"0"},     V::ControlString{"}"},
  };
  ExtendedData data;
  data.add_record({"APP", values});
  data.pairs.emplace_back(7, "kept");
  const ExtendedData copy = data;  // deep copy
  ASSERT_EQ(copy, data);
  const auto& kept = copy.records[0].values;
  EXPECT_EQ(kept.front().kind(), XDataKind::ControlString);
  EXPECT_EQ(kept.back().get_if<V::ControlString>()->value, "}");
  EXPECT_EQ(kept[2].kind(), XDataKind::BinaryData);
  EXPECT_TRUE(kept[2].get_if<V::BinaryData>()->value.empty());
  EXPECT_EQ(kept[3].get_if<V::Handle>()->value, Handle{0x1F});
  // Same coordinates under different kinds are different values.
  EXPECT_NE(kept[4], kept[5]);
  EXPECT_EQ(copy.pairs.at(0), (std::pair<std::uint64_t, std::string>{7, "kept"}));
  // Integer32 is the last of the fourteen kinds, so its variant index and its XDataKind number are
  // both 13; reordering either list without the other would break kind().
  EXPECT_EQ(static_cast<int>(XDataValue(V::Integer32{}).kind()), 13);
}

}  // namespace
}  // namespace draftkit
