// Axis-aligned 3-D boxes.
#pragma once

#include "draftkit/types/vector.h"

namespace draftkit {

// The minimum corner then the maximum corner; no ordering invariant is enforced.
struct BoundingBox3D {
  Vector3 min;
  Vector3 max;

  // The world box of a box given in the object coordinate system of `extrusion`: unchanged for
  // exactly (0, 0, 1), else the box around the eight transformed corners (NaN coordinates are
  // passed over).
  BoundingBox3D ocs_to_wcs(Vector3 extrusion) const noexcept;

  friend constexpr bool operator==(const BoundingBox3D&, const BoundingBox3D&) = default;
};

}  // namespace draftkit
