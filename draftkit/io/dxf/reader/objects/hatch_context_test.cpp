/*
 * Tests for read_hatch_context_data, which builds a HatchContextData from values filed under the
 * hatch subclass in a SubclassValueBag and draws any padded entries from an ObjectPadding budget.
 * Each test fills a bag through hatch_from, reads it, and checks the pattern lines, loops and
 * boundary edges, and sometimes the values the reader left in the bag. The cases cover counts that
 * claim more items than are written: capping, padding with zero values, and skipping edges of
 * unknown type. The last case bounds everything padded across nested loops by kObjectPaddingLimit.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/objects/context_data.h"

namespace draftkit::dxf {
namespace {

using HatchValues = std::vector<std::pair<int, std::string>>;

// The hatch context of `values` filed under the hatch subclass, read with a fresh budget; `bag`
// receives what is left.
HatchContextData hatch_from(const HatchValues& values, SubclassValueBag* left = nullptr) {
  // Every value is filed under the hatch subclass, in the order given, for the reader to take.
  SubclassValueBag bag;
  for (const auto& [code, text] : values) bag.insert("AcDbHatchObjectContextData", code, text);
  ReadPadding read;
  ObjectPadding padding(read);
  HatchContextData hatch = read_hatch_context_data(bag, padding);
  // The bag is moved out after the read, so the caller sees only the values the reader did not
  // take.
  if (left != nullptr) *left = std::move(bag);
  return hatch;
}

const std::vector<BoundaryEdge>& loop_edges(const HatchLoopContext& loop) {
  // Static so the returned reference stays valid. When a loop has no boundary path, the test
  // records a failure and gets an empty list, so later size checks fail instead of reading through
  // nothing.
  static const std::vector<BoundaryEdge> kNone;
  EXPECT_TRUE(loop.boundary_path.has_value());
  return loop.boundary_path ? loop.boundary_path->edges : kNone;
}

TEST(HatchContextData, PatternLinesAreCappedAndPadded) {
  // 78 claims two pattern lines. The first takes 53 (90 degrees, read as pi/2), base point 1,2,
  // offset 3,4 and 79, which claims 20000 dashes: it is capped at 10000, and the single 49 is
  // followed by zeros. The second line ends with angle 0 and no dashes. Base point 10 and 30 with
  // no 20 gives y 0, and the loop count -1 gives no loops.
  const HatchContextData hatch = hatch_from({{78, "2"},
                                             {53, "90"},
                                             {43, "1"},
                                             {44, "2"},
                                             {45, "3"},
                                             {46, "4"},
                                             {79, "20000"},
                                             {49, "0.5"},
                                             {40, "2"},
                                             {10, "7"},
                                             {30, "8"},
                                             {90, "-1"}});
  ASSERT_EQ(hatch.pattern_lines.size(), 2u);
  const HatchContextPatternLine& first = hatch.pattern_lines[0];
  EXPECT_DOUBLE_EQ(first.angle, std::numbers::pi / 2);
  EXPECT_EQ(first.base_point, (Vector2{1, 2}));
  EXPECT_EQ(first.offset, (Vector2{3, 4}));
  ASSERT_EQ(first.dash_lengths.size(), 10000u);
  EXPECT_EQ(first.dash_lengths[0], 0.5);
  EXPECT_EQ(first.dash_lengths[1], 0.0);
  EXPECT_EQ(hatch.pattern_lines[1].angle, 0.0);
  EXPECT_TRUE(hatch.pattern_lines[1].dash_lengths.empty());
  EXPECT_EQ(hatch.scale, 2.0);
  EXPECT_EQ(hatch.base_point, (Vector3{7, 0, 8}));
  EXPECT_TRUE(hatch.loops.empty());
}

TEST(HatchContextData, LoopsTakeOnlyTheValuesOfTheirShape) {
  SubclassValueBag left;
  // The count 90 4 gives four loops. Loop 0 has flag_290 set and no boundary path. Loop 1 claims
  // five edges, but type 5 and the non-integer type 1.0 yield none, which leaves a line and two
  // arcs. Loop 2 is a closed polyline without bulges that claims two vertices and writes one. Loop
  // 3 is a spline of degree 3.
  const HatchContextData hatch = hatch_from({{40, "1"},  // scale and base point come first
                                             {10, "0"},
                                             {20, "0"},
                                             {90, "4"},
                                             // no geometry: takes no 72, 73 or 93
                                             {90, "0"},
                                             {290, "1"},
                                             // edges: line, unknown type 5, "1.0", circular and elliptic arcs
                                             {90, "1"},
                                             {290, "0"},
                                             {93, "5"},
                                             {72, "1"},
                                             {10, "1"},
                                             {20, "2"},
                                             {11, "3"},
                                             {21, "4"},
                                             {72, "5"},
                                             {72, "1.0"},
                                             {72, "2"},
                                             {10, "5"},
                                             {20, "0"},
                                             {40, "1"},
                                             {50, "0"},
                                             {51, "90"},
                                             {73, "1"},
                                             {72, "3"},
                                             {10, "0"},
                                             {20, "0"},
                                             {50, "0"},
                                             {51, "90"},
                                             {73, "0"},
                                             // a polyline without bulges leaves the 42 alone
                                             {90, "2"},
                                             {290, "0"},
                                             {72, "0"},
                                             {73, "1"},
                                             {93, "2"},
                                             {10, "8"},
                                             {20, "9"},
                                             {42, "0.5"},
                                             // a spline: not rational, no fit points
                                             {90, "0"},
                                             {93, "1"},
                                             {72, "4"},
                                             {94, "3"},
                                             {73, "0"},
                                             {95, "1"},
                                             {96, "2"},
                                             {12, "6"}},
                                            &left);
  ASSERT_EQ(hatch.loops.size(), 4u);
  EXPECT_TRUE(hatch.loops[0].flag_290);
  EXPECT_FALSE(hatch.loops[0].boundary_path.has_value());

  const auto& edges = loop_edges(hatch.loops[1]);
  ASSERT_EQ(edges.size(), 3u);
  const auto* line = std::get_if<BoundaryEdge::Line>(&edges[0].value);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->start, (Vector2{1, 2}));
  EXPECT_EQ(line->end, (Vector2{3, 4}));
  const auto* arc = std::get_if<BoundaryEdge::CircularArc>(&edges[1].value);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->center, (Vector2{5, 0}));
  EXPECT_EQ(arc->start_angle, 0.0);
  // The circular arc's angles are turned into radians, while the elliptic arc below keeps its 90
  // degrees.
  EXPECT_DOUBLE_EQ(arc->end_angle, std::numbers::pi / 2);
  EXPECT_TRUE(arc->counter_clockwise);
  const auto* ellipse = std::get_if<BoundaryEdge::EllipticArc>(&edges[2].value);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->start_angle, 0.0);
  EXPECT_EQ(ellipse->end_angle, 90.0);
  EXPECT_FALSE(ellipse->counter_clockwise);

  const auto& polyline_edges = loop_edges(hatch.loops[2]);
  ASSERT_EQ(polyline_edges.size(), 1u);
  const auto* polyline = std::get_if<BoundaryEdge::Polyline>(&polyline_edges[0].value);
  ASSERT_NE(polyline, nullptr);
  EXPECT_TRUE(polyline->closed);
  ASSERT_EQ(polyline->vertices.size(), 2u);
  EXPECT_EQ(polyline->vertices[0].location, (Vector2{8, 9}));
  // The missing second vertex is padded. With the bulge flag 72 at 0, neither vertex takes the 42,
  // which is still in the bag.
  EXPECT_EQ(polyline->vertices[0].bulge, 0.0);
  EXPECT_EQ(polyline->vertices[1].bulge, 0.0);
  EXPECT_EQ(left.take_f64("AcDbHatchObjectContextData", 42), 0.5);

  const auto& spline_edges = loop_edges(hatch.loops[3]);
  ASSERT_EQ(spline_edges.size(), 1u);
  const auto* spline = std::get_if<BoundaryEdge::Spline>(&spline_edges[0].value);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->degree, 3);
  // One knot and two control points are claimed but none are written. Both are padded, with weight
  // 1.0 because the spline is not rational.
  EXPECT_EQ(spline->knots.size(), 1u);
  ASSERT_EQ(spline->control_points.size(), 2u);
  EXPECT_EQ(spline->control_points[0].weight, 1.0);
  EXPECT_EQ(spline->control_points[1].weight, 1.0);
  EXPECT_TRUE(spline->fit_points.empty());
  EXPECT_EQ(spline->start_tangent, Vector2{});
  // The start tangent stays zero and the 12 is left in the bag.
  EXPECT_EQ(left.take_f64("AcDbHatchObjectContextData", 12), 6.0);
}

// Counts what the reader built: one entry per loop, one per edge and one per polyline vertex,
// padded ones included.
std::size_t created_entries(const HatchContextData& hatch) {
  std::size_t entries = hatch.loops.size();
  for (const HatchLoopContext& loop : hatch.loops) {
    if (!loop.boundary_path) continue;
    for (const BoundaryEdge& edge : loop.boundary_path->edges) {
      ++entries;
      if (const auto* polyline = std::get_if<BoundaryEdge::Polyline>(&edge.value)) {
        entries += polyline->vertices.size();
      }
    }
  }
  return entries;
}

TEST(HatchContextData, NestedClaimsCreateNoMoreThanTheObjectBudget) {
  // 1,000 loops written, each a polyline claiming 100,000 vertices that are not there, inside a
  // count that claims 100,000 loops (or only the loops written).
  for (const char* loop_count : {"100000", "1000"}) {
    HatchValues values{{90, loop_count}};
    for (int i = 0; i < 1000; ++i) {
      // Each loop written is 90 2 (a polyline), 72 0 and a 93 that claims 100000 vertices, with no
      // vertex values.
      values.insert(values.end(), {{90, "2"}, {72, "0"}, {93, "100000"}});
    }
    const HatchContextData hatch = hatch_from(values);
    const std::size_t written = 1000 + 1000;  // loops and their polyline edges
    // Everything written may be built. The padding for the claimed loops and vertices may together
    // add at most kObjectPaddingLimit entries, however the claims are nested.
    EXPECT_LE(created_entries(hatch), written + kObjectPaddingLimit) << loop_count;
    // All 1000 written loops are kept, whether the count claims 1000 or 100000.
    EXPECT_GE(hatch.loops.size(), 1000u);
  }
}

}  // namespace
}  // namespace draftkit::dxf
