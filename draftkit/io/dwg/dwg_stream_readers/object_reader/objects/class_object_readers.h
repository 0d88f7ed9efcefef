// The reader of class-defined object payloads (VBA projects, render and sun settings, point-cloud
// definitions and the other class-object kinds), called with the record's merged reader after
// the common non-entity data and the record's DXF class name.
#pragma once

#include <optional>
#include <string_view>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/class_object/class_object_data.h"

namespace draftkit::dwg::object_reader::objects {

// The payload of a class it decodes (the name in any letter case); none, reading nothing, for a
// name it does not. Short data reads as zeros and leaves the first message in `r`.
std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r,
                                                      std::string_view class_name,
                                                      DwgVersion family, DxfVersion version);

}  // namespace draftkit::dwg::object_reader::objects
