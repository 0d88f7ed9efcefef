/*
 * Tests the TEXT, MTEXT, ATTRIB and ATTDEF readers. Each case builds DXF text from code/value
 * pairs with dxf_text, reads it through read_one with one of the lambdas below, and compares the
 * fields that come out. The cases fix which of two repeated codes wins and how a code's meaning
 * changes after a subclass marker or an embedded object. They also fix which defaults hold when a
 * code is absent or out of range.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

auto text_reader = [](SectionReader& r) { return read_text_entity(r); };
auto mtext_reader = [](SectionReader& r) { return read_mtext_entity(r); };
auto attrib_reader = [](SectionReader& r) { return read_attrib_entity(r); };
auto attdef_reader = [](SectionReader& r) { return read_attdef_entity(r); };

TEST(TextReader, AlignmentsAnglesAndAlignmentPoint) {
  // The second 1 replaces the first, so the value is "b". Alignments 7 and -1 both come back as 0.
  // Angles 45 and -15 degrees become pi/4 and -pi/12 radians.
  const Text text = read_one(dxf_text({{1, "a"}, {1, "b"}, {72, "7"}, {73, "-1"}, {50, "45"}, {51, "-15"},
                                       {11, "5"}, {10, "1"}, {20, "2"}}),
                             text_reader);
  EXPECT_EQ(text.value, "b");
  EXPECT_EQ(text.horizontal_alignment, 0);
  EXPECT_EQ(text.vertical_alignment, 0);
  EXPECT_DOUBLE_EQ(text.rotation, std::numbers::pi / 4);
  EXPECT_DOUBLE_EQ(text.oblique_angle, -std::numbers::pi / 12);
  EXPECT_FALSE(text.alignment_point.has_value());  // 11 without 21
  EXPECT_EQ(text.insertion_point, (Vector3{1, 2, 0}));

  // With both 11 and 21 present, the alignment point is (3, 4, 0), and the in-range alignments 4
  // and 3 are kept.
  const Text aligned = read_one(dxf_text({{72, "4"}, {73, "3"}, {11, "3"}, {21, "4"}}), text_reader);
  EXPECT_EQ(aligned.horizontal_alignment, 4);
  EXPECT_EQ(aligned.vertical_alignment, 3);
  EXPECT_EQ(aligned.alignment_point, (Vector3{3, 4, 0}));
}

TEST(MTextReader, ContentsInFileOrder) {
  // Pieces are joined in file order whatever their code, so 3, 3, 1 gives "abcdefghi".
  EXPECT_EQ(read_one(dxf_text({{3, "abc"}, {3, "def"}, {1, "ghi"}}), mtext_reader).value, "abcdefghi");
  EXPECT_EQ(read_one(dxf_text({{1, "x"}, {3, "y"}}), mtext_reader).value, "xy");
}

TEST(MTextReader, RotationAndDirection) {
  const MText by_angle = read_one(dxf_text({{50, "90"}}), mtext_reader);
  ASSERT_TRUE(by_angle.x_axis_direction.has_value());
  EXPECT_NEAR(by_angle.x_axis_direction->x, 0.0, 1e-12);
  EXPECT_NEAR(by_angle.x_axis_direction->y, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(by_angle.rotation, std::numbers::pi / 2);

  // An explicit direction (0, 1) overrides the 30 degrees of code 50, and the rotation is derived
  // from the direction: pi/2.
  const MText by_direction = read_one(dxf_text({{50, "30"}, {11, "0"}, {21, "1"}}), mtext_reader);
  EXPECT_EQ(by_direction.x_axis_direction, (Vector3{0, 1, 0}));
  EXPECT_DOUBLE_EQ(by_direction.rotation, std::numbers::pi / 2);

  // A zero-length direction is dropped along with the rotation, which stays 0 although 50 = 30
  // follows.
  const MText zero = read_one(dxf_text({{11, "0"}, {21, "0"}, {50, "30"}}), mtext_reader);
  EXPECT_FALSE(zero.x_axis_direction.has_value());
  EXPECT_EQ(zero.rotation, 0.0);

  // With normal (0, 0, -1), rotation 0 gives an X axis of (-1, ...) and a rotation of pi.
  const MText flipped = read_one(dxf_text({{210, "0"}, {220, "0"}, {230, "-1"}, {50, "0"}}), mtext_reader);
  ASSERT_TRUE(flipped.x_axis_direction.has_value());
  EXPECT_NEAR(flipped.x_axis_direction->x, -1.0, 1e-12);
  EXPECT_DOUBLE_EQ(flipped.rotation, std::numbers::pi);
}

TEST(MTextReader, ColumnsAndBackground) {
  const MText early = read_one(dxf_text({{48, "2"}}), mtext_reader);
  EXPECT_EQ(early.common.line_type_scale, 2.0);
  EXPECT_EQ(early.column_width, 0.0);

  // After 75 = 2, code 48 is the column width and the 50s are heights, as many as 76 announces: 1
  // and 2 are kept, but 3 is not. After 75 = 0, a 50 is a rotation again.
  const MText columns = read_one(dxf_text({{75, "2"}, {48, "2"}, {76, "2"}, {79, "0"}, {50, "1"}, {50, "2"},
                                           {50, "3"}, {75, "0"}, {50, "90"}}),
                                 mtext_reader);
  EXPECT_EQ(columns.column_width, 2.0);
  EXPECT_EQ(columns.column_heights, (std::vector<double>{1, 2}));
  EXPECT_DOUBLE_EQ(columns.rotation, std::numbers::pi / 2);  // after 75 = 0 a 50 is a rotation

  const MText none = read_one(dxf_text({{75, "1"}, {76, "2"}, {50, "1"}}), mtext_reader);
  EXPECT_TRUE(none.column_heights.empty());

  std::string next;
  // Inside the embedded object, 71 and 72 are the column type and count, and each 46 adds a
  // height. The 1001 ends the embedded data.
  const MText embedded = read_one(dxf_text({{75, "1"}, {101, "Embedded Object"}, {71, "2"}, {72, "3"}, {46, "1"},
                                            {46, "2"}, {46, "3"}, {46, "4"}, {1001, "APP"}, {1000, "x"}}),
                                  mtext_reader, &next);
  EXPECT_EQ(embedded.column_type, 2);
  EXPECT_EQ(embedded.column_count, 3);
  EXPECT_EQ(embedded.column_heights.size(), 4u);
  ASSERT_EQ(embedded.common.extras().xdata.records.size(), 1u);  // the 1001 went back to the MTEXT reader

  // 46 = 0 gives no defined height, "+5" parses as colour index 5, and 71 = 0, 72 = 2 and 73 = 7
  // each come back as 1.
  const MText background = read_one(dxf_text({{46, "0"}, {63, "+5"}, {71, "0"}, {72, "2"}, {73, "7"}}), mtext_reader);
  EXPECT_FALSE(background.defined_height.has_value());
  EXPECT_EQ(background.background_color, Color::index(5));
  EXPECT_EQ(background.attachment_point, 1);
  EXPECT_EQ(background.drawing_direction, 1);
  EXPECT_EQ(background.line_spacing_style, 1);
  EXPECT_EQ(read_one(dxf_text({{63, "1.5"}}), mtext_reader).background_color, Color::by_layer());
  // 16711680 is 0xFF0000, so the colour is red 255.
  EXPECT_EQ(read_one(dxf_text({{421, "16711680"}}), mtext_reader).background_color, Color::rgb(255, 0, 0));
}

TEST(AttributeReader, MarkerTagAndLines) {
  // The 280 and 72 before the subclass marker set nothing and the alignment 1. After the tag, the
  // second 280 sets the lock, but the second 72 leaves the alignment at 1. The value has two \P
  // breaks, so it counts 3 lines. Flags 9 set the invisible (1) and preset (8) bits.
  const AttributeEntity attribute = read_one(
      dxf_text({{280, "1"}, {72, "1"}, {100, "AcDbAttribute"}, {2, "TAG"}, {72, "4"}, {280, "1"}, {1, "A\\PB\\PC"},
                {70, "9"}, {74, "5"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
      attrib_reader);
  EXPECT_EQ(attribute.horizontal_alignment, 1);
  EXPECT_TRUE(attribute.lock_position);
  EXPECT_EQ(attribute.line_count, 3);
  EXPECT_TRUE(attribute.flags.invisible);
  EXPECT_TRUE(attribute.flags.preset);
  EXPECT_FALSE(attribute.flags.constant);
  EXPECT_EQ(attribute.vertical_alignment, 0);
  EXPECT_EQ(attribute.normal, Vector3::unit_z());
  EXPECT_EQ(attribute.height, 2.5);

  // A 280 before the tag does not set the lock, and an empty value still counts as one line.
  const AttributeEntity early_lock = read_one(dxf_text({{280, "1"}, {2, "T"}}), attrib_reader);
  EXPECT_FALSE(early_lock.lock_position);
  EXPECT_EQ(read_one(dxf_text({{1, ""}}), attrib_reader).line_count, 1);
}

TEST(AttributeReader, EmbeddedMultilineText) {
  std::string next;
  // The 1 inside the embedded object replaces "old" and marks the attribute multiline. The inner
  // MTEXT keeps layer "0" although an 8 follows, and the 1001 goes to the attribute's own extended
  // data.
  const AttributeEntity attribute = read_one(
      dxf_text({{1, "old"}, {101, "Embedded Object"}, {1, "X"}, {8, "ignored"}, {1001, "APP"}, {1000, "v"}}),
      attrib_reader, &next);
  EXPECT_EQ(attribute.value, "X");
  EXPECT_TRUE(attribute.is_multiline);
  ASSERT_TRUE(attribute.mtext.has_value());
  EXPECT_EQ((*attribute.mtext)->common.layer, "0");
  EXPECT_EQ(attribute.common.extras().xdata.records.size(), 1u);

  const AttributeEntity empty = read_one(dxf_text({{1, "kept"}, {101, "Embedded Object"}, {7, "S"}}), attrib_reader);
  EXPECT_EQ(empty.value, "kept");
  EXPECT_TRUE(empty.is_multiline);
}

TEST(AttributeReader, DefinitionHoldsColourHeightAndFieldLength) {
  // For ATTDEF, the true colour 420 wins over the later index 62, and height and width factor keep
  // 0 and 1 when absent.
  const AttributeDefinition definition = read_one(
      dxf_text({{420, "255"}, {62, "1"}, {73, "10"}, {2, "T"}, {3, "Prompt?"}, {1, "dflt"},
                {100, "AcDbAttributeDefinition"}, {71, "4"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
      attdef_reader);
  EXPECT_EQ(definition.common.color, Color::rgb(0, 0, 255));
  EXPECT_EQ(definition.height, 0.0);
  EXPECT_EQ(definition.width_factor, 1.0);
  EXPECT_EQ(definition.field_length, 10);
  EXPECT_EQ(definition.prompt, "Prompt?");
  EXPECT_EQ(definition.default_value, "dflt");
  EXPECT_TRUE(definition.is_multiline);
  EXPECT_EQ(definition.attribute_type, 4);
  EXPECT_EQ(definition.normal, (Vector3{0, 0, -1}));

  // For ATTRIB, the same pair order ends with colour index 1.
  const AttributeEntity attribute = read_one(dxf_text({{420, "255"}, {62, "1"}}), attrib_reader);
  EXPECT_EQ(attribute.common.color, Color::index(1));
}

}  // namespace
}  // namespace draftkit::dxf
