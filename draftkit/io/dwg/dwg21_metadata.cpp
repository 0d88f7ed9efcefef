/*
 * Reads an AC1021 compressed metadata block: the first 272 bytes become 34 unsigned 64-bit fields,
 * and a shorter buffer gives an invalid-format error.
 */
#include "draftkit/io/dwg/dwg21_metadata.h"

#include <fmt/format.h>

namespace draftkit::dwg {

Result<Dwg21CompressedMetadata> Dwg21CompressedMetadata::from_bytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kByteSize) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("AC1021 metadata buffer too small: {} bytes, expected at least 0x110 (272)",
                    bytes.size())));
  }
  Dwg21CompressedMetadata m;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    std::uint64_t v = 0;
    // Little-endian: field i is bytes 8i to 8i+7, byte b shifted left by 8b, so bytes 01 02 then
    // zeros give 0x0201.
    for (std::size_t b = 0; b < 8; ++b)
      v |= static_cast<std::uint64_t>(bytes[8 * i + b]) << (8 * b);
    m.fields[i] = v;
  }
  return m;
}

}  // namespace draftkit::dwg
