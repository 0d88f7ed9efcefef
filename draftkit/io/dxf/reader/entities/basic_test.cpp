/*
 * Tests for the plain geometry readers and the entity dispatch. Each test builds DXF text from
 * pairs, reads one record through a SectionReader over an XDataRecorder, and checks the fields,
 * the defaults that remain and, where asked, the pair that ended the record. Error cases check the
 * stream's message, and the dispatch cases cover name matching, unknown records kept raw and
 * custom class records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// One record read by `read` from a text that starts after its (0, name) pair; also returns the
// pair that ended it.
template <class T, class Read>
T read_record(std::string text, Read read, std::string* next_name = nullptr) {
  // The text starts just after the (0, name) pair, so the reader is handed the record body
  // directly.
  XDataRecorder stream{DxfTextReader(std::move(text))};
  SectionReader reader(stream);
  Result<T> record = std::invoke(read, reader);
  EXPECT_TRUE(record.has_value()) << record.error().message();
  // The reader gives back the pair that ended the record, so the next read returns that pair, for
  // example (0, "CIRCLE").
  if (next_name != nullptr) {
    auto next = stream.read_pair();
    if (next && *next) *next_name = std::string((*next)->text());
  }
  // On failure a default T is returned, so the test's later checks still run after the failed
  // expectation.
  return record ? std::move(*record) : T{};
}

// The common codes go to line.common: handle "2A" is read as hex 0x2A, colour 256 becomes by-layer
// and lineweight -2 becomes by-block.
TEST(BasicGeometry, LineByThePointRule) {
  std::string next;
  const Line line = read_record<Line>(
      dxf_text({{5, "2A"}, {8, "Walls"}, {62, "256"}, {370, "-2"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
                {39, "0.5"}, {0, "CIRCLE"}}),
      &SectionReader::read_line_entity, &next);
  EXPECT_EQ(line.start, (Vector3{1, 2, 0}));
  EXPECT_EQ(line.end, (Vector3{3, 4, 0}));
  EXPECT_EQ(line.thickness, 0.5);
  EXPECT_EQ(line.normal, Vector3::unit_z());
  EXPECT_EQ(line.common.handle, Handle(0x2A));
  EXPECT_EQ(line.common.layer, "Walls");
  EXPECT_EQ(line.common.color, Color::by_layer());
  EXPECT_EQ(line.common.line_weight, LineWeight::by_block());
  EXPECT_EQ(next, "CIRCLE");  // the ending pair was given back

  // X and Z without Y keep the default; the second of two 10 pairs wins.
  const Line partial = read_record<Line>(dxf_text({{10, "5"}, {30, "6"}, {11, "1"}, {11, "7"}, {21, "8"}, {31, "9"}}),
                                         &SectionReader::read_line_entity);
  EXPECT_EQ(partial.start, Vector3{});
  EXPECT_EQ(partial.end, (Vector3{7, 8, 9}));
}

// The radius "abc" does not parse, so the default 1.0 stays. Two zero normal components without
// 230 give the zero vector, and a lone 230 is ignored.
TEST(BasicGeometry, CircleNormalsAndBadRadius) {
  const Circle flat = read_record<Circle>(dxf_text({{10, "1"}, {20, "1"}, {40, "abc"}, {210, "0"}, {220, "0"}}),
                                          &SectionReader::read_circle_entity);
  EXPECT_EQ(flat.normal, Vector3{});
  EXPECT_EQ(flat.radius, 1.0);
  const Circle only_z = read_record<Circle>(dxf_text({{40, "2.5"}, {230, "-1"}}), &SectionReader::read_circle_entity);
  EXPECT_EQ(only_z.normal, Vector3::unit_z());
  EXPECT_EQ(only_z.radius, 2.5);
}

TEST(BasicGeometry, ArcAnglesInRadiansPointAngleAsRead) {
  const Arc arc = read_record<Arc>(dxf_text({{10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}, {50, "90"}, {51, "180"}}),
                                   &SectionReader::read_arc_entity);
  EXPECT_DOUBLE_EQ(arc.start_angle, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(arc.end_angle, std::numbers::pi);
  EXPECT_EQ(arc.center, (Vector3{1, 2, 3}));
  EXPECT_EQ(arc.radius, 4.0);
  // Empty text ends the record with no error, so every field keeps its default, including the end
  // angle of π/2.
  const Arc bare = read_record<Arc>("", &SectionReader::read_arc_entity);
  EXPECT_EQ(bare.start_angle, 0.0);
  EXPECT_EQ(bare.end_angle, 1.5707963267948966);

  const Point point = read_record<Point>(dxf_text({{10, "1"}, {20, "2"}, {50, "45"}, {39, "3"}}),
                                         &SectionReader::read_point_entity);
  EXPECT_EQ(point.x_axis_angle, 45.0);
  EXPECT_EQ(point.location, (Vector3{1, 2, 0}));
  EXPECT_EQ(point.thickness, 3.0);
}

TEST(BasicGeometry, ErrorsEndTheRecord) {
  // A code line with no value line after it fails with the stream's message, which names the code
  // and the text line.
  XDataRecorder stream{DxfTextReader(dxf_text({{10, "1"}}) + "20\n")};
  SectionReader reader(stream);
  const auto line = reader.read_line_entity();
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error().message(), "Parse error: Unexpected EOF after code 20 at line 3");

  // The same holds inside extended data, after a 1001 application name.
  XDataRecorder xdata_stream{DxfTextReader(dxf_text({{1001, "APP"}}) + "1000\n")};
  SectionReader xdata_reader(xdata_stream);
  const auto circle = xdata_reader.read_circle_entity();
  ASSERT_FALSE(circle.has_value());
  EXPECT_EQ(circle.error().message(), "Parse error: Unexpected EOF after code 1000 at line 3");
}

TEST(EntityDispatch, KnownNamesUnknownRecordsAndCustomRecords) {
  XDataRecorder stream{DxfTextReader(dxf_text({{10, "1"}, {20, "2"}, {0, "x"}}))};
  SectionReader reader(stream);
  // "3DLINE" is read by the LINE reader.
  auto line3d = reader.dispatch_entity("3DLINE", EntityScope::Entities);
  ASSERT_TRUE(line3d && line3d->known && line3d->entity);
  EXPECT_EQ(line3d->entity->get_if<Line>()->start, (Vector3{1, 2, 0}));
  // Names are matched with exact case. "line" is not known and yields no entity, and the caller
  // then reads it as an unknown record.
  auto lower = reader.dispatch_entity("line", EntityScope::Entities);
  ASSERT_TRUE(lower);
  EXPECT_FALSE(lower->known);
  EXPECT_FALSE(lower->entity);

  // Common codes such as 8 and 5 go to the common part. Every other pair is kept raw in order with
  // its text untouched, including the leading space of " 1.5".
  const UnknownEntity unknown = read_record<UnknownEntity>(
      dxf_text({{8, "L"}, {100, "AcDbThing"}, {40, " 1.5"}, {5, "1F"}, {0, "LINE"}}),
      [](SectionReader& r) { return r.read_unknown_entity("THING"); });
  EXPECT_EQ(unknown.name, "THING");
  EXPECT_EQ(unknown.common.layer, "L");
  EXPECT_EQ(unknown.common.handle, Handle(0x1F));
  ASSERT_TRUE(unknown.raw_pairs.has_value());
  EXPECT_EQ(*unknown.raw_pairs, (std::vector<RawCodePair>{{100, "AcDbThing"}, {40, " 1.5"}}));
  // A record with only common pairs keeps no raw pairs at all, rather than an empty list.
  const UnknownEntity common_only = read_record<UnknownEntity>(
      dxf_text({{8, "L"}}), [](SectionReader& r) { return r.read_unknown_entity(""); });
  EXPECT_FALSE(common_only.raw_pairs.has_value());

  // After a subclass marker other than AcDbEntity, pairs become typed properties of that subclass.
  // Code 5 under AcDbWall is stored as a string property and does not set the handle, which stays
  // 0. Code 40 is stored as a number.
  const ExtendedEntity wall = read_record<ExtendedEntity>(
      dxf_text({{100, "AcDbEntity"}, {8, "L1"}, {62, "1"}, {100, "AcDbWall"}, {5, "2A"}, {40, "1.5"}}),
      [](SectionReader& r) { return r.read_custom_entity("Wall"); });
  EXPECT_EQ(wall.common.layer, "L1");
  EXPECT_EQ(wall.common.color, Color::index(1));
  EXPECT_EQ(wall.common.handle, Handle(0));
  const auto* payload = std::get_if<ClassEntityPayload>(&wall.payload);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->dxf_name, "Wall");
  EXPECT_EQ(payload->class_name, "PtDbWall");
  ASSERT_EQ(payload->properties.size(), 2u);
  EXPECT_EQ(payload->properties[0], (SemanticProperty{"AcDbWall", 5, SemanticPropertyValue(std::string("2A"))}));
  EXPECT_EQ(payload->properties[1], (SemanticProperty{"AcDbWall", 40, SemanticPropertyValue(1.5)}));
  EXPECT_TRUE(payload->payload.records.empty());
  EXPECT_TRUE(payload->payload.bit_stream);
}

}  // namespace
}  // namespace draftkit::dxf
