// The classes section ("AcDb:Classes"): the drawing's custom record types, numbered from 500.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draftkit/classes/dxf_class.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// The class records of the section in stored order, up to the list's terminator. Fails only on
// the frame (size, sentinel, data length) or an unknown release; a damaged list simply ends.
Result<std::vector<DxfClass>> read_class_records(std::span<const std::uint8_t> section,
                                                 DxfVersion release,
                                                 std::uint8_t maintenance_version,
                                                 const dxf::LegacyEncoding& encoding);

// The section as the document's class collection, classes in stored order.
inline Result<DxfClassCollection> read_classes_section_data(
    std::span<const std::uint8_t> section, DxfVersion release, std::uint8_t maintenance_version,
    const dxf::LegacyEncoding& encoding) {
  auto records = read_class_records(section, release, maintenance_version, encoding);
  if (!records) return std::unexpected(std::move(records.error()));
  DxfClassCollection classes;
  for (auto& cls : *records) classes.push_raw(std::move(cls));
  return classes;
}

}  // namespace draftkit::dwg
