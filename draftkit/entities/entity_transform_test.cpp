/*
 * Checks how EntityType's whole-entity operations (rotation, scaling, mirroring and arbitrary
 * matrices) change each record kind. Each test builds a record, wraps it in an EntityType, applies
 * an operation and reads the record back through get_if. Beyond the moved points, the tests pin
 * kind-specific follow-ups: reversed corner and index order, flipped arc and ellipse parameters,
 * negated bulges and oblique angles, and hatch arcs that become elliptic arcs. They also check
 * solid-model text rewritten with the new placement. sector_angle is called directly to check the
 * angles it returns and the cases where it returns none.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

constexpr double kTurnPi = 3.141592653589793;

// Compares one component at a time, because turns through kTurnPi leave rounding residue that
// EXPECT_EQ on the whole vector would reject.
void expect_near3(const Vector3& a, const Vector3& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Runs one operation on a fresh Point at p and returns where the point lands. The tests pass
// captureless lambdas, which convert to the plain function pointer taken here.
Vector3 point_after(void (*op)(EntityType&), Vector3 p) {
  EntityType e(Point{});
  e.get_if<Point>()->location = p;
  op(e);
  return e.get_if<Point>()->location;
}

TEST(EntityTransformMatrices, ProvidedOperationsBuildTheirMatrices) {
  Line line;
  line.start = {1, 0, 0};
  line.end = {2, 0, 0};
  EntityType rotated(line);
  // The axis (0, 0, 2) is not unit length, yet a quarter turn still carries (1, 0, 0) to (0, 1,
  // 0), so only the axis direction counts.
  rotated.rotate_about_axis({0, 0, 2}, kTurnPi / 2);
  expect_near3(rotated.get_if<Line>()->start, {0, 1, 0}, 1e-15);
  expect_near3(rotated.get_if<Line>()->end, {0, 2, 0}, 1e-15);

  // The first argument holds the factors and the second the fixed centre: each coordinate goes to
  // 1 + 2 * (2 - 1) = 3, while the centre itself (next line) stays put.
  EXPECT_EQ(point_after([](EntityType& e) { e.scale_about({2, 2, 2}, {1, 1, 1}); }, {2, 2, 2}), (Vector3{3, 3, 3}));
  EXPECT_EQ(point_after([](EntityType& e) { e.scale_about({2, 2, 2}, {1, 1, 1}); }, {1, 1, 1}), (Vector3{1, 1, 1}));
  // The line x = 3 lies in the xy plane and z is kept, so the point is reflected in the plane
  // through that line parallel to z: x goes to 3 + (3 - 1) = 5.
  EXPECT_EQ(point_after([](EntityType& e) { e.mirror_about_line({3, 0, 0}, {3, 1, 0}); }, {1, 2, 3}),
            (Vector3{5, 2, 3}));
  EXPECT_EQ(point_after([](EntityType& e) { e.mirror_about_line({0, 0, 0}, {0, 5, 0}); }, {1, 2, 3}),
            (Vector3{-1, 2, 3}));
  // A normal of length 2 acts like a unit one: z = 3 lies 2 below the plane z = 5 and lands 2
  // above it, at 7.
  EXPECT_EQ(point_after([](EntityType& e) { e.mirror_about_plane({0, 0, 5}, {0, 0, 2}); }, {1, 2, 3}),
            (Vector3{1, 2, 7}));
  // A zero axis with a zero angle leaves the point alone, and a zero uniform factor (next line)
  // collapses it onto the origin.
  EXPECT_EQ(point_after([](EntityType& e) { e.rotate_about_axis({}, 0.0); }, {1, 2, 3}), (Vector3{1, 2, 3}));
  EXPECT_EQ(point_after([](EntityType& e) { e.scale_uniform(0.0); }, {1, 2, 3}), (Vector3{0, 0, 0}));
}

TEST(EntityTransformMatrices, DegenerateMirrorsStillReachTheKindsOwnMirror) {
  Face3D face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  EntityType along_z(face);
  // The two points differ only in z, so they give no mirror line in the xy plane. Even so, the
  // expected second and fourth corners are the original fourth and second, so the Face3D's own
  // mirror handling still runs.
  along_z.mirror_about_line({1, 2, 3}, {1, 2, 7});
  EXPECT_EQ(along_z.get_if<Face3D>()->second_corner, (Vector3{0, 1, 0}));
  EXPECT_EQ(along_z.get_if<Face3D>()->fourth_corner, (Vector3{1, 0, 0}));
  EntityType zero_normal(face);
  zero_normal.mirror_about_plane({1, 1, 1}, {});
  EXPECT_EQ(zero_normal.get_if<Face3D>()->second_corner, (Vector3{0, 1, 0}));
}

TEST(EntityTransformMatrices, ExtendedEntitiesOnlyMoveByTheOrigin) {
  ExtendedEntity extended;
  extended.payload = PointCloudPayload{};
  EntityType e(extended);
  // Reads the origin through the variant on each call, because the payload lives inside e and
  // changes with every operation.
  const auto origin = [&] { return std::get<PointCloudPayload>(e.get_if<ExtendedEntity>()->payload).origin; };
  // The world origin is a fixed point of these three operations, so none of them moves the stored
  // origin.
  e.rotate_about_axis({0, 0, 1}, 1.0);
  e.scale_by({3, 4, 5});
  e.mirror_x();
  EXPECT_EQ(origin(), (Vector3{0, 0, 0}));
  // Only where the transform sends the world origin counts. Scaling by 2 about (1, 1, 1) sends (0,
  // 0, 0) to (-1, -1, -1), and the stored origin is shifted by that amount.
  e.scale_about({2, 2, 2}, {1, 1, 1});
  EXPECT_EQ(origin(), (Vector3{-1, -1, -1}));
  // The mirror in z = 5 sends the world origin to (0, 0, 10). The stored origin gains 10 in z and
  // reads (-1, -1, 9), rather than being reflected itself.
  e.mirror_about_plane({0, 0, 5}, {0, 0, 1});
  EXPECT_EQ(origin(), (Vector3{-1, -1, 9}));

  UnknownEntity unknown("THING");
  EntityType u(unknown);
  u.scale_about({2, 2, 2}, {1, 1, 1});
  u.mirror_about_line({0, 0, 0}, {1, 1, 0});
  EXPECT_EQ(u.get_if<UnknownEntity>()->name, "THING");
}

TEST(EntityTransformKinds, MirrorsOfCurvesAndBlocks) {
  Arc arc;
  arc.start_angle = 0;
  arc.end_angle = kTurnPi / 2;
  EntityType a(arc);
  // Mirroring x sends angle a to pi - a, and start and end trade places so the arc stays
  // counterclockwise about an unchanged +z normal: 0..pi/2 becomes pi/2..pi.
  a.mirror_x();
  EXPECT_NEAR(a.get_if<Arc>()->start_angle, kTurnPi / 2, 1e-12);
  EXPECT_NEAR(a.get_if<Arc>()->end_angle, kTurnPi, 1e-12);
  EXPECT_EQ(a.get_if<Arc>()->normal, Vector3::unit_z());

  Insert insert("B", {1, 0, 0});
  EntityType i(insert);
  // The reflection is folded into the placement as a half turn plus a y scale of -1, which keeps
  // the normal at +z. The insertion point (1, 0, 0) goes to (-1, 0, 0).
  i.mirror_x();
  const Insert& mirrored = *i.get_if<Insert>();
  EXPECT_NEAR(mirrored.rotation, kTurnPi, 1e-12);
  EXPECT_NEAR(mirrored.x_scale, 1, 1e-12);
  EXPECT_NEAR(mirrored.y_scale, -1, 1e-12);
  EXPECT_NEAR(mirrored.z_scale, 1, 1e-12);
  expect_near3(mirrored.insertion_point, {-1, 0, 0});
  EXPECT_EQ(mirrored.normal, Vector3::unit_z());

  Matrix4 projection;  // drops z: the normal cannot follow, the z scale vanishes
  projection.m[10] = 0.0;
  // This transform is singular, so the old normal is kept. The z scale, which would fall to zero,
  // is expected as 1e-12.
  EntityType p(insert);
  p.apply_transform(projection);
  EXPECT_EQ(p.get_if<Insert>()->normal, Vector3::unit_z());
  EXPECT_EQ(p.get_if<Insert>()->z_scale, 1e-12);

  Ellipse ellipse;
  ellipse.end_parameter = kTurnPi / 2;
  EntityType e(ellipse);
  // The major axis starts along +x, so parameters 0..pi/2 come out as 3pi/2..2pi after the mirror.
  e.mirror_x();
  const Ellipse& m = *e.get_if<Ellipse>();
  expect_near3(m.major_axis, {-1, 0, 0});
  EXPECT_EQ(m.normal, Vector3::unit_z());  // turned over by the transform, back by the mirror
  EXPECT_NEAR(m.start_parameter, 3 * kTurnPi / 2, 1e-12);
  EXPECT_NEAR(m.end_parameter, 2 * kTurnPi, 1e-12);
  EntityType by_scale(ellipse);
  by_scale.scale_by({-1, 1, 1});  // the transform alone
  // A negative scale on its own turns the normal to -z and keeps the parameters, unlike mirror_x
  // above.
  EXPECT_EQ(by_scale.get_if<Ellipse>()->normal, (Vector3{0, 0, -1}));
  EXPECT_NEAR(by_scale.get_if<Ellipse>()->end_parameter, kTurnPi / 2, 1e-12);

  Circle circle;
  EntityType c(circle);
  c.scale_by({2, 1, 1});
  EXPECT_EQ(c.get_if<Circle>()->radius, 2.0);

  Text text;
  text.oblique_angle = 0.25;
  EntityType t(text);
  // Mirroring text turns it half round and negates its slant, so 0.25 becomes -0.25.
  t.mirror_x();
  EXPECT_NEAR(t.get_if<Text>()->rotation, kTurnPi, 1e-12);
  EXPECT_EQ(t.get_if<Text>()->oblique_angle, -0.25);
}

TEST(EntityTransformKinds, FacesKeepTheirWinding) {
  Face3D face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  EntityType f(face);
  // mirror_y gives (0,0), (1,0), (1,-1), (0,-1) in the old order. The first corner stays and the
  // rest are reversed, so the second corner becomes (0,-1) and the fourth (1,0).
  f.mirror_y();
  const Face3D& m = *f.get_if<Face3D>();
  EXPECT_EQ(m.first_corner, (Vector3{0, 0, 0}));
  EXPECT_EQ(m.second_corner, (Vector3{0, -1, 0}));
  EXPECT_EQ(m.third_corner, (Vector3{1, -1, 0}));
  EXPECT_EQ(m.fourth_corner, (Vector3{1, 0, 0}));

  PolyfaceMesh mesh;
  PolyfaceFace triangle;
  triangle.index1 = 1;
  triangle.index2 = -2;
  triangle.index3 = 3;
  PolyfaceFace quad;
  quad.index1 = 1;
  quad.index2 = 2;
  quad.index3 = 3;
  quad.index4 = 4;
  mesh.faces = {triangle, quad};
  EntityType pm(mesh);
  // Indices are reversed among the used slots only, and each sign stays with its index. The
  // triangle 1, -2, 3 with an empty fourth slot becomes 3, -2, 1, 0, and the quad 1..4 becomes
  // 4..1.
  pm.mirror_z();
  const auto& faces = pm.get_if<PolyfaceMesh>()->faces;
  EXPECT_EQ((std::array{faces[0].index1, faces[0].index2, faces[0].index3, faces[0].index4}),
            (std::array<std::int16_t, 4>{3, -2, 1, 0}));
  EXPECT_EQ((std::array{faces[1].index1, faces[1].index2, faces[1].index3, faces[1].index4}),
            (std::array<std::int16_t, 4>{4, 3, 2, 1}));

  LwPolyline lw;
  lw.vertices = {{{1, 0}, 0.5}, {{2, 0}, 0.0}};
  EntityType turned(lw);
  // A rotation keeps the direction of travel, so the bulge stays 0.5, whereas the mirror below
  // turns it to -0.5.
  turned.rotate_about_axis({0, 0, 1}, 1.0);
  EXPECT_EQ(turned.get_if<LwPolyline>()->vertices[0].bulge, 0.5);
  EntityType flipped(lw);
  flipped.mirror_x();
  EXPECT_EQ(flipped.get_if<LwPolyline>()->vertices[0].bulge, -0.5);
}

TEST(EntityTransformKinds, HatchBoundaryAndPattern) {
  Hatch hatch;
  BoundaryPath path;
  path.edges.push_back({BoundaryEdge::CircularArc{{1, 1}, 1.0, 0.0, kTurnPi, true}});
  hatch.boundary_paths.push_back(path);
  EntityType stretched(hatch);
  // Stretching x by 2 turns the unit circular edge centred at (1, 1) into an elliptic arc with
  // major axis (2, 0), ratio 1/2 and centre (2, 1).
  stretched.scale_by({2, 1, 1});
  const auto* ellipse =
      std::get_if<BoundaryEdge::EllipticArc>(&stretched.get_if<Hatch>()->boundary_paths[0].edges[0].value);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->ratio, 0.5);
  EXPECT_EQ(ellipse->major_axis, (Vector2{2, 0}));
  EXPECT_EQ(ellipse->center, (Vector2{2, 1}));

  EntityType tall(hatch);
  tall.scale_by({1, 3, 1});  // the minor axis outgrows the major one: the axes swap
  const auto* turned =
      std::get_if<BoundaryEdge::EllipticArc>(&tall.get_if<Hatch>()->boundary_paths[0].edges[0].value);
  ASSERT_NE(turned, nullptr);
  // With y stretched by 3, the major axis becomes (0, 3) and the ratio 1/3. Angle 0 pointed along
  // +x, a quarter turn behind the new +y axis, so the start angle becomes 3pi/2.
  EXPECT_NEAR(turned->ratio, 1.0 / 3, 1e-15);
  expect_near3({turned->major_axis.x, turned->major_axis.y, 0}, {0, 3, 0});
  EXPECT_NEAR(turned->start_angle, 3 * kTurnPi / 2, 1e-12);

  EntityType moved(hatch);
  // A pure translation keeps the circular edge circular and moves its centre from (1, 1) to (6,
  // 1).
  moved.apply_transform(Matrix4::translation({5, 0, 0}));
  EXPECT_EQ(moved.get_if<Hatch>()->stored_pattern_origin(), (Vector2{5, 0}));
  const auto* arc =
      std::get_if<BoundaryEdge::CircularArc>(&moved.get_if<Hatch>()->boundary_paths[0].edges[0].value);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->center, (Vector2{6, 1}));
}

TEST(EntityTransformKinds, DimensionsAndSectorAngles) {
  DimensionAligned aligned({0, 0, 0}, {3, 4, 0});
  EntityType d{Dimension(aligned)};
  // The aligned distance from (0,0,0) to (3,4,0) is 5, and scaling by 2 makes the stored
  // measurement 10.
  d.scale_uniform(2);
  EXPECT_EQ(d.get_if<Dimension>()->base().measurement, 10.0);

  Matrix4 flat;  // singular: the normal stays
  flat.m[10] = 0.0;
  DimensionRadius radius({0, 0, 0}, {1, 0, 0});
  radius.base.normal = {0, 1, 0};
  EntityType r{Dimension(radius)};
  r.apply_transform(flat);
  EXPECT_EQ(r.get_if<Dimension>()->base().normal, (Vector3{0, 1, 0}));

  const Vector3 o{};
  // With arms along (1,0,0) and (0,1,0), the fourth point (1,1,0) and its opposite (-1,-1,0) both
  // give a quarter turn. Arms (1,0,0) and (-1,1,0) give 3pi/4.
  EXPECT_NEAR(*sector_angle(o, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}), kTurnPi / 2, 1e-15);
  EXPECT_NEAR(*sector_angle(o, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {0, 0, 1}), kTurnPi / 2, 1e-15);
  EXPECT_NEAR(*sector_angle(o, {1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {0, 0, 1}), 3 * kTurnPi / 4, 1e-15);
  // A fourth point on the centre, or one with a NaN coordinate, gives no angle.
  EXPECT_EQ(sector_angle(o, {1, 0, 0}, {0, 1, 0}, o, {0, 0, 1}), std::nullopt);
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sector_angle(o, {1, 0, 0}, {0, 1, 0}, {kNan, 1, 0}, {0, 0, 1}), std::nullopt);
}

TEST(EntityTransformKinds, ViewAndSectionKinds) {
  ViewBorder border;
  border.first_corner = {1, 2};
  border.second_corner = {3, 5};
  EntityType b(border);
  // A quarter turn maps (1,2) to (-2,1) and (3,5) to (-5,3). The corners are then stored as the
  // low and the high x and y, giving (-5,1) and (-2,3).
  b.rotate_about_axis({0, 0, 1}, kTurnPi / 2);
  expect_near3({b.get_if<ViewBorder>()->first_corner.x, b.get_if<ViewBorder>()->first_corner.y, 0}, {-5, 1, 0});
  expect_near3({b.get_if<ViewBorder>()->second_corner.x, b.get_if<ViewBorder>()->second_corner.y, 0}, {-2, 3, 0});

  SectionSymbol section;
  SectionSymbolPoint point;
  point.point = {1, 1, 0};
  point.second_point = {0.5, 0.25, 0};
  section.points.push_back(point);
  EntityType s(section);
  s.apply_transform(Matrix4::translation({10, 20, 30}));
  // The translation moves point but leaves second_point unchanged.
  EXPECT_EQ(s.get_if<SectionSymbol>()->points[0].second_point, (Vector3{0.5, 0.25, 0}));
  EXPECT_EQ(s.get_if<SectionSymbol>()->points[0].point, (Vector3{11, 21, 30}));

  Light light;
  light.position = {1, 2, 3};
  light.target = {0, 0, 1};
  EntityType l(light);
  // The target is scaled as a point, like the position, so (0,0,1) becomes (0,0,2).
  l.scale_uniform(2);
  EXPECT_EQ(l.get_if<Light>()->position, (Vector3{2, 4, 6}));
  EXPECT_EQ(l.get_if<Light>()->target, (Vector3{0, 0, 2}));

  Matrix4 perspective;  // w = 0 at the origin: the point is taken undivided
  perspective.m[15] = 0.0;
  perspective.m[12] = 1.0;
  EntityType at_origin(Point{});
  at_origin.apply_transform(perspective);
  EXPECT_EQ(at_origin.get_if<Point>()->location, (Vector3{0, 0, 0}));
}

TEST(EntityTransformKinds, SolidDataFollowsRotations) {
  Solid3D solid;
  solid.acis.sat =
      "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
      "body $-1 -1 $-1 $1 $-1 $-1 #\n"
      "transform $-1 -1 1 0 0 0 1 0 0 0 1 1 0 0 2 no_rotate no_reflect no_shear #\n";
  EntityType e(solid);
  // The rotation is written into the SAT text itself, so the check parses the rewritten text and
  // reads its placement.
  e.rotate_about_axis({0, 0, 1}, kTurnPi / 2);
  auto document = acis::SatParser::parse(e.get_if<Solid3D>()->acis.sat);
  ASSERT_TRUE(document.has_value());
  const acis::SatPlacement placement = document->placement();
  EXPECT_EQ(placement.scale, 1.0);
  expect_near3(placement.translation, {0, 1, 0});
  // The scale folds into the matrix: (1, 0, 0) now lands on (0, 2, 0) before the translation.
  expect_near3(placement.apply({1, 0, 0}), {0, 3, 0});
}

}  // namespace
}  // namespace draftkit
