// The object map ("AcDb:Handles"): where each record of the objects section begins.
#pragma once

#include <cstdint>
#include <span>

#include <absl/container/flat_hash_map.h>

#include "draftkit/types/handle.h"

namespace draftkit::dwg {

// Handle value -> byte offset of its record, relative to the start of the objects section once
// the read driver has taken off the section base of the older layouts. Keyed as the object
// reader's map is, so that the build takes it over without copying it.
using DwgObjectMap = absl::flat_hash_map<std::uint64_t, std::int64_t>;

// Decodes the object map: pages of big-endian size, (handle delta, signed offset delta) pairs
// and a CRC that is skipped. Never fails; a damaged map ends early with what was read so far.
DwgObjectMap read_handles(std::span<const std::uint8_t> bytes);

}  // namespace draftkit::dwg
