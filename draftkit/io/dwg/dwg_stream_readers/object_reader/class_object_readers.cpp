/*
 * read_class_object_data leaves the reader untouched and returns std::nullopt for every class
 * name, family and version.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/class_object_readers.h"

namespace draftkit::dwg::object_reader::objects {

std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& /*r*/,
                                                      std::string_view /*class_name*/,
                                                      DwgVersion /*family*/,
                                                      DxfVersion /*version*/) {
  return std::nullopt;
}

}  // namespace draftkit::dwg::object_reader::objects
