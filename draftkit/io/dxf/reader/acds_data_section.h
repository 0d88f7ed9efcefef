// The ACDSDATA section: the binary solid-model data that a DXF file keeps in data-store records
// instead of in its solids, regions, bodies and surfaces.
#pragma once

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// Reads the section up to and including (0, "ENDSEC"), entered after (2, "ACDSDATA"), and gives
// each "ASM_Data" block to the entity its handle names when the document holds that entity as a
// 3DSOLID, REGION, BODY or surface; every other record and block is dropped. A stream error
// attaches nothing.
Result<void> read_acds_data_section(SectionReader& reader, CadDocument& document);

}  // namespace draftkit::dxf
