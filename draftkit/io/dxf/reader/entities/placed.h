// Readers of multileaders and of the kinds that place outside content: raster images, wipeouts,
// PDF/DWF/DGN underlays and OLE frames. Each is entered after the record's (0, name) pair, gives
// the code-0 pair that ends the record back and hands the codes it does not take to the common
// entity codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "draftkit/entities/image_entities.h"
#include "draftkit/entities/multileader_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {

// MULTILEADER and MLEADER, with the annotation context block they carry.
Result<MultiLeader> read_multileader_entity(SectionReader& reader);

Result<RasterImage> read_image_entity(SectionReader& reader);
Result<Wipeout> read_wipeout_entity(SectionReader& reader);
// "DWFUNDERLAY" gives a DWF underlay, "DGNUNDERLAY" a DGN one, any other name a PDF one.
Result<Underlay> read_underlay_entity(SectionReader& reader, std::string_view name);

// OLE2FRAME: the 310 chunks joined and decoded as OLE frame data.
Result<Ole2Frame> read_ole2frame_entity(SectionReader& reader);
// One step of the 310 chunk decoder: the byte spelled by the two characters at `at` (two hex
// digits, or "+" and one digit); none when they spell none or the text ends before them.
std::optional<std::uint8_t> next_hex_byte(std::string_view chunk, std::size_t at) noexcept;

}  // namespace draftkit::dxf
