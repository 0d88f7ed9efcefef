// Frame helpers shared by the header and classes section decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// Where the data of the header and classes sections begins: a second size word (the high half)
// follows the size from AC1024 maintenance release 4 on, and always in AC1032.
inline std::size_t section_data_offset(DxfVersion release,
                                       std::uint8_t maintenance_version) noexcept {
  const bool high_word = release == DxfVersion::AC1032 ||
                         (release >= DxfVersion::AC1024 && maintenance_version > 3);
  return high_word ? 24 : 20;
}

}  // namespace draftkit::dwg
