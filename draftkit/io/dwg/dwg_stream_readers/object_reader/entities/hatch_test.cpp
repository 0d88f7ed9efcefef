/*
 * Checks read_hatch and read_hatch_boundary_path_contents against record bodies written in the
 * order the readers consume them. write_gradient, write_edge_path and write_polyline_path each
 * emit one section, and the round_trip lambdas combine them, so any change to a reader's field
 * order must be made in these writers too. The cases cover every release, with gradient data only
 * from AC18, plus a solid hatch, the MPOLYGON layout and an edge path read without its boundary
 * count. The last cases are damaged or truncated bodies, where the reader must stop with a latched
 * message instead of reading on.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/hatch.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Emits nothing before AC18, matching the expectation that older families keep gradient_flag false
// and no gradient colors.
void write_gradient(Body& b) {
  if (b.family() < DwgVersion::AC18) return;
  // Of these six values the tests check the leading 1 as gradient_flag true, the 7 as
  // gradient_reserved and the 0.75 as gradient_tint.
  b.bl(1).bl(7).bd(0.5).bd(0.25).bl(0).bd(0.75);
  // Count of the gradient colors written on the next two lines.
  b.bl(2);
  // The byte before the names is 1 where only a color name follows and 3 where a book name follows
  // it; the expected entries hold "red" with no book, and "c" with "book".
  b.bd(0).bs(0).bl(0xC1000005).rc(1).t("red");
  b.bd(1).bs(0).bl(0xC2102030).rc(3).t("c").t("book");
  b.t("LINEAR");
}

// An edge path of every edge kind, with an unknown edge type in the middle.
void write_edge_path(Body& b, std::uint32_t flags) {
  // The edge count of 6 includes the unknown edge, yet expected_edges lists five, because the
  // type-7 byte yields no edge.
  b.bl(flags).bl(6);
  b.rc(1).rd2({0, 0}).rd2({1, 0});
  b.rc(2).rd2({1, 1}).bd(1).bd(0).bd(1.5).b(true);
  b.rc(7);  // unknown: its type byte alone
  b.rc(3).rd2({2, 2}).rd2({3, 0}).bd(0.5).bd(0).bd(3).b(false);
  // Spline of degree 3, rational, with two knots (0 and 1) and two control points; since it is
  // rational, each control point on the next line carries a weight, 0.5 and 2 in expected_edges.
  b.rc(4).bl(3).b(true).b(false).bl(2).bl(2).bd(0).bd(1);
  b.rd(0).rd(0).bd(0.5).rd(1).rd(1).bd(2);
  if (b.family() >= DwgVersion::AC24) {
    // From AC24 on: one fit point (4,4), then the start and end tangents, which expected_edges
    // sets only for those families.
    b.bl(1).rd2({4, 4}).rd2({1, 0}).rd2({0, 1});
  }
  // A second spline, of degree 2, with no knots and no control points, expected as a default
  // HatchSplineEdge apart from its degree.
  b.rc(4).bl(2).b(false).b(false).bl(0).bl(0);
  if (b.family() >= DwgVersion::AC24) b.bl(0);  // no fit points, no tangents
  b.bl(2);                                      // boundary objects
}

// Must list the edges in the order write_edge_path writes them, because the test compares whole
// vectors with the defaulted operator==.
std::vector<HatchEdge> expected_edges(DwgVersion family) {
  HatchSplineEdge spline;
  spline.degree = 3;
  spline.rational = true;
  spline.knots = {0, 1};
  spline.control_points = {{{0, 0}, 0.5}, {{1, 1}, 2}};
  if (family >= DwgVersion::AC24) {
    spline.fit_points = {{4, 4}};
    spline.start_tangent = {1, 0};
    spline.end_tangent = {0, 1};
  }
  HatchSplineEdge plain;
  plain.degree = 2;
  return {HatchLineEdge{{0, 0}, {1, 0}}, HatchCircularArcEdge{{1, 1}, 1, 0, 1.5, true},
          HatchEllipticArcEdge{{2, 2}, {3, 0}, 0.5, 0, 3, false}, spline, plain};
}

void write_polyline_path(Body& b, std::uint32_t flags) {
  // Path flags, two bits, then a vertex count of 4; with both bits set, the vertices on the next
  // line carry bulges and the path is read back as closed.
  b.bl(flags).b(true).b(true).bl(4);
  // Four vertices: (0,0) with bulge 0.5, (1,0), (1,1), and (0,0) with bulge 1, so the last repeats
  // the first position.
  b.rd(0).rd(0).bd(0.5).rd(1).rd(0).bd(0).rd(1).rd(1).bd(0).rd(0).rd(0).bd(1);
  // Boundary object count, read back as 1.
  b.bl(1);
}

TEST(HatchReaders, HatchOfEveryFamily) {
  // SCOPED_TRACE names the release, so a failure shows which layout broke.
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    auto h = round_trip(
        rel, kTypeHatch,
        [](Body& b) {
          write_gradient(b);
          // Elevation 2, extrusion, pattern name, solid fill false and associative true, in the
          // order the expectations below check them.
          b.bd(2).bd3({0, 0, 1}).t("ANSI31").b(false).b(true);
          b.bl(2);
          write_edge_path(b, 1);
          // 2 | 4 is 6, that is kHatchPathPolyline combined with kHatchPathDerived, which is why
          // the expected path_flags is 6 and the path holds vertices, not edges.
          write_polyline_path(b, 2 | 4);  // derived: the pixel size follows the pattern data
          // Style 1, then pattern type 1.
          b.bs(1).bs(1);
          // Pattern angle 0.785, scale 2, double pattern true, then a pattern line count of 2.
          b.bd(0.785).bd(2).b(true).bs(2);
          // First pattern line with zero dashes, expected with an empty dash_lengths.
          b.bd(0).bd2({0, 0}).bd2({0, 0.125}).bs(0);
          // The second line carries two dashes, 0.25 and -0.125; the negative dash length is kept
          // as written.
          b.bd(1.5).bd2({1, 1}).bd2({0.5, 0.5}).bs(2).bd(0.25).bd(-0.125);
          // Pixel size 0.01, present only because a path was derived, then a seed count of 2 with
          // the points (1,2) and (3,4).
          b.bd(0.01).bl(2).rd2({1, 2}).rd2({3, 4});
        },
        [&](DwgMergedReader& r) { return read_hatch(r, rel.family, false); });

    const bool from18 = rel.family >= DwgVersion::AC18;
    EXPECT_FALSE(h.is_mpolygon);
    EXPECT_EQ(h.gradient_flag, from18);
    EXPECT_EQ(h.gradient_reserved, from18 ? 7u : 0u);
    EXPECT_EQ(h.gradient_tint, from18 ? 0.75 : 0.0);
    if (from18) {
      ASSERT_EQ(h.gradient_colors.size(), 2u);
      EXPECT_EQ(h.gradient_colors[0],
                (HatchGradientColor{0, Color::index(5), std::string("red"), std::nullopt}));
      EXPECT_EQ(h.gradient_colors[1], (HatchGradientColor{1, Color::rgb(0x10, 0x20, 0x30),
                                                          std::string("c"), std::string("book")}));
      EXPECT_EQ(h.gradient_name, "LINEAR");
    } else {
      EXPECT_TRUE(h.gradient_colors.empty());
    }
    EXPECT_EQ(h.elevation, 2);
    EXPECT_EQ(h.pattern_name, "ANSI31");
    EXPECT_FALSE(h.solid_fill);
    EXPECT_TRUE(h.associative);
    ASSERT_EQ(h.boundary_paths.size(), 2u);
    EXPECT_EQ(h.boundary_paths[0].path_flags, 1u);
    EXPECT_EQ(h.boundary_paths[0].edges, expected_edges(rel.family));
    EXPECT_EQ(h.boundary_paths[0].boundary_object_count, 2u);
    const HatchBoundaryPath& poly = h.boundary_paths[1];
    EXPECT_EQ(poly.path_flags, 6u);
    EXPECT_TRUE(poly.closed);
    EXPECT_TRUE(poly.edges.empty());
    ASSERT_EQ(poly.vertices.size(), 4u);  // a HATCH path keeps a last vertex equal to the first
    EXPECT_EQ(poly.vertices[0], (HatchPolylinePathVertex{0, 0, 0.5}));
    EXPECT_EQ(poly.vertices[3], (HatchPolylinePathVertex{0, 0, 1}));
    EXPECT_EQ(poly.boundary_object_count, 1u);
    EXPECT_EQ(h.style, 1);
    EXPECT_EQ(h.pattern_type, 1);
    EXPECT_EQ(h.pattern_angle, 0.785);
    EXPECT_EQ(h.pattern_scale, 2);
    EXPECT_TRUE(h.double_pattern);
    ASSERT_EQ(h.pattern_lines.size(), 2u);
    EXPECT_EQ(h.pattern_lines[0], (HatchPatternLine{0, {0, 0}, {0, 0.125}, {}}));
    EXPECT_EQ(h.pattern_lines[1], (HatchPatternLine{1.5, {1, 1}, {0.5, 0.5}, {0.25, -0.125}}));
    EXPECT_EQ(h.pixel_size, 0.01);
    EXPECT_EQ(h.seed_points, (std::vector<Vector2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(h.mpolygon_color, Color::by_layer());
  }
}

TEST(HatchReaders, SolidHatchWithoutDerivedPaths) {
  for (const Release rel : {kAc1015, kAc1021}) {
    // Solid: no pattern data; no derived path: no pixel size, the seed count follows at once.
    auto h = round_trip(
        rel, kTypeHatch,
        [](Body& b) {
          write_gradient(b);
          // SOLID name with the solid bit set and the associative bit clear, then one boundary
          // path.
          b.bd(0).bd3({0, 0, 1}).t("SOLID").b(true).b(false).bl(1);
          // Path flags 2 with both bits clear: two vertices without bulges, read back as an open
          // path, then zero boundary objects.
          b.bl(2).b(false).b(false).bl(2).rd2({0, 0}).rd2({1, 0}).bl(0);
          // Style 0, pattern type 1 and a seed count of 0 end the body, so pattern_scale and
          // pattern_angle keep their defaults.
          b.bs(0).bs(1).bl(0);
        },
        [&](DwgMergedReader& r) { return read_hatch(r, rel.family, false); });
    EXPECT_TRUE(h.solid_fill);
    EXPECT_EQ(h.pattern_scale, 1.0);
    EXPECT_EQ(h.pattern_angle, 0.0);
    EXPECT_TRUE(h.pattern_lines.empty());
    EXPECT_EQ(h.pixel_size, 0.0);
    EXPECT_EQ(h.boundary_paths.at(0).vertices.size(), 2u);
    EXPECT_FALSE(h.boundary_paths.at(0).closed);
  }
}

TEST(HatchReaders, MPolygonLayout) {
  for (const Release rel : {kAc1015, kAc1018, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    auto h = round_trip(
        rel, 0xFFE4,
        [](Body& b) {
          // MPOLYGON begins with a leading value, read back as leading_value 1024, before the
          // gradient data.
          b.bs(1024);
          write_gradient(b);
          b.bd(0).bd3({0, 0, 1}).t("ANSI31").b(false);  // no associative bit
          // Two polyline paths, written without path flags, yet the first is read back with
          // kHatchPathPolyline.
          b.bl(2);
          // Closed square: the repeated last vertex is dropped.
          b.b(true).b(false).bl(4).rd2({0, 0}).rd2({1, 0}).rd2({1, 1}).rd2({0, 0});
          // One vertex stays.
          b.b(false).b(true).bl(1).rd2({5, 5}).bd(0.5);
          b.bs(1);                            // pattern type; no style before it
          b.bd(0).bd(1).b(false).bs(0xFFFF);  // a negative line count: no lines
          // MPOLYGON color and a two-value vector, read back as Color::index(3) and (0.5, 0.25).
          b.cmc(3, 0xC3000003).rd(0.5).rd(0.25);
          // One extra path of three vertices whose last repeats the first, so only two are kept in
          // mpolygon_extra_paths.
          b.bl(1).b(false).b(true).b(false).bl(3).rd2({0, 0}).rd2({2, 0}).rd2({0, 0});
        },
        [&](DwgMergedReader& r) { return read_hatch(r, rel.family, true); });
    EXPECT_TRUE(h.is_mpolygon);
    EXPECT_EQ(h.leading_value, 1024);
    EXPECT_FALSE(h.associative);
    EXPECT_EQ(h.style, 0);
    EXPECT_EQ(h.pattern_type, 1);
    EXPECT_TRUE(h.pattern_lines.empty());
    ASSERT_EQ(h.boundary_paths.size(), 2u);
    EXPECT_EQ(h.boundary_paths[0].vertices,
              (std::vector<HatchPolylinePathVertex>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(h.boundary_paths[0].path_flags, kHatchPathPolyline);
    EXPECT_TRUE(h.boundary_paths[0].closed);
    EXPECT_EQ(h.boundary_paths[1].vertices, (std::vector<HatchPolylinePathVertex>{{5, 5, 0.5}}));
    EXPECT_EQ(h.mpolygon_color, Color::index(3));
    EXPECT_EQ(h.mpolygon_vector, (Vector2{0.5, 0.25}));
    ASSERT_EQ(h.mpolygon_extra_paths.size(), 1u);
    EXPECT_EQ(h.mpolygon_extra_paths[0].vertices.size(), 2u);
    EXPECT_EQ(h.pixel_size, 0.0);
    EXPECT_TRUE(h.seed_points.empty());
  }
}

TEST(HatchReaders, BoundaryCountSwitchOff) {
  auto p = round_trip(
      kAc1024, kTypeHatch,
      [](Body& b) {
        // Edge count 2: a line edge, then unknown type 9, then a trailing 7 that must be the next
        // value read.
        b.bl(2).rc(1).rd2({0, 0}).rd2({1, 1}).rc(9).bd(7);
      },
      [](DwgMergedReader& r) {
        // Flags 0x10 lack the polyline bit 2, so the path is read as edges; passing false skips
        // the boundary object count.
        auto path = read_hatch_boundary_path_contents(r, DwgVersion::AC24, 0x10, false);
        EXPECT_EQ(r.read_bit_double(), 7);  // the path ended with its last edge
        return path;
      });
  EXPECT_EQ(p.path_flags, 0x10u);
  EXPECT_EQ(p.boundary_object_count, 0u);
  // Only the line edge is kept; the unknown type counts toward the two edges but adds none.
  EXPECT_EQ(p.edges.size(), 1u);
}

TEST(HatchReaders, OversizedPathCountReadsNoPaths) {
  const BuiltRecord rec =
      entity_record(DwgVersion::AC18, DxfVersion::AC1018, kTypeHatch, 0x2A, {}, [](Body& b) {
        write_gradient(b);
        // A path count of 100000 with only a few values after it; the reader records an invalid
        // count message and reads no paths.
        b.bd(0).bd3({0, 0, 1}).t("X").b(true).b(false).bl(100000).bs(1).bs(1).bl(0);
      });
  OpenedEntity e = open_entity(rec, kAc1018);
  const DwgHatchData h = read_hatch(e.record.reader, DwgVersion::AC18, false);
  EXPECT_TRUE(h.boundary_paths.empty());
  const std::string message = first_message(e.record.reader);
  EXPECT_TRUE(message.starts_with("Parse error: Invalid DWG array count 100000: ")) << message;
}

TEST(HatchReaders, DamagedPatternCountsStopAtTheData) {
  // A short HATCH whose pattern line count and dash count are 0x7FFF: it returns with the first
  // truncation message after reading what the record holds, not 0x7FFF lines of zeros.
  for (const Release rel : {kAc1015, kAc1024}) {
    const BuiltRecord rec =
        entity_record(rel.family, rel.release, kTypeHatch, 0x2A, {}, [](Body& b) {
          write_gradient(b);
          // Not solid, so pattern data follows the style and pattern type: no paths, style 0, type
          // 1.
          b.bd(0).bd3({0, 0, 1}).t("X").b(false).b(false).bl(0).bs(0).bs(1);
          // Pattern angle 0, scale 1, no double pattern, then a line count of 0x7FFF, though only
          // one line is written.
          b.bd(0).bd(1).b(false).bs(0x7FFF);
          // One line whose dash count is 0x7FFF, with just two dashes, 1 and 2, before the body
          // ends.
          b.bd(0.5).bd2({0, 0}).bd2({0, 1}).bs(0x7FFF).bd(1).bd(2);
        });
    OpenedEntity e = open_entity(rec, rel);
    const DwgHatchData h = read_hatch(e.record.reader, rel.family, false);
    ASSERT_EQ(h.pattern_lines.size(), 1u);
    EXPECT_LE(h.pattern_lines[0].dash_lengths.size(), 3u);
    EXPECT_EQ(h.pattern_lines[0].dash_lengths[0], 1);
    const std::string message = first_message(e.record.reader);
    EXPECT_TRUE(message.starts_with("Parse error: Truncated DWG stream at bit")) << message;
  }
}

TEST(HatchReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1015, kAc1018, kAc1024}) {
    expect_every_cut_latches(
        rel, kTypeHatch,
        [](Body& b) {
          write_gradient(b);
          b.bd(2).bd3({0, 0, 1}).t("ANSI31").b(false).b(true).bl(2);
          write_edge_path(b, 1);
          // Flags 6 mark this path as derived, which is why a pixel size of 0.01 follows the
          // pattern data on the last line.
          write_polyline_path(b, 6);
          // Style, type, angle, scale and double pattern, then a count of one pattern line.
          b.bs(1).bs(1).bd(0.785).bd(2).b(true).bs(1);
          b.bd(1.5).bd2({1, 1}).bd2({0.5, 0.5}).bs(2).bd(0.25).bd(-0.125);
          b.bd(0.01).bl(1).rd2({1, 2});
        },
        [&](DwgMergedReader& r) { return read_hatch(r, rel.family, false); }, 300);
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
