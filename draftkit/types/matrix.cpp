/*
 * Builds the world matrix of an extrusion direction and applies a Matrix4 to points, directions
 * and normals. Points are divided by the w taken from row 3. Plane normals go through the inverse
 * transpose of the linear part.
 */
#include "draftkit/types/matrix.h"

#include <cmath>

namespace draftkit {

Matrix3 Matrix3::arbitrary_axis(Vector3 normal) noexcept {
  const Vector3 n = normal.normalized();
  // If both x and y are below 1/64, the normal is close to the z axis. World y is then crossed
  // instead of z, which keeps the cross product away from zero. For n = (0, 0, 1) this gives Ax =
  // y × z = (1, 0, 0) and Ay = z × x = (0, 1, 0), the identity.
  constexpr double kLimit = 1.0 / 64.0;
  const Vector3 world =
      (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? Vector3::unit_y() : Vector3::unit_z();
  const Vector3 ax = world.cross(n).normalized();
  const Vector3 ay = n.cross(ax).normalized();
  // The columns are Ax, Ay and n, so an object point p maps to p.x·Ax + p.y·Ay + p.z·n.
  return Matrix3{{ax.x, ay.x, n.x, ax.y, ay.y, n.y, ax.z, ay.z, n.z}};
}

Vector3 Matrix4::transform_point(Vector3 p) const noexcept {
  // w is row 3 dotted with (x, y, z, 1). When it is near zero, 1 is used so the divide cannot blow
  // up.
  double w = m[15] + ((m[12] * p.x + m[13] * p.y) + m[14] * p.z);
  if (std::fabs(w) < 1e-10) w = 1.0;
  return {(m[3] + ((m[0] * p.x + m[1] * p.y) + m[2] * p.z)) / w,
          (m[7] + ((m[4] * p.x + m[5] * p.y) + m[6] * p.z)) / w,
          (m[11] + ((m[8] * p.x + m[9] * p.y) + m[10] * p.z)) / w};
}

Vector3 Matrix4::transform_normal(Vector3 n) const noexcept {
  return transform_direction(n).normalized();
}

// The inverse transpose keeps normals perpendicular under non-uniform scaling. For scaling(2, 1,
// 1) and n = (1, 1, 0): c00 = 1, c11 = 2 and det = 2, so r = (0.5, 1, 0) before normalising.
Vector3 Matrix4::transform_plane_normal(Vector3 n) const noexcept {
  const double a = m[0], b = m[1], c = m[2];
  const double d = m[4], e = m[5], f = m[6];
  const double g = m[8], h = m[9], i = m[10];
  // Cofactors of the linear part; the inverse transpose is the cofactor matrix over det.
  const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
  const double c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
  const double c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
  // The determinant is expanded along row 0 using the cofactors just computed.
  const double det = a * c00 + b * c01 + c * c02;
  if (std::fabs(det) < 1e-10) return n;
  const Vector3 r{(c00 * n.x + c01 * n.y + c02 * n.z) / det,
                  (c10 * n.x + c11 * n.y + c12 * n.z) / det,
                  (c20 * n.x + c21 * n.y + c22 * n.z) / det};
  const double len = r.length();
  if (len < 1e-10) return n;
  return {r.x / len, r.y / len, r.z / len};
}

}  // namespace draftkit
