// Readers of the view-related DXF kinds: paper-space viewports, lights, drawing-view borders and
// section lines. Each is entered after the record's (0, name) pair, gives the code-0 pair that
// ends the record back and builds its whole value itself, with the kind's own defaults.
#pragma once

#include "draftkit/entities/view_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {

Result<Viewport> read_viewport_entity(SectionReader& reader);
// LIGHT records of the ENTITIES section (inside a block they stay unknown records).
Result<Light> read_light_entity(SectionReader& reader);
// DRAWINGVIEW: the border of a drawing view.
Result<ViewBorder> read_drawingview_entity(SectionReader& reader);
// SECTIONLINE: the section symbol of a drawing view with its points.
Result<SectionSymbol> read_sectionline_entity(SectionReader& reader);

}  // namespace draftkit::dxf
