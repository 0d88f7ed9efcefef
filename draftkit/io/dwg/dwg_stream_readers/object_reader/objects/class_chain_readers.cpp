/*
 * Forwards the dynamic-block and solid-history entry points declared in class_chain_readers.h to
 * the dynamic_block namespace readers, passing the reader, the class name and, for solid
 * histories, the drawing's family and version through unchanged, and returns their answer as it
 * is.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"

namespace draftkit::dwg::object_reader::objects {

std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r,
                                                        std::string_view class_name) {
  return dynamic_block::read_dynamic_block_record(r, class_name);
}

std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DwgVersion family, DxfVersion version) {
  return dynamic_block::read_solid_history_record(r, class_name, family, version);
}

}  // namespace draftkit::dwg::object_reader::objects
