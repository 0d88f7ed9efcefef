// The entity arms of the record decoder: one body reader per entity code, its record turned
// into the entity, which goes to the chunk's entities or to a pending collection.
#pragma once

#include "draftkit/io/dwg/builder/builder.h"

namespace draftkit::dwg {

void decode_entity_arm(const DecodeContext& context, std::uint16_t raw_type, std::uint16_t type,
                       DwgMergedReader& reader, EntityCommon common,
                       const DwgCommonEntityData& data, DecodedChunk& chunk);

}  // namespace draftkit::dwg
