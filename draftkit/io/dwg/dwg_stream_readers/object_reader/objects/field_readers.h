// Body readers of FIELD and FIELDLIST objects: a field's evaluator, code, flags, its evaluated
// value with its child values, and the handles of its child fields and referenced objects; a
// field list's field handles.
//
// Each takes the record's merged reader standing just after the common non-entity data and never
// fails; the record decoder sets the object's own handle and owner.
#pragma once

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/field.h"

namespace draftkit::dwg::object_reader::objects {

Field read_field_object(DwgMergedReader& r, DwgVersion family);
FieldList read_field_list(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::objects
