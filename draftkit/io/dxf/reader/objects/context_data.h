// Annotation context data: the per-scale data of annotative texts, block references, dimensions,
// leaders, multileaders, tolerance frames and hatches, read from the OBJECTS section through a
// value bag.
#pragma once

#include <string_view>

#include "draftkit/io/dxf/reader/padding_budget.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/dxf/reader/subclass_value_bag.h"
#include "draftkit/objects/context_data.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// One of the sixteen context-data records (`name` as read, one of the names
// `context_data_for_class` knows). A non-zero scale handle links the object to its scale in the
// document's handle → scale map; the caller stores the object.
Result<ObjectContextDataObject> read_context_data_object(SectionReader& reader,
                                                         CadDocument& document,
                                                         std::string_view name);

// The pattern and boundary of a hatch at one scale, taken from the "AcDbHatchObjectContextData"
// values of the bag. Lists longer than their values are padded within `padding`.
HatchContextData read_hatch_context_data(SubclassValueBag& bag, ObjectPadding& padding);

}  // namespace draftkit::dxf
