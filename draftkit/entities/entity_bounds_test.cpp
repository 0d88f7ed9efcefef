/*
 * Checks the bounding box that `EntityType::bounding_box` gives for many entity kinds. Each record
 * is built in place from its defaults with a few fields changed. A helper compares all six box
 * coordinates within a tolerance. The cases cover normals that flip the object coordinate system,
 * arcs that cross angle zero or nearly close, text width estimates, solid models without wire
 * points, kinds that give the zero box, NaN coordinates and the kinds whose box comes from point
 * lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

constexpr double kBoundsPi = 3.141592653589793;

// Compares the corners one coordinate at a time. The default tolerance of 1e-12 absorbs the
// rounding from trigonometry in the arc and normal cases.
void expect_box_near(const BoundingBox3D& box, Vector3 min, Vector3 max, double tolerance = 1e-12) {
  EXPECT_NEAR(box.min.x, min.x, tolerance);
  EXPECT_NEAR(box.min.y, min.y, tolerance);
  EXPECT_NEAR(box.min.z, min.z, tolerance);
  EXPECT_NEAR(box.max.x, max.x, tolerance);
  EXPECT_NEAR(box.max.y, max.y, tolerance);
  EXPECT_NEAR(box.max.z, max.z, tolerance);
}

TEST(EntityBounds, CirclesAndArcs) {
  Circle circle;
  circle.center = {1, 2, 0};
  circle.radius = 3;
  // Centre (1,2) with radius 3 spans x from -2 to 4 and y from -1 to 5. With no thickness the box
  // is flat at z 0.
  expect_box_near(EntityType(circle).bounding_box(), {-2, -1, 0}, {4, 5, 0});
  // Thickness 2 along the default +z normal raises max z to 2 and leaves the footprint unchanged.
  circle.thickness = 2;
  expect_box_near(EntityType(circle).bounding_box(), {-2, -1, 0}, {4, 5, 2});
  circle.thickness = 0;
  circle.normal = {0, 0, -1};  // object x runs along world -x: the stored centre mirrors
  // Under the -z normal the stored centre x of 1 lands at world x -1, so x spans -4 to 2 while y
  // is unchanged.
  expect_box_near(EntityType(circle).bounding_box(), {-4, -1, 0}, {2, 5, 0});

  Arc arc;
  arc.start_angle = 0;
  arc.end_angle = kBoundsPi / 2;
  // The default arc over 0..pi/2 covers only the first quadrant, so the box runs from the origin
  // to (1,1), not over the whole circle.
  expect_box_near(EntityType(arc).bounding_box(), {0, 0, 0}, {1, 1, 0});

  arc.start_angle = 3 * kBoundsPi / 2;  // through angle 0
  arc.end_angle = kBoundsPi / 2;
  // Going from 3pi/2 to pi/2 the sweep passes -y, +x and +y but never -x. Min x therefore stays at
  // the endpoints' x of 0.
  expect_box_near(EntityType(arc).bounding_box(), {0, -1, 0}, {1, 1, 0});

  arc.start_angle = 0.5;
  arc.end_angle = 0.5 + 2 * kBoundsPi - 1e-13;  // counts as a full turn
  // A sweep 1e-13 short of 2pi is taken as the whole circle, giving the full unit-circle box.
  expect_box_near(EntityType(arc).bounding_box(), {-1, -1, 0}, {1, 1, 0});
}

TEST(EntityBounds, TextWidthsAndTolerance) {
  Text latin;
  latin.value = "ab";
  latin.height = 2;
  latin.width_factor = 1.5;
  // Two Latin characters at 0.6 of the height each give 1.2 × height 2 × width factor 1.5 = 3.6.
  expect_box_near(EntityType(latin).bounding_box(), {0, 0, 0}, {1.2 * 2 * 1.5, 2, 0});
  Text hangul = latin;
  hangul.value = "\xEA\xB0\x80\xEA\xB0\x81";  // two Hangul syllables
  // Each wide character counts a full height, so two give 2 × 2 × 1.5 = 6.
  expect_box_near(EntityType(hangul).bounding_box(), {0, 0, 0}, {2 * 2 * 1.5, 2, 0});

  Tolerance tolerance;
  tolerance.text = "a^Jb^Jc";  // seven bytes, three lines
  tolerance.text_height = 1;
  // The tolerance width counts every byte, the '^J' markers included, at 0.6 of the text height:
  // 0.6 × 7 = 4.2.
  const double w = 0.6 * 7;
  // The box starts a tenth of the width left of the origin. It spans three lines of height 1
  // centred on y 0, so y runs from -1.5 to 1.5.
  expect_box_near(EntityType(tolerance).bounding_box(), {-0.1 * w, -1.5, 0}, {w, 1.5, 0});
}

TEST(EntityBounds, SolidModelsWithoutWirePoints) {
  constexpr double kMax = std::numeric_limits<double>::max();
  Region region;
  region.acis.wires.emplace_back();
  // A region with one wire that holds no points keeps the inverted box: min at the largest double,
  // max at its negation.
  const BoundingBox3D inverted = EntityType(region).bounding_box();
  EXPECT_EQ(inverted.min, (Vector3{kMax, kMax, kMax}));
  EXPECT_EQ(inverted.max, (Vector3{-kMax, -kMax, -kMax}));
  // Pins the exact literal of the largest finite double.
  EXPECT_EQ(inverted.min.x, 1.7976931348623157e308);

  Solid3D solid;
  solid.acis.wires.emplace_back();
  // A Solid3D with the same empty wire gives the zero box instead, so the two solid-model kinds
  // differ on this input.
  EXPECT_EQ(EntityType(solid).bounding_box(), BoundingBox3D{});
  solid.acis.wires.back().points = {{1, 2, 3}, {-1, 5, 0}};
  // With points present the box is their extremes per axis: x -1..1, y 2..5, z 0..3.
  expect_box_near(EntityType(solid).bounding_box(), {-1, 2, 0}, {1, 5, 3});
  EXPECT_EQ(EntityType(Body{}).bounding_box(), BoundingBox3D{});  // no wires at all
}

TEST(EntityBounds, KindsWithoutGeometryGiveTheZeroBox) {
  const BoundingBox3D zero{};
  EXPECT_EQ(EntityType(BlockEnd{}).bounding_box(), zero);
  EXPECT_EQ(EntityType(Seqend{}).bounding_box(), zero);
  EXPECT_EQ(EntityType(UnknownEntity{}).bounding_box(), zero);
  Hatch hatch;
  // A hatch with a non-z normal and one boundary path that holds no edges still yields the zero
  // box.
  hatch.normal = {0, 1, 0};
  hatch.boundary_paths.emplace_back();
  EXPECT_EQ(EntityType(hatch).bounding_box(), zero);
  EXPECT_EQ(EntityType(Spline{}).bounding_box(), zero);
}

TEST(EntityBounds, NanOperandsArePassedOver) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  Polyline3D polyline;
  // Each vertex has NaN in a different coordinate. Only the finite values count, so x comes from
  // {2,-1}, y from {1,4} and z from {1,3}.
  for (const Vector3& p : {Vector3{kNan, 1, 1}, Vector3{2, kNan, 3}, Vector3{-1, 4, kNan}}) {
    Vertex3D v;
    v.location = p;
    polyline.vertices.push_back(v);
  }
  expect_box_near(EntityType(polyline).bounding_box(), {-1, 1, 1}, {2, 4, 3});
}

TEST(EntityBounds, PointListKinds) {
  LwPolyline lw;
  lw.elevation = 2;
  lw.vertices = {{{0, 0}, 5.0}, {{3, 1}, -2.0}};  // bulges are not measured
  // The two vertices give x 0..3 and y 0..1, placed at z equal to the elevation 2.
  expect_box_near(EntityType(lw).bounding_box(), {0, 0, 2}, {3, 1, 2});
  lw.normal = {0, 0, -1};
  // Under the -z normal, object x and z change sign: x becomes -3..0 and the elevation lands at
  // world z -2.
  expect_box_near(EntityType(lw).bounding_box(), {-3, 0, -2}, {0, 1, -2});

  Spline spline;
  spline.fit_points = {{0, 0, 0}, {1, 2, 0}, {3, -1, 0}};
  // The fit points alone set the box: x 0..3, y -1..2.
  expect_box_near(EntityType(spline).bounding_box(), {0, -1, 0}, {3, 2, 0});

  Table table({1, 1, 0}, 2, 3);  // rows of 0.25, columns of 2.5
  // From insertion point (1,1), two rows of 0.25 go down and three columns of 2.5 go right. That
  // gives x 1..8.5 and y 0.5..1.
  expect_box_near(EntityType(table).bounding_box(), {1, 0.5, 0}, {8.5, 1, 0});

  Hatch hatch;
  hatch.elevation = 1;
  BoundaryPath path;
  // The expected box takes the arc's whole circle, centre (1,1) radius 2, so -1..3 on both axes,
  // though its angles span only 0 to 0.5. The line adds x 4, and z is the elevation 1.
  path.edges.push_back({BoundaryEdge::CircularArc{{1, 1}, 2.0, 0.0, 0.5, true}});
  path.edges.push_back({BoundaryEdge::Line{{0, 0}, {4, 1}}});
  hatch.boundary_paths.push_back(path);
  expect_box_near(EntityType(hatch).bounding_box(), {-1, -1, 1}, {4, 3, 1});

  Insert insert("B", {1, 2, 3});
  insert.x_scale = 50;
  // An x scale of 50 does not widen the box, which stays the insertion point alone.
  expect_box_near(EntityType(insert).bounding_box(), {1, 2, 3}, {1, 2, 3});

  MultiLeader leader;
  leader.context.content_base_point = {5, 5, 0};
  leader.context.leader_roots.emplace_back().leader_lines.emplace_back().points = {{0, 7, 1}};
  // The box joins the content base point (5,5,0) with the single leader-line point (0,7,1).
  expect_box_near(EntityType(leader).bounding_box(), {0, 5, 0}, {5, 7, 1});
}

}  // namespace
}  // namespace draftkit
