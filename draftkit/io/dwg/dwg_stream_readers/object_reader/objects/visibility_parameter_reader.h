// Body reader of BLOCKVISIBILITYPARAMETER objects: the layers of the parameter's class chain
// (evaluation node, block element, block parameter, one-point parameter) and then the visibility
// parameter itself with its entities and named states.
//
// Takes the record's merged reader standing just after the common non-entity data and never
// fails; the record decoder sets the parameter's own handle and owner.
#pragma once

#include "draftkit/entities/dynamic_block/block_elements.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"

namespace draftkit::dwg::object_reader::objects {

BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::objects
