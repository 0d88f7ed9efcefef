// Bounding boxes of every kind. Each kind measures a fixed set of its own points: many only
// their defining points (an insert its insertion point, a text an estimated rectangle, a hatch
// arc the square around its full circle), which is cheap and good enough to find things.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

// A ray is measured from its base point to 1e10 times its direction, and a construction line that
// far both ways. With direction (1,0,0) a ray at the origin spans x from 0 to 1e10; the direction
// is not normalised here, so its length scales the reach.
constexpr double kFar = 1e10;  // how far rays and construction lines are measured
// Used to seed inverted boxes whose min starts at the largest value and whose max starts at its
// negative.
constexpr double kLargest = std::numeric_limits<double>::max();

// Minimum and maximum that pass over a NaN operand.
Vector3 lower(const Vector3& a, const Vector3& b) noexcept {
  // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spread
  // into the box unless both operands are NaN.
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
Vector3 upper(const Vector3& a, const Vector3& b) noexcept {
  return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

// The box of the points added so far; the zero box while there are none.
class PointBounds {
 public:
  void add(const Vector3& p) noexcept {
    // The first point sets both corners, so the box never includes the origin unless a point lies
    // there.
    if (!any_) {
      box_ = {p, p};
      any_ = true;
      return;
    }
    box_ = {lower(box_.min, p), upper(box_.max, p)};
  }
  bool empty() const noexcept { return !any_; }
  // With no points this returns the zero box rather than an uninitialised member.
  BoundingBox3D box() const noexcept { return any_ ? box_ : BoundingBox3D{}; }
  // In world coordinates: nothing measured stays the zero box, without conversion.
  BoundingBox3D world_box(const Vector3& normal) const noexcept {
    return any_ ? box_.ocs_to_wcs(normal) : BoundingBox3D{};
  }

 private:
  BoundingBox3D box_;
  bool any_ = false;
};

// The two points can come in any order; the result always has min no greater than max.
BoundingBox3D of_two(const Vector3& a, const Vector3& b) noexcept {
  PointBounds bounds;
  bounds.add(a);
  bounds.add(b);
  return bounds.box();
}

BoundingBox3D at(const Vector3& p) noexcept { return {p, p}; }

template <class Range, class Get>
BoundingBox3D of_points(const Range& items, Get get) noexcept {
  PointBounds bounds;
  for (const auto& item : items) bounds.add(get(item));
  return bounds.box();
}

BoundingBox3D of_corners(const std::vector<Vector3>& corners) noexcept {
  return of_points(corners, [](const Vector3& p) { return p; });
}

// A text's estimated rectangle at its insertion point, in world coordinates.
BoundingBox3D text_box(const Vector3& insertion, double width, double height, const Vector3& normal) {
  // The rectangle is built in object coordinates from the insertion point, then converted. Its
  // width is an estimate supplied by the caller.
  const BoundingBox3D local{insertion, {insertion.x + width, insertion.y + height, insertion.z}};
  return local.ocs_to_wcs(normal);
}

BoundingBox3D spline_box(const Spline& spline) noexcept {
  const auto same = [](const Vector3& p) { return p; };
  // Control points take precedence; fit points are measured only when there are no control points.
  // With neither, the result is the zero box.
  if (!spline.control_points.empty()) return of_points(spline.control_points, same);
  return of_points(spline.fit_points, same);
}

// Solid-model kinds measure their wires. A wire list without a single point leaves the start
// values: the inverted box of the largest values, or the zero box when `empty_is_zero`.
BoundingBox3D wire_box(const AcisData& acis, bool empty_is_zero) noexcept {
  // No wires gives the zero box. Wires that contain no points leave the inverted seed box unless
  // empty_is_zero is set, which only Solid3D passes.
  if (acis.wires.empty()) return {};
  BoundingBox3D box{{kLargest, kLargest, kLargest}, {-kLargest, -kLargest, -kLargest}};
  bool any = false;
  for (const Wire& wire : acis.wires) {
    for (const Vector3& p : wire.points) {
      box = {lower(box.min, p), upper(box.max, p)};
      any = true;
    }
  }
  if (!any && empty_is_zero) return {};
  return box;
}

}  // namespace

Vector3 ocs_offset(const Vector3& normal, const Vector3& offset) noexcept {
  return Matrix3::arbitrary_axis(normal).transposed() * offset;
}

BoundingBox3D bounding_box_of(const Point& r) { return at(r.location); }
BoundingBox3D bounding_box_of(const Line& r) { return of_two(r.start, r.end); }
BoundingBox3D bounding_box_of(const Ray& r) { return of_two(r.base_point, r.base_point + r.direction * kFar); }
BoundingBox3D bounding_box_of(const XLine& r) {
  // The box is symmetric about the base point, reaching kFar times the direction both ways.
  return of_two(r.base_point - r.direction * kFar, r.base_point + r.direction * kFar);
}
BoundingBox3D bounding_box_of(const Insert& r) { return at(r.insertion_point); }
BoundingBox3D bounding_box_of(const Block& r) { return at(r.base_point); }
BoundingBox3D bounding_box_of(const Light& r) { return at(r.position); }
BoundingBox3D bounding_box_of(const Ole2Frame& r) { return of_two(r.upper_left, r.lower_right); }
BoundingBox3D bounding_box_of(const ViewBorder& r) {
  // The corners are used as min and max in the order they are stored, with z set to 0.
  return {{r.first_corner.x, r.first_corner.y, 0.0}, {r.second_corner.x, r.second_corner.y, 0.0}};
}
BoundingBox3D bounding_box_of(const Viewport& r) {
  return {{r.center.x - r.width / 2, r.center.y - r.height / 2, 0.0},
          {r.center.x + r.width / 2, r.center.y + r.height / 2, 0.0}};
}
BoundingBox3D bounding_box_of(const Ellipse& r) {
  // The radius is the larger of the major-axis length and that length times ratio, giving a square
  // in the centre's plane. For example, a major axis of (3,4,0) with ratio 0.5 gives radius 5, so
  // the box spans the centre ±5 in x and y.
  const double length = r.major_axis.length();
  const double radius = std::fmax(length, length * r.ratio);
  const Vector3& c = r.center;
  return {{c.x - radius, c.y - radius, c.z}, {c.x + radius, c.y + radius, c.z}};
}
// Markers and unknown entities have no extent and return the zero box.
BoundingBox3D bounding_box_of(const BlockEnd&) { return {}; }
BoundingBox3D bounding_box_of(const Seqend&) { return {}; }
BoundingBox3D bounding_box_of(const UnknownEntity&) { return {}; }

BoundingBox3D bounding_box_of(const Polyline& r) {
  return of_points(r.vertices, [](const PolylineVertex& v) { return v.location; });
}
BoundingBox3D bounding_box_of(const Polyline3D& r) {
  return of_points(r.vertices, [](const Vertex3D& v) { return v.location; });
}
BoundingBox3D bounding_box_of(const PolygonMesh& r) {
  return of_points(r.vertices, [](const PolygonMeshVertex& v) { return v.location; });
}
BoundingBox3D bounding_box_of(const PolyfaceMesh& r) {
  return of_points(r.vertices, [](const PolyfaceVertex& v) { return v.location; });
}
BoundingBox3D bounding_box_of(const Mesh& r) { return of_corners(r.vertices); }
BoundingBox3D bounding_box_of(const Leader& r) { return of_corners(r.vertices); }
BoundingBox3D bounding_box_of(const MLine& r) {
  return of_points(r.vertices, [](const MLineVertex& v) { return v.position; });
}
// The vertices are in object coordinates; world_box converts them, and skips the conversion when
// there are none.
BoundingBox3D bounding_box_of(const Polyline2D& r) {
  PointBounds bounds;
  for (const Vertex2D& v : r.vertices) bounds.add(v.location);
  return bounds.world_box(r.normal);
}
BoundingBox3D bounding_box_of(const LwPolyline& r) {
  PointBounds bounds;
  // The 2-D vertices are lifted to the polyline's elevation before conversion.
  for (const LwVertex& v : r.vertices) bounds.add({v.location.x, v.location.y, r.elevation});
  return bounds.world_box(r.normal);
}
BoundingBox3D bounding_box_of(const Spline& r) { return spline_box(r); }
BoundingBox3D bounding_box_of(const Helix& r) { return spline_box(r.spline); }
BoundingBox3D bounding_box_of(const Face3D& r) { return of_corners(r.corners()); }
BoundingBox3D bounding_box_of(const Solid& r) {
  const std::vector<Vector3> corners = r.corners();
  // A solid with no corners returns the zero box without conversion.
  return corners.empty() ? BoundingBox3D{} : of_corners(corners).ocs_to_wcs(r.normal);
}

// The centre is mapped through m. Along world axis k the circle swings by radius times the length
// of (m(k,0), m(k,1)). For example, with entries 0.6 and 0.8 and radius 10, the swing is ±10. The
// box covers both the base circle and the copy lifted by thickness along the unit normal.
BoundingBox3D bounding_box_of(const Circle& r) {
  const Matrix3 m = Matrix3::arbitrary_axis(r.normal);
  const Vector3 c = m * r.center;
  const Vector3 n = r.normal.normalized();
  const double t = r.thickness;
  const double centre[3] = {c.x, c.y, c.z};
  const double lifted[3] = {c.x + n.x * t, c.y + n.y * t, c.z + n.z * t};
  double low[3];
  double high[3];
  for (int k = 0; k < 3; ++k) {
    const double e = r.radius * std::sqrt(m.at(k, 0) * m.at(k, 0) + m.at(k, 1) * m.at(k, 1));
    low[k] = std::fmin(centre[k] - e, lifted[k] - e);
    high[k] = std::fmax(centre[k] + e, lifted[k] + e);
  }
  return {{low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

BoundingBox3D bounding_box_of(const Arc& r) {
  const Matrix3 m = Matrix3::arbitrary_axis(r.normal);
  const Vector3 n = r.normal.normalized();
  PointBounds bounds;
  // Each sampled angle adds the point on the arc and, with a nonzero thickness, the same point
  // lifted along the unit normal.
  const auto add_angle = [&](double a) {
    const Vector3 p = m * Vector3{r.center.x + r.radius * std::cos(a), r.center.y + r.radius * std::sin(a),
                                  r.center.z};
    bounds.add(p);
    if (r.thickness != 0.0) bounds.add(p + n * r.thickness);
  };
  add_angle(r.start_angle);
  add_angle(r.end_angle);
  // A negative difference wraps forward. In degrees, start 350 and end 10 give a sweep of 20.
  double sweep = r.end_angle - r.start_angle;
  if (sweep < 0.0) sweep += kTwoPi;
  const bool full = sweep >= kTwoPi - 1e-12;
  for (int k = 0; k < 3; ++k) {
    // Where world coordinate k of the arc is extreme, and the opposite side.
    const double extreme = std::atan2(m.at(k, 1), m.at(k, 0));
    for (const double c : {extreme, extreme + kHalfTurn}) {
      // d is the counterclockwise distance from the start angle, brought into [0, kTwoPi). For
      // start 350 and extreme 0 (in degrees), fmod gives -350 and then 10, which is within a sweep
      // of 20, so the point is added.
      double d = std::fmod(c - r.start_angle, kTwoPi);
      if (d < 0.0) d += kTwoPi;
      // The 1e-12 tolerance keeps an extreme lying exactly on the end angle.
      if (full || d <= sweep + 1e-12) add_angle(c);
    }
  }
  return bounds.box();
}

BoundingBox3D bounding_box_of(const Text& r) {
  return text_box(r.insertion_point, estimate_text_width(r.value, r.height, r.width_factor), r.height, r.normal);
}
BoundingBox3D bounding_box_of(const AttributeEntity& r) {
  return text_box(r.insertion_point, r.estimated_width(), r.height, r.normal);
}
BoundingBox3D bounding_box_of(const AttributeDefinition& r) {
  return text_box(r.insertion_point, r.estimated_width(), r.height, r.normal);
}
BoundingBox3D bounding_box_of(const MText& r) {
  const Vector3& p = r.insertion_point;
  // Without a defined height the box is twice the text height tall; for example, a height of 2.5
  // gives 5. No normal conversion is applied.
  const double height = r.defined_height.value_or(2 * r.height);
  return {p, {p.x + r.rectangle_width, p.y + height, p.z}};
}

BoundingBox3D bounding_box_of(const Tolerance& r) {
  // The width is estimated as 0.6 × height per character. For "A^JB" at height 1: width 2.4, two
  // lines, half-height 1, so x runs from p.x - 0.24 to p.x + 2.4 and y spans p.y ± 1.
  const double width = r.text_height * static_cast<double>(r.text.size()) * 0.6;
  double lines = 1;
  // The search resumes past each "^J", so "^J^J" counts two breaks.
  for (auto found = r.text.find("^J"); found != std::string::npos; found = r.text.find("^J", found + 2)) {
    lines += 1;
  }
  const Vector3& p = r.insertion_point;
  const double half = r.text_height * lines / 2;
  return {{p.x - 0.1 * width, p.y - half, p.z}, {p.x + width, p.y + half, p.z}};
}

BoundingBox3D bounding_box_of(const Shape& r) {
  // The box is centred on the insertion point; its width is scaled by relative_x_scale, and z is
  // extended by the thickness before conversion.
  const double hw = r.size * r.relative_x_scale / 2;
  const double hh = r.size / 2;
  const Vector3& p = r.insertion_point;
  const BoundingBox3D local{{p.x - hw, p.y - hh, p.z}, {p.x + hw, p.y + hh, p.z + r.thickness}};
  return local.ocs_to_wcs(r.normal);
}

namespace {

template <class Image>
BoundingBox3D image_box(const Image& r) noexcept {
  const Vector3 across = r.u_vector * r.width;
  const Vector3 up = r.v_vector * r.height;
  const Vector3& p = r.insertion_point;
  PointBounds bounds;
  for (const Vector3& corner : {p, p + across, p + across + up, p + up}) bounds.add(corner);
  return bounds.box();
}

}  // namespace

BoundingBox3D bounding_box_of(const RasterImage& r) { return image_box(r); }
BoundingBox3D bounding_box_of(const Wipeout& r) { return image_box(r); }

BoundingBox3D bounding_box_of(const Underlay& r) {
  // Without a clip boundary, only the insertion point is measured. Otherwise each boundary point
  // is scaled, rotated by rotation and moved to the insertion point.
  if (r.clip_boundary.empty()) return at(r.insertion_point);
  const double c = std::cos(r.rotation);
  const double s = std::sin(r.rotation);
  const Vector3& p = r.insertion_point;
  return of_points(r.clip_boundary, [&](const Vector2& v) {
    const double u = r.x_scale * v.x;
    const double w = r.y_scale * v.y;
    return Vector3{u * c - w * s + p.x, u * s + w * c + p.y, p.z};
  });
}

BoundingBox3D bounding_box_of(const Table& r) {
  constexpr double kTiny = 1e-12;
  const double dir_length = r.horizontal_direction.length();
  // A near-zero direction or normal falls back to a unit axis. Rows run along x × n; for x =
  // (1,0,0) and n = (0,0,1) that is (0,-1,0), so the table grows downward in y.
  const Vector3 x = dir_length <= kTiny ? Vector3::unit_x() : r.horizontal_direction * (1 / dir_length);
  const double normal_length = r.normal.length();
  const Vector3 n = normal_length <= kTiny ? Vector3::unit_z() : r.normal * (1 / normal_length);
  const Vector3 cross = x.cross(n);
  const double cross_length = cross.length();
  const Vector3 down = cross_length <= kTiny ? Vector3{0.0, -1.0, 0.0} : cross * (1 / cross_length);
  double width = 0.0;
  // The width is the sum of column widths and the height the sum of row heights, so empty lists
  // give a box at the insertion point.
  for (const TableColumn& column : r.columns) width += column.width;
  double height = 0.0;
  for (const TableRow& row : r.rows) height += row.height;
  const Vector3& p = r.insertion_point;
  PointBounds bounds;
  for (const Vector3& corner : {p, p + x * width, p + down * height, p + x * width + down * height}) {
    bounds.add(corner);
  }
  return bounds.box();
}

BoundingBox3D bounding_box_of(const SectionSymbol& r) {
  if (r.points.empty()) {
    // Without points, the start and end points are measured at z 0.
    return of_two({r.start_point.x, r.start_point.y, 0.0}, {r.end_point.x, r.end_point.y, 0.0});
  }
  return of_points(r.points, [](const SectionSymbolPoint& p) { return p.point; });
}

BoundingBox3D bounding_box_of(const Dimension& r) {
  PointBounds bounds;
  const auto add = [&](std::initializer_list<Vector3> points) {
    for (const Vector3& p : points) bounds.add(p);
  };
  // Each dimension kind adds only its stored defining points; the final branch covers the
  // remaining kind.
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, DimensionAligned> || std::is_same_v<D, DimensionLinear>) {
          add({d.first_point, d.second_point, d.dimension_line_point});
        } else if constexpr (std::is_same_v<D, DimensionRadius> || std::is_same_v<D, DimensionDiameter>) {
          add({d.first_point, d.second_point});
        } else if constexpr (std::is_same_v<D, DimensionAngular2Ln>) {
          add({d.arc_point, d.first_line_start, d.first_line_end, d.second_line_start, d.second_line_end});
        } else if constexpr (std::is_same_v<D, DimensionAngular3Pt>) {
          add({d.arc_point, d.first_point, d.second_point, d.vertex});
        } else if constexpr (std::is_same_v<D, DimensionOrdinate>) {
          add({d.second_point, d.leader_endpoint});
        } else if constexpr (std::is_same_v<D, DimensionArc>) {
          add({d.first_point, d.arc_point_1, d.arc_point_2, d.arc_center, d.leader_point_1, d.leader_point_2});
        } else {
          add({d.chord_point, d.jog_point, d.override_center});
        }
      },
      r.value);
  return bounds.box();
}

BoundingBox3D bounding_box_of(const Hatch& r) {
  PointBounds bounds;
  const double z = r.elevation;
  const auto add = [&](double x, double y) { bounds.add({x, y, z}); };
  for (const BoundaryPath& path : r.boundary_paths) {
    for (const BoundaryEdge& edge : path.edges) {
      std::visit(
          [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, BoundaryEdge::Line>) {
              add(e.start.x, e.start.y);
              add(e.end.x, e.end.y);
            } else if constexpr (std::is_same_v<E, BoundaryEdge::CircularArc>) {
              // A circular arc adds the square around its full circle, whatever its angles.
              add(e.center.x - e.radius, e.center.y - e.radius);
              add(e.center.x + e.radius, e.center.y + e.radius);
            } else if constexpr (std::is_same_v<E, BoundaryEdge::EllipticArc>) {
              // An elliptic arc adds a square of half-side equal to its major-axis length,
              // ignoring the ratio and angles.
              const double length = e.major_axis.length();
              add(e.center.x - length, e.center.y - length);
              add(e.center.x + length, e.center.y + length);
            } else if constexpr (std::is_same_v<E, BoundaryEdge::Spline>) {
              for (const HatchSplineControlPoint& c : e.control_points) add(c.location.x, c.location.y);
            } else {
              for (const HatchPolylineVertex& v : e.vertices) add(v.location.x, v.location.y);
            }
          },
          edge.value);
    }
  }
  // Boundary points are at the elevation in object coordinates and are converted here; no points
  // gives the zero box.
  return bounds.world_box(r.normal);
}

BoundingBox3D bounding_box_of(const MultiLeader& r) {
  const Vector3& p = r.context.content_base_point;
  // Seeding with lower and upper against ±kLargest gives {p, p} for an ordinary point; a NaN
  // coordinate of p instead leaves the ±kLargest value for that axis.
  BoundingBox3D box{lower(p, {kLargest, kLargest, kLargest}), upper(p, {-kLargest, -kLargest, -kLargest})};
  for (const LeaderRoot& root : r.context.leader_roots) {
    for (const LeaderLine& line : root.leader_lines) {
      for (const Vector3& q : line.points) box = {lower(box.min, q), upper(box.max, q)};
    }
  }
  return box;
}

// Only Solid3D turns wires without points into the zero box; Region, Body and Surface keep the
// inverted box.
BoundingBox3D bounding_box_of(const Solid3D& r) { return wire_box(r.acis, true); }
BoundingBox3D bounding_box_of(const Region& r) { return wire_box(r.acis, false); }
BoundingBox3D bounding_box_of(const Body& r) { return wire_box(r.acis, false); }
BoundingBox3D bounding_box_of(const Surface& r) { return wire_box(r.acis, false); }

BoundingBox3D bounding_box_of(const ExtendedEntity& r) {
  return std::visit(
      [](const auto& payload) -> BoundingBox3D {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, SectionObjectPayload>) {
          PointBounds bounds;
          for (const Vector3& v : payload.vertices) bounds.add(v);
          for (const Vector3& v : payload.back_line_vertices) bounds.add(v);
          return bounds.box();
        } else if constexpr (std::is_same_v<P, PointCloudPayload>) {
          return at(payload.origin);
        } else if constexpr (std::is_same_v<P, RemoteTextPayload>) {
          return at(payload.insertion_point);
        } else if constexpr (std::is_same_v<P, GeoPositionMarkerPayload>) {
          return at(payload.position);
        } else if constexpr (std::is_same_v<P, ArcAlignedTextPayload>) {
          // The two ends of the arc the text follows.
          const Matrix3 m = Matrix3::arbitrary_axis(payload.normal);
          // Columns 0 and 1 of the axis matrix span the arc's plane. Only the two end points are
          // measured, not the bulge between them.
          const auto end_at = [&](double a) {
            return payload.center + m.column(0) * (payload.radius * std::cos(a)) +
                   m.column(1) * (payload.radius * std::sin(a));
          };
          return of_two(end_at(payload.start_angle), end_at(payload.end_angle));
        } else if constexpr (std::is_same_v<P, PointCloudExPayload>) {
          const auto& o = payload.orientation;
          const Vector3 rows[3] = {{o[0], o[1], o[2]}, {o[3], o[4], o[5]}, {o[6], o[7], o[8]}};
          PointBounds bounds;
          // Bits 1, 2 and 4 of corner choose max or min for x, y and z; corner 5 is max x, min y,
          // max z. Each corner is mapped through the orientation rows and offset by the origin.
          for (int corner = 0; corner < 8; ++corner) {
            const Vector3 c{(corner & 1) ? payload.extents_max.x : payload.extents_min.x,
                            (corner & 2) ? payload.extents_max.y : payload.extents_min.y,
                            (corner & 4) ? payload.extents_max.z : payload.extents_min.z};
            bounds.add(payload.origin + rows[0] * c.x + rows[1] * c.y + rows[2] * c.z);
          }
          return bounds.box();
        } else {
          // Other payloads have no measured extent and return the zero box.
          return {};
        }
      },
      r.payload);
}

}  // namespace draftkit
