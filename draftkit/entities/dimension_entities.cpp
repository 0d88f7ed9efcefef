/*
 * Dimension geometry. Each kind's constructor stores an initial measurement in `base.measurement`,
 * while `Dimension::measurement` recomputes the value by kind from the current points. Linear and
 * ordinate values project the points' offset into the arbitrary-axis frame of the normal. The
 * angular kinds use `sector_angle` to pick the sector holding the arc point and fall back to the
 * plain angle between the legs. The results are turned into degrees only in `measurement`. `base`
 * and `base_mut` visit the variant so callers reach the shared fields whatever the kind.
 */
#include "draftkit/entities/dimension_entities.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "draftkit/types/matrix.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Dimension);

namespace {

// This is double's machine epsilon. It is compared against lengths and squared lengths alike as a
// near-zero limit.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kDegreesPerRadian = 57.29577951308232;

double distance(Vector3 a, Vector3 b) {
  return (b - a).length();
}

// The angle between two directions by the clamped cosine; 0 when either is degenerate.
double unsigned_angle(Vector3 a, Vector3 b) {
  const double la = a.length();
  const double lb = b.length();
  if (la <= kEpsilon || lb <= kEpsilon) return 0.0;
  // The clamp keeps rounding from pushing the cosine past ±1, where `acos` would return NaN.
  const double c = std::clamp(a.dot(b) / (la * lb), -1.0, 1.0);
  return std::acos(c);
}

template <class T>
DimensionBase& base_of(T& d) {
  return d.base;
}

}  // namespace

std::optional<double> sector_angle(Vector3 vertex, Vector3 d1, Vector3 d2, Vector3 arc_point, Vector3 normal) {
  const Vector3 q = arc_point - vertex;
  if (d1.length_squared() <= kEpsilon || d2.length_squared() <= kEpsilon || q.length_squared() <= kEpsilon) {
    return std::nullopt;
  }
  Vector3 plane;
  const double normal_length = normal.length();
  // The normal is used only if both directions are perpendicular to it within 1e-9 times the
  // longer direction's length and the normal's length. Otherwise the cross product sets the plane,
  // and parallel directions give none.
  const double limit = std::max(d1.length(), d2.length()) * normal_length * 1e-9;
  if (normal.length_squared() > kEpsilon && std::fabs(d1.dot(normal)) <= limit &&
      std::fabs(d2.dot(normal)) <= limit) {
    plane = normal * (1 / normal_length);
  } else {
    const Vector3 c = d1.cross(d2);
    if (!(c.length_squared() > kEpsilon)) return std::nullopt;
    plane = c * (1 / c.length());
  }
  // A 2D frame with x along d1, so d1 sits at angle 0 and the other angles are measured from it.
  const Vector3 x = d1 * (1 / d1.length());
  const Vector3 y = plane.cross(x).normalized();
  const auto angle_of = [&](Vector3 v) {
    // `fmod` plus the correction maps `atan2`'s result into [0, 2π).
    double a = std::fmod(std::atan2(v.dot(y), v.dot(x)), kTwoPi);
    if (a < 0.0) a += kTwoPi;
    return a;
  };
  const double second = angle_of(d2);
  const double beta = angle_of(q);
  if (std::isnan(second) || std::isnan(beta)) return std::nullopt;
  constexpr double kPi = 2 * kHalfPi;
  // The four sector boundaries are d1 (0), d2, and their opposites (π and second + π), sorted. For
  // example, with d2 at π/3 and the arc point at π/2, the bounds are 0, π/3, π, 4π/3. The point
  // falls in the sector from π/3 to π, so the result is 2π/3, the supplement of the angle between
  // the legs.
  double bounds[4] = {0.0, second, kPi, std::fmod(second + kPi, kTwoPi)};
  std::sort(std::begin(bounds), std::end(bounds));
  constexpr double kSlack = 1e-12;
  for (int i = 0; i < 4; ++i) {
    const double start = bounds[i];
    // The last sector wraps past 2π back to the first boundary.
    const double end = i == 3 ? bounds[0] + kTwoPi : bounds[i + 1];
    // An angle below the sector's start is lifted by 2π so that the wrapping sector can hold small
    // angles.
    const double at = beta < start - kSlack ? beta + kTwoPi : beta;
    // The 1e-12 slack lets an arc point lying on a boundary belong to the sector.
    if (start - kSlack <= at && at <= end + kSlack) return std::clamp(end - start, 0.0, kPi);
  }
  return std::nullopt;
}

DimensionAligned::DimensionAligned(Vector3 first, Vector3 second)
    : first_point(first), second_point(second) {
  // The measurement is stored only here; later edits to the points leave it stale, while
  // `Dimension::measurement` recomputes it.
  base.measurement = distance(first, second);
}

DimensionLinear::DimensionLinear(Vector3 first, Vector3 second)
    : first_point(first), second_point(second) {
  base.measurement = distance(first, second);
}

// The arguments are stored swapped: the chord point first, the centre second.
DimensionRadius::DimensionRadius(Vector3 center, Vector3 chord_point)
    : first_point(chord_point), second_point(center) {
  base.measurement = distance(chord_point, center);
}

// The arguments are stored swapped, and the definition point takes the second argument.
DimensionDiameter::DimensionDiameter(Vector3 first, Vector3 second)
    : first_point(second), second_point(first) {
  base.definition_point = second;
  base.measurement = distance(first, second);
}

DimensionOrdinate::DimensionOrdinate(Vector3 first, Vector3 second, bool x_type)
    : first_point(first), second_point(second), is_x_type(x_type) {
  // This shares `ordinate_value` with `Dimension::measurement`, so the stored and computed values
  // agree.
  refresh_measurement();
}

namespace {

double ordinate_value(const DimensionOrdinate& d) {
  const Matrix3 m = Matrix3::arbitrary_axis(d.base.normal);
  const Vector3 delta = d.second_point - d.first_point;
  const double u = delta.dot(m.column(0));
  const double v = delta.dot(m.column(1));
  const double h = d.base.horizontal_direction;
  // The in-plane offset (u, v) is rotated by `horizontal_direction`, and the x or y part is taken
  // as a magnitude. With h = 0, u = 3 and v = 4, an x-type dimension gives 3 and a y-type gives 4.
  return d.is_x_type ? std::fabs(u * std::cos(h) - v * std::sin(h))
                     : std::fabs(u * std::sin(h) + v * std::cos(h));
}

double linear_value(const DimensionLinear& d) {
  const Matrix3 m = Matrix3::arbitrary_axis(d.base.normal);
  const Vector3 delta = d.second_point - d.first_point;
  // This is the offset's length along the direction at `rotation` in the normal's frame; with
  // rotation 0 it is |u|. A non-finite result is reported as 0.
  const double value = std::fabs(std::cos(d.rotation) * delta.dot(m.column(0)) +
                                 std::sin(d.rotation) * delta.dot(m.column(1)));
  return std::isfinite(value) ? value : 0.0;
}

double arc_value(const DimensionArc& d) {
  const double diff = d.end_angle - d.start_angle;
  double sweep = std::fmod(diff, kTwoPi);
  if (sweep < 0.0) sweep += kTwoPi;
  // A zero sweep from a nonzero difference is a full turn. For example, start 0 and end 2π give
  // 2π.
  if (sweep <= 1e-12) {
    if (std::fabs(diff) > 1e-12) {
      sweep = kTwoPi;
    } else {
      // No usable angles: measure between the two arc points in the x-y plane.
      const Vector3 a = d.arc_point_1 - d.arc_center;
      const Vector3 b = d.arc_point_2 - d.arc_center;
      sweep = std::fmod(std::atan2(b.y, b.x) - std::atan2(a.y, a.x), kTwoPi);
      if (sweep < 0.0) sweep += kTwoPi;
      // Adding 2π to a tiny negative value can round to exactly 2π, so it is brought back to 0.
      if (sweep >= kTwoPi) sweep -= kTwoPi;
    }
  }
  // The sweep times the radius, taken from the centre to the first arc point. For example, start
  // 0, end π/2 and radius 2 give π.
  return sweep * distance(d.arc_center, d.arc_point_1);
}

}  // namespace

void DimensionOrdinate::refresh_measurement() {
  base.measurement = ordinate_value(*this);
}

double DimensionAngular3Pt::measurement_radians() const {
  const Vector3 a = first_point - vertex;
  const Vector3 b = second_point - vertex;
  if (auto angle = sector_angle(vertex, a, b, arc_point, base.normal)) return *angle;
  // Used when `sector_angle` finds no sector, for instance when the arc point coincides with the
  // vertex.
  return unsigned_angle(a, b);
}

double DimensionAngular2Ln::measurement_radians() const {
  const Vector3 d1 = first_line_end - first_line_start;
  const Vector3 d2 = second_line_end - second_line_start;
  const double cross2 = d1.cross(d2).length_squared();
  // Since |d1×d2|² = |d1|²|d2|²sin², the lines count as non-parallel only when the sine of the
  // angle between them exceeds 1e-12.
  const double limit = d1.length_squared() * d2.length_squared() * 1e-24;
  if (cross2 > limit && std::isfinite(cross2)) {
    // Closest points of the two infinite lines.
    const Vector3 w = first_line_start - second_line_start;
    const double a = d1.dot(d1);
    const double b = d1.dot(d2);
    const double c = d2.dot(d2);
    const double d = d1.dot(w);
    const double e = d2.dot(w);
    const double denom = a * c - b * b;
    if (denom != 0.0 && std::isfinite(denom)) {
      // `s` and `t` are the parameters of the closest points of the two infinite lines.
      const double s = (b * e - c * d) / denom;
      const double t = (a * e - b * d) / denom;
      const Vector3 p1 = first_line_start + d1 * s;
      const Vector3 p2 = second_line_start + d2 * t;
      const double magnitude = std::max({1.0, std::fabs(p1.x), std::fabs(p1.y), std::fabs(p1.z),
                                         std::fabs(p2.x), std::fabs(p2.y), std::fabs(p2.z)});
      // The lines must actually meet, within 1e-9 of their coordinate size (at least 1). Skew
      // lines have no vertex and fall back to the plain angle.
      if (distance(p1, p2) <= 1e-9 * magnitude) {
        const Vector3 vertex = (p1 + p2) * 0.5;
        if (auto angle = sector_angle(vertex, d1, d2, arc_point, base.normal)) {
          return *angle;
        }
      }
    }
  }
  return unsigned_angle(d1, d2);
}

const DimensionBase& Dimension::base() const {
  return std::visit([](const auto& d) -> const DimensionBase& { return d.base; }, value);
}

DimensionBase& Dimension::base_mut() {
  return std::visit([](auto& d) -> DimensionBase& { return base_of(d); }, value);
}

// The value is recomputed from the current points rather than read from `base.measurement`.
double Dimension::measurement() const {
  switch (kind()) {
    case DimensionKind::Aligned: {
      const auto& d = std::get<DimensionAligned>(value);
      return distance(d.first_point, d.second_point);
    }
    case DimensionKind::Linear:
      return linear_value(std::get<DimensionLinear>(value));
    case DimensionKind::Radius: {
      const auto& d = std::get<DimensionRadius>(value);
      return distance(d.first_point, d.second_point);
    }
    case DimensionKind::Diameter: {
      const auto& d = std::get<DimensionDiameter>(value);
      return distance(d.first_point, d.second_point);
    }
    case DimensionKind::Angular2Ln:
      // Converted from radians to degrees.
      return std::get<DimensionAngular2Ln>(value).measurement_radians() * kDegreesPerRadian;
    case DimensionKind::Angular3Pt:
      return std::get<DimensionAngular3Pt>(value).measurement_radians() * kDegreesPerRadian;
    case DimensionKind::Ordinate:
      return ordinate_value(std::get<DimensionOrdinate>(value));
    case DimensionKind::Arc:
      return arc_value(std::get<DimensionArc>(value));
    case DimensionKind::LargeRadial: {
      // The radius: from the centre (definition point) to the chord point.
      const auto& d = std::get<DimensionLargeRadial>(value);
      // The definition point serves as the centre.
      return distance(d.base.definition_point, d.chord_point);
    }
  }
  return 0.0;
}

const char* Dimension::type_name() const noexcept {
  // The names are in the variant's alternative order, so `index()` selects the name directly.
  static constexpr const char* kNames[] = {
      "DIMENSION_ALIGNED",  "DIMENSION_LINEAR",        "DIMENSION_RADIUS",
      "DIMENSION_DIAMETER", "DIMENSION_ANGULAR_2LINE", "DIMENSION_ANGULAR_3POINT",
      "DIMENSION_ORDINATE", "ARC_DIMENSION",           "LARGE_RADIAL_DIMENSION",
  };
  const std::size_t i = value.index();
  // An index past the table, such as a valueless variant's `variant_npos`, falls back to
  // "DIMENSION".
  return i < std::size(kNames) ? kNames[i] : "DIMENSION";
}

}  // namespace draftkit
