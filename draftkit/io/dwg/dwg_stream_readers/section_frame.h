// Frame helpers shared by the header and classes section decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// Little-endian 32-bit load from bytes the caller has checked.
inline std::uint32_t load_le32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where the data of the header and classes sections begins: a second size word (the high half)
// follows the size from AC1024 maintenance release 4 on, and always in AC1032.
inline std::size_t section_data_offset(DxfVersion release,
                                       std::uint8_t maintenance_version) noexcept {
  const bool high_word = release == DxfVersion::AC1032 ||
                         (release >= DxfVersion::AC1024 && maintenance_version > 3);
  return high_word ? 24 : 20;
}

}  // namespace draftkit::dwg
