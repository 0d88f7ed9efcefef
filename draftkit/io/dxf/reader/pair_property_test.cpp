/*
 * Checks that the value type of each code picks the kind of the property and that the subclass and
 * raw code pass through unchanged.
 */
#include "draftkit/io/dxf/reader/pair_property.h"

#include <gtest/gtest.h>

namespace draftkit::dxf {
namespace {

TEST(PairToProperty, ValueFollowsTheCodeType) {
  struct Case {
    std::int32_t code;
    const char* text;
    SemanticPropertyValue value;
  };
  // Narrow kinds keep the low bits: 70000 & 0xFFFF = 4464 as Int16, and 4294967295 as Int32 is -1;
  // text that does not parse gives zero.
  const Case cases[] = {
      {1, "name", std::string("name")},
      {80, "12", std::string("12")},  // a code without a value type keeps its text
      {290, "1", true},
      {290, "x", false},
      {280, "300", std::uint8_t{44}},
      {280, "-1", std::uint8_t{255}},
      {70, "70000", std::int16_t{4464}},
      {70, "bad", std::int16_t{0}},
      {90, "4294967295", std::int32_t{-1}},
      {160, "-5", std::int64_t{-5}},
      {40, "2.5", 2.5},
      {40, "x", 0.0},
      {330, " 1f ", Handle(0x1F)},
      {330, "zz", Handle(0)},
      {310, "0aZZff1", std::vector<std::uint8_t>{0x0A, 0xFF}},
      {310, "0", std::vector<std::uint8_t>{}},
  };
  for (const Case& c : cases) {
    const SemanticProperty p = pair_to_property("AcDbThing", DxfCodePair(c.code, c.text));
    EXPECT_EQ(p.name, "AcDbThing");
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.value, c.value) << c.code << " " << c.text;
  }
}

}  // namespace
}  // namespace draftkit::dxf
