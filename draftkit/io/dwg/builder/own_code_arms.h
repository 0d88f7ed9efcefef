// The entity arms of the package's own type codes whose records need more than a copy: the
// stored values are brought into the ranges the entity model uses.
#pragma once

#include "draftkit/entities/multileader_entities.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/multileader_entities.h"

namespace draftkit::dwg {

// The MULTILEADER record as an entity; the caller sets its common part.
MultiLeader multileader_from(object_reader::entities::DwgMultiLeaderData in);

}  // namespace draftkit::dwg
