/*
 * Builds rays, construction lines, solids and 3D faces. Ray and XLine normalize the direction they
 * are given. Solid and Face3D keep their four corners as passed and share `outline`, which returns
 * three corners when the fourth repeats the third.
 */
#include "draftkit/entities/basic_entities.h"

namespace draftkit {
namespace {

// Three corners when the fourth repeats the third (a triangle), else all four.
std::vector<Vector3> outline(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  // The fourth corner counts as repeating the third when it lies within 1e-10 of it, so nearly
  // coincident corners also give a triangle. The corners come back in stored order, not drawing
  // order.
  if ((d - c).length() < 1e-10) return {a, b, c};
  return {a, b, c, d};
}

}  // namespace

Ray::Ray(Vector3 base, Vector3 dir) : base_point(base), direction(dir.normalized()) {}

XLine::XLine(Vector3 base, Vector3 dir) : base_point(base), direction(dir.normalized()) {}

Solid::Solid(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth)
    : first_corner(first), second_corner(second), third_corner(third), fourth_corner(fourth) {}

std::vector<Vector3> Solid::corners() const {
  return outline(first_corner, second_corner, third_corner, fourth_corner);
}

Face3D::Face3D(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth)
    : first_corner(first), second_corner(second), third_corner(third), fourth_corner(fourth) {}

std::vector<Vector3> Face3D::corners() const {
  return outline(first_corner, second_corner, third_corner, fourth_corner);
}

}  // namespace draftkit
