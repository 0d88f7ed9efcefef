// The general transform of every kind, and the mirrors of the kinds whose mirror does more than
// their transform. Points go through the perspective divide, directions through the linear part,
// normals through the linear part made unit length (inserts, splines and dimensions use the
// inverse transpose, ellipses rebuild theirs from the mapped axes). Kinds that keep object
// coordinates take each point to the world with the old axes and back with the new ones.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

// Floor shared by the ellipse checks for vanishing normals and axes, the hatch test for which
// mapped axis is longer, and tiny_scale's smallest magnitude.
constexpr double kTiny = 1e-12;

// An angle brought into [0, 2 pi) with one remainder, so huge or NaN values cost nothing extra.
double wrap_angle(double a) noexcept {
  // std::fmod keeps the sign of a, so a negative remainder is moved up by one turn: -pi/2 gives
  // -pi/2, then 3pi/2.
  double r = std::fmod(a, kTwoPi);
  if (r < 0.0) r += kTwoPi;
  return r;
}

// Cofactor expansion of the upper-left 3x3 linear part along its first row. Its sign is what the
// arc, polyline, helix and ellipse-mirror code test: negative means the map reverses orientation.
// Translation and the perspective row play no part.
double determinant(const Matrix4& m) noexcept {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// The length factor of radii, heights and sizes: the length of the image of the x axis.
double length_factor(const Matrix4& m) noexcept { return m.transform_direction(Vector3::unit_x()).length(); }

// Object coordinates of an old normal to object coordinates of a new one, through the transform.
struct OcsMap {
  // Held by reference, so an OcsMap must not outlive the matrix it was built from. Every use here
  // is a local inside one call.
  const Matrix4& m;
  // Column 0 and column 1 are the old object x and y axes. Column 2 serves as the old object z,
  // for example for the insert's z scale.
  Matrix3 to_world;    // the old axes
  Matrix3 new_axes;    // the new axes
  // point uses this transpose in place of the inverse of new_axes.
  Matrix3 from_world;  // transpose of the new axes

  // Members are initialised in declaration order, and from_world reads new_axes. new_axes must
  // therefore stay declared before from_world.
  OcsMap(const Matrix4& matrix, const Vector3& old_normal, const Vector3& new_normal)
      : m(matrix),
        to_world(Matrix3::arbitrary_axis(old_normal)),
        new_axes(Matrix3::arbitrary_axis(new_normal)),
        from_world(new_axes.transposed()) {}

  // Old object coordinates go to world through the old axes, then through the full transform with
  // its translation and divide, then into the new axes. The resulting z is the elevation along the
  // new normal.
  Vector3 point(const Vector3& q) const noexcept { return from_world * m.transform_point(to_world * q); }
  // A world vector in the new axes' x and y.
  Vector2 in_plane(const Vector3& w) const noexcept {
    // Any component along the new normal is dropped. What remains is the projection on the new x
    // and y.
    return {w.dot(new_axes.column(0)), w.dot(new_axes.column(1))};
  }
  // The world direction of an object-plane angle, mapped by the linear part.
  Vector3 mapped_direction(double angle) const noexcept {
    // Only the linear part applies, so translation does not move the direction. The angle is
    // measured from the old object x toward the old object y.
    return m.transform_direction(to_world * Vector3{std::cos(angle), std::sin(angle), 0.0});
  }
  double angle_of(const Vector3& w) const noexcept {
    // std::atan2 gives an angle in [-pi, pi], so carried angles are not wrapped into [0, 2 pi).
    return std::atan2(w.dot(new_axes.column(1)), w.dot(new_axes.column(0)));
  }
};

// The angle-carrying rule: an object-plane angle of the old normal as the angle of its image in
// the new axes; kept when the image vanishes.
double carry_ocs_angle(const OcsMap& map, double angle) noexcept {
  const Vector3 d = map.mapped_direction(angle);
  // Squared length below 1e-24 means an image shorter than 1e-12. The negated test also keeps the
  // old angle when d holds NaN.
  if (!(d.length_squared() > 1e-24)) return angle;
  return map.angle_of(d);
}

// The world-angle rule of texts and shapes: the rotation as an angle in the world XY plane.
double world_angle(const Matrix4& m, double angle) noexcept {
  // The normal is ignored here; the angle is read straight from the world XY plane. A 90 degree
  // turn about Z takes angle 0 to direction (0,1,0), and atan2(1,0) gives pi/2.
  const Vector3 c = m.transform_direction({std::cos(angle), std::sin(angle), 0.0});
  // Only when the image has no X or Y part, for example when it is turned onto the Z axis, is the
  // old angle kept.
  if (c.x != 0.0 || c.y != 0.0) return std::atan2(c.y, c.x);
  return angle;
}

void map_points(std::vector<Vector3>& points, const Matrix4& m) noexcept {
  for (Vector3& p : points) p = m.transform_point(p);
}

void map_wires(std::vector<Wire>& wires, const Matrix4& m) noexcept {
  for (Wire& wire : wires) map_points(wire.points, m);
}

// Solid-model data with its wires and silhouettes.
void transform_acis(AcisData& acis, const Matrix4& m) {
  // The placement is updated by AcisData itself. The wire points below are mapped one by one.
  acis.transform_placement(m);
  map_wires(acis.wires, m);
  for (Silhouette& silhouette : acis.silhouettes) {
    silhouette.view_target = m.transform_point(silhouette.view_target);
    // The view and up vectors are directions, so translation does not move them and they come back
    // unit length. view_target is a point.
    silhouette.view_direction = m.transform_normal(silhouette.view_direction);
    silhouette.up_direction = m.transform_normal(silhouette.up_direction);
    map_wires(silhouette.wires, m);
  }
}

void transform_modeler(ModelerEntity& r, const Matrix4& m) {
  r.center = m.transform_point(r.center);
  transform_acis(r.acis, m);
}

// Texts and attributes share their body; attributes always carry the alignment point.
template <class T>
void transform_text_like(T& r, const Matrix4& m, Vector3* alignment) {
  // The new normal is computed first because the map needs both normals. r.normal is overwritten
  // only on the last line; writing it earlier would hand the map the same normal twice.
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  r.insertion_point = map.point(r.insertion_point);
  // Null only for a Text that has no alignment point; attributes always pass theirs.
  if (alignment != nullptr) *alignment = map.point(*alignment);
  // Only the image of the x axis sets the factor. A scaling by (2, 3, 1) doubles the height and
  // ignores the 3.
  r.height *= length_factor(m);
  r.rotation = world_angle(m, r.rotation);
  r.normal = normal;
}

// The tolerance factor of splines: the largest column length for a map that keeps right
// angles, else the length of the whole linear part.
double spline_tolerance_factor(const Matrix4& m) noexcept {
  const Vector3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)};
  const Vector3 c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)};
  const Vector3 c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  const double largest = std::max({c0.length(), c1.length(), c2.length()});
  // The tolerance scales with the squared column length, so the right-angle test does not depend
  // on the overall size. A uniform scale by 2 has orthogonal columns of length 2 and gives 2.
  const double limit = largest * largest * 1e-12;
  if (std::fabs(c0.dot(c1)) <= limit && std::fabs(c0.dot(c2)) <= limit && std::fabs(c1.dot(c2)) <= limit) {
    return largest;
  }
  // Sum of all nine squared entries. For the shear with columns (1,0,0), (1,1,0), (0,0,1), the dot
  // product 1 fails the test, and the factor is sqrt(1 + 2 + 1) = 2.
  return std::sqrt(c0.length_squared() + c1.length_squared() + c2.length_squared());
}

// Control and fit points are mapped as points. Tangents use only the linear part and are not
// normalised, so their lengths change with the map.
void transform_spline(Spline& r, const Matrix4& m) {
  map_points(r.control_points, m);
  map_points(r.fit_points, m);
  r.start_tangent = m.transform_direction(r.start_tangent);
  r.end_tangent = m.transform_direction(r.end_tangent);
  const double factor = spline_tolerance_factor(m);
  r.control_point_tolerance *= factor;
  r.fit_tolerance *= factor;
  r.normal = m.transform_plane_normal(r.normal);
}

// Components of the transform's centre, axes and normal, without rebuilding the ellipse.
void ellipse_components(Ellipse& r, const Matrix4& m) noexcept {
  // Fallback for degenerate ellipses: the centre moves and the axis is mapped. The ratio and the
  // parameters stay as they were, and the normal comes out unit length.
  r.center = m.transform_point(r.center);
  r.major_axis = m.transform_direction(r.major_axis);
  r.normal = m.transform_normal(r.normal);
}

double tiny_scale(double value) noexcept {
  // The sign is kept and the magnitude raised to kTiny. 1e-15 becomes 1e-12, -3e-13 becomes
  // -1e-12, and zero (even -0.0) becomes +1e-12.
  if (std::fabs(value) < kTiny) return value < 0.0 ? -kTiny : kTiny;
  return value;
}

}  // namespace

void transform_record(Point& r, const Matrix4& m) {
  r.location = m.transform_point(r.location);
  r.normal = m.transform_normal(r.normal);
}

void transform_record(Line& r, const Matrix4& m) {
  r.start = m.transform_point(r.start);
  r.end = m.transform_point(r.end);
  r.normal = m.transform_normal(r.normal);
}

namespace {

// Rays and construction lines share their fields.
template <class R>
void transform_infinite_line(R& r, const Matrix4& m) noexcept {
  r.base_point = m.transform_point(r.base_point);
  // Going through transform_normal, the direction ends up unit length after mapping.
  r.direction = m.transform_normal(r.direction);
}

}  // namespace

void transform_record(Ray& r, const Matrix4& m) { transform_infinite_line(r, m); }
void transform_record(XLine& r, const Matrix4& m) { transform_infinite_line(r, m); }

void transform_record(Circle& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  r.center = map.point(r.center);
  // The radius scales by the x-axis factor alone, so a non-uniform map still leaves a circle.
  r.radius *= length_factor(m);
  r.normal = normal;
}

void transform_record(Arc& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  // World image of the old centre at its elevation. Each mapped radius below is measured from this
  // point.
  const Vector3 centre = m.transform_point(map.to_world * r.center);
  const auto mapped_angle = [&](double angle) {
    // A point on the old circle at the given angle, at the same elevation. The direction from the
    // mapped centre to its image, read in the new axes, becomes the new angle.
    const Vector3 local{r.center.x + r.radius * std::cos(angle), r.center.y + r.radius * std::sin(angle),
                        r.center.z};
    return map.angle_of(m.transform_point(map.to_world * local) - centre);
  };
  double start = mapped_angle(r.start_angle);
  double end = mapped_angle(r.end_angle);
  // A reflection turns the arc's sense: it now runs from the image of the old end.
  if (determinant(m) < 0.0) std::swap(start, end);
  r.center = map.point(r.center);
  r.radius *= length_factor(m);
  r.start_angle = start;
  r.end_angle = end;
  r.normal = normal;
}

void transform_record(Ellipse& r, const Matrix4& m) {
  // A zero-length normal or major axis gives no usable plane, so only the components are mapped.
  if (r.normal.length() <= kTiny || r.major_axis.length() <= kTiny) return ellipse_components(r, m);
  const Vector3 unit_normal = r.normal.normalized();
  // The conjugate minor semi-axis. Its length is |major| times ratio when the major axis is
  // perpendicular to the normal.
  const Vector3 minor = unit_normal.cross(r.major_axis) * r.ratio;
  const Vector3 a = m.transform_direction(r.major_axis);
  const Vector3 b = m.transform_direction(minor);
  // The mapped conjugate axes turned into the principal axes of the image.
  const double theta = std::atan2(2 * a.dot(b), a.length_squared() - b.length_squared());
  const double c = std::cos(theta / 2);
  const double s = std::sin(theta / 2);
  const Vector3 major = a * c + b * s;
  const Vector3 other = b * c - a * s;
  const double k = major.length();
  // Turning a and b together by theta/2 leaves their cross product unchanged, so this equals the
  // cross product of the two mapped conjugate axes.
  const Vector3 normal = major.cross(other);
  // An image that collapses to a segment or a point falls back to plain component mapping.
  if (k <= kTiny || normal.length() <= k * k * kTiny) return ellipse_components(r, m);
  r.center = m.transform_point(r.center);
  r.major_axis = major;
  r.normal = normal * (1 / normal.length());
  // Clamped because rounding can push the ratio just above 1.
  r.ratio = std::min(other.length() / k, 1.0);
  const double span = r.end_parameter - r.start_parameter;
  // A full turn keeps its parameters exactly.
  if (std::fabs(span - kTwoPi) < 1e-10) return;
  const double width = wrap_angle(span);
  // The point a cos t + b sin t equals major cos(t - theta/2) + other sin(t - theta/2), so every
  // parameter shifts back by theta/2 while the width stays the same.
  const double start = wrap_angle(r.start_parameter - theta / 2);
  r.start_parameter = start;
  // A width that wraps to zero, such as span 0 or 4 pi, is stored as a full turn.
  r.end_parameter = start + (width <= kTiny ? kTwoPi : width);
}

void transform_record(Text& r, const Matrix4& m) {
  transform_text_like(r, m, r.alignment_point ? &*r.alignment_point : nullptr);
}
void transform_record(AttributeEntity& r, const Matrix4& m) { transform_text_like(r, m, &r.alignment_point); }
void transform_record(AttributeDefinition& r, const Matrix4& m) { transform_text_like(r, m, &r.alignment_point); }

void transform_record(Shape& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  r.insertion_point = map.point(r.insertion_point);
  r.size *= length_factor(m);
  r.rotation = world_angle(m, r.rotation);
  r.normal = normal;
}

void transform_record(MText& r, const Matrix4& m) {
  // MText positions are world points, so no OcsMap is built. Every length uses the x-axis factor.
  const double s = length_factor(m);
  r.insertion_point = m.transform_point(r.insertion_point);
  r.height *= s;
  r.rectangle_width *= s;
  if (r.defined_height) *r.defined_height *= s;
  r.normal = m.transform_normal(r.normal);
  r.rotation = world_angle(m, r.rotation);
}

void transform_record(Solid& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  // Solid corners live in object coordinates, so each one goes through the old axes and back
  // through the new ones.
  for (Vector3* p : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) *p = map.point(*p);
  r.normal = normal;
}

void transform_record(Face3D& r, const Matrix4& m) {
  for (Vector3* p : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) {
    *p = m.transform_point(*p);
  }
}

void transform_record(Insert& r, const Matrix4& m) {
  const Vector3 normal = m.transform_plane_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  const Matrix3& old_axes = map.to_world;
  const double c = std::cos(r.rotation);
  const double s = std::sin(r.rotation);
  // The block's rotated x and y axes in world, built from the old object axes. z is the old normal
  // direction.
  const Vector3 x = old_axes * Vector3{c, s, 0.0};
  const Vector3 y = old_axes * Vector3{-s, c, 0.0};
  const Vector3 z = old_axes.column(2);
  // The new rotation is the angle of the mapped block x axis within the new object axes.
  const double rotation = map.angle_of(m.transform_direction(x));
  r.insertion_point = map.point(r.insertion_point);
  // The scaled block axes are summed and mapped as one vector. Its components along the new
  // rotated axes become the new scales: a uniform scale by 2 with no rotation turns scales (1,1,1)
  // into (2,2,2).
  const Vector3 scaled = m.transform_direction(x * r.x_scale + y * r.y_scale + z * r.z_scale);
  const double c2 = std::cos(rotation);
  const double s2 = std::sin(rotation);
  r.x_scale = tiny_scale(scaled.dot(map.new_axes * Vector3{c2, s2, 0.0}));
  r.y_scale = tiny_scale(scaled.dot(map.new_axes * Vector3{-s2, c2, 0.0}));
  r.z_scale = tiny_scale(scaled.dot(map.new_axes.column(2)));
  r.rotation = rotation;
  r.normal = normal;
  // Each attribute is transformed as a record of its own with the same matrix, after the insert.
  for (AttributeEntity& attribute : r.attributes) transform_record(attribute, m);
}

void transform_record(LwPolyline& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  // The image of the old origin at the old elevation. If there are no vertices, this value is
  // kept.
  double elevation = map.point({0.0, 0.0, r.elevation}).z;
  for (LwVertex& v : r.vertices) {
    const Vector3 p = map.point({v.location.x, v.location.y, r.elevation});
    v.location = {p.x, p.y};
    // Each vertex overwrites the elevation, so the z of the last vertex is the one stored.
    elevation = p.z;
  }
  // A reflection reverses the turning sense, so every bulge changes sign.
  if (determinant(m) < 0.0) {
    for (LwVertex& v : r.vertices) v.bulge = -v.bulge;
  }
  r.elevation = elevation;
  r.normal = normal;
}

void transform_record(Polyline2D& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  const bool reflected = determinant(m) < 0.0;
  for (Vertex2D& v : r.vertices) {
    v.location = map.point(v.location);
    if (reflected) v.bulge = -v.bulge;
  }
  r.normal = normal;
}

void transform_record(Spline& r, const Matrix4& m) { transform_spline(r, m); }

void transform_record(Helix& r, const Matrix4& m) {
  transform_spline(r.spline, m);
  const Vector3 radius_vector = m.transform_direction(r.start_point - r.axis_base_point);
  r.axis_base_point = m.transform_point(r.axis_base_point);
  r.start_point = m.transform_point(r.start_point);
  // The axis is normalised before mapping, so w_length is the stretch along the axis. A scaling by
  // 3 in z turns axis (0,0,5) into w=(0,0,3); the stored axis becomes (0,0,1) and the turn height
  // triples.
  const Vector3 w = m.transform_direction(r.axis_vector.normalized());
  const double w_length = w.length();
  // A vanishing image is stored as is rather than divided by zero.
  r.axis_vector = w.length_squared() == 0.0 ? w : w * (1 / w_length);
  r.radius = radius_vector.length();
  r.turn_height *= w_length;
  // A reflection turns a right-handed helix into a left-handed one and back.
  if (determinant(m) < 0.0) r.handedness = !r.handedness;
}

void transform_record(Hatch& r, const Matrix4& m) {
  const Vector3 normal = m.transform_normal(r.normal);
  const OcsMap map(m, r.normal, normal);
  const Vector3 old_x = map.to_world.column(0);
  const Vector3 old_y = map.to_world.column(1);
  const Vector3 u = m.transform_direction(old_x);
  const Vector3 v = m.transform_direction(old_y);
  const double lambda = u.length();
  const double mu = v.length();
  const Vector2 u2 = map.in_plane(u);
  const Vector2 v2 = map.in_plane(v);
  // Negative 2D cross product of the mapped old axes: the boundary's turning sense flips in the
  // new axes. u2=(1,0) and v2=(0,-1) give -1 < 0.
  const bool reversed = u2.x * v2.y < u2.y * v2.x;
  // Images that are perpendicular and of equal length within 1e-10 keep circles as circles. Any
  // other map turns arcs into elliptic arcs.
  const bool conformal = std::fabs(u.dot(v)) < 1e-10 && std::fabs(lambda - mu) < 1e-10;
  const double elevation = r.elevation;
  // Boundary coordinates sit at the hatch elevation. The new z is dropped and only x and y are
  // kept.
  const auto point = [&](Vector2 p) {
    const Vector3 q = map.point({p.x, p.y, elevation});
    return Vector2{q.x, q.y};
  };
  // An in-plane vector through the linear part, in the new axes.
  const auto vector = [&](Vector2 w) { return map.in_plane(m.transform_direction(old_x * w.x + old_y * w.y)); };
  // Unlike carry_ocs_angle, there is no fallback here when the image vanishes.
  const auto carry = [&](double angle) { return map.angle_of(map.mapped_direction(angle)); };

  for (BoundaryPath& path : r.boundary_paths) {
    for (BoundaryEdge& edge : path.edges) {
      if (auto* line = std::get_if<BoundaryEdge::Line>(&edge.value)) {
        line->start = point(line->start);
        line->end = point(line->end);
      } else if (auto* arc = std::get_if<BoundaryEdge::CircularArc>(&edge.value)) {
        const bool was_ccw = arc->counter_clockwise;
        const bool ccw = reversed ? !was_ccw : was_ccw;
        // Read before the angles change; the angular width carries over unchanged.
        const double span = arc->end_angle - arc->start_angle;
        const Vector2 centre = point(arc->center);
        if (conformal) {
          // The start angle is mirrored for clockwise arcs before mapping, and mirrored back if
          // the new arc is clockwise. With an identity map, a clockwise start of 30 degrees goes
          // to -30, maps to -30, and returns as 30.
          const double from = was_ccw ? arc->start_angle : -arc->start_angle;
          double start = map.angle_of(map.mapped_direction(from));
          if (!ccw) start = -start;
          start = wrap_angle(start);
          arc->center = centre;
          arc->radius *= lambda;
          arc->counter_clockwise = ccw;
          arc->start_angle = start;
          arc->end_angle = start + span;
        } else {
          // Stretched unevenly, the circle becomes an ellipse.
          BoundaryEdge::EllipticArc ellipse;
          ellipse.center = centre;
          // The old x image gives the major direction, and mu/lambda is the ratio of the y and x
          // stretches.
          Vector2 major = u2 * arc->radius;
          double ratio = mu / lambda;
          double start = wrap_angle(reversed ? -arc->start_angle : arc->start_angle);
          // With lambda 1 and mu 2, the ratio would be 2. The major axis is therefore turned a
          // quarter to the y image at length 2r, the ratio becomes 0.5, and the start shifts a
          // quarter turn against the arc's sense.
          if (ratio > 1.0) {
            major = Vector2{-major.y, major.x} * ratio;
            ratio = lambda / mu;
            start = wrap_angle(start + (ccw ? -kHalfPi : kHalfPi));
          }
          ellipse.major_axis = major;
          ellipse.ratio = ratio;
          ellipse.start_angle = start;
          ellipse.end_angle = start + span;
          ellipse.counter_clockwise = ccw;
          edge.value = ellipse;
        }
      } else if (auto* ellipse = std::get_if<BoundaryEdge::EllipticArc>(&edge.value)) {
        const double span = ellipse->end_angle - ellipse->start_angle;
        ellipse->center = point(ellipse->center);
        double start = ellipse->start_angle;
        if (reversed) {
          ellipse->counter_clockwise = !ellipse->counter_clockwise;
          start = wrap_angle(-start);
        }
        // The old minor semi-axis: the major turned a quarter counter-clockwise, times the ratio.
        const Vector2 old_minor = Vector2{-ellipse->major_axis.y, ellipse->major_axis.x} * ellipse->ratio;
        const Vector2 major = vector(ellipse->major_axis);
        const Vector2 minor = vector(old_minor);
        const double a = major.length();
        const double b = minor.length();
        // The longer image becomes the major axis, with kTiny slack so that near-equal images keep
        // their order. Swapping shifts the start by a quarter turn.
        if (b > a + kTiny) {
          ellipse->major_axis = minor;
          start = wrap_angle(start + (ellipse->counter_clockwise ? -kHalfPi : kHalfPi));
          ellipse->ratio = a / b;
        } else {
          ellipse->major_axis = major;
          // A collapsed major axis gives ratio 1 rather than a division by zero.
          ellipse->ratio = a <= kTiny ? 1.0 : b / a;
        }
        ellipse->start_angle = start;
        ellipse->end_angle = start + span;
      } else if (auto* polyline = std::get_if<BoundaryEdge::Polyline>(&edge.value)) {
        for (HatchPolylineVertex& vertex : polyline->vertices) {
          vertex.location = point(vertex.location);
          if (reversed) vertex.bulge = -vertex.bulge;
        }
      } else if (auto* spline = std::get_if<BoundaryEdge::Spline>(&edge.value)) {
        for (HatchSplineControlPoint& c : spline->control_points) c.location = point(c.location);
        for (Vector2& f : spline->fit_points) f = point(f);
        spline->start_tangent = vector(spline->start_tangent);
        spline->end_tangent = vector(spline->end_tangent);
      }
    }
  }
  for (Vector2& seed : r.seed_points) seed = point(seed);
  r.pattern_angle = carry(r.pattern_angle);
  r.pattern_scale *= lambda;
  // A missing origin is taken as (0,0). After this call, an origin is always recorded.
  const Vector2 origin = point(r.stored_pattern_origin().value_or(Vector2{}));
  r.record_pattern_origin(origin.x, origin.y);
  for (HatchPatternLine& line : r.pattern_lines) {
    line.angle = carry(line.angle);
    line.base_point = point(line.base_point);
    // The offset between pattern lines is a vector, so translation does not touch it.
    line.offset = vector(line.offset);
    for (double& dash : line.dash_lengths) dash *= lambda;
  }
  if (r.gradient_enabled) r.gradient_angle = carry(r.gradient_angle);
  // The local copy of the old elevation is used, because the point lambda depends on it.
  r.elevation = map.point({0.0, 0.0, elevation}).z;
  r.normal = normal;
}

void transform_record(Leader& r, const Matrix4& m) {
  map_points(r.vertices, m);
  // Both offsets are mapped as points, so translation applies to them.
  r.block_offset = m.transform_point(r.block_offset);
  r.annotation_offset = m.transform_point(r.annotation_offset);
  r.normal = m.transform_normal(r.normal);
  r.horizontal_direction = m.transform_normal(r.horizontal_direction);
}

void transform_record(MultiLeader& r, const Matrix4& m) {
  // Every point the visitor reaches is mapped as a world point; the directions follow below.
  visit_multileader_points(r, [&](Vector3& p) { p = m.transform_point(p); });
  MultiLeaderContextData& c = r.context;
  // The leader plane keeps both of its axes, so the vertical goes with the others.
  for (Vector3* d : {&c.text_direction, &c.text_normal, &c.block_normal, &c.base_direction, &c.base_vertical}) {
    *d = m.transform_normal(*d);
  }
  // All six lengths use the x-axis factor only.
  const double s = length_factor(m);
  for (double* length : {&r.dogleg_length, &r.arrowhead_size, &c.text_height, &c.arrowhead_size, &c.landing_gap,
                         &c.boundary_width}) {
    *length *= s;
  }
}

void transform_record(MLine& r, const Matrix4& m) {
  r.start_point = m.transform_point(r.start_point);
  for (MLineVertex& v : r.vertices) {
    v.position = m.transform_point(v.position);
    v.direction = m.transform_normal(v.direction);
    v.miter_direction = m.transform_normal(v.miter_direction);
  }
  r.normal = m.transform_normal(r.normal);
}

void transform_record(Table& r, const Matrix4& m) {
  const double s = length_factor(m);
  r.insertion_point = m.transform_point(r.insertion_point);
  // The direction and normal stay unit length, while row heights and column widths scale.
  r.horizontal_direction = m.transform_normal(r.horizontal_direction);
  r.normal = m.transform_normal(r.normal);
  for (TableRow& row : r.rows) row.height *= s;
  for (TableColumn& column : r.columns) column.width *= s;
}

void transform_record(Tolerance& r, const Matrix4& m) {
  const double s = length_factor(m);
  r.insertion_point = m.transform_point(r.insertion_point);
  r.direction = m.transform_normal(r.direction);
  r.normal = m.transform_normal(r.normal);
  r.text_height *= s;
  r.dimension_gap *= s;
}

namespace {

// The pixel vectors carry the pixel size, so they are not normalised.
template <class Image>
void transform_image(Image& r, const Matrix4& m) {
  r.insertion_point = m.transform_point(r.insertion_point);
  r.u_vector = m.transform_direction(r.u_vector);
  r.v_vector = m.transform_direction(r.v_vector);
}

}  // namespace

void transform_record(Wipeout& r, const Matrix4& m) { transform_image(r, m); }
void transform_record(RasterImage& r, const Matrix4& m) { transform_image(r, m); }

void transform_record(Underlay& r, const Matrix4& m) {
  const double s = length_factor(m);
  // All three scales take the x-axis factor, so a non-uniform map leaves their proportions
  // unchanged.
  r.insertion_point = m.transform_point(r.insertion_point);
  r.normal = m.transform_normal(r.normal);
  r.x_scale *= s;
  r.y_scale *= s;
  r.z_scale *= s;
}

void transform_record(Viewport& r, const Matrix4& m) {
  const double s = length_factor(m);
  // Centre, target and UCS origin are points. The view direction and UCS axes below are unit
  // directions.
  for (Vector3* p : {&r.center, &r.view_target, &r.ucs_origin}) *p = m.transform_point(*p);
  r.width *= s;
  r.height *= s;
  for (Vector3* d : {&r.view_direction, &r.ucs_x_axis, &r.ucs_y_axis}) *d = m.transform_normal(*d);
}

void transform_record(Ole2Frame& r, const Matrix4& m) {
  r.upper_left = m.transform_point(r.upper_left);
  r.lower_right = m.transform_point(r.lower_right);
}

void transform_record(PolyfaceMesh& r, const Matrix4& m) {
  for (PolyfaceVertex& v : r.vertices) v.location = m.transform_point(v.location);
  r.normal = m.transform_normal(r.normal);
}

void transform_record(Solid3D& r, const Matrix4& m) { transform_modeler(r, m); }
void transform_record(Region& r, const Matrix4& m) { transform_modeler(r, m); }
void transform_record(Body& r, const Matrix4& m) { transform_modeler(r, m); }

void transform_record(Surface& r, const Matrix4& m) {
  // Only lofted surfaces carry a loft matrix. Every surface has its solid-model data transformed.
  if (LoftedSurfaceParameters* lofted = r.lofted()) {
    // Stored for row vectors: the transform joins on the right, transposed.
    Matrix4 transposed;
    for (int row = 0; row < 4; ++row) {
      // Entry (row, col) of the copy is entry (col, row) of m.
      for (int col = 0; col < 4; ++col) transposed.m[4 * row + col] = m.at(col, row);
    }
    // The loft matrix stays on the left and the transposed transform joins on the right.
    lofted->loft_matrix = Matrix4::mul(lofted->loft_matrix, transposed);
  }
  transform_acis(r.acis, m);
}

// These kinds carry no geometry, so the transform leaves them as they are.
void transform_record(BlockEnd&, const Matrix4&) {}
void transform_record(Seqend&, const Matrix4&) {}
void transform_record(UnknownEntity&, const Matrix4&) {}

// Only the movement of the origin survives for the payload kinds.
void transform_record(ExtendedEntity& r, const Matrix4& m) { translate_record(r, m.transform_point({})); }

// ---- The nine kinds with bodies of their own.

void transform_record(Polyline& r, const Matrix4& m) {
  for (PolylineVertex& v : r.vertices) v.location = m.transform_point(v.location);
}
void transform_record(Polyline3D& r, const Matrix4& m) {
  for (Vertex3D& v : r.vertices) v.location = m.transform_point(v.location);
}
void transform_record(PolygonMesh& r, const Matrix4& m) {
  for (PolygonMeshVertex& v : r.vertices) v.location = m.transform_point(v.location);
}
void transform_record(Mesh& r, const Matrix4& m) { map_points(r.vertices, m); }
void transform_record(Block& r, const Matrix4& m) { r.base_point = m.transform_point(r.base_point); }
void transform_record(Light& r, const Matrix4& m) {
  r.position = m.transform_point(r.position);
  r.target = m.transform_point(r.target);
}

void transform_record(SectionSymbol& r, const Matrix4& m) {
  for (SectionSymbolPoint& p : r.points) {
    // second_point is stored relative to point, so its end is mapped and the new position is taken
    // off. A translation by (5,0,0) leaves (0,1,0) as it was.
    const Vector3 position = m.transform_point(p.point);
    p.second_point = m.transform_point(p.point + p.second_point) - position;
    p.point = position;
  }
  for (Vector2* p : {&r.start_point, &r.end_point}) {
    // 2D points are lifted to z 0, mapped, and their z dropped.
    const Vector3 q = m.transform_point({p->x, p->y, 0.0});
    *p = {q.x, q.y};
  }
}

void transform_record(ViewBorder& r, const Matrix4& m) {
  const Vector2 a = r.first_corner;
  const Vector2 b = r.second_corner;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Vector2 low{kInf, kInf};
  Vector2 high{-kInf, -kInf};
  // The border stays axis-aligned as the box around the four mapped corners. Turning (0,0)-(2,1)
  // by 90 degrees about Z gives (-1,0)-(0,2).
  for (const Vector2& corner : {a, Vector2{b.x, a.y}, b, Vector2{a.x, b.y}}) {
    const Vector3 q = m.transform_point({corner.x, corner.y, 0.0});
    low = {std::fmin(low.x, q.x), std::fmin(low.y, q.y)};
    high = {std::fmax(high.x, q.x), std::fmax(high.y, q.y)};
  }
  r.first_corner = low;
  r.second_corner = high;
  const Vector3 third = m.transform_point({r.third_point.x, r.third_point.y, 0.0});
  r.third_point = {third.x, third.y};
}

void transform_record(Dimension& r, const Matrix4& m) {
  DimensionBase& base = r.base_mut();
  const Vector3 normal = m.transform_plane_normal(base.normal);
  const OcsMap map(m, base.normal, normal);
  // Once every point is mapped, the point the visitor returns, if any, is copied into
  // definition_point.
  if (const Vector3* source = visit_dimension_points(r, [&](Vector3& p) { p = m.transform_point(p); })) {
    base.definition_point = *source;
  }
  base.text_middle_point = m.transform_point(base.text_middle_point);
  base.insertion_point = map.point(base.insertion_point);

  if (auto* ordinate = std::get_if<DimensionOrdinate>(&r.value)) {
    // The ordinate direction is measured as -h, so old_x cos h - old_y sin h is its world
    // direction. With an identity map, turned is -h and h is stored back.
    const double h = base.horizontal_direction;
    const Vector3 old_x = map.to_world.column(0);
    const Vector3 old_y = map.to_world.column(1);
    const Vector3 d = m.transform_direction(old_x * std::cos(h) - old_y * std::sin(h));
    double turned = -h;
    if (d.length_squared() > 1e-24) {
      turned = map.angle_of(d);
      base.horizontal_direction = -turned;
    }
    // Text rotation is kept relative to the horizontal direction, then wrapped into [-pi, pi]
    // through atan2.
    const double text_angle = base.text_rotation - h;
    const Vector3 e = m.transform_direction(old_x * std::cos(text_angle) + old_y * std::sin(text_angle));
    if (e.length_squared() > 1e-24) {
      const double g = map.angle_of(e);
      base.text_rotation = std::atan2(std::sin(g - turned), std::cos(g - turned));
    }
    base.normal = normal;
    // Ordinates return here and skip the general angle carrying and the measurement below.
    ordinate->refresh_measurement();
    return;
  }
  for (double* angle : {&base.text_rotation, &base.horizontal_direction, &base.insertion_rotation}) {
    *angle = carry_ocs_angle(map, *angle);
  }
  if (auto* linear = std::get_if<DimensionLinear>(&r.value)) {
    linear->rotation = carry_ocs_angle(map, linear->rotation);
    linear->extension_line_angle = carry_ocs_angle(map, linear->extension_line_angle);
  }
  base.normal = normal;
  // Recomputed from the mapped points.
  base.measurement = r.measurement();
}

// ---- Mirrors that do more than the transform.

void mirror_record(Text& r, const Matrix4& m) {
  transform_record(r, m);
  // Mirroring slants the glyphs the other way.
  r.oblique_angle = -r.oblique_angle;
}

void mirror_record(Shape& r, const Matrix4& m) {
  transform_record(r, m);
  r.relative_x_scale = -r.relative_x_scale;
  r.oblique_angle = -r.oblique_angle;
}

void mirror_record(Face3D& r, const Matrix4& m) {
  transform_record(r, m);
  // Swapping corners two and four reverses the winding. Corners one and three stay in place.
  std::swap(r.second_corner, r.fourth_corner);
}

void mirror_record(Solid& r, const Matrix4& m) {
  transform_record(r, m);
  std::swap(r.second_corner, r.fourth_corner);
}

void mirror_record(PolyfaceMesh& r, const Matrix4& m) {
  transform_record(r, m);
  for (PolyfaceFace& face : r.faces) {
    // A face counts as a triangle when its fourth index is 0 or, ignoring sign, repeats the third.
    // Triangles turn (1,2,3) into (3,2,1), and quads turn (1,2,3,4) into (4,3,2,1).
    const bool triangle = face.index4 == 0 || std::abs(face.index4) == std::abs(face.index3);
    if (triangle) {
      std::swap(face.index1, face.index3);
    } else {
      std::swap(face.index1, face.index4);
      std::swap(face.index2, face.index3);
    }
  }
}

void mirror_record(Ellipse& r, const Matrix4& m) {
  transform_record(r, m);
  // Without a reflection, nothing beyond the transform changes.
  if (!(determinant(m) < 0.0)) return;
  r.normal = -r.normal;
  const double span = r.end_parameter - r.start_parameter;
  if (std::fabs(span - kTwoPi) <= 1e-10) return;
  // The new start is the mirrored old end and the width is kept. The range 0 to pi/2 becomes 3pi/2
  // to 2pi.
  const double start = wrap_angle(-r.end_parameter);
  r.start_parameter = start;
  r.end_parameter = start + span;
}

void mirror_record(Mesh& r, const Matrix4& m) {
  transform_record(r, m);
  for (MeshFace& face : r.faces) {
    // Faces with fewer than two indices are left as they are.
    if (face.indices.size() >= 2) std::reverse(face.indices.begin(), face.indices.end());
  }
}

}  // namespace draftkit
