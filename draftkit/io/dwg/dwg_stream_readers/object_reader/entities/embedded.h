// Entities stored as DWG bits inside other records (surface profiles and paths, solid-history
// curves, the loft curves of the round-trip records): decoded into an entity when the bits read
// cleanly, and for regions only when they also encode back to exactly those bits; kept as the
// raw bits otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/embedded_entity.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg::object_reader::entities {

// None for type code 0, bit count 0 or bytes holding fewer than `bit_count` bits; otherwise an
// entity, the raw kind at worst. Bytes past the bits are cut.
std::optional<EmbeddedEntity> decode_embedded_entity(std::uint32_t type_code,
                                                     std::uint64_t bit_count,
                                                     std::vector<std::uint8_t> bytes,
                                                     DwgVersion family, DxfVersion release);
// The next `bit_count` bits of the main stream, decoded; none when the count does not fit the
// stream (with the count message latched) or the decoder gives none.
std::optional<EmbeddedEntity> read_embedded_entity(DwgMergedReader& r, std::uint32_t type_code,
                                                   std::uint64_t bit_count, DwgVersion family,
                                                   DxfVersion release);

// The decoder the round-trip restores and the DXF readers are given: the family of the given
// release, AC24 for the unknown release.
EmbeddedEntityDecoder dwg_embedded_entity_decoder();

}  // namespace draftkit::dwg::object_reader::entities
