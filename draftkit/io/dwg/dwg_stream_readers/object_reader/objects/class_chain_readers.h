// The class-named object readers the record decoder offers a record to, in its fixed order,
// after the associative reader (associative_readers.h) and before the class-object reader:
// data objects, dynamic-block parts, solid histories and DGN line styles. Each takes the
// record's merged reader after the common non-entity data and the upper-case DXF class name,
// and answers none, reading nothing, for a name it does not decode; records of names nobody
// decodes stay unknown objects with their raw bytes.
#pragma once

#include <optional>
#include <string_view>

#include "draftkit/entities/dynamic_block/dynamic_block_data.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/dgn_linestyle.h"
#include "draftkit/objects/other_objects.h"

namespace draftkit::dwg::object_reader::objects {

std::optional<DataObjectKind> read_data_object_data(DwgMergedReader& r,
                                                    std::string_view class_name);

std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r,
                                                        std::string_view class_name);

// `family` and `version` are the drawing's own.
std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DwgVersion family, DxfVersion version);

// A definition or a component of a DGN line style.
std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r,
                                                         std::string_view class_name);

}  // namespace draftkit::dwg::object_reader::objects
