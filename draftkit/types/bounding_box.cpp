#include "draftkit/types/bounding_box.h"

#include <cmath>
#include <limits>

#include "draftkit/types/matrix.h"

namespace draftkit {

BoundingBox3D BoundingBox3D::ocs_to_wcs(Vector3 extrusion) const noexcept {
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z == 1.0) return *this;
  const Matrix3 axes = Matrix3::arbitrary_axis(extrusion);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  BoundingBox3D out{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p{(corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                    (corner & 4) ? max.z : min.z};
    const Vector3 w = axes * p;
    // fmin/fmax return the other operand for a NaN, which is what keeps NaN out of the box.
    out.min = {std::fmin(out.min.x, w.x), std::fmin(out.min.y, w.y), std::fmin(out.min.z, w.z)};
    out.max = {std::fmax(out.max.x, w.x), std::fmax(out.max.y, w.y), std::fmax(out.max.z, w.z)};
  }
  return out;
}

}  // namespace draftkit
