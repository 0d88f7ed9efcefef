/*
 * Feeds each entity reader a short list of group-code pairs and checks the fields it fills. The
 * tests cover the corner fallback of SOLID, which colour wins when 420 and 62 meet, defaults,
 * direction normalisation, bit flags and degree conversion. The spline and helix cases check how
 * repeated X, Y, Z groups become point lists and how the AcDbHelix marker changes what the same
 * codes mean.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// The lambdas wrap the free reader functions so read_one can take them as callables.
auto solid_reader = [](SectionReader& r) { return read_solid_entity(r); };
auto ellipse_reader = [](SectionReader& r) { return read_ellipse_entity(r); };
auto xline_reader = [](SectionReader& r) { return read_xline_entity(r); };
auto spline_reader = [](SectionReader& r) { return read_spline_entity(r); };
auto helix_reader = [](SectionReader& r) { return read_helix_entity(r); };

TEST(SimpleReaders, SolidCornersLayerAndColour) {
  // Only an X is given for the fourth corner, so it stays a copy of the third corner, (1, 1, 0).
  const Solid three = read_one(dxf_text({{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "1"}, {22, "1"},
                                         {13, "5"}, {420, "255"}, {62, "1"}}),
                               solid_reader);
  EXPECT_EQ(three.fourth_corner, (Vector3{1, 1, 0}));
  // The held look keeps the 420 true colour even though a 62 follows it.
  EXPECT_EQ(three.common.color, Color::rgb(0, 0, 255));
  EXPECT_EQ(three.common.layer, "0");
  EXPECT_FALSE(three.is_trace);
  // An empty record still yields a trace, so the flag depends on no pair.
  EXPECT_TRUE(read_one(std::string(), [](SectionReader& r) { return read_trace_entity(r); }).is_trace);

  const Ellipse ellipse = read_one(dxf_text({{420, "255"}, {62, "1"}, {41, "1.5"}}), ellipse_reader);
  // ELLIPSE writes 62 directly, so the later 62 replaces the 420 true colour.
  EXPECT_EQ(ellipse.common.color, Color::index(1));
  EXPECT_EQ(ellipse.start_parameter, 1.5);
  EXPECT_EQ(ellipse.end_parameter, 2 * std::numbers::pi);
}

TEST(SimpleReaders, DirectionsFlagsAndAngles) {
  const Vector3 unit = read_one(dxf_text({{11, "3"}, {21, "4"}}), xline_reader).direction;
  EXPECT_NEAR(unit.x, 0.6, 1e-15);
  EXPECT_NEAR(unit.y, 0.8, 1e-15);
  EXPECT_EQ(unit.z, 0.0);
  // A zero direction is not normalised and stays zero, while no direction at all keeps the unit X
  // default.
  EXPECT_EQ(read_one(dxf_text({{11, "0"}, {21, "0"}}), xline_reader).direction, Vector3{});
  EXPECT_EQ(read_one(std::string(), xline_reader).direction, Vector3::unit_x());
  const Ray ray = read_one(dxf_text({{10, "1"}, {20, "2"}, {11, "0"}, {21, "2"}}),
                           [](SectionReader& r) { return read_ray_entity(r); });
  EXPECT_EQ(ray.base_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(ray.direction, (Vector3{0, 1, 0}));

  // 31 sets five bits; only the low four survive, giving 15.
  EXPECT_EQ(read_one(dxf_text({{70, "31"}}), [](SectionReader& r) { return read_face3d_entity(r); }).invisible_edges,
            15);
  const Shape shape = read_one(dxf_text({{2, "BOX"}, {50, "180"}}), [](SectionReader& r) { return read_shape_entity(r); });
  EXPECT_DOUBLE_EQ(shape.rotation, std::numbers::pi);
  EXPECT_EQ(shape.size, 1.0);
  EXPECT_EQ(shape.shape_name, "BOX");
}

TEST(SplineReader, PointListsFlagsAndKnots) {
  const Spline spline = read_one(
      dxf_text({{20, "9"}, {73, "10"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {30, "5"}, {10, "6"}, {40, "0"},
                {40, "0"}, {40, "1"}, {40, "1"}, {40, "2"}, {40, "2"}, {11, "7"}, {21, "8"}, {70, "11"}}),
      spline_reader);
  // The leading 20 has no X before it and is dropped, and 10 "6" never gets a Y, so only two
  // control points remain. Flags 11 are 1 + 2 + 8: closed, periodic and planar.
  EXPECT_EQ(spline.control_points, (std::vector<Vector3>{{1, 2, 0}, {3, 4, 5}}));
  EXPECT_EQ(spline.fit_points, (std::vector<Vector3>{{7, 8, 0}}));
  EXPECT_EQ(spline.knots.size(), 6u);
  EXPECT_TRUE(spline.closed);
  EXPECT_TRUE(spline.periodic);
  EXPECT_TRUE(spline.planar);
  EXPECT_FALSE(spline.rational);
  EXPECT_EQ(spline.degree, 3);
  // Bit 32 sets spline_flags but none of the closed, periodic, rational, planar or linear bits.
  const Spline extra = read_one(dxf_text({{70, "32"}}), spline_reader);
  EXPECT_EQ(extra.spline_flags, 1);
  EXPECT_FALSE(extra.closed);
}

TEST(HelixReader, SubclassChangesTheCodes) {
  // Before the AcDbHelix marker, 10/20/40 fill the spline; after it, the same codes fill the axis
  // base point and radius. A 280 of 3 is outside 1 and 2, so it reads as 0.
  const Helix helix = read_one(
      dxf_text({{90, "5"}, {10, "5"}, {20, "6"}, {40, "0"}, {100, "AcDbHelix"}, {90, "31"}, {10, "1"}, {20, "2"},
                {40, "4"}, {41, "2"}, {280, "3"}, {290, "0"}}),
      helix_reader);
  EXPECT_EQ(helix.spline.control_points, (std::vector<Vector3>{{5, 6, 0}}));
  EXPECT_EQ(helix.spline.knots, (std::vector<double>{0}));
  EXPECT_EQ(helix.axis_base_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(helix.radius, 4.0);
  EXPECT_EQ(helix.turns, 2.0);
  EXPECT_EQ(helix.major_version, 31);
  EXPECT_EQ(helix.constraint_type, 0);
  EXPECT_FALSE(helix.handedness);
}

}  // namespace
}  // namespace draftkit::dxf
