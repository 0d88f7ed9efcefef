// The class-name path of the record decoder for objects: a record whose code has no arm of its
// own is offered by its upper-case DXF class name to the class readers in a fixed order; the
// first that accepts it gives the object, stub classes keep their rest as an opaque payload,
// context classes go to the context-data reader, and whatever no reader accepts becomes an
// unknown object with its raw bytes. Three class names leave side records in the chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/objects/class_object/class_object_data.h"

namespace draftkit::dwg {

// Decodes the body of an object record that no fixed arm took into at most one object of the
// chunk (none for a DGN line-style class its reader does not decode).
void decode_class_named_object(const DecodeContext& context, std::uint16_t raw_type,
                               std::uint16_t type, DwgMergedReader& reader,
                               const DwgCommonNonEntityData& data, DecodedChunk& chunk);

// The DXF name the class list gives the raw type code, as stored; "DWG_OBJ_" and the code as a
// signed 16-bit number without one.
std::string unknown_object_name(const ClassLookups& classes, std::uint16_t raw_type);

// The stored class name when not empty, else the class name of the associative object kind
// named `name`.
std::optional<std::string> class_cpp_name_or_associative(const std::string* stored,
                                                         std::string_view name);

// The summary the document keeps of a section view style: the six doubles, the two symbol
// handles, the two counts, bits 1, 3 and 5 of the flag word and whether both symbols are 0.
ObjectSettings section_view_style_summary(const ClassObjectData::SectionViewStyle& style);

// Reads the section view style of a record no reader decoded; none when the identifier height,
// the arrow symbol size or the arrow extension length is not finite.
std::optional<ObjectSettings> read_section_view_style(DwgMergedReader& r, bool ac1032);

// The special classes, for records no reader decoded. A view representation's twenty handles
// without the trailing zeros go to `handle_lists`.
void record_view_rep_handles(DwgMergedReader& r, std::uint64_t h, DecodedChunk& chunk);
// A view-rep section definition's owner, once, when it is not 0.
void record_section_definition_owner(Handle owner, DecodedChunk& chunk);

}  // namespace draftkit::dwg
