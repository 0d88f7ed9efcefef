/*
 * Entry points for associative, dynamic-block and solid-history record data. Each ignores its
 * reader, class name and versions, reads no bits and returns std::nullopt, so the reader's
 * position and error state stay as the caller left them.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/class_chain_readers.h"

namespace draftkit::dwg::object_reader::objects {

std::optional<AssociativeData> read_associative_data(DwgMergedReader& /*r*/,
                                                     std::string_view /*class_name*/,
                                                     DwgVersion /*family*/,
                                                     DxfVersion /*version*/) {
  return std::nullopt;
}

std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& /*r*/,
                                                        std::string_view /*class_name*/) {
  return std::nullopt;
}

std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& /*r*/,
                                                        std::string_view /*class_name*/,
                                                        DwgVersion /*family*/,
                                                        DxfVersion /*version*/) {
  return std::nullopt;
}

}  // namespace draftkit::dwg::object_reader::objects
