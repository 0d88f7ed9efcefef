// The entity arms of the package's own type codes, of VIEWPORT, OLEFRAME, OLE2FRAME and
// ACAD_PROXY_ENTITY, and of the entities known only by their class name: the stored values are
// brought into the ranges the entity model uses.
#pragma once

#include <cstdint>

#include "draftkit/entities/image_entities.h"
#include "draftkit/entities/multileader_entities.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/builder/entity_arms.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/image_proxy.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/surface.h"

namespace draftkit::dwg {

// The MULTILEADER record as an entity; the caller sets its common part.
MultiLeader multileader_from(object_reader::entities::DwgMultiLeaderData in);

// An IMAGE record as an entity; the caller sets its common part.
RasterImage raster_image_from(object_reader::entities::DwgRasterImageData in);

// A surface record of kind `kind` (0 SURFACE ... 6 NURBSURFACE) as an entity.
Surface surface_from(object_reader::entities::DwgSurfaceData in, std::uint32_t kind,
                     DxfVersion release);

// The arms of the codes named above and the class-name path. False when the record is none of
// theirs and stays an unknown entity; true when an arm took it, even if it appended nothing.
bool decode_own_code_arm(EntityArm& arm);

}  // namespace draftkit::dwg
