// What the readers and the solid transforms need of a solid's data: the centre of its points,
// the origin of its placement, the binary form to save, and the text rules of DXF-held data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/entities/solid3d.h"
#include "draftkit/types/vector.h"

namespace draftkit::acis {

// The centre of the box around every "point" record, placed; none when the data does not parse
// or has no point.
std::optional<Vector3> geometry_centre(const AcisData& data);
// The translation of the first "transform" record; none when the data has none or does not parse.
std::optional<Vector3> placement_origin(const AcisData& data);
// Binary data this package wrote earlier, written again in the current layout; any other
// bytes as they are.
std::vector<std::uint8_t> sab_for_save(const AcisData& data);
// The text up to the first line starting with the end marker, every line ended by one line feed.
std::string strip_sat_terminator(std::string_view text);
// The character swap DXF files apply to solid-model text; it is its own inverse.
std::string decode_dxf_sat_text(std::string_view text);

}  // namespace draftkit::acis
