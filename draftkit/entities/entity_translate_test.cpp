/*
 * Checks EntityType::translate kind by kind: which values move and by how much, which stay, and
 * how the step is first turned into a kind's object axes. The dimension, hatch and solid cases
 * also pin what a move rewrites beyond plain points. These are a definition point copied from the
 * dimension's kind, the hatch pattern origin written as extended data, and the placement inside
 * solid-model text or binary data.
 */
#include <gtest/gtest.h>

#include <string>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

TEST(EntityTranslate, ObjectCoordinateKindsMoveByTheOffsetInTheirAxes) {
  Circle circle;
  circle.normal = {0, 0, -1};
  EntityType moved(circle);
  moved.translate({1, 0, 0});
  // With normal (0, 0, -1), the object x axis points along world -x, so a world step of (1, 0, 0)
  // moves the centre by -1.
  EXPECT_EQ(moved.get_if<Circle>()->center, (Vector3{-1, 0, 0}));

  LwPolyline lw;
  lw.vertices = {{{1, 2}}, {{3, 4}}};
  EntityType poly(lw);
  poly.translate({0, 0, 5});
  EXPECT_EQ(poly.get_if<LwPolyline>()->vertices[1].location, (Vector2{3, 4}));
  EXPECT_EQ(poly.get_if<LwPolyline>()->elevation, 5.0);

  Text text;
  EntityType lone(text);
  lone.translate({1, 2, 3});
  EXPECT_EQ(lone.get_if<Text>()->insertion_point, (Vector3{1, 2, 3}));
  EXPECT_FALSE(lone.get_if<Text>()->alignment_point.has_value());

  Insert insert("B", {1, 1, 1});
  insert.normal = {0, 0, -1};
  insert.attributes.emplace_back("T", "V");
  EntityType block(insert);
  block.translate({2, 0, 0});
  // The insert and its attribute each convert the step through their own normal, so they move
  // differently.
  EXPECT_EQ(block.get_if<Insert>()->insertion_point, (Vector3{-1, 1, 1}));
  EXPECT_EQ(block.get_if<Insert>()->attributes[0].insertion_point, (Vector3{2, 0, 0}));
}

TEST(EntityTranslate, DirectionsAndSizesStay) {
  Ray ray({0, 0, 0}, {0, 1, 0});
  EntityType r(ray);
  r.translate({1, 1, 1});
  EXPECT_EQ(r.get_if<Ray>()->base_point, (Vector3{1, 1, 1}));
  EXPECT_EQ(r.get_if<Ray>()->direction, (Vector3{0, 1, 0}));

  Leader leader;
  leader.vertices = {{0, 0, 0}, {1, 0, 0}};
  leader.block_offset = {1, 1, 1};
  EntityType l(leader);
  l.translate({1, 2, 3});
  EXPECT_EQ(l.get_if<Leader>()->vertices[1], (Vector3{2, 2, 3}));
  EXPECT_EQ(l.get_if<Leader>()->block_offset, (Vector3{2, 3, 4}));
  // The annotation offset starts at zero and moves like a point, while the normal is not changed.
  EXPECT_EQ(l.get_if<Leader>()->annotation_offset, (Vector3{1, 2, 3}));
  EXPECT_EQ(l.get_if<Leader>()->normal, Vector3::unit_z());
}

TEST(EntityTranslate, DimensionsTakeTheirDefinitionPointFromTheKind) {
  DimensionAligned aligned({0, 0, 0}, {4, 0, 0});
  aligned.dimension_line_point = {0, 2, 0};
  aligned.base.definition_point = {9, 9, 9};  // out of step with the kind's point
  EntityType d{Dimension(aligned)};
  d.translate({1, 1, 0});
  const auto& moved = std::get<DimensionAligned>(d.get_if<Dimension>()->value);
  // (9, 9, 9) is ignored: the definition point is copied from the moved dimension line point, (0,
  // 2, 0) + (1, 1, 0) = (1, 3, 0). The base insertion point stays at the origin.
  EXPECT_EQ(moved.base.definition_point, (Vector3{1, 3, 0}));
  EXPECT_EQ(moved.base.definition_point, moved.dimension_line_point);
  EXPECT_EQ(moved.base.text_middle_point, (Vector3{1, 1, 0}));
  EXPECT_EQ(moved.base.insertion_point, (Vector3{0, 0, 0}));

  DimensionOrdinate ordinate({1, 0, 0}, {2, 3, 0}, true);
  EntityType o{Dimension(ordinate)};
  o.translate({0, 0, 1});
  const auto& ord = std::get<DimensionOrdinate>(o.get_if<Dimension>()->value);
  // For the ordinate kind, the definition point follows (1, 0, 0), the first point given to the
  // kind.
  EXPECT_EQ(ord.base.definition_point, (Vector3{1, 0, 1}));
}

TEST(EntityTranslate, HatchAnchorsItsPattern) {
  Hatch hatch;
  hatch.pattern_lines.resize(2);
  hatch.pattern_lines[1].base_point = {1, 1};
  BoundaryPath path;
  path.edges.push_back({BoundaryEdge::Line{{0, 0}, {1, 0}}});
  hatch.boundary_paths.push_back(path);
  hatch.seed_points = {{5, 5}};
  EntityType h(hatch);
  h.translate({2, 3, 0});
  const Hatch& moved = *h.get_if<Hatch>();
  // The move records the pattern origin as one ACAD extended-data group holding the single point
  // (2, 3, 0). Pattern line base points move with it, from (1, 1) to (3, 4).
  ASSERT_EQ(moved.common.extras().xdata.records.size(), 1u);
  const ExtendedDataRecord& group = moved.common.extras().xdata.records[0];
  EXPECT_EQ(group.application_name, "ACAD");
  ASSERT_EQ(group.values.size(), 1u);
  EXPECT_EQ(group.values[0], XDataValue(XDataValue::Point{{2, 3, 0}}));
  EXPECT_EQ(moved.pattern_lines[1].base_point, (Vector2{3, 4}));
  EXPECT_EQ(std::get<BoundaryEdge::Line>(moved.boundary_paths[0].edges[0].value).end, (Vector2{3, 3}));
  EXPECT_EQ(moved.seed_points[0], (Vector2{7, 8}));
  EXPECT_EQ(moved.elevation, 0.0);

  h.translate({-2, -3, 4});  // back again: the origin returns with the lines
  // The origin returns to (0, 0), and the z step of 4 goes into the elevation.
  EXPECT_EQ(h.get_if<Hatch>()->stored_pattern_origin(), (Vector2{0, 0}));
  EXPECT_EQ(h.get_if<Hatch>()->pattern_lines[1].base_point, (Vector2{1, 1}));
  EXPECT_EQ(h.get_if<Hatch>()->elevation, 4.0);
}

// A minimal body of one lump and nothing else, written as release 7 text.
const char* const kBodyWithoutTransform =
    "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
    "body $-1 -1 $-1 $-1 $-1 $-1 #\n";

TEST(EntityTranslate, SolidsRePlaceTheirData) {
  Solid3D solid;
  solid.acis.sat = kBodyWithoutTransform;
  solid.acis.modeler_format = kModelerFormatText;
  // The body has no transform record yet, so it has no placement origin before the move.
  ASSERT_FALSE(acis::placement_origin(solid.acis).has_value());
  solid.center = {1, 1, 1};
  Wire wire;
  wire.points = {{0, 0, 0}};
  solid.acis.wires.push_back(wire);
  Silhouette silhouette;
  silhouette.wires.push_back(wire);
  solid.acis.silhouettes.push_back(silhouette);

  EntityType text_form(solid);
  text_form.translate({1, 2, 3});
  const Solid3D& moved = *text_form.get_if<Solid3D>();
  // The move adds a placement at (1, 2, 3), and the centre, wire points and silhouette view target
  // shift by the same step.
  EXPECT_EQ(acis::placement_origin(moved.acis), (Vector3{1, 2, 3}));
  EXPECT_EQ(moved.center, (Vector3{2, 3, 4}));
  EXPECT_EQ(moved.acis.wires[0].points[0], (Vector3{1, 2, 3}));
  EXPECT_EQ(moved.acis.silhouettes[0].view_target, (Vector3{1, 2, 3}));
  EXPECT_EQ(moved.acis.silhouettes[0].wires[0].points[0], (Vector3{1, 2, 3}));

  text_form.translate({1, 0, 0});  // a second move rewrites the record it added
  EXPECT_EQ(acis::placement_origin(text_form.get_if<Solid3D>()->acis), (Vector3{2, 2, 3}));

  auto document = acis::SatParser::parse(kBodyWithoutTransform);
  ASSERT_TRUE(document.has_value());
  Region region;
  // The binary form is written from the same parsed body, and its cached text is expected to be
  // empty after the move.
  region.acis.sab = acis::SabWriter::write(*document);
  region.acis.is_binary = true;
  region.acis.sat = "cached";
  EntityType binary_form(region);
  binary_form.translate({1, 2, 3});
  EXPECT_EQ(acis::placement_origin(binary_form.get_if<Region>()->acis), (Vector3{1, 2, 3}));
  EXPECT_TRUE(binary_form.get_if<Region>()->acis.sat.empty());

  Body broken;
  broken.acis.sat = "not solid-model text";
  EntityType unreadable(broken);
  // Text that does not parse is left exactly as it was.
  unreadable.translate({1, 2, 3});
  EXPECT_EQ(unreadable.get_if<Body>()->acis.sat, "not solid-model text");
}

TEST(EntityTranslate, KindsWithoutGeometryStay) {
  UnknownEntity unknown;
  unknown.common.layer = "L";
  EntityType u(unknown);
  u.translate({1, 2, 3});
  EXPECT_EQ(u.common().layer, "L");
  // Temporaries of kinds with no position only need to accept a move.
  EntityType(Seqend{}).translate({1, 2, 3});
  EntityType(BlockEnd{}).translate({1, 2, 3});
}

}  // namespace
}  // namespace draftkit
