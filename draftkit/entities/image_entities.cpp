/*
 * Defines Ole2Frame's defaulted special members and RasterImage's sizing constructor.
 */
#include "draftkit/entities/image_entities.h"

#include <utility>

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Ole2Frame);

// A 640 by 480 image clips from (-0.5, -0.5) to (639.5, 479.5).
RasterImage::RasterImage(std::string path, Vector3 insertion, double width_px, double height_px)
    : clip_boundary{{-0.5, -0.5}, {width_px - 0.5, height_px - 0.5}},
      file_path(std::move(path)),
      insertion_point(insertion),
      width(width_px),
      height(height_px) {}

}  // namespace draftkit
