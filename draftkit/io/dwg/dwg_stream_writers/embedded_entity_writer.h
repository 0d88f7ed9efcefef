// Embedded entities written back as DWG bits: the inverse of the embedded-entity decoder, which
// keeps a decoded region only when it gives back exactly the bits it came from.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/entities/embedded_entity.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

struct EncodedEntity {
  std::vector<std::uint8_t> bytes;
  std::uint64_t bit_count = 0;
  std::uint32_t type_code = 0;
};

// An embedded entity as DWG bits in the layout of `family` and `release`. Only a region can
// fail: its writer needs a known release.
Result<EncodedEntity> encode_embedded_entity(const EmbeddedEntity& entity, DwgVersion family,
                                             DxfVersion release);

}  // namespace draftkit::dwg
