/*
 * Finds the first usable thumbnail in a DWG preview block. It checks the 16-byte sentinel, then
 * walks 9-byte entries from offset 21, each a code, a start and a size. It copies the first image
 * whose code is a known kind and whose absolute start and size fall inside the given bytes.
 */
#include "draftkit/io/dwg/preview.h"

#include <algorithm>
#include <array>

#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {
namespace {

constexpr std::array<std::uint8_t, 16> kPreviewSentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36,
                                                           0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F,
                                                           0x9D, 0x44, 0x10, 0x2B};
constexpr std::size_t kEntriesStart = 21;
constexpr std::size_t kEntrySize = 9;

std::optional<PreviewKind> kind_of(std::uint8_t code) {
  switch (code) {
    case 2: return PreviewKind::Bmp;
    case 3: return PreviewKind::Wmf;
    case 6: return PreviewKind::Png;
    default: return std::nullopt;  // 1 is the header data, others unknown
  }
}

}  // namespace

std::optional<DwgPreviewImage> parse_preview(std::span<const std::uint8_t> bytes,
                                             std::uint64_t file_address) {
  // More than 20 bytes are needed so that the count byte at offset 20 exists; this also guarantees
  // the 16 sentinel bytes can be compared.
  if (bytes.size() <= 20 || !std::equal(kPreviewSentinel.begin(), kPreviewSentinel.end(),
                                        bytes.begin())) {
    return std::nullopt;
  }
  const std::size_t stored_count = bytes[20];
  // The stored count is clamped to the entries that fit. For example, 40 bytes give (40 - 21) / 9
  // = 2 entries.
  const std::size_t fitting = (bytes.size() - kEntriesStart) / kEntrySize;
  const std::size_t count = std::min(stored_count, fitting);
  ByteCursor entries(bytes, kEntriesStart);
  for (std::size_t k = 0; k < count; ++k) {
    // A code, then the image's file address and size.
    const auto kind = kind_of(entries.u8());
    const std::uint64_t start = entries.u32();
    const std::uint64_t size = entries.u32();
    // The whole entry is read before skipping, so the cursor stays on the next entry's code.
    if (!kind) continue;
    // A start before the block ends the search with no image, even if later entries would fit.
    if (start < file_address) return std::nullopt;
    const std::uint64_t offset = start - file_address;
    // Both values are at most 2^32 plus the buffer size: the sum cannot wrap.
    if (size == 0 || offset > bytes.size() || size > bytes.size() - offset) continue;
    DwgPreviewImage image;
    image.kind = *kind;
    image.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return image;
  }
  return std::nullopt;
}

}  // namespace draftkit::dwg
