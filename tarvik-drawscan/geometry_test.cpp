/*
 * Tests for the geometry and value helpers used by conversion: arc and sweep tessellation, bulge
 * segments, ellipse and spline sampling, lightweight polyline expansion, JSON number and point
 * formatting, colour and unit names, loop cleanup, and 2D affine transforms. Each test calls free
 * functions directly with hand-picked inputs, including NaN, infinity and degenerate shapes, and
 * checks point counts or coordinates within 1e-9.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvik-drawscan/affine.h"
#include "tarvik-drawscan/report_object.h"
#include "tarvik-drawscan/report_values.h"
#include "tarvik-drawscan/tessellation.h"

namespace drawscan {
namespace {


// The label is streamed into both checks, so a failure names the point being compared.
void expect_near(Point actual, Point expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST(Tessellation, SegmentCountsAreBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double sweep;
    std::size_t segments;
  } cases[] = {{0.01, 2}, {std::numbers::pi / 2, 12}, {2 * std::numbers::pi, 48}, {-std::numbers::pi, 24},
               {100 * 2 * std::numbers::pi, 720}, {nan, 2}, {inf, 720}, {0.0, 2}};
  for (const auto& c : cases) EXPECT_EQ(segment_count(c.sweep), c.segments) << c.sweep;
}

TEST(Tessellation, SweepNormalisationEndsOnHugeValues) {
  // sweep_above adds whole turns until the sweep exceeds the threshold: 0 becomes 2π, −10 becomes
  // −10 + 4π, and 1 stays as it is.
  EXPECT_NEAR(sweep_above(0.0, 1e-12), 2 * std::numbers::pi, 1e-12);
  EXPECT_NEAR(sweep_above(-10.0, 1e-12), -10.0 + 4 * std::numbers::pi, 1e-12);
  EXPECT_DOUBLE_EQ(sweep_above(1.0, 1e-12), 1.0);
  // Even −1e300 must land in (1e-12, 2π + 1e-12] instead of stepping through turns one at a time.
  const double huge = sweep_above(-1e300, 1e-12);
  EXPECT_GT(huge, 1e-12);
  EXPECT_LE(huge, 2 * std::numbers::pi + 1e-12);
  // sweep_below subtracts turns instead: π/2 drops to π/2 − 2π to get under −1e-9.
  EXPECT_NEAR(sweep_below(std::numbers::pi / 2, -1e-9), std::numbers::pi / 2 - 2 * std::numbers::pi, 1e-12);
  EXPECT_TRUE(std::isnan(sweep_above(std::nan(""), 0.0)));
}

TEST(Tessellation, FullCircleRepeatsItsFirstPoint) {
  // Centre (1,2), radius 3: 48 segments plus the repeated start give 49 points, starting at (4,2)
  // and reaching (1,5) at index 12, a counterclockwise quarter turn.
  const auto points = tessellate_arc({1, 2}, 3, 0, 2 * std::numbers::pi);
  ASSERT_EQ(points.size(), 49u);
  expect_near(points.front(), {4, 2}, "start");
  expect_near(points.back(), {4, 2}, "end");
  expect_near(points[12], {1, 5}, "quarter");
}

TEST(Tessellation, BulgeSegments) {
  std::vector<Point> half;
  // Bulge 1 is a half circle: 24 segments, and only the start and interior points are appended, so
  // the end vertex is left to the caller.
  bulge_arc_points(half, {0, 0}, {2, 0}, 1.0);
  ASSERT_EQ(half.size(), 24u);  // start + 23 interior points
  expect_near(half[0], {0, 0}, "start");
  expect_near(half[12], {1, -1}, "positive bulge passes below");

  std::vector<Point> negative;
  bulge_arc_points(negative, {0, 0}, {2, 0}, -1.0);
  expect_near(negative[12], {1, 1}, "negative bulge passes above");

  // A near-zero or NaN bulge is drawn straight, and only the start point is appended.
  for (const double bulge : {1e-10, std::nan("")}) {
    std::vector<Point> straight;
    bulge_arc_points(straight, {0, 0}, {2, 0}, bulge);
    EXPECT_EQ(straight.size(), 1u) << bulge;
  }
  std::vector<Point> degenerate;
  bulge_arc_points(degenerate, {1, 1}, {1, 1}, 1.0);
  // Coincident endpoints also append only the start.
  EXPECT_EQ(degenerate.size(), 1u);
}

TEST(Tessellation, EllipseSweeps) {
  // Major axis (2,0) with ratio 0.5 gives a minor radius of 1. Equal start and end parameters mean
  // a full sweep, so index 12, a quarter turn, is at (0,1).
  const auto full = tessellate_ellipse_arc(true, {0, 0}, {2, 0}, 0.5, 0, 0);
  ASSERT_EQ(full.size(), 49u);
  expect_near(full[12], {0, 1}, "minor axis");
  // Clockwise from 0 to pi/2 sweeps -3pi/2: 36 segments ending at the top.
  const auto clockwise = tessellate_ellipse_arc(false, {0, 0}, {2, 0}, 0.5, 0, std::numbers::pi / 2);
  ASSERT_EQ(clockwise.size(), 37u);
  expect_near(clockwise[12], {0, -1}, "clockwise passes below");
  expect_near(clockwise.back(), {0, 1}, "end");
}

TEST(Tessellation, SplineSamplingAndFallbacks) {
  const std::vector<Point> control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  // At t = 0.5 the clamped cubic is the Bernstein average (P0 + 3P1 + 3P2 + P3)/8: x = (0+3+9+4)/8
  // = 2 and y = (0+6+6+0)/8 = 1.5, checked at sample 16 of 33.
  const auto cubic = sample_spline(3, knots, control, {}, {});
  ASSERT_EQ(cubic.size(), 33u);
  expect_near(cubic.front(), {0, 0}, "first control point");
  EXPECT_NEAR(cubic.back().x, 4.0, 1e-6);
  EXPECT_NEAR(cubic.back().y, 0.0, 1e-6);
  expect_near(cubic[16], {2, 1.5}, "midpoint of the symmetric cubic");

  // Short or non-positive weights count as 1, so these match the plain curve.
  const std::vector<double> weights = {1.0, 0.0, -2.0};
  const auto weighted = sample_spline(3, knots, control, weights, {});
  ASSERT_EQ(weighted.size(), cubic.size());
  for (std::size_t i = 0; i < cubic.size(); ++i) expect_near(weighted[i], cubic[i], "weights");

  const std::vector<Point> three = {{0, 0}, {1, 1}, {2, 0}};
  const std::vector<Point> fit = {{5, 5}, {6, 6}};
  // With fewer control points than degree + 1, two or more fit points are returned, a single fit
  // point gives the control points back, and no points at all gives an empty result.
  EXPECT_EQ(sample_spline(3, knots, three, {}, fit), fit);
  EXPECT_EQ(sample_spline(3, knots, three, {}, std::vector<Point>{{5, 5}}), three);
  EXPECT_TRUE(sample_spline(3, knots, {}, {}, {}).empty());
  // Knots too short, or a degenerate range, fall back as well.
  EXPECT_EQ(sample_spline(3, std::vector<double>{0, 1}, control, {}, {}), control);
  EXPECT_EQ(sample_spline(3, std::vector<double>(8, 0.0), control, {}, {}), control);
  // A negative degree also returns the control points unchanged.
  EXPECT_EQ(sample_spline(-1, knots, control, {}, {}), control);
}

TEST(Tessellation, LightweightPolylinePoints) {
  // Each entry is x, y and the bulge of the segment leaving that vertex; the open list's last
  // bulge has no segment to shape.
  const std::vector<BulgePoint> open = {{0, 0, 1}, {2, 0, 5}};
  const auto half = lwpolyline_points(open, false);
  ASSERT_EQ(half.size(), 25u);
  expect_near(half.back(), {2, 0}, "last vertex appended, its bulge ignored");

  const std::vector<BulgePoint> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // A straight closed square still gives four points, with no repeated first point.
  EXPECT_EQ(lwpolyline_points(square, true).size(), 4u);
  EXPECT_EQ(lwpolyline_points(square, false).size(), 4u);
  // The closing segment of a closed list can be an arc.
  const std::vector<BulgePoint> lens = {{0, 0, 0}, {2, 0, 1}};
  EXPECT_EQ(lwpolyline_points(lens, true).size(), 25u);
  // An empty list gives no points, open or closed.
  EXPECT_TRUE(lwpolyline_points({}, true).empty());

  // The points are sized once to what is drawn: a bulge between vertices on one spot (drawn
  // straight) asks for no arc's room.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A thousand vertices on one spot with a huge bulge are drawn straight: 1000 points, with no arc
  // room reserved.
  const std::vector<BulgePoint> stacked(1000, BulgePoint{3, 3, 1e9});
  const std::vector<BulgePoint> mixed = {{0, 0, 0.4}, {1, 0, nan}, {1, 1, -2}, {1, 1, 1}, {0, 1, 0}};
  for (const auto* list : {&stacked, &mixed, &open, &lens}) {
    for (const bool closed : {false, true}) {
      const auto points = lwpolyline_points(*list, closed);
      EXPECT_EQ(points.capacity(), points.size()) << list->size() << ' ' << closed;
    }
  }
  EXPECT_EQ(lwpolyline_points(stacked, true).size(), 1000u);
}

// Halves round away from zero at four decimals (±0.00005 goes to ±0.0001). NaN and infinity in a
// point become 0.0, and a coordinate too large to round is written as null.
TEST(ReportValues, PointsRoundToFourDecimalsHalvesAwayFromZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto point_json = [](Point p) {
    std::string text;
    append_json_point(text, p);
    return text;
  };
  EXPECT_EQ(point_json({0.00005, -0.00005}), R"({"x":0.0001,"y":-0.0001})");
  EXPECT_EQ(point_json({1.23456789, 2}), R"({"x":1.2346,"y":2.0})");
  EXPECT_EQ(point_json({nan, std::numeric_limits<double>::infinity()}),
            R"({"x":0.0,"y":0.0})");
  EXPECT_EQ(point_json({1e306, 0}), R"({"x":null,"y":0.0})");
  EXPECT_EQ(number_json(nan).dump(), "null");
}

TEST(ReportValues, ColoursAndUnits) {
  // Each channel becomes two lowercase hex digits; palette entries 7 and 250 are looked up in the
  // ACI table.
  EXPECT_EQ(color_hex({1, 2, 255}), "#0102ff");
  EXPECT_EQ(color_hex(draftkit::ACI_COLORS[7]), "#ffffff");
  EXPECT_EQ(color_hex(draftkit::ACI_COLORS[250]), "#333333");
  const struct {
    std::int16_t code;
    const char* name;
  } units[] = {{1, "in"}, {2, "ft"}, {4, "mm"}, {5, "cm"}, {6, "m"},
               {7, "km"}, {0, "mm"}, {3, "mm"}, {8, "mm"}, {-1, "mm"}};
  for (const auto& u : units) EXPECT_EQ(units_name(u.code), u.name) << u.code;
}

TEST(ReportValues, LoopsDedupAndSortByArea) {
  const std::vector<Point> triangle = {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {0, 0}};
  // Only consecutive repeats are removed, so the closing return to (0,0) stays.
  EXPECT_EQ(dedup_points(triangle), (std::vector<Point>{{0, 0}, {1, 0}, {0, 1}, {0, 0}}));

  std::vector<std::vector<Point>> loops = {
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
      {{5, 5}, {6, 5}, {6, 6}, {5, 6}},
      {{0, 0}, {std::nan(""), 0}, {1, 1}},
  };
  // Loops are sorted by area, largest first and stable. The loop containing NaN goes last, and its
  // points are kept.
  sort_loops_by_area(loops);
  EXPECT_EQ(loops[0][1], (Point{10, 0}));
  EXPECT_EQ(loops[1][0], (Point{0, 0}));  // equal areas keep their order
  EXPECT_EQ(loops[2][0], (Point{5, 5}));
  EXPECT_EQ(loops[3].size(), 3u);
}

TEST(Affine, CompositionAndDerivedQuantities) {
  const Affine2D scale{{2, 0, 0, 3, 10, 20}};
  const Affine2D rotate{{0, 1, -1, 0, 0, 0}};
  // (1,0) rotates to (0,1), scales to (0,3), then shifts to (10,23).
  const Affine2D both = scale.compose(rotate);  // rotate first, then scale
  const Point p = both.apply({1, 0});
  EXPECT_DOUBLE_EQ(p.x, 10.0);
  EXPECT_DOUBLE_EQ(p.y, 23.0);
  // The length factor is the square root of the determinant's magnitude: √(2·3) = √6.
  EXPECT_DOUBLE_EQ(scale.length_factor(), std::sqrt(6.0));
  EXPECT_DOUBLE_EQ(rotate.rotation(), std::numbers::pi / 2);
  // Translation is ignored; only the 2×2 part must be the identity.
  EXPECT_TRUE((Affine2D{{1, 0, 0, 1, 5, 6}}).is_linear_identity());
  EXPECT_FALSE(scale.is_linear_identity());
}

}  // namespace
}  // namespace drawscan
