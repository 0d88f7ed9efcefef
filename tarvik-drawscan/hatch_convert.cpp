/*
 * Turns hatch and solid entities into "hatch" report objects. Each boundary path's edges are
 * flattened into one point list: lines give their endpoints, and arcs, elliptic arcs, splines and
 * bulge polylines are tessellated by shared helpers. The list is passed through dedup_points and
 * mirrored in x when the normal calls for it. emit_hatch then transforms the loops, drops those
 * under three points, orders them with sort_loops_by_area and writes them. add_fill adds solid or
 * pattern members, scaled and rotated by the same transform.
 */
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/json_writer.h"
#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

using Edge = draftkit::BoundaryEdge;

// Merges the per-edge lambdas into one visitor, so std::visit picks the one matching the edge's
// alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

void append_edge(std::vector<Point>& loop, const Edge& edge) {
  std::visit(
      Overloaded{
          [&](const Edge::Line& line) {
            // Both endpoints are pushed, so adjacent edges sharing a point add it twice; the list
            // later goes through dedup_points.
            loop.push_back(line.start);
            loop.push_back(line.end);
          },
          [&](const Edge::CircularArc& arc) {
            const double sweep = sweep_above(arc.end_angle - arc.start_angle, 1e-12);
            const std::size_t n = segment_count(sweep);
            // The loop runs n + 1 times, so both ends are included: with n = 4 the points sit at
            // start, start + sweep/4, …, start + sweep.
            for (std::size_t i = 0; i <= n; ++i) {
              double a = arc.start_angle + sweep * static_cast<double>(i) / static_cast<double>(n);
              // The angle is interpolated first and negated afterwards, so a clockwise arc's point
              // at 0.5 rad is placed at -0.5 rad around the center.
              if (!arc.counter_clockwise) a = -a;
              loop.push_back({arc.center.x + arc.radius * std::cos(a),
                              arc.center.y + arc.radius * std::sin(a)});
            }
          },
          [&](const Edge::EllipticArc& arc) {
            double start = arc.start_angle;
            double end = arc.end_angle;
            // Both end angles are negated before tessellation, while the original
            // counter_clockwise flag is still passed on.
            if (!arc.counter_clockwise) {
              start = -start;
              end = -end;
            }
            const auto points = tessellate_ellipse_arc(arc.counter_clockwise, arc.center,
                                                       arc.major_axis, arc.ratio, start, end);
            loop.insert(loop.end(), points.begin(), points.end());
          },
          [&](const Edge::Spline& spline) {
            std::vector<Point> control;
            std::vector<double> weights;
            control.reserve(spline.control_points.size());
            for (const auto& cp : spline.control_points) {
              control.push_back(cp.location);
              // Weights are collected only for rational splines; otherwise sample_spline gets an
              // empty weight list.
              if (spline.rational) weights.push_back(cp.weight);
            }
            // A degree below 1 is raised to 1.
            const auto points = sample_spline(spline.degree < 1 ? 1 : spline.degree, spline.knots,
                                              control, weights, spline.fit_points);
            loop.insert(loop.end(), points.begin(), points.end());
          },
          [&](const Edge::Polyline& polyline) {
            std::vector<BulgePoint> vertices;
            vertices.reserve(polyline.vertices.size());
            for (const auto& v : polyline.vertices) {
              vertices.push_back({v.location.x, v.location.y, v.bulge});
            }
            const auto points = lwpolyline_points(vertices, polyline.closed);
            loop.insert(loop.end(), points.begin(), points.end());
          },
      },
      edge.value);
}

// The fill members of a hatch object: a solid fill, or the pattern of `pattern`.
void add_fill(ReportObject& object, const draftkit::Hatch* pattern, const Affine2D& transform) {
  // A null pattern means a solid fill, written with a fixed spacing of 100 and an integer angle of
  // 0.
  if (pattern == nullptr) {
    object.boolean("solid", true);
    object.number("spacing", 100.0);
    object.integer("angle", 0);
    return;
  }
  const draftkit::Hatch& hatch = *pattern;
  double spacing = 0.0;
  const double first_offset =
      hatch.pattern_lines.empty() ? 0.0 : hatch.pattern_lines.front().offset.length();
  // The spacing is the first pattern line's offset length when positive; otherwise it is
  // pattern_scale times 100, with the scale at least 1e-6 (NaN also becomes 1e-6). A scale of 0.5
  // gives 50.
  if (first_offset > 0.0) {
    spacing = first_offset;
  } else {
    const double scale = std::isnan(hatch.pattern_scale) ? 1e-6 : std::fmax(hatch.pattern_scale, 1e-6);
    spacing = scale * 100.0;
  }
  // Angles are in radians and written in degrees.
  const double angle =
      hatch.pattern_lines.empty() ? hatch.pattern_angle : hatch.pattern_lines.front().angle;
  object.boolean("solid", false);
  object.number("spacing", spacing * transform.length_factor());
  object.number("angle", angle * kDegreesPerRadian);

  const double factor = transform.length_factor();
  std::string* lines = nullptr;
  for (const auto& line : hatch.pattern_lines) {
    // Lines with a zero offset are skipped. "patternLines" is opened only at the first kept line,
    // so without any such line the member is absent.
    if (line.offset.x == 0.0 && line.offset.y == 0.0) continue;
    if (lines == nullptr) {
      lines = &object.open_value("patternLines");
      *lines += '[';
    } else {
      *lines += ',';
    }
    *lines += "{\"angle\":";
    // Each line's angle is turned by the transform's rotation. The base point gets the full
    // transform, the offset only the vector part, and the dashes only the length factor.
    append_json_double(*lines, (line.angle + transform.rotation()) * kDegreesPerRadian);
    *lines += ",\"base\":";
    append_json_point(*lines, transform.apply(line.base_point));
    *lines += ",\"dashes\":[";
    for (std::size_t i = 0; i < line.dash_lengths.size(); ++i) {
      if (i != 0) *lines += ',';
      append_json_double(*lines, line.dash_lengths[i] * factor);
    }
    *lines += "],\"offset\":";
    append_json_point(*lines, transform.apply_vector(line.offset));
    *lines += '}';
  }
  // The array is closed only if it was opened.
  if (lines != nullptr) *lines += ']';
}

void emit_hatch(ReportContext& context, const draftkit::EntityCommon& common,
                std::vector<std::vector<Point>> loops, const draftkit::Hatch* pattern,
                const Affine2D& transform, std::string& out) {
  std::vector<std::vector<Point>> kept;
  kept.reserve(loops.size());
  for (auto& loop : loops) {
    // Points are transformed before the size test, and if no loop keeps three points, no object is
    // written at all.
    for (Point& p : loop) p = transform.apply(p);
    if (loop.size() >= 3) kept.push_back(std::move(loop));
  }
  if (kept.empty()) return;
  sort_loops_by_area(kept);
  ReportObject& object = common_properties(context, common, "hatch");
  // The first loop after sorting becomes "points". The rest go into "loops", which is "[]" when
  // there is only one.
  object.points("points", kept.front());
  std::string& others = object.open_value("loops");
  others += '[';
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (i != 1) others += ',';
    append_json_points(others, kept[i]);
  }
  others += ']';
  add_fill(object, pattern, transform);
  object.finish_into(out);
}

}  // namespace

void convert_hatch(ReportContext& context, const draftkit::Hatch& hatch,
                   const Affine2D& transform, std::string& out) {
  std::vector<std::vector<Point>> loops;
  loops.reserve(hatch.boundary_paths.size());
  // Mirrored hatches negate x after deduplication and before the transform.
  const bool mirrored = is_mirrored(hatch.normal);
  for (const draftkit::BoundaryPath& path : hatch.boundary_paths) {
    std::vector<Point> raw;
    for (const Edge& edge : path.edges) append_edge(raw, edge);
    std::vector<Point> loop = dedup_points(raw);
    if (mirrored) {
      for (Point& p : loop) p.x = -p.x;
    }
    loops.push_back(std::move(loop));
  }
  // A solid hatch passes no pattern, so add_fill writes the solid defaults.
  emit_hatch(context, hatch.common, std::move(loops), hatch.is_solid ? nullptr : &hatch, transform, out);
}

void convert_solid(ReportContext& context, const draftkit::Solid& solid,
                   const Affine2D& transform, std::string& out) {
  // The third and fourth corners are taken in swapped order to form the loop.
  const double sign = is_mirrored(solid.normal) ? -1.0 : 1.0;
  const std::vector<Point> corners = {
      {sign * solid.first_corner.x, solid.first_corner.y},
      {sign * solid.second_corner.x, solid.second_corner.y},
      {sign * solid.fourth_corner.x, solid.fourth_corner.y},
      {sign * solid.third_corner.x, solid.third_corner.y},
  };
  std::vector<std::vector<Point>> loops;
  loops.push_back(dedup_points(corners));
  emit_hatch(context, solid.common, std::move(loops), nullptr, transform, out);
}

}  // namespace drawscan
