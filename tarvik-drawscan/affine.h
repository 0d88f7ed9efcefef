// The report's two-dimensional affine transform: identity for model space, composed with each
// expanded block placement.
#pragma once

#include <cmath>

#include "tarvik-drawscan/tessellation.h"

namespace drawscan {

struct Affine2D {
  // A point (x, y) maps to (m0*x + m2*y + m4, m1*x + m3*y + m5).
  double m[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

  static constexpr Affine2D identity() noexcept { return {}; }

  Point apply(Point p) const noexcept {
    if (std::isfinite(p.x) && std::isfinite(p.y)) [[likely]] {
      return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
    }
    // 0 × NaN and 0 × ∞ are NaN: a coordinate that a zero coefficient leaves out must not spoil
    // the other one, or a point with one bad coordinate loses both.
    const auto term = [](double coefficient, double v) { return coefficient == 0.0 ? 0.0 : coefficient * v; };
    return {term(m[0], p.x) + term(m[2], p.y) + m[4], term(m[1], p.x) + term(m[3], p.y) + m[5]};
  }
  Point apply_vector(Point v) const noexcept {
    return {m[0] * v.x + m[2] * v.y, m[1] * v.x + m[3] * v.y};
  }
  double rotation() const noexcept { return std::atan2(m[1], m[0]); }
  double length_factor() const noexcept { return std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])); }
  // Circles and arcs stay curves only when the linear part is the identity.
  bool is_linear_identity() const noexcept {
    return std::fabs(m[0] - 1.0) < 1e-12 && std::fabs(m[1]) < 1e-12 && std::fabs(m[2]) < 1e-12 &&
           std::fabs(m[3] - 1.0) < 1e-12;
  }
  // This transform applied after `inner`.
  Affine2D compose(const Affine2D& inner) const noexcept {
    const double* a = inner.m;
    return {{m[0] * a[0] + m[2] * a[1], m[1] * a[0] + m[3] * a[1], m[0] * a[2] + m[2] * a[3],
             m[1] * a[2] + m[3] * a[3], m[0] * a[4] + m[2] * a[5] + m[4],
             m[1] * a[4] + m[3] * a[5] + m[5]}};
  }
};

}  // namespace drawscan
