// File header of AC1021 drawings: the Reed-Solomon coded header block, its compressed metadata,
// the pages map and the section map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/io/dwg/dwg_reader.h"

namespace draftkit::dwg {

// AC1021 page addresses are relative to this file offset.
inline constexpr std::uint64_t kAc21PageBase = 0x480;
inline constexpr std::uint64_t kAc21HeaderBlockSize = 0x400;
// Data bytes of the three interleaved blocks at the start of the header block.
inline constexpr std::size_t kAc21HeaderDataSize = 3 * 239;
// Bounds of a system page's de-interleaved buffer.
inline constexpr std::uint64_t kAc21MaxSystemPageBuffer = 100'000'000;

// Reads the header block, the metadata, the pages map and the section map (the cursor at 0x80,
// after read_common_header_fields).
Result<void> read_ac21_header(DwgReader& reader, DwgFileHeader& header);

// The decoded data of a system page at relative address `address`.
Result<std::vector<std::uint8_t>> read_ac21_system_page(DwgReader& reader, std::uint64_t address,
                                                        std::uint64_t compressed,
                                                        std::uint64_t uncompressed,
                                                        std::uint64_t factor);

// Page-map key of a stored page id: |id|, its low 32 bits as a signed number.
std::int32_t ac21_page_number(std::int64_t id);

}  // namespace draftkit::dwg
