// The object arms of the record decoder: one per fixed object code (and the codes the class list
// gives class-based objects by their DXF name), each turning its record into one object of the
// chunk, with the side records a few of them leave.
#pragma once

#include <vector>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acad_table.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/style_readers.h"

namespace draftkit::dwg {

// Decodes the body of an object record whose code has an arm of its own; false (nothing read)
// for every other code, which stays with the caller.
bool decode_object_arm(const DecodeContext& context, std::uint16_t type, DwgMergedReader& reader,
                       DwgCommonNonEntityData& data, DecodedChunk& chunk);

// The multiline style's elements with their line-type names: before AC1032 an index into the
// line-type list (0x7FFF "ByLayer", any index outside the list "BYLAYER"), from AC1032 the
// line type's handle ("BYLAYER" when no line type has it).
std::vector<MLineStyleElement> mline_style_elements_from_data(
    const std::vector<object_reader::objects::MLineStyleElementData>& elements,
    const NameLookups& names, DxfVersion version);

// Moves a table content record into `table`: name, description, grid, the table's cell style,
// field references, merged ranges as read and the table style (when not 0).
void take_table_content(object_reader::entities::DwgTableContentData&& content, Table& table);

}  // namespace draftkit::dwg
