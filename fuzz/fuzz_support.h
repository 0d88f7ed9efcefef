// What the fuzz targets share: the process set-up and the DWG inputs pinned to one release family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace draftkit::fuzz {

// One-time set-up of a fuzzing process: a single decoding thread, so a run is repeatable and a
// finding replays the same way.
void prepare_process();

// The input as a DWG file of one of `releases` (six-character tags such as "AC1018"): an input
// that already names one keeps it, any other gets the first one written over its first six bytes
// (padded with zeros when shorter), so the mutations explore that family's reader.
std::vector<std::uint8_t> dwg_of_family(const std::uint8_t* data, std::size_t size,
                                        std::initializer_list<std::string_view> releases);

// Reads the bytes as a DWG drawing, strictly or in failsafe mode (odd lengths).
void read_dwg(const std::vector<std::uint8_t>& bytes);

}  // namespace draftkit::fuzz

namespace draftkit::fuzz {

// Reads the bytes as a DXF drawing, strictly or leniently (odd lengths).
void read_dxf(std::string_view bytes);

// Reads `body` as the content of the DXF text section `section` ("OBJECTS", "ENTITIES") of an
// otherwise empty drawing, strictly or leniently (odd lengths of `body`).
void read_dxf_section(std::string_view section, std::string_view body);

}  // namespace draftkit::fuzz
