/*
 * Reads the MEASUREMENT value of the Template section: a little-endian 16-bit description length,
 * the description itself (skipped), then a little-endian 16-bit value that must be 0 or 1.
 */
#include "draftkit/io/dwg/dwg_template.h"

#include <fmt/format.h>

namespace draftkit::dwg {

Result<std::int16_t> parse_template(std::span<const std::uint8_t> bytes, DxfVersion release) {
  if (bytes.size() < 2) {
    return std::unexpected(DxfError::invalid_format("Truncated Template length"));
  }
  const auto length = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  if (length < 0) {
    return std::unexpected(DxfError::invalid_format("Negative Template description length"));
  }
  const std::size_t description =
      static_cast<std::size_t>(length) * (release >= DxfVersion::AC1021 ? 2 : 1);
  // Four bytes beyond the description are needed: two for the length and two for the value. Length
  // 3 therefore needs 7 bytes before AC1021 and 10 from it.
  if (bytes.size() < description + 4) {
    return std::unexpected(DxfError::invalid_format("Truncated Template payload"));
  }
  const std::size_t at = 2 + description;
  const auto measurement = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  if (measurement >= 2) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Invalid MEASUREMENT value: {}", static_cast<std::int16_t>(measurement))));
  }
  return static_cast<std::int16_t>(measurement);
}

}  // namespace draftkit::dwg
