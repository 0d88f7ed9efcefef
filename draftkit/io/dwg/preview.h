// The thumbnail image a DWG file carries at its preview address.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "draftkit/document/drawing_properties.h"

namespace draftkit::dwg {

// The first usable image of the preview data. `bytes` begin at file address `file_address`; the
// entries give absolute file addresses. None when the data is not a preview or holds no usable
// image (header-data entries, empty images and images past the bytes are passed over).
std::optional<DwgPreviewImage> parse_preview(std::span<const std::uint8_t> bytes,
                                             std::uint64_t file_address);

}  // namespace draftkit::dwg
