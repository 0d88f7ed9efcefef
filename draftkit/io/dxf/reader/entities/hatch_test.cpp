/*
 * Tests the HATCH and MPOLYGON reader by building group-code text with dxf_text, reading one
 * entity through read_one with a lambda over read_hatch_entity, and checking the resulting Hatch.
 * The bool argument selects MPOLYGON handling. An optional DxfVersion changes how a 97 after
 * spline control points is read. One case runs a whole drawing through DxfReader, so the header's
 * release has to reach hatches in both the BLOCKS and ENTITIES sections.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

auto hatch_reader = [](SectionReader& r) { return read_hatch_entity(r, false); };
// The readers differ only in the flag; with true, codes after the AcDbMPolygon marker fill polygon
// fields, as GradientAndPolygon shows.
auto mpolygon_reader = [](SectionReader& r) { return read_hatch_entity(r, true); };

// Both at() calls throw std::out_of_range for a missing path or edge, and std::get throws
// std::bad_variant_access when the edge holds another kind, so a wrong shape fails the test.
template <class T>
const T& edge(const Hatch& hatch, std::size_t path, std::size_t index) {
  return std::get<T>(hatch.boundary_paths.at(path).edges.at(index).value);
}

TEST(HatchReader, EmptyRecordIsASolidFill) {
  const Hatch hatch = read_one(std::string(), hatch_reader);
  EXPECT_EQ(hatch.pattern_name, "SOLID");
  EXPECT_TRUE(hatch.is_solid);
  EXPECT_EQ(hatch.pattern_type, 1);
  EXPECT_EQ(hatch.pattern_scale, 1.0);
  EXPECT_EQ(hatch.normal, Vector3::unit_z());
  EXPECT_TRUE(hatch.boundary_paths.empty());
}

TEST(HatchReader, ColoursElevationAndNormal) {
  // A 420 true colour wins over a 62 index whichever comes first; 255 in 420 is rgb(0, 0, 255).
  EXPECT_EQ(read_one(dxf_text({{420, "255"}, {62, "1"}}), hatch_reader).common.color, Color::rgb(0, 0, 255));
  EXPECT_EQ(read_one(dxf_text({{62, "1"}, {420, "255"}}), hatch_reader).common.color, Color::rgb(0, 0, 255));
  // Elevation is taken from the 30 only after both 10 and 20 are given, so a 10 followed straight
  // by 30 leaves it at 0; once a 92 has been read the same three codes no longer set it.
  EXPECT_EQ(read_one(dxf_text({{10, "0"}, {30, "5"}}), hatch_reader).elevation, 0.0);
  EXPECT_EQ(read_one(dxf_text({{10, "0"}, {20, "0"}, {30, "5"}}), hatch_reader).elevation, 5.0);
  EXPECT_EQ(read_one(dxf_text({{92, "1"}, {10, "0"}, {20, "0"}, {30, "5"}}), hatch_reader).elevation, 0.0);
  // Without a 230 the normal's Z is 0 and X and Y stay as written, not rescaled to unit length.
  EXPECT_EQ(read_one(dxf_text({{210, "0.5"}, {220, "0.5"}}), hatch_reader).normal, (Vector3{0.5, 0.5, 0}));
}

TEST(HatchReader, PatternLinesAndDashes) {
  // 78 declares two pattern lines; each collects 53 angle, 43/44 base, 45/46 offset and a 79 dash
  // count with its 49 dashes. The 79 promises three dashes but the 47 after two ends the list and
  // sets the pixel size.
  const Hatch hatch = read_one(
      dxf_text({{2, "ANSI31"}, {70, "0"}, {52, "45"}, {78, "2"}, {53, "45"}, {43, "1"}, {44, "2"}, {45, "3"},
                {46, "4"}, {79, "3"}, {49, "0.5"}, {49, "-0.25"}, {47, "7"}}),
      hatch_reader);
  EXPECT_EQ(hatch.pattern_name, "ANSI31");
  EXPECT_FALSE(hatch.is_solid);
  EXPECT_DOUBLE_EQ(hatch.pattern_angle, std::numbers::pi / 4);
  ASSERT_EQ(hatch.pattern_lines.size(), 2u);
  const HatchPatternLine& first = hatch.pattern_lines[0];
  EXPECT_DOUBLE_EQ(first.angle, std::numbers::pi / 4);
  EXPECT_EQ(first.base_point, (Vector2{1, 2}));
  EXPECT_EQ(first.offset, (Vector2{3, 4}));
  EXPECT_EQ(first.dash_lengths, (std::vector<double>{0.5, -0.25}));
  EXPECT_TRUE(hatch.pattern_lines[1].dash_lengths.empty());  // missing line: all zero
  EXPECT_EQ(hatch.pixel_size, 7.0);
}

TEST(HatchReader, PolylinePathWithBulges) {
  // 92 = 2 makes a polyline path, 72 = 1 means each vertex carries a 42 bulge, 73 = 1 closes it,
  // 93 counts three vertices, and 97 = 1 with a 330 names one source boundary.
  const Hatch hatch = read_one(
      dxf_text({{91, "1"}, {92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"}, {42, "0.5"},
                {10, "1"}, {20, "0"}, {42, "0"}, {10, "1"}, {20, "1"}, {42, "-1"}, {97, "1"}, {330, "2F"}}),
      hatch_reader);
  ASSERT_EQ(hatch.boundary_paths.size(), 1u);
  const auto& poly = edge<BoundaryEdge::Polyline>(hatch, 0, 0);
  EXPECT_TRUE(poly.closed);
  ASSERT_EQ(poly.vertices.size(), 3u);
  EXPECT_EQ(poly.vertices[0].bulge, 0.5);
  EXPECT_EQ(poly.vertices[2].bulge, -1.0);
  EXPECT_EQ(hatch.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x2F)}));
  EXPECT_EQ(hatch.boundary_paths[0].flags, 2u);

  // Without the bulge flag the first 42 ends the vertices.
  const Hatch flat = read_one(dxf_text({{92, "2"}, {72, "0"}, {73, "0"}, {93, "2"}, {10, "0"}, {20, "0"},
                                        {42, "0"}, {10, "1"}, {20, "0"}}),
                              hatch_reader);
  EXPECT_EQ(edge<BoundaryEdge::Polyline>(flat, 0, 0).vertices.size(), 1u);
}

TEST(HatchReader, EdgePathsAndSourceBoundaries) {
  // 93 declares four edges, but the second 92 starts a new path after two, so the count does not
  // force reading. The elliptic arc (72 = 3) has no 11/21, 40 or 73, so its axis, ratio and
  // direction keep their defaults, while the circular arc's 50/51 degrees become radians.
  const Hatch hatch = read_one(
      dxf_text({{92, "1"}, {93, "4"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {72, "2"}, {10, "1"},
                {20, "1"}, {40, "2"}, {50, "90"}, {51, "180"}, {73, "0"}, {97, "1"}, {330, "2F"}, {92, "1"},
                {72, "3"}, {10, "5"}, {20, "6"}, {50, "90"}, {51, "180"}, {97, "0"}, {72, "5"}, {47, "1"}}),
      hatch_reader);
  ASSERT_EQ(hatch.boundary_paths.size(), 2u);
  EXPECT_EQ(hatch.boundary_paths[0].edges.size(), 2u);
  EXPECT_EQ(hatch.boundary_paths[1].edges.size(), 1u);
  EXPECT_EQ(hatch.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x2F)}));
  EXPECT_EQ(edge<BoundaryEdge::Line>(hatch, 0, 0).end, (Vector2{1, 0}));
  const auto& circle = edge<BoundaryEdge::CircularArc>(hatch, 0, 1);
  EXPECT_DOUBLE_EQ(circle.start_angle, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(circle.end_angle, std::numbers::pi);
  EXPECT_FALSE(circle.counter_clockwise);
  const auto& ellipse = edge<BoundaryEdge::EllipticArc>(hatch, 1, 0);
  EXPECT_EQ(ellipse.start_angle, 90.0);  // elliptic angles keep the file's numbers
  EXPECT_EQ(ellipse.end_angle, 180.0);
  EXPECT_EQ(ellipse.major_axis, (Vector2{1, 0}));
  EXPECT_EQ(ellipse.ratio, 1.0);
  EXPECT_TRUE(ellipse.counter_clockwise);
  EXPECT_EQ(hatch.pixel_size, 1.0);  // 72 = 5 read nothing

  // A path without edges is dropped and hands its source handles on.
  const Hatch moved = read_one(dxf_text({{92, "1"}, {97, "1"}, {330, "A"}, {92, "1"}, {72, "1"}}), hatch_reader);
  ASSERT_EQ(moved.boundary_paths.size(), 1u);
  EXPECT_EQ(moved.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0xA)}));
}

TEST(HatchReader, SplineEdges) {
  // 94 is the degree, 95 and 96 count eight 40 knots and four 10/20 control points, 97 = 2 counts
  // the 11/21 fit points, and 12/22 and 13/23 give the tangents.
  const Hatch hatch = read_one(
      dxf_text({{92, "1"}, {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"}, {40, "0"}, {40, "0"},
                {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"},
                {20, "1"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "1"}, {97, "2"}, {11, "0"}, {21, "0"}, {11, "3"},
                {21, "1"}, {12, "1"}, {22, "0"}, {13, "0"}, {23, "1"}}),
      hatch_reader);
  const auto& spline = edge<BoundaryEdge::Spline>(hatch, 0, 0);
  EXPECT_EQ(spline.degree, 3);
  EXPECT_EQ(spline.knots.size(), 8u);
  ASSERT_EQ(spline.control_points.size(), 4u);
  EXPECT_EQ(spline.control_points[3].weight, 1.0);
  EXPECT_EQ(spline.fit_points.size(), 2u);
  EXPECT_EQ(spline.start_tangent, (Vector2{1, 0}));
  EXPECT_EQ(spline.end_tangent, (Vector2{0, 1}));

  // Before AC1024 a 97 without fit points after it is the path's source-boundary count.
  const auto old_reader = [](SectionReader& r) { return read_hatch_entity(r, false, DxfVersion::AC1018); };
  // At AC1018 this 97 is followed by a 330, so it becomes the path's source-boundary count and the
  // spline gets no fit points.
  const Hatch old = read_one(dxf_text({{92, "1"}, {72, "4"}, {96, "1"}, {10, "1"}, {20, "2"}, {97, "1"},
                                       {330, "2F"}}),
                             old_reader);
  EXPECT_TRUE(edge<BoundaryEdge::Spline>(old, 0, 0).fit_points.empty());
  EXPECT_EQ(old.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x2F)}));
  // From AC1024 the 97 always belongs to the spline.
  const auto new_reader = [](SectionReader& r) { return read_hatch_entity(r, false, DxfVersion::AC1024); };
  // At AC1024 the 97 = 0 is the spline's, so the 12/22 after it is still its start tangent and
  // only the second 97 counts source boundaries.
  const Hatch fresh = read_one(dxf_text({{92, "1"}, {72, "4"}, {96, "1"}, {10, "1"}, {20, "2"}, {97, "0"},
                                         {12, "1"}, {22, "1"}, {97, "1"}, {330, "2F"}}),
                               new_reader);
  EXPECT_EQ(edge<BoundaryEdge::Spline>(fresh, 0, 0).start_tangent, (Vector2{1, 1}));
  EXPECT_EQ(fresh.boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x2F)}));
}

// The section readers hand the drawing's release to the hatch reader: from AC1024 on a spline edge
// always carries its fit-point count, so a 97 right after the control points belongs to the
// spline even when no fit point follows it; before, such a 97 is left to the path.
TEST(HatchReader, SectionsPassTheDrawingRelease) {
  // The same hatch goes into block B and into ENTITIES after a HEADER that sets $ACADVER. In it,
  // 97 = 0 follows the only control point, and 13/23 gives an end tangent before 97 = 1 and the
  // 330.
  const auto drawing = [](std::string_view release) {
    const std::string hatch =
        dxf_text({{0, "HATCH"}, {8, "0"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "4"}, {94, "1"}, {96, "1"},
                  {10, "1"}, {20, "2"}, {97, "0"}, {13, "1"}, {23, "1"}, {97, "1"}, {330, "2F"}, {75, "0"}});
    return dxf_text({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, release}, {0, "ENDSEC"},
                     {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "A0"}, {8, "0"}, {2, "B"}, {70, "0"},
                     {10, "0"}, {20, "0"}, {30, "0"}}) +
           hatch +
           dxf_text({{0, "ENDBLK"}, {5, "A1"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) +
           hatch + dxf_text({{0, "ENDSEC"}, {0, "EOF"}});
  };
  struct Case {
    std::string_view release;
    Vector2 end_tangent;  // read only when the 97 was the spline's
  };
  // AC1027 and AC1032 come after AC1024, so the end tangent is read. At AC1018 the first 97 goes
  // to the path and the tangent stays zero, yet the 330 still lands on the path.
  for (const Case& c : {Case{"AC1027", {1, 1}}, Case{"AC1032", {1, 1}}, Case{"AC1018", {0, 0}}}) {
    auto stream = open_dxf_stream(drawing(c.release));
    ASSERT_TRUE(stream);
    auto document = DxfReader(std::move(*stream)).read();
    ASSERT_TRUE(document) << document.error().message();
    std::size_t hatches = 0;
    for (const auto& entity : document->entities) {
      const Hatch* hatch = entity->get_if<Hatch>();
      if (hatch == nullptr) continue;
      ++hatches;  // one in the block, one in model space
      ASSERT_EQ(hatch->boundary_paths.size(), 1u) << c.release;
      EXPECT_EQ(edge<BoundaryEdge::Spline>(*hatch, 0, 0).end_tangent, c.end_tangent) << c.release;
      EXPECT_EQ(hatch->boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x2F)})) << c.release;
    }
    EXPECT_EQ(hatches, 2u) << c.release;
  }
}

TEST(HatchReader, OverstatedCountsEndAtTheInput) {
  // Each of these ends at once without reserving for the count.
  for (const auto& text : {dxf_text({{98, "2000000000"}}), dxf_text({{98, "2000000000"}, {10, "1"}}),
                           dxf_text({{92, "2"}, {93, "2000000000"}, {10, "1"}, {20, "2"}}),
                           dxf_text({{92, "1"}, {72, "4"}, {95, "2000000000"}, {96, "2000000000"}}),
                           dxf_text({{97, "2000000000"}, {330, "1"}})}) {
    const Hatch hatch = read_one(text, hatch_reader);
    EXPECT_TRUE(hatch.seed_points.empty());
  }
  // A source-boundary count never swallows the next record; it does consume other codes.
  std::string next;
  // The count of 2 claims the 330 and the 75 after it, so hatch_style keeps 0. The group-0 LINE
  // still ends the entity and comes back through next.
  const Hatch bounded = read_one(dxf_text({{97, "2"}, {330, "1A"}, {75, "1"}, {97, "5"}, {0, "LINE"}}),
                                 hatch_reader, &next);
  EXPECT_EQ(bounded.hatch_style, 0);
  EXPECT_EQ(next, "LINE");

  // 98 declares three seeds, but the 47 after two points ends the list and sets the pixel size.
  const Hatch seeds = read_one(dxf_text({{98, "3"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {47, "2"}}),
                               hatch_reader);
  EXPECT_EQ(seeds.seed_points, (std::vector<Vector2>{{1, 2}, {3, 4}}));
  EXPECT_EQ(seeds.pixel_size, 2.0);
}

TEST(HatchReader, GradientAndPolygon) {
  // Each 463 opens a gradient colour whose 63 or 421 follows. The 421 before the first 463 does
  // not reach the first colour, which stays index 5. In the second colour, 421 = 16711680
  // (0xFF0000) wins over the later 63.
  const Hatch hatch = read_one(dxf_text({{450, "1"}, {460, "45"}, {421, "5"}, {463, "0"}, {63, "5"}, {463, "1"},
                                         {421, "16711680"}, {63, "3"}, {470, "LINEAR"}, {47, "3"}}),
                               hatch_reader);
  EXPECT_TRUE(hatch.gradient_enabled);
  EXPECT_EQ(hatch.gradient_angle, 45.0);
  ASSERT_EQ(hatch.gradient_colors.size(), 2u);
  EXPECT_EQ(hatch.gradient_colors[0].color, Color::index(5));
  EXPECT_EQ(hatch.gradient_colors[1].color, Color::rgb(255, 0, 0));
  EXPECT_EQ(hatch.gradient_name, "LINEAR");
  EXPECT_EQ(hatch.pixel_size, 3.0);

  // Read as MPOLYGON, the 62 after the marker is the fill colour and 11/21 the offset. The hatch
  // reader lets that 62 overwrite the entity colour and leaves the offset at zero.
  const std::string record = dxf_text({{62, "3"}, {100, "AcDbMPolygon"}, {62, "1"}, {11, "4"}, {21, "5"}});
  const Hatch polygon = read_one(record, mpolygon_reader);
  EXPECT_TRUE(polygon.is_mpolygon);
  EXPECT_EQ(polygon.mpolygon_fill_color, Color::index(1));
  EXPECT_EQ(polygon.common.color, Color::index(3));
  EXPECT_EQ(polygon.mpolygon_offset, (Vector2{4, 5}));
  const Hatch as_hatch = read_one(record, hatch_reader);
  EXPECT_EQ(as_hatch.common.color, Color::index(1));
  EXPECT_EQ(as_hatch.mpolygon_offset, Vector2{});
}

}  // namespace
}  // namespace draftkit::dxf
