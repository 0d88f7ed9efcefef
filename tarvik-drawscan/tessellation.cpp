#include "tarvik-drawscan/tessellation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace drawscan {
namespace {

constexpr double kStep = std::numbers::pi / 24.0;
constexpr std::size_t kMaxSegments = 720;
constexpr std::size_t kMaxSplineSamples = 600;

}  // namespace

// Sweeps read from a file may be huge or not finite: adding whole turns one at a time could run
// for ever, so the sweep is first brought within one turn (fmod is exact); the result matches
// the repeated additions up to rounding.
double sweep_above(double sweep, double limit) noexcept {
  if (!std::isfinite(sweep) || sweep > limit) return sweep;
  double s = std::fmod(sweep, kTwoPi);
  while (!(s > limit)) s += kTwoPi;  // at most twice
  return s;
}

double sweep_below(double sweep, double limit) noexcept {
  if (!std::isfinite(sweep) || sweep < limit) return sweep;
  double s = std::fmod(sweep, kTwoPi);
  while (!(s < limit)) s -= kTwoPi;
  return s;
}

std::size_t segment_count(double sweep) noexcept {
  const double n = std::ceil(std::fabs(sweep) / kStep);
  if (!(n >= 2.0)) return 2;  // also NaN
  if (n > static_cast<double>(kMaxSegments)) return kMaxSegments;
  return static_cast<std::size_t>(n);
}

std::vector<Point> tessellate_arc(Point centre, double radius, double start, double sweep) {
  const std::size_t n = segment_count(sweep);
  std::vector<Point> points;
  points.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double a = start + sweep * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return points;
}

namespace {

// A bulged segment's arc: its chord and sweep, or none when the segment is drawn straight (no
// bulge or a NaN one, or ends too close together for an arc).
struct BulgeArc {
  double chord;
  double theta;
};

std::optional<BulgeArc> bulge_arc(Point start, Point end, double bulge) {
  if (!(std::fabs(bulge) >= 1e-9)) return std::nullopt;
  const double chord = std::hypot(end.x - start.x, end.y - start.y);
  if (!(chord >= 1e-12)) return std::nullopt;
  return BulgeArc{chord, 4.0 * std::atan(bulge)};
}

}  // namespace

void bulge_arc_points(std::vector<Point>& out, Point start, Point end, double bulge) {
  out.push_back(start);
  const std::optional<BulgeArc> arc = bulge_arc(start, end, bulge);
  if (!arc) return;
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  const double chord = arc->chord;
  const double theta = arc->theta;
  const double radius = chord / (2.0 * std::fabs(std::sin(theta / 2.0)));
  const double sigma = std::signbit(bulge) ? -1.0 : 1.0;
  const double h = sigma * std::cos(theta / 2.0) * radius;
  const double cx = (start.x + end.x) / 2.0 - dy * h / chord;
  const double cy = (start.y + end.y) / 2.0 + dx * h / chord;
  const double alpha = std::atan2(start.y - cy, start.x - cx);
  const std::size_t n = segment_count(theta);
  for (std::size_t i = 1; i < n; ++i) {
    const double a = alpha + theta * static_cast<double>(i) / static_cast<double>(n);
    out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
}

std::vector<Point> tessellate_ellipse_arc(bool counter_clockwise, Point centre, Point major_axis,
                                          double ratio, double start_param, double end_param) {
  double sweep = end_param - start_param;
  sweep = counter_clockwise ? sweep_above(sweep, 1e-9) : sweep_below(sweep, -1e-9);
  const std::size_t n = segment_count(sweep);
  const double mx = major_axis.x;
  const double my = major_axis.y;
  std::vector<Point> points;
  points.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double t = start_param + sweep * static_cast<double>(i) / static_cast<double>(n);
    const double c = std::cos(t);
    const double s = std::sin(t);
    points.push_back(
        {centre.x + mx * c - my * ratio * s, centre.y + my * c + mx * ratio * s});
  }
  return points;
}

std::vector<Point> sample_spline(int degree, std::span<const double> knots,
                                 std::span<const Point> control_points,
                                 std::span<const double> weights,
                                 std::span<const Point> fit_points) {
  const std::size_t count = control_points.size();
  const auto fallback = [&] {
    if (fit_points.size() >= 2) return std::vector<Point>(fit_points.begin(), fit_points.end());
    return std::vector<Point>(control_points.begin(), control_points.end());
  };
  if (degree < 0 || count < 2) return fallback();
  const auto p = static_cast<std::size_t>(degree);
  // p < count keeps every index below within the knot and control lists.
  if (p >= count || knots.size() < count + p + 1) return fallback();
  const double u_start = knots[p];
  const double u_end = knots[count];
  if (!(u_start < u_end)) return fallback();

  const std::size_t m = std::min(8 * count, kMaxSplineSamples);
  struct Homogeneous {
    double x, y, w;
  };
  std::vector<Homogeneous> d(p + 1);
  std::vector<Point> points;
  points.reserve(m + 1);
  for (std::size_t i = 0; i <= m; ++i) {
    const double u = i < m ? u_start + (u_end - u_start) * static_cast<double>(i) /
                                           static_cast<double>(m)
                           : u_end - (u_end - u_start) * 1e-9;
    std::size_t j = p;
    while (j + 1 < count && u >= knots[j + 1]) ++j;
    if (j >= count) j = count - 1;
    for (std::size_t k = 0; k <= p; ++k) {
      const std::size_t index = j - p + k;
      double w = 1.0;
      if (index < weights.size() && weights[index] > 0.0) w = weights[index];
      const Point& cp = control_points[index];
      d[k] = {cp.x * w, cp.y * w, w};
    }
    for (std::size_t r = 1; r <= p; ++r) {
      for (std::size_t k = p; k >= r; --k) {
        const double lo = knots[j - p + k];
        const double denom = knots[j + 1 + k - r] - lo;
        const double alpha = std::fabs(denom) < 1e-12 ? 0.0 : (u - lo) / denom;
        d[k] = {(1.0 - alpha) * d[k - 1].x + alpha * d[k].x,
                (1.0 - alpha) * d[k - 1].y + alpha * d[k].y,
                (1.0 - alpha) * d[k - 1].w + alpha * d[k].w};
      }
    }
    const Homogeneous& s = d[p];
    if (std::fabs(s.w) < 1e-12) {
      points.push_back({s.x, s.y});
    } else {
      points.push_back({s.x / s.w, s.y / s.w});
    }
  }
  return points;
}

std::vector<Point> lwpolyline_points(std::span<const BulgePoint> vertices, bool closed) {
  std::vector<Point> points;
  const std::size_t n = vertices.size();
  if (n == 0) return points;
  const auto at = [&](std::size_t i) { return Point{vertices[i].x, vertices[i].y}; };
  // Sized once, to the points bulge_arc_points will add (grown by doubling, a long bulged
  // polyline's points held one and a half times their size while they moved). Counted by the same
  // rule, not from the bulges alone: vertices on top of each other with large bulges would
  // otherwise ask for dozens of times the room they take.
  std::size_t count = closed ? 0 : 1;
  for (std::size_t i = 0; i < (closed ? n : n - 1); ++i) {
    const std::optional<BulgeArc> arc = bulge_arc(at(i), at((i + 1) % n), vertices[i].bulge);
    count += arc ? segment_count(arc->theta) : 1;
  }
  points.reserve(count);
  if (closed) {
    for (std::size_t j = 1; j <= n; ++j) {
      bulge_arc_points(points, at(j - 1), at(j % n), vertices[j - 1].bulge);
    }
  } else {
    for (std::size_t i = 1; i < n; ++i) {
      bulge_arc_points(points, at(i - 1), at(i), vertices[i - 1].bulge);
    }
    points.push_back(at(n - 1));
  }
  return points;
}

}  // namespace drawscan
