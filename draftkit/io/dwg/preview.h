// The thumbnail image a DWG file carries at its preview address.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace draftkit::dwg {

enum class PreviewKind : std::uint8_t {
  Bmp,  // stored code 2
  Wmf,  // stored code 3
  Png,  // stored code 6
};

struct DwgPreviewImage {
  std::vector<std::uint8_t> bytes;
  PreviewKind kind = PreviewKind::Bmp;

  friend bool operator==(const DwgPreviewImage&, const DwgPreviewImage&) = default;
};

// The first usable image of the preview data. `bytes` begin at file address `file_address`; the
// entries give absolute file addresses. None when the data is not a preview or holds no usable
// image (header-data entries, empty images and images past the bytes are passed over).
std::optional<DwgPreviewImage> parse_preview(std::span<const std::uint8_t> bytes,
                                             std::uint64_t file_address);

}  // namespace draftkit::dwg
