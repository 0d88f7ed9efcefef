// The body readers behind `read_class_object_data`, one family per file; each reads the body of
// its kind from the record's merged reader and never fails (short data reads as zeros and leaves
// the first message in the reader).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/class_object/class_object_data.h"

namespace draftkit::dwg::object_reader::objects::class_object_parts {

// Point clouds, render settings, backgrounds, lights, sun and sun studies; none for a kind of
// another family.
std::optional<ClassObjectData> read_render_family(DwgMergedReader& r, ClassObjectKind kind,
                                                  DxfVersion version);

// Data links, data tables, the section manager, section settings and the two view styles; none
// for a kind of another family, and for a data table whose cells do not fit or whose column type
// no cell has.
std::optional<ClassObjectData> read_section_family(DwgMergedReader& r, ClassObjectKind kind,
                                                   DwgVersion family, DxfVersion version);

// The view-representation records; none for a kind of another family.
std::optional<ClassObjectData> read_view_rep_family(DwgMergedReader& r, ClassObjectKind kind);

// A guarded BL count: the accepted value, 0 when the guard rejects it.
inline std::int64_t guarded_count(DwgMergedReader& r) {
  return r.check_array_count(r.main().read_bit_long());
}

inline std::uint32_t read_bl(DwgMergedReader& r) {
  return static_cast<std::uint32_t>(r.main().read_bit_long());
}

}  // namespace draftkit::dwg::object_reader::objects::class_object_parts
