// File header of the AC1012-AC1015 layout: section-locator records.
#pragma once

#include <cstdint>
#include <string_view>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/io/dwg/dwg_reader.h"

namespace draftkit::dwg {

// Name of a locator record's section number ("Unknown" past 5).
std::string_view ac15_section_name(std::uint8_t number);

// Reads the header from offset 6 (the release text is already read): maintenance version,
// preview address, code page and up to six locator records, then derives the objects section
// ("AcDb:AcDbObjects"), which these files do not locate directly. Fails only when the file is too
// short for a read ("IO error: failed to fill whole buffer").
Result<void> read_ac15_file_header(DwgReader& reader, DwgFileHeader& header);

}  // namespace draftkit::dwg
