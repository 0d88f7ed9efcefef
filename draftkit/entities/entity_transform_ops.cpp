// The transform operations every entity offers on top of its kind's transform and mirror: each
// builds its matrix and hands it on. Rotations and scalings go through the transform, the five
// mirrors through the mirror, so kinds whose mirror does more see every mirror.
#include <cmath>

#include "draftkit/entities/entity_type.h"

namespace draftkit {
namespace {

// I - 2 n nᵀ with the translation 2 k n: the mirror in the plane n·v = k (n as given).
Matrix4 plane_mirror(const Vector3& n, double k) noexcept {
  Matrix4 r;
  const double v[3] = {n.x, n.y, n.z};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) r.m[4 * row + col] = (row == col ? 1.0 : 0.0) - 2 * v[row] * v[col];
    r.m[4 * row + 3] = 2 * k * v[row];
  }
  return r;
}

}  // namespace

void EntityType::rotate_about_axis(Vector3 axis, double angle) {
  double x = axis.x;
  double y = axis.y;
  double z = axis.z;
  const double q = (x * x + y * y) + z * z;
  if (q > 0.0) {
    const double length = std::sqrt(q);
    x /= length;
    y /= length;
    z /= length;
  }
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const double t = 1 - c;
  Matrix4 r;
  r.m = {c + t * (x * x),     t * (x * y) - s * z, s * y + t * (x * z), 0.0,
         t * (x * y) + s * z, c + t * (y * y),     t * (y * z) - s * x, 0.0,
         t * (x * z) - s * y, s * x + t * (y * z), c + t * (z * z),     0.0,
         0.0,                 0.0,                 0.0,                 1.0};
  apply_transform(r);
}

void EntityType::scale_uniform(double factor) { apply_transform(Matrix4::scaling({factor, factor, factor})); }

void EntityType::scale_by(Vector3 factors) { apply_transform(Matrix4::scaling(factors)); }

void EntityType::scale_about(Vector3 factors, Vector3 base) {
  const Matrix4 scaled = Matrix4::mul(Matrix4::translation(base), Matrix4::scaling(factors));
  apply_transform(Matrix4::mul(scaled, Matrix4::translation(-base)));
}

void EntityType::mirror_x() { apply_mirror(Matrix4::scaling({-1.0, 1.0, 1.0})); }
void EntityType::mirror_y() { apply_mirror(Matrix4::scaling({1.0, -1.0, 1.0})); }
void EntityType::mirror_z() { apply_mirror(Matrix4::scaling({1.0, 1.0, -1.0})); }

void EntityType::mirror_about_plane(Vector3 point, Vector3 normal) {
  const Vector3 n = normal.normalized();
  const double k = (n.x * point.x + n.y * point.y) + n.z * point.z;
  apply_mirror(plane_mirror(n, k));
}

void EntityType::mirror_about_line(Vector3 first, Vector3 second) {
  // The vertical plane through the line: only its projection on XY counts.
  Vector3 d = second - first;
  const double q = (d.x * d.x + d.y * d.y) + d.z * d.z;
  if (q > 0.0) {
    const double length = std::sqrt(q);
    d.x /= length;
    d.y /= length;
  }
  Vector3 n{-d.y, d.x, 0.0};
  const double nq = n.x * n.x + n.y * n.y;
  if (nq > 0.0) {
    const double length = std::sqrt(nq);
    n = {n.x / length, n.y / length, 0.0};
  }
  const double k = (n.x * first.x + n.y * first.y) + n.z * first.z;
  apply_mirror(plane_mirror(n, k));
}

}  // namespace draftkit
