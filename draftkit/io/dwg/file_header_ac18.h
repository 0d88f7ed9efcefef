// File header of the paged AC18 layout (AC1018, AC1024, AC1027, AC1032): the scrambled inner
// header, the page map and the section map.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/io/dwg/dwg_reader.h"

namespace draftkit::dwg {

inline constexpr std::uint64_t kAc18InnerHeaderOffset = 0x80;
inline constexpr std::size_t kAc18InnerHeaderSize = 0x6C;
// Largest compressed size of a system page (page map, section map) and of a data page.
inline constexpr std::uint32_t kAc18MaxCompressedSize = 10'000'000;

// The plain fields at offsets 0x06 to 0x7F shared by the AC18 and AC1021 layouts; leaves the
// cursor at 0x80. Fails with "IO error: failed to fill whole buffer" when the file ends earlier.
Result<void> read_common_header_fields(DwgReader& reader, DwgFileHeader& header);

// Reads the inner header, the page map and the section map into the header.
Result<void> read_ac18_maps(DwgReader& reader, DwgFileHeader& header);

// XORs `bytes` with the key stream of the inner header (linear congruential, seed 1).
void unscramble_ac18_header(std::span<std::uint8_t> bytes);

// The 64-byte name field: the bytes before the first zero byte (all when none), as UTF-8 with
// each invalid sequence replaced by U+FFFD.
std::string section_name_from_field(std::span<const std::uint8_t> field);

}  // namespace draftkit::dwg
