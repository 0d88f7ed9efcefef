// Points and directions in two and three dimensions.
#pragma once

#include <cmath>

namespace draftkit {

struct Vector2 {
  double x = 0.0;
  double y = 0.0;

  friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) noexcept {
    return {a.x + b.x, a.y + b.y};
  }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) noexcept {
    return {a.x - b.x, a.y - b.y};
  }
  friend constexpr Vector2 operator-(Vector2 a) noexcept { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(Vector2 a, double s) noexcept { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(double s, Vector2 a) noexcept { return {a.x * s, a.y * s}; }

  constexpr double dot(Vector2 o) const noexcept { return x * o.x + y * o.y; }
  constexpr double length_squared() const noexcept { return x * x + y * y; }
  double length() const noexcept { return std::sqrt(length_squared()); }
};

// The 3D counterpart, with the same exact comparison; a scalar can multiply from either side.
struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  static constexpr Vector3 unit_x() noexcept { return {1.0, 0.0, 0.0}; }
  static constexpr Vector3 unit_y() noexcept { return {0.0, 1.0, 0.0}; }
  static constexpr Vector3 unit_z() noexcept { return {0.0, 0.0, 1.0}; }

  friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) noexcept {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) noexcept {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a) noexcept { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, double s) noexcept {
    return {a.x * s, a.y * s, a.z * s};
  }
  friend constexpr Vector3 operator*(double s, Vector3 a) noexcept {
    return {a.x * s, a.y * s, a.z * s};
  }

  constexpr double dot(Vector3 o) const noexcept { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: unit_x().cross(unit_y()) gives unit_z(), and swapping the operands negates the
  // result.
  constexpr Vector3 cross(Vector3 o) const noexcept {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr double length_squared() const noexcept { return x * x + y * y + z * z; }
  double length() const noexcept { return std::sqrt(length_squared()); }
  // Divided by its length when that is above 0; a zero (or NaN) vector is returned as it is.
  Vector3 normalized() const noexcept {
    const double q = length_squared();
    // Written as !(q > 0.0) so that a NaN length, for which every comparison is false, takes the
    // early return along with zero.
    if (!(q > 0.0)) return *this;
    // The square root is taken once and each component divided by it; for example (3, 0, 4) has q
    // = 25 and len = 5 and becomes (0.6, 0, 0.8).
    const double len = std::sqrt(q);
    return {x / len, y / len, z / len};
  }
};

}  // namespace draftkit
