// The object-coordinate matrix of an extrusion direction and the general 4 x 4 transform.
#pragma once

#include <array>

#include "draftkit/types/vector.h"

namespace draftkit {

// 3 x 3, row by row. Multiplying by an object-coordinate point gives the world point.
struct Matrix3 {
  std::array<double, 9> m{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

  static constexpr Matrix3 identity() noexcept { return Matrix3{}; }

  // The object coordinate system of an extrusion direction by the DXF arbitrary axis algorithm:
  // columns Ax, Ay and the normalised direction. The zero vector gives the all-zero matrix.
  static Matrix3 arbitrary_axis(Vector3 normal) noexcept;

  constexpr double at(int row, int col) const noexcept { return m[row * 3 + col]; }
  constexpr Vector3 column(int col) const noexcept { return {m[col], m[3 + col], m[6 + col]}; }

  constexpr Vector3 operator*(Vector3 v) const noexcept {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
  }
  constexpr Matrix3 transposed() const noexcept {
    return Matrix3{{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
  }

  friend constexpr bool operator==(const Matrix3&, const Matrix3&) = default;
};

// 4 x 4, row by row: element (r, c) at 4r + c. Points are column vectors (x, y, z, 1); the
// translation stands in column 3 and row 3 is the perspective row.
struct Matrix4 {
  std::array<double, 16> m{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                           0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

  static constexpr Matrix4 identity() noexcept { return Matrix4{}; }
  static constexpr Matrix4 translation(Vector3 v) noexcept {
    Matrix4 r;
    r.m[3] = v.x;
    r.m[7] = v.y;
    r.m[11] = v.z;
    return r;
  }
  static constexpr Matrix4 scaling(Vector3 s) noexcept {
    Matrix4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
  }

  constexpr double at(int row, int col) const noexcept { return m[row * 4 + col]; }

  // a·b: b acts first. Each element is summed over k = 0..3 starting from 0.0, in that order.
  static constexpr Matrix4 mul(const Matrix4& a, const Matrix4& b) noexcept {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += a.m[i * 4 + k] * b.m[k * 4 + j];
        r.m[i * 4 + j] = sum;
      }
    }
    return r;
  }
  friend constexpr Matrix4 operator*(const Matrix4& a, const Matrix4& b) noexcept {
    return mul(a, b);
  }

  // With the perspective divide; a w below 1e-10 in magnitude counts as 1 (a NaN w stays NaN).
  Vector3 transform_point(Vector3 p) const noexcept;
  // Linear part only: no translation, no divide, no normalisation.
  constexpr Vector3 transform_direction(Vector3 d) const noexcept {
    return {(m[0] * d.x + m[1] * d.y) + m[2] * d.z, (m[4] * d.x + m[5] * d.y) + m[6] * d.z,
            (m[8] * d.x + m[9] * d.y) + m[10] * d.z};
  }
  // Linear part, then unit length when the squared length is above 0.
  Vector3 transform_normal(Vector3 n) const noexcept;
  // By the inverse transpose of the linear part, then unit length; kept unchanged when the
  // linear part is (nearly) singular or the result is shorter than 1e-10.
  Vector3 transform_plane_normal(Vector3 n) const noexcept;

  friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
};

}  // namespace draftkit
