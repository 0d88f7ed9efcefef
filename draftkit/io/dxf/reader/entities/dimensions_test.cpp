/*
 * Tests the DIMENSION, ARC_DIMENSION/LARGE_RADIAL_DIMENSION, LEADER and TOLERANCE readers. Each
 * case builds group-code text with dxf_text, hands it to read_one with one of the reader lambdas
 * below, and checks the decoded fields. The tests cover how the group-70 flags pick a dimension
 * kind, which measurements are computed from points and which are taken from group 42, how
 * subclass markers change what a code means, how partial coordinates are dropped, and the defaults
 * when pairs are missing.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// Each reader is wrapped in a lambda that takes only the SectionReader, so that read_one can drive
// any record kind the same way.
auto dimension_reader = [](SectionReader& r) { return read_dimension_entity(r); };
auto leader_reader = [](SectionReader& r) { return read_leader_entity(r); };
auto tolerance_reader = [](SectionReader& r) { return read_tolerance_entity(r); };

// The flags show that extra bits do not change the kind. 161 is 128+32+1: the 1 gives Aligned and
// the 128 sets user_text_position. 70 is 64+6, giving Ordinate with type 6. The value 7 names no
// kind, so it reads as Linear with type 0.
TEST(DimensionReader, KindFromTheTypeCode) {
  struct Case {
    const char* flags;
    DimensionKind kind;
    std::uint8_t type;
    bool user_positioned;
  };
  const Case cases[] = {
      {"32", DimensionKind::Linear, 0, false},   {"161", DimensionKind::Aligned, 1, true},
      {"7", DimensionKind::Linear, 0, false},    {"2", DimensionKind::Angular2Ln, 2, false},
      {"3", DimensionKind::Diameter, 3, false},  {"4", DimensionKind::Radius, 4, false},
      {"5", DimensionKind::Angular3Pt, 5, false}, {"70", DimensionKind::Ordinate, 6, false},
  };
  for (const Case& c : cases) {
    // Group 2 carries the block name, and it is kept unchanged in every case.
    const Dimension d = read_one(dxf_text({{2, "*D1"}, {70, c.flags}}), dimension_reader);
    EXPECT_EQ(d.kind(), c.kind) << c.flags;
    EXPECT_EQ(d.base().dimension_type, c.type) << c.flags;
    EXPECT_EQ(d.base().user_text_position, c.user_positioned) << c.flags;
    EXPECT_EQ(d.base().block_name, "*D1");
  }
}

// With no group 42, a linear dimension's measurement is the distance from point 13/23 (0,0) to
// point 14/24 (3,4), which is 5.
TEST(DimensionReader, Measurements) {
  const Dimension linear = read_one(dxf_text({{70, "0"}, {13, "0"}, {23, "0"}, {14, "3"}, {24, "4"}}),
                                    dimension_reader);
  EXPECT_EQ(linear.base().measurement, 5.0);
  // An explicit group 42 of 2.5 takes the place of the distance computed from the same points.
  EXPECT_EQ(read_one(dxf_text({{13, "0"}, {23, "0"}, {14, "3"}, {24, "4"}, {42, "2.5"}}), dimension_reader)
                .base()
                .measurement,
            2.5);

  // For a radius dimension, the 10/20 point (1,1) ends up as second_point and definition_point
  // stays zero. 15/25 gives first_point, and the measurement is their distance: sqrt(3²+4²) = 5.
  // Group 40 is read as leader_length.
  const Dimension radius = read_one(dxf_text({{70, "4"}, {10, "1"}, {20, "1"}, {15, "4"}, {25, "5"}, {40, "2"}}),
                                    dimension_reader);
  // std::get throws if the record did not come back as the radius alternative.
  const auto& r = std::get<DimensionRadius>(radius.value);
  EXPECT_EQ(r.base.measurement, 5.0);
  EXPECT_EQ(r.first_point, (Vector3{4, 5, 0}));
  EXPECT_EQ(r.second_point, (Vector3{1, 1, 0}));
  EXPECT_EQ(r.base.definition_point, Vector3{});
  EXPECT_EQ(r.leader_length, 2.0);
  const Dimension diameter = read_one(dxf_text({{70, "3"}, {40, "3"}}), dimension_reader);
  EXPECT_EQ(std::get<DimensionDiameter>(diameter.value).leader_length, 3.0);
  // An angular dimension with no points and no group 42 measures 0.
  EXPECT_EQ(read_one(dxf_text({{70, "2"}}), dimension_reader).base().measurement, 0.0);
}

// For ordinates, the measurement is computed from the feature point (3,4) relative to origin (0,0)
// and ignores group 42 = 7. An X type gives 3, a Y type (flags 6) gives 4, and an X type whose
// group-51 direction is 90 degrees gives 4.
TEST(DimensionReader, OrdinateTypes) {
  struct Case {
    const char* flags;
    const char* direction;  // 51, or empty
    double measurement;
  };
  const Case cases[] = {{"70", "", 3.0}, {"70", "90", 4.0}, {"6", "", 4.0}};
  for (const Case& c : cases) {
    std::string text = dxf_text({{70, c.flags}, {10, "0"}, {20, "0"}, {13, "3"}, {23, "4"}, {42, "7"}});
    // The 51 pair is appended only when the case names a direction.
    if (*c.direction != '\0') text += dxf_text({{51, c.direction}});
    const Dimension d = read_one(text, dimension_reader);
    // The 90-degree case goes through a rotation, so the result is compared within a tolerance.
    EXPECT_NEAR(d.base().measurement, c.measurement, 1e-12) << c.flags << " " << c.direction;
    EXPECT_EQ(std::get<DimensionOrdinate>(d.value).is_x_type, std::string(c.flags) == "70");
  }
}

// Group 71 = 12 yields attachment point 5 and line-spacing style 1. A lone x (10 without 20)
// leaves definition_point at zero. The true colour from 420 survives a later 62 here, unlike in
// the leader test. Group 53 in degrees becomes radians.
TEST(DimensionReader, BaseFieldsAndColour) {
  const Dimension d = read_one(dxf_text({{71, "12"}, {10, "5"}, {420, "255"}, {62, "1"}, {8, "DIM"}, {3, "S2"},
                                         {53, "90"}}),
                               dimension_reader);
  EXPECT_EQ(d.base().attachment_point, 5);
  EXPECT_EQ(d.base().line_spacing_style, 1);
  EXPECT_EQ(d.base().definition_point, Vector3{});
  EXPECT_EQ(d.common().color, Color::rgb(0, 0, 255));
  EXPECT_EQ(d.common().layer, "DIM");
  EXPECT_EQ(d.base().dimension_style, "S2");
  EXPECT_DOUBLE_EQ(d.base().text_rotation, std::numbers::pi / 2);
}

TEST(ArcDimensionReader, KindsAndSubclasses) {
  // Builds a reader that passes the record name; the mixed-case "arc_Dimension" still selects the
  // arc kind.
  const auto read_named = [](std::string_view name) {
    return [name](SectionReader& r) { return read_arc_dimension_entity(r, name); };
  };
  // Codes 40, 41 and 70 mean base fields before the AcDbArcDimension marker and arc fields after
  // it. Group 70 = 128 sets user positioning, 41 gives the line-spacing factor, 70 = 1 marks the
  // dimension partial, and 230 gives the normal's z.
  const Dimension arc = read_one(
      dxf_text({{100, "AcDbDimension"}, {40, "9"}, {70, "128"}, {41, "2.5"}, {44, "2.5"}, {100, "AcDbArcDimension"},
                {40, "1"}, {41, "2"}, {70, "1"}, {15, "3"}, {25, "4"}, {230, "5"}}),
      read_named("arc_Dimension"));
  // ASSERT stops the test before std::get could throw on a wrong alternative.
  ASSERT_EQ(arc.kind(), DimensionKind::Arc);
  const auto& a = std::get<DimensionArc>(arc.value);
  EXPECT_EQ(a.start_angle, 1.0);
  EXPECT_EQ(a.end_angle, 2.0);
  EXPECT_TRUE(a.is_partial);
  EXPECT_TRUE(a.base.user_text_position);
  EXPECT_EQ(a.base.line_spacing_factor, 2.5);
  EXPECT_EQ(a.arc_center, (Vector3{3, 4, 0}));
  EXPECT_EQ(a.base.normal, (Vector3{0, 0, 5}));
  EXPECT_EQ(a.base.measurement, 0.0);

  // In the large radial record, 40 is the jog angle, 15/25 the chord point, 14/24 the jog point
  // and 13/23 the override centre.
  const Dimension large = read_one(dxf_text({{100, "AcDbRadialDimensionLarge"}, {40, "0.5"}, {15, "1"}, {25, "2"},
                                             {14, "3"}, {24, "4"}, {13, "5"}, {23, "6"}, {16, "7"}, {26, "8"}}),
                                   read_named("LARGE_RADIAL_DIMENSION"));
  ASSERT_EQ(large.kind(), DimensionKind::LargeRadial);
  const auto& l = std::get<DimensionLargeRadial>(large.value);
  EXPECT_EQ(l.jog_angle, 0.5);
  EXPECT_EQ(l.chord_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(l.jog_point, (Vector3{3, 4, 0}));
  EXPECT_EQ(l.override_center, (Vector3{5, 6, 0}));
}

TEST(LeaderReader, VerticesFlagsAndHandle) {
  // A 20 that comes before any 10 is dropped. A 30 may come between a vertex's 10 and 20. A 10
  // followed by another 10 is replaced. A trailing 10 with no 20 is dropped. That leaves three
  // vertices. Group 73 = 7 reads as creation type 3, 340 is parsed as hex, and 211/221 give the
  // horizontal direction.
  const Leader leader = read_one(
      dxf_text({{20, "9"}, {10, "0"}, {20, "0"}, {10, "1"}, {30, "5"}, {20, "1"}, {10, "7"}, {10, "2"}, {20, "2"},
                {10, "3"}, {72, "2"}, {73, "7"}, {340, "1A7"}, {211, "0"}, {221, "1"}}),
      leader_reader);
  ASSERT_EQ(leader.vertices.size(), 3u);
  EXPECT_EQ(leader.vertices[1], (Vector3{1, 1, 5}));
  EXPECT_EQ(leader.vertices[2], (Vector3{2, 2, 0}));
  EXPECT_EQ(leader.first_vertex, Vector3{});
  EXPECT_EQ(leader.path_type, 0);
  EXPECT_EQ(leader.creation_type, 3);
  EXPECT_EQ(leader.annotation_handle, Handle(0x1A7));
  EXPECT_EQ(leader.horizontal_direction, (Vector3{0, 1, 0}));

  // A 340 value that is not hex leaves the annotation handle at 0.
  const Leader plain = read_one(dxf_text({{340, "XYZ"}, {73, "1"}, {420, "255"}, {62, "1"}}), leader_reader);
  EXPECT_EQ(plain.annotation_handle, Handle(0));
  EXPECT_EQ(plain.creation_type, 1);
  EXPECT_EQ(plain.common.color, Color::index(1));  // the later of 420 and 62 wins
  // An empty record still reports creation type 3.
  EXPECT_EQ(read_one(std::string(), leader_reader).creation_type, 3);
}

TEST(ToleranceReader, DefaultsWithoutPoints) {
  // An x with no y leaves the insertion point at zero. The direction defaults to the unit X
  // vector, and the text keeps its braces and backslash verbatim.
  const Tolerance tolerance = read_one(dxf_text({{1, "{\\Fgdt;j}"}, {3, "S"}, {10, "1"}}), tolerance_reader);
  EXPECT_EQ(tolerance.direction, Vector3::unit_x());
  EXPECT_EQ(tolerance.insertion_point, Vector3{});
  EXPECT_EQ(tolerance.text, "{\\Fgdt;j}");
  EXPECT_EQ(tolerance.dimension_style, "S");
}

}  // namespace
}  // namespace draftkit::dxf
