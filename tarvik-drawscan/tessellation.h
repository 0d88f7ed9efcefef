// Curves flattened to point lists for the report, which has no curve types besides full circles
// and arcs under a linear-identity transform. The step is fixed in angle (pi/24 per segment,
// 2 to 720 segments), so every curve stays bounded whatever the file says.
#pragma once

#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

#include "draftkit/types/vector.h"

namespace drawscan {

using Point = draftkit::Vector2;

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A polyline vertex in its entity's own coordinates.
struct BulgePoint {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
};

// The sweep plus or minus whole turns until it is above (below) the limit, as repeated additions
// of 2*pi would give; values that are not finite come back unchanged.
double sweep_above(double sweep, double limit) noexcept;
double sweep_below(double sweep, double limit) noexcept;

// Segments for a sweep: ceil(|s| / (pi/24)) clamped to [2, 720]; a NaN sweep gives 2.
std::size_t segment_count(double sweep) noexcept;

std::vector<Point> tessellate_arc(Point centre, double radius, double start, double sweep);

// Appends the start point and, for an arc segment, its interior points; the end point is left
// to the caller (the next segment's start or the polyline's last vertex).
void bulge_arc_points(std::vector<Point>& out, Point start, Point end, double bulge);

std::vector<Point> tessellate_ellipse_arc(bool counter_clockwise, Point centre, Point major_axis,
                                          double ratio, double start_param, double end_param);

// De Boor evaluation in homogeneous coordinates; falls back to the fit points (at least 2) or the
// control points when the knot vector cannot describe the curve.
std::vector<Point> sample_spline(int degree, std::span<const double> knots,
                                 std::span<const Point> control_points,
                                 std::span<const double> weights, std::span<const Point> fit_points);

// Vertices with bulges to points; a closed list does not repeat its first vertex but its closing
// segment may be an arc.
std::vector<Point> lwpolyline_points(std::span<const BulgePoint> vertices, bool closed);

}  // namespace drawscan
