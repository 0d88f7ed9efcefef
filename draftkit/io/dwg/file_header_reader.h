// Chooses the file-header reader of a release family.
#pragma once

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/io/dwg/dwg_reader.h"

namespace draftkit::dwg {

// Reads the file header of the family in `header.version`: AC12 and AC15 through the locator
// records, AC18 and AC24 through the common fields and the AC18 maps, AC21 through the common
// fields and the AC1021 header. The R12 family has no such header and is refused as an
// unsupported release.
Result<void> read_file_header(DwgReader& reader, DwgFileHeader& header);

}  // namespace draftkit::dwg
