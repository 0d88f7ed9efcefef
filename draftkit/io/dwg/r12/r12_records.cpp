/*
 * Implements the shared value-text helpers, the table-driven record CRC and the fixed-field text
 * decoder that the R12 table and entity readers use to build their DXF pairs. Numbers become text
 * through fmt or std::to_chars, and the CRC table is computed once at compile time.
 */
#include "draftkit/io/dwg/r12/r12_records.h"

#include <charconv>
#include <cmath>
#include <algorithm>

#include <fmt/format.h>

namespace draftkit::dwg::r12 {

std::string int_text(std::int64_t value) { return fmt::format("{}", value); }

std::string float_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation of the shortest round-trip digits: the largest double takes 309 digits, the
  // smallest denormal 327 characters.
  char buffer[512];
  // Fixed format with no precision gives the shortest digits that read back to the same double.
  // 0.1 stays "0.1" and 2.0 is "2".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string hex_text(std::uint64_t value) { return fmt::format("{:X}", value); }

std::uint64_t big_endian_value(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  // Only the first eight bytes count, so a longer span is cut short rather than overflowing. An
  // empty span gives 0, and {0x02, 0x0F} gives 0x20F.
  for (std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 8))) {
    value = (value << 8) | b;
  }
  return value;
}

namespace {

constexpr std::array<std::uint16_t, 256> make_crc_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // 0xA001 is 0x8005 with its bits reversed, which makes this the reflected table: the shift
    // goes right and each entry is the CRC of one byte.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = make_crc_table();

}  // namespace

std::uint16_t r12_crc16(std::span<const std::uint8_t> bytes, std::uint16_t initial) {
  std::uint16_t crc = initial;
  for (std::uint8_t b : bytes) {
    // Each byte is XORed with the low byte of the running CRC to pick the table entry, and the
    // high byte shifts down into it.
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFFu]);
  }
  return crc;
}

dxf::LegacyEncoding encoding_for_code_page(std::string_view name) {
  return dxf::encoding_from_code_page(name).value_or(dxf::LegacyEncoding::windows_1252());
}

std::string fixed_text(std::span<const std::uint8_t> field, const dxf::LegacyEncoding& encoding,
                       bool multibyte_escapes) {
  // Without a zero byte the whole field is the text. A leading zero gives "".
  const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
  const auto length = static_cast<std::size_t>(zero - field.begin());
  std::string text = encoding.decode(field.first(length)).text;
  // Texts without a backslash escape return here and skip both escape passes. When both passes
  // run, the "\M+" pass must come before the "\U+" pass.
  if (!dxf::has_legacy_escape(text)) return text;
  if (multibyte_escapes) text = dxf::decode_mif_escapes(text);
  return dxf::decode_cif_escapes(text);
}

}  // namespace draftkit::dwg::r12
