// Annotation context data of class-named object records: the position, size and layout an
// annotative text, dimension, leader, multileader or hatch takes at one annotation scale. The
// builder reads the bodies of the context classes it knows itself and hands every other class
// back to the class-named object path.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/hatch.h"
#include "draftkit/objects/context_data.h"

namespace draftkit::dwg {

// True for an upper-case class name that contains "OBJECTCONTEXTDATA" and for the two hatch
// context classes.
bool is_object_context_data_name(std::string_view name);

// A 3BD point of the main stream.
Vector3 read_context_point(DwgMergedReader& r);

// end - start BDs (none when end <= start); the list stops at the first stream message and
// never reserves more than the main stream can hold.
std::vector<double> read_bit_double_list(DwgMergedReader& r, std::int64_t start,
                                         std::int64_t end);

// The hatch part of the two hatch context classes.
HatchContextData read_hatch_context_data(DwgMergedReader& r, DwgVersion family);

// One boundary edge of a hatch record as the document keeps it (hatch entities and their
// context data alike).
BoundaryEdge boundary_edge_from(const object_reader::entities::HatchEdge& in);

// A boundary path as a context loop: its edges in order after a polyline segment when the path
// has vertices, whose presence also sets value 4 of the flag word; no source handles.
HatchLoopContext hatch_path_to_loop_context(const object_reader::entities::HatchBoundaryPath& path);

// The handles that end the multiline part of an MText-attribute context, read from the handle
// stream after the scale handle: a first handle, the part's counted handles, the extra handle
// unless the no-extra flag is set, and a last handle.
void finish_mtext_attribute_context(DwgMergedReader& r, EmbeddedMTextContext& part,
                                    std::int64_t handle_count);

// Reads the record as the context class `name` (upper case) and adds its object and its scale
// link to the chunk; false, with nothing read, for a class it does not know.
bool decode_context_data(const DecodeContext& context, std::string_view name,
                         DwgMergedReader& r, const DwgCommonNonEntityData& data,
                         DecodedChunk& chunk);

}  // namespace draftkit::dwg
