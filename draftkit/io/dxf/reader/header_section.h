// The HEADER section of a DXF file: header variables, the drawing's release and the text encoding
// of everything read after them.
#pragma once

#include "draftkit/document/header_variables.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/vector.h"

namespace draftkit::dxf {

// Reads the variables up to and including (0, "ENDSEC"), entered after (2, "HEADER"). Variables
// the reader does not know are skipped; a file that leaves one out keeps the value `header` held.
// "$ACADVER" sets `release`; "$ACADVER" and "$DWGCODEPAGE" choose the stream's encoding (UTF-8
// from AC1021 on, the code page below). Only the stream fails; the end of the input is success.
Result<void> read_header_section(DxfStreamReader& stream, HeaderVariables& header,
                                 DxfVersion& release);

// A 2-D point value: exactly the next two pairs (a code-0 or code-9 pair is given back and ends
// the point early, so that a missing value does not swallow the next variable).
Result<void> read_header_point_2d(DxfStreamReader& stream, Vector2& point);
// A 3-D point value: at most three pairs whose code modulo 100 lies in 10..39; the first other
// pair is given back. Components the file leaves out keep their values.
Result<void> read_header_point_3d(DxfStreamReader& stream, Vector3& point);

}  // namespace draftkit::dxf
