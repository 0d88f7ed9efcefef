// The seven surface records of the ENTITIES section (SURFACE, PLANESURFACE, EXTRUDEDSURFACE,
// LOFTEDSURFACE, REVOLVEDSURFACE, SWEPTSURFACE, NURBSURFACE).
#pragma once

#include <string_view>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {

// One surface record, entered after its (0, name) pair. Profiles, paths, cross sections and
// guides that the record keeps as DWG bits go through `decoder` with the drawing's `release`;
// without a decoder they are kept as raw bits.
Result<Surface> read_surface_entity(SectionReader& reader, std::string_view name, DxfVersion release,
                                    const EmbeddedEntityDecoder& decoder);

}  // namespace draftkit::dxf
