/*
 * Checks the default values of the entity record types and the small computations they carry.
 * These include direction normalisation, corner lists, clamped spline knots, text width estimates,
 * flag decoding, dimension measurements, table merge ranges, image clip boundaries and surface
 * kinds by name. Each test builds records through their constructors and compares fields, using
 * case tables where a range of inputs matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/block_entities.h"
#include "draftkit/entities/dimension_entities.h"
#include "draftkit/entities/hatch_entities.h"
#include "draftkit/entities/image_entities.h"
#include "draftkit/entities/multileader_entities.h"
#include "draftkit/entities/polyline_entities.h"
#include "draftkit/entities/spline_entities.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/entities/table_entities.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/entities/view_entities.h"

namespace draftkit {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(CurveDefaults, ConstructorsGiveTheDocumentedValues) {
  const Arc arc;
  EXPECT_EQ(arc.radius, 1.0);
  EXPECT_EQ(arc.start_angle, 0.0);
  // Exact equality holds because the default is stored as the same double as this literal for
  // pi/2, as the ellipse end is for 2pi.
  EXPECT_EQ(arc.end_angle, 1.5707963267948966);
  EXPECT_EQ(arc.normal, Vector3::unit_z());

  const Ellipse ellipse;
  EXPECT_EQ(ellipse.major_axis, Vector3::unit_x());
  EXPECT_EQ(ellipse.ratio, 0.5);
  EXPECT_EQ(ellipse.start_parameter, 0.0);
  EXPECT_EQ(ellipse.end_parameter, 6.283185307179586);

  EXPECT_EQ(Circle{}.radius, 1.0);
  EXPECT_EQ(Point{}.normal, Vector3::unit_z());
  const Shape shape;
  EXPECT_EQ(shape.size, 1.0);
  EXPECT_EQ(shape.relative_x_scale, 1.0);
  EXPECT_TRUE(shape.shape_name.empty());
}

TEST(CurveDefaults, RayAndXLineNormaliseTheirDirection) {
  struct Case {
    Vector3 given;
    Vector3 stored;
  };
  // (0,3,4) has length 5 and becomes (0,0.6,0.8). The zero vector stays zero rather than being
  // divided by its length. (-2,0,0) becomes (-1,0,0).
  for (const Case& c :
       {Case{{0, 3, 4}, {0, 0.6, 0.8}}, Case{{0, 0, 0}, {0, 0, 0}}, Case{{-2, 0, 0}, {-1, 0, 0}}}) {
    const Ray ray({1, 2, 3}, c.given);
    EXPECT_EQ(ray.base_point, (Vector3{1, 2, 3}));
    EXPECT_NEAR(ray.direction.x, c.stored.x, 1e-15);
    EXPECT_NEAR(ray.direction.y, c.stored.y, 1e-15);
    EXPECT_NEAR(ray.direction.z, c.stored.z, 1e-15);
    // XLine must normalise exactly as Ray does.
    EXPECT_EQ(XLine({}, c.given).direction, ray.direction);
  }
}

TEST(CurveDefaults, SolidAndFaceCornersDropARepeatedFourthCorner) {
  const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  // A fourth corner equal to the third is dropped, leaving a triangle.
  EXPECT_EQ(Solid(a, b, c, c).corners().size(), 3u);
  // The match is exact: a fourth corner 1e-9 away is kept.
  EXPECT_EQ(Solid(a, b, c, {0, 1 + 1e-9, 0}).corners().size(), 4u);
  const auto face = Face3D(a, b, c, {1, 1, 0}).corners();
  ASSERT_EQ(face.size(), 4u);
  EXPECT_EQ(face[3], (Vector3{1, 1, 0}));
  EXPECT_EQ(Face3D(a, b, c, c).corners().size(), 3u);
  // The four-corner constructor leaves `is_trace` false.
  EXPECT_FALSE(Solid(a, b, c, c).is_trace);
}

TEST(PolylineDefaults, ConstructorsGiveTheDocumentedValues) {
  const Polyline3D p3;
  EXPECT_TRUE(p3.is_3d_polyline);
  EXPECT_FALSE(p3.closed || p3.spline_fit || p3.is_polygon_mesh || p3.closed_in_n ||
               p3.is_polyface_mesh || p3.continuous_line_type);
  EXPECT_EQ(PolyfaceMesh{}.flags, 64);
  EXPECT_EQ(PolygonMesh{}.flags, 16);
  const LwPolyline lw;
  EXPECT_EQ(lw.normal, Vector3::unit_z());
  EXPECT_EQ(lw.elevation, 0.0);
  EXPECT_TRUE(lw.vertices.empty());
  const MLine ml;
  EXPECT_EQ(ml.style_name, "Standard");
  EXPECT_FALSE(ml.style_handle.has_value());
  EXPECT_EQ(ml.scale, 1.0);
  EXPECT_EQ(ml.line_count, 2u);
  EXPECT_EQ(ml.justification, 1);
  EXPECT_EQ(ml.flags, 1);
  const Mesh mesh;
  EXPECT_EQ(mesh.version, 2);
  EXPECT_TRUE(mesh.blend_crease);
}

TEST(SplineKnots, ClampedKnotsFollowTheDegreeRules) {
  struct Case {
    std::int32_t degree;
    std::uint64_t count;
    std::int32_t want_degree;
    std::vector<double> want_knots;
  };
  // Each case is the degree asked, the control point count, the degree used and the knots. Knot
  // count is count + degree + 1: 4 + 3 + 1 = 8 zeros and ones for the first case. With 6 points
  // the two inner knots split 0..1 into thirds. Degree 5 with 3 points drops to 3 - 1 = 2, and
  // degree 0 or a negative degree rises to 1. Counts below 2, and the largest count, give no knots
  // and keep the asked degree.
  const std::vector<Case> cases = {
      {3, 4, 3, {0, 0, 0, 0, 1, 1, 1, 1}},
      {3, 6, 3, {0, 0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1, 1}},
      {5, 3, 2, {0, 0, 0, 1, 1, 1}},
      {0, 3, 1, {0, 0, 0.5, 1, 1}},
      {-7, 2, 1, {0, 0, 1, 1}},
      {3, 1, 3, {}},
      {3, 0, 3, {}},
      {3, UINT64_MAX, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << " count " << c.count);
    // The degree actually used comes back alongside the knot vector.
    const auto [degree, knots] = Spline::clamped_knots_with_degree(c.degree, c.count);
    EXPECT_EQ(degree, c.want_degree);
    ASSERT_EQ(knots.size(), c.want_knots.size());
    for (std::size_t i = 0; i < knots.size(); ++i) EXPECT_DOUBLE_EQ(knots[i], c.want_knots[i]);
  }
}

TEST(SplineDefaults, HelixAndSpline) {
  const Spline s;
  EXPECT_EQ(s.degree, 3);
  EXPECT_EQ(s.normal, Vector3::unit_z());
  EXPECT_FALSE(s.scenario.has_value());
  const Helix h;
  EXPECT_EQ(h.turns, 3.0);
  EXPECT_EQ(h.radius, 1.0);
  EXPECT_EQ(h.turn_height, 1.0);
  EXPECT_EQ(h.axis_vector, Vector3::unit_z());
  EXPECT_TRUE(h.handedness);
  EXPECT_EQ(h.major_version, 29);
  // The helix embeds a whole spline record, whose common data carries the default layer "0".
  EXPECT_EQ(h.spline.degree, 3);
  EXPECT_EQ(h.spline.common.layer, "0");
}

TEST(TextDefaults, ConstructorsGiveTheDocumentedValues) {
  const Text t;
  EXPECT_EQ(t.style, "Standard");
  EXPECT_EQ(t.height, 1.0);
  EXPECT_EQ(t.width_factor, 1.0);
  EXPECT_FALSE(t.alignment_point.has_value());

  const MText m;
  EXPECT_EQ(m.attachment_point, 1);
  EXPECT_EQ(m.drawing_direction, 1);
  EXPECT_EQ(m.line_spacing_style, 1);
  EXPECT_EQ(m.rectangle_width, 10.0);
  EXPECT_EQ(m.background_scale, 1.5);
  EXPECT_EQ(m.background_color, Color::by_layer());
  EXPECT_FALSE(m.defined_height || m.x_axis_direction);

  const AttributeEntity a("TAG", "VALUE");
  EXPECT_EQ(a.tag, "TAG");
  EXPECT_EQ(a.value, "VALUE");
  EXPECT_EQ(a.height, 2.5);
  EXPECT_EQ(a.width_factor, 1.0);
  EXPECT_EQ(a.style, "Standard");
  EXPECT_EQ(a.line_count, 1);
  EXPECT_FALSE(a.mtext.has_value());

  const AttributeDefinition d("TAG", "Prompt?", "DEF");
  EXPECT_EQ(d.prompt, "Prompt?");
  EXPECT_EQ(d.default_value, "DEF");
  EXPECT_EQ(d.height, 2.5);

  const Tolerance tol;
  EXPECT_EQ(tol.dimension_style, "Standard");
  EXPECT_EQ(tol.direction, Vector3::unit_x());
}

TEST(TextWidth, EstimatesCountWideCharactersAsOne) {
  struct Case {
    std::string text;
    double height;
    double width_factor;
    double want;
  };
  // Narrow characters count 0.6 of the height and wide ones a full height, all times the width
  // factor. So "AB" at 2.5 is 2 × 0.6 × 2.5 = 3.0, and 'A' plus a wide character at height 1 with
  // factor 2 is (0.6 + 1) × 2 = 3.2. The two bad bytes count 0.6 each, giving 1.2.
  const std::vector<Case> cases = {
      {"AB", 2.5, 1.0, 3.0},
      {"\xEA\xB0\x80", 2.5, 1.0, 2.5},  // U+AC00
      {"", 2.5, 1.0, 0.0},
      {"A\xE4\xB8\x80", 1.0, 2.0, 3.2},  // 'A' + U+4E00
      {"\xEF\xBF\xA6", 1.0, 1.0, 1.0},   // U+FFE6, last wide code point
      {"\xEF\xBF\xA7", 1.0, 1.0, 0.6},   // U+FFE7 is narrow
      {"\xFF\xE4", 1.0, 1.0, 1.2},       // two bad bytes: one narrow each
  };
  // Attribute entities and attribute definitions must give the same estimate, so each case runs
  // through both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AttributeEntity a("T", c.text);
    a.height = c.height;
    a.width_factor = c.width_factor;
    EXPECT_NEAR(a.estimated_width(), c.want, 1e-12);
    AttributeDefinition d("T", "P", c.text);
    d.height = c.height;
    d.width_factor = c.width_factor;
    EXPECT_NEAR(d.estimated_width(), c.want, 1e-12);
  }
}

TEST(AttributeFlagBits, FromBitsDecodesSixFlags) {
  // 0xFF sets every bit, so all six flags read true.
  const auto all = AttributeFlags::from_bits(0xFF);
  EXPECT_TRUE(all.invisible && all.constant && all.verify && all.preset && all.bit16 && all.bit128);
  // 0x60 is 32 + 64, bits that map to none of the six flags.
  const auto none = AttributeFlags::from_bits(0x60);
  EXPECT_FALSE(none.invisible || none.constant || none.verify || none.preset || none.bit16 ||
               none.bit128);
  // 0x11 is 1 + 16, which sets invisible and bit16 only.
  const auto some = AttributeFlags::from_bits(0x11);
  EXPECT_TRUE(some.invisible && some.bit16);
  EXPECT_FALSE(some.constant || some.bit128);
}

TEST(DimensionMeasurements, KindConstructorsAndMeasurement) {
  // From (0,0,0) to (3,4,0) the aligned measurement is the distance, 5.
  const DimensionAligned aligned({0, 0, 0}, {3, 4, 0});
  EXPECT_EQ(aligned.base.measurement, 5.0);
  EXPECT_EQ(aligned.base.dimension_type, 1);
  EXPECT_EQ(aligned.base.dimension_style, "Standard");
  EXPECT_EQ(aligned.base.attachment_point, 5);
  EXPECT_EQ(Dimension(aligned).measurement(), 5.0);

  DimensionLinear linear({0, 0, 0}, {3, 4, 0});
  EXPECT_EQ(linear.base.dimension_type, 0);
  // A linear dimension measures along its rotation: at 0 the x difference of 3, at pi/2 the y
  // difference of 4.
  EXPECT_NEAR(Dimension(linear).measurement(), 3.0, 1e-12);
  linear.rotation = kPi / 2;
  EXPECT_NEAR(Dimension(linear).measurement(), 4.0, 1e-12);

  // First point holds the second argument (4,5) and second point the first argument (1,1). The
  // measurement is their 3-4-5 distance.
  const DimensionRadius radius({1, 1, 0}, {4, 5, 0});
  EXPECT_EQ(radius.base.dimension_type, 4);
  EXPECT_EQ(radius.first_point, (Vector3{4, 5, 0}));
  EXPECT_EQ(radius.second_point, (Vector3{1, 1, 0}));
  EXPECT_EQ(radius.base.measurement, 5.0);

  // Both the definition point and the first point take the second argument. The measurement 6 is
  // the full distance between the two.
  const DimensionDiameter diameter({0, 0, 0}, {0, 6, 0});
  EXPECT_EQ(diameter.base.dimension_type, 3);
  EXPECT_EQ(diameter.base.definition_point, (Vector3{0, 6, 0}));
  EXPECT_EQ(diameter.first_point, (Vector3{0, 6, 0}));
  EXPECT_EQ(diameter.second_point, (Vector3{0, 0, 0}));
  EXPECT_EQ(Dimension(diameter).measurement(), 6.0);
}

TEST(DimensionMeasurements, AngularKindsMeasureDegreesOnTheArcSide) {
  DimensionAngular3Pt three;
  three.vertex = {0, 0, 0};
  three.first_point = {1, 0, 0};
  three.second_point = {0, 2, 0};
  three.arc_point = {1, 1, 0};
  // The legs from the vertex run along +x and +y, so the result is 90, in degrees.
  EXPECT_NEAR(Dimension(three).measurement(), 90.0, 1e-9);
  three.arc_point = {-1, -1, 0};  // the opposite sector, as wide
  EXPECT_NEAR(Dimension(three).measurement(), 90.0, 1e-9);
  three.arc_point = three.vertex;  // no side: the plain angle between the legs
  EXPECT_NEAR(Dimension(three).measurement(), 90.0, 1e-9);

  DimensionAngular2Ln two;
  two.first_line_start = {1, 0, 0};
  two.first_line_end = {3, 0, 0};
  two.second_line_start = {0, 1, 0};
  two.second_line_end = {0, 4, 0};
  two.arc_point = {2, 2, 0};
  // Extended, the two lines meet at the origin at a right angle.
  EXPECT_NEAR(Dimension(two).measurement(), 90.0, 1e-9);
  two.second_line_start = {0, 1, 0};
  two.second_line_end = {2, 1, 0};  // parallel: the angle between the directions
  // Both lines now run along +x.
  EXPECT_NEAR(Dimension(two).measurement(), 0.0, 1e-9);
}

TEST(DimensionMeasurements, OrdinateAndArc) {
  // With the x flag set, the measurement is the x difference of the two points, 4 - 1 = 3.
  DimensionOrdinate ordinate({1, 1, 0}, {4, 6, 0}, true);
  EXPECT_EQ(ordinate.base.dimension_type, 6);
  EXPECT_NEAR(ordinate.base.measurement, 3.0, 1e-12);
  ordinate.is_x_type = false;
  // After `is_x_type` is flipped, `refresh_measurement` recomputes the stored value from the y
  // difference, 6 - 1 = 5.
  ordinate.refresh_measurement();
  EXPECT_NEAR(ordinate.base.measurement, 5.0, 1e-12);

  DimensionArc arc;
  arc.arc_center = {0, 0, 0};
  arc.arc_point_1 = {2, 0, 0};
  arc.arc_point_2 = {0, 2, 0};
  arc.start_angle = 0.0;
  arc.end_angle = kPi / 2;
  // Arc length is radius 2 times the sweep pi/2, which is pi.
  EXPECT_NEAR(Dimension(arc).measurement(), kPi, 1e-12);
  arc.end_angle = 2 * kPi;  // a full turn
  // A 2pi sweep gives the whole circumference, 2 × 2pi = 4pi.
  EXPECT_NEAR(Dimension(arc).measurement(), 4 * kPi, 1e-12);
  arc.end_angle = 0.0;  // no angles: from the arc points
  // With equal angles the sweep comes from the arc points about the centre, 0 and pi/2, giving pi
  // again.
  EXPECT_NEAR(Dimension(arc).measurement(), kPi, 1e-12);
}

TEST(LeaderDefaults, NewLeader) {
  const Leader l;
  EXPECT_EQ(l.dimension_style, "Standard");
  EXPECT_EQ(l.text_height, 2.5);
  EXPECT_EQ(l.horizontal_direction, Vector3::unit_x());
  EXPECT_EQ(l.arrowhead_enabled, 1);
  EXPECT_TRUE(l.vertices.empty());
}

TEST(MultiLeaderDefaults, PropertiesAndContext) {
  const MultiLeader m;
  EXPECT_EQ(m.dogleg_length, 0.36);
  EXPECT_EQ(m.arrowhead_size, 0.18);
  EXPECT_EQ(m.line_color, Color::by_block());
  EXPECT_EQ(m.content_type, 2);
  EXPECT_EQ(m.top_attachment, 9);
  EXPECT_TRUE(m.landing_enabled && m.dogleg_enabled);
  EXPECT_EQ(m.context.scale, 1.0);
  EXPECT_EQ(m.context.landing_gap, 0.09);
  EXPECT_EQ(m.context.background_scale_factor, 1.5);
  EXPECT_TRUE(m.context.leader_roots.empty());
}

TEST(HatchDefaults, NewHatchIsSolid) {
  const Hatch h;
  EXPECT_EQ(h.pattern_name, "SOLID");
  EXPECT_TRUE(h.is_solid);
  EXPECT_EQ(h.pattern_type, 1);
  EXPECT_EQ(h.pattern_scale, 1.0);
  EXPECT_TRUE(h.boundary_paths.empty());

  BoundaryPath loop;
  loop.flags = kBoundaryPathPolyline;
  // The path carries the polyline flag and one polyline edge of two vertices with bulges 0 and
  // 0.5. `is_polyline` must report it as a polyline path.
  loop.edges.push_back(
      BoundaryEdge{BoundaryEdge::Polyline{{{{0, 0}, 0.0}, {{1, 0}, 0.5}}, true, true}});
  EXPECT_TRUE(loop.is_polyline());
}

// Spans and marks of a table as "rows x cols" strings: span per cell, '*' for merged.
std::vector<std::string> grid(const Table& t) {
  std::vector<std::string> out;
  for (const auto& row : t.rows) {
    std::string line;
    for (const auto& cell : row.cells) {
      line += cell.is_merged
                  ? "*"
                  : std::to_string(cell.row_span) + "x" + std::to_string(cell.column_span);
      line += ' ';
    }
    out.push_back(line);
  }
  return out;
}

TEST(TableMergedRanges, NewTableShape) {
  // Three rows and two columns, each row filled with one cell per column, rows 0.25 high and
  // columns 2.5 wide.
  const Table t({1, 2, 3}, 3, 2);
  ASSERT_EQ(t.rows.size(), 3u);
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.rows[0].cells.size(), 2u);
  EXPECT_EQ(t.rows[0].height, 0.25);
  EXPECT_EQ(t.columns[1].width, 2.5);
  EXPECT_EQ(t.horizontal_direction, Vector3::unit_x());
  EXPECT_TRUE(t.merged_ranges.empty());
  // Even a default-constructed table yields an empty canonical list.
  EXPECT_TRUE(Table{}.canonical_merged_ranges().empty());
}

TEST(TableMergedRanges, CanonicalListClampsDropsAndDeduplicates) {
  struct Case {
    const char* name;
    std::vector<CellRange> explicit_ranges;
    std::vector<std::pair<std::pair<int, int>, std::pair<std::uint32_t, std::uint32_t>>> spans;
    std::vector<CellRange> want;
  };
  // Ranges read as first row, first column, last row, last column, on a 3 × 3 table. Last indices
  // clamp to 2. Ranges that start outside, run backwards or cover one cell, before or after
  // clamping, are dropped. A cell's spans make a range from start + span - 1, so (2,0) with column
  // span 4 gives columns 0..2. Equal ranges appear once, and a span of 0xFFFFFFFF clamps without
  // overflowing.
  const std::vector<Case> cases = {
      {"explicit kept", {{0, 0, 1, 1}}, {}, {{0, 0, 1, 1}}},
      {"clamped", {{1, 1, 9, 9}}, {}, {{1, 1, 2, 2}}},
      {"first row outside", {{3, 0, 4, 1}}, {}, {}},
      {"single cell", {{0, 0, 0, 0}}, {}, {}},
      {"reversed", {{2, 2, 1, 2}}, {}, {}},
      {"clamped to one cell", {{2, 2, 5, 5}}, {}, {}},
      {"duplicate explicit", {{0, 0, 1, 1}, {0, 0, 1, 1}}, {}, {{0, 0, 1, 1}}},
      {"from spans", {}, {{{2, 0}, {1, 4}}}, {{2, 0, 2, 2}}},
      {"span equals explicit", {{0, 0, 1, 1}}, {{{0, 0}, {2, 2}}}, {{0, 0, 1, 1}}},
      {"huge span", {}, {{{1, 1}, {0xFFFFFFFF, 0xFFFFFFFF}}}, {{1, 1, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t({}, 3, 3);
    t.merged_ranges = c.explicit_ranges;
    for (const auto& [at, span] : c.spans) {
      // Spans go on the anchor cell of the case; the other cells keep their default spans.
      t.rows[at.first].cells[at.second].row_span = span.first;
      t.rows[at.first].cells[at.second].column_span = span.second;
    }
    EXPECT_EQ(t.canonical_merged_ranges(), c.want);
  }
}

TEST(TableMergedRanges, NormalizeMarksCells) {
  Table t({}, 3, 3);
  t.merged_ranges = {{0, 0, 1, 1}};
  t.normalize_merged_ranges();
  // Normalising keeps the one range. The anchor then shows a 2 × 2 span, the three other covered
  // cells are marked merged and the rest stay 1 × 1.
  EXPECT_EQ(t.merged_ranges, (std::vector<CellRange>{{0, 0, 1, 1}}));
  EXPECT_EQ(grid(t), (std::vector<std::string>{"2x2 * 1x1 ", "* * 1x1 ", "1x1 1x1 1x1 "}));
}

TEST(TableMergedRanges, ApplyClampsLoopsToExistingCells) {
  Table t({}, 2, 3);
  t.rows[1].cells.resize(1);  // a short row
  // All three ranges are stored as given. {0,1,99,99} gives its anchor spans of 99 - 0 + 1 = 100
  // rows and 99 - 1 + 1 = 99 columns, and marks only covered cells that exist, here row 0 column
  // 2. The range starting at (5,5) has no cell to touch. The reversed range leaves row 1's single
  // cell at 1 × 1.
  t.apply_merged_ranges({{0, 1, 99, 99}, {5, 5, 6, 6}, {1, 0, 0, 0}});
  EXPECT_EQ(t.merged_ranges.size(), 3u);
  EXPECT_EQ(grid(t), (std::vector<std::string>{"1x1 100x99 * ", "1x1 "}));

  Table huge({}, 1, 1);
  // A row span of 2^40 + 1 saturates at the 32-bit maximum instead of wrapping, and the anchor
  // itself is not marked merged.
  huge.apply_merged_ranges({{0, 0, std::uint64_t{1} << 40, 0}});
  EXPECT_EQ(huge.rows[0].cells[0].row_span, 0xFFFFFFFFu);
  EXPECT_FALSE(huge.rows[0].cells[0].is_merged);
}

TEST(BlockDefaults, InsertAndBlock) {
  const Insert i("DOOR", {1, 2, 3});
  EXPECT_EQ(i.block_name, "DOOR");
  EXPECT_EQ(i.insertion_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(i.x_scale, 1.0);
  EXPECT_EQ(i.y_scale, 1.0);
  EXPECT_EQ(i.z_scale, 1.0);
  EXPECT_EQ(i.rotation, 0.0);
  EXPECT_EQ(i.column_count, 1);
  EXPECT_EQ(i.row_count, 1);
  EXPECT_TRUE(i.attributes.empty());
  // A plain insert is neither a MINSERT nor a block array, and it has no block record handle yet.
  EXPECT_FALSE(i.is_minsert || i.is_block_array() || i.block_record_handle);
  const Block b("B1");
  EXPECT_EQ(b.name, "B1");
  EXPECT_TRUE(b.description.empty() && b.xref_path.empty());
}

TEST(ImageDefaults, ClipBoundariesAndKinds) {
  const RasterImage img("photo.png", {}, 640, 480);
  // For a 640 by 480 image the default clip corners are (-0.5,-0.5) and (width - 0.5, height -
  // 0.5).
  EXPECT_EQ(img.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {639.5, 479.5}}));
  EXPECT_EQ(img.brightness, 50);
  EXPECT_EQ(img.contrast, 50);
  EXPECT_EQ(img.fade, 0);
  EXPECT_EQ(img.display_flags, 5);
  const Wipeout w;
  // With width and height 1 the wipeout's clip corners follow the same rule, -0.5 to 0.5.
  EXPECT_EQ(w.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}}));
  EXPECT_EQ(w.width, 1.0);
  EXPECT_EQ(w.height, 1.0);
  EXPECT_EQ(w.display_flags, 7);
  const Underlay u(kUnderlayDwf);
  EXPECT_EQ(u.kind, 1);
  EXPECT_EQ(u.contrast, 100);
  EXPECT_EQ(u.flags, 2);
  const Ole2Frame o;
  EXPECT_EQ(o.version, 2);
  EXPECT_EQ(o.object_type, 2);
  EXPECT_EQ(o.upper_left, (Vector3{1, 1, 0}));
}

TEST(SurfaceKinds, FromDxfNameIgnoresCase) {
  struct Case {
    const char* name;
    SurfaceKind want;
  };
  // Case is ignored, but the whole name must match. An extra trailing letter, an empty name or the
  // bare "SURFACE" all give Generic.
  for (const Case& c :
       {Case{"extrudedsurface", SurfaceKind::Extruded}, Case{"PlaneSurface", SurfaceKind::Plane},
        Case{"NURBSURFACE", SurfaceKind::Nurbs}, Case{"LOFTEDSURFACE", SurfaceKind::Lofted},
        Case{"REVOLVEDSURFACE", SurfaceKind::Revolved}, Case{"sweptSURFACE", SurfaceKind::Swept},
        Case{"SURFACE", SurfaceKind::Generic}, Case{"", SurfaceKind::Generic},
        Case{"EXTRUDEDSURFACEX", SurfaceKind::Generic}}) {
    EXPECT_EQ(surface_kind_from_dxf_name(c.name), c.want) << c.name;
  }
  const Surface s(SurfaceKind::Swept);
  EXPECT_EQ(s.kind, SurfaceKind::Swept);
  // The parameter variant's active index equals the kind's enum value, so the constructor picks
  // the alternative in the same order as `SurfaceKind`.
  EXPECT_EQ(s.parameters.index(), static_cast<std::size_t>(SurfaceKind::Swept));
  EXPECT_EQ(std::get<SweptSurfaceParameters>(s.parameters).options.scale_factor, 1.0);
  EXPECT_EQ(std::get<SweptSurfaceParameters>(s.parameters).path_matrix, Matrix4::identity());
  // `lofted()` gives null while the parameters hold another kind.
  EXPECT_EQ(s.lofted(), nullptr);
}

TEST(ViewDefaults, ViewportAndStatusFlags) {
  const Viewport v;
  EXPECT_EQ(v.width, 297.0);
  EXPECT_EQ(v.height, 210.0);
  EXPECT_EQ(v.lens_length, 50.0);
  EXPECT_EQ(v.view_height, 210.0);
  EXPECT_EQ(v.circle_zoom, 1000);
  EXPECT_EQ(v.center, Vector3{});

  const auto a = ViewportStatusFlags::from_bits(0x8001);
  // 0x8001 sets bits 0x1 and 0x8000, which between them turn on perspective and on. The UCS icon
  // mode stays 0.
  EXPECT_TRUE(a.perspective && a.on);
  EXPECT_FALSE(a.fast_zoom || a.snap || a.grid || a.front_clipping || a.non_rectangular_clipping);
  EXPECT_EQ(a.ucs_icon_mode, 0);
  const auto b = ViewportStatusFlags::from_bits(0xC0);
  EXPECT_TRUE(b.fast_zoom);
  // 0xC0 yields fast zoom together with an icon mode of 3.
  EXPECT_EQ(b.ucs_icon_mode, 3);
  EXPECT_FALSE(b.perspective || b.on || b.ucs_icon_visible);
  const auto high = ViewportStatusFlags::from_bits(0xFFFF0000u);
  // A value with only bits above the low sixteen still sets `non_rectangular_clipping`, while on
  // stays false.
  EXPECT_TRUE(high.non_rectangular_clipping);
  EXPECT_FALSE(high.on);

  const Light light;
  EXPECT_EQ(light.intensity, 1.0);
  EXPECT_EQ(light.color, Color::index(7));
  EXPECT_EQ(light.light_type, 2);
}

}  // namespace
}  // namespace draftkit
