// What every part of the R12 reader shares: the record of group-code/value pairs that becomes DXF
// text, the value-text rules, the record CRC and the fixed texts of the binary layout. Fields are
// read with the shared byte cursor (draftkit/types/byte_cursor.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg::r12 {

// One table record or entity ready to be written as DXF text: the name after group code 0 and
// its pairs in the order written.
struct EntityRecord {
  std::string name;
  std::vector<std::pair<std::int32_t, std::string>> pairs;

  void add(std::int32_t code, std::string value) { pairs.emplace_back(code, std::move(value)); }
};

// The ten symbol tables, always handled in this order.
inline constexpr std::array<std::string_view, 10> R12_TABLE_NAMES = {
    "BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "VPORT", "APPID", "DIMSTYLE", "VX"};
inline constexpr std::size_t kBlockTable = 0;
inline constexpr std::size_t kLayerTable = 1;
inline constexpr std::size_t kStyleTable = 2;
inline constexpr std::size_t kLtypeTable = 3;
inline constexpr std::size_t kAppIdTable = 7;
inline constexpr std::size_t kDimStyleTable = 8;

using R12Tables = std::array<std::vector<EntityRecord>, 10>;

// The names the binary records refer to by index; entry i is the name of record i of its table.
struct R12NameLists {
  std::vector<std::string> layers;
  std::vector<std::string> line_types;
  std::vector<std::string> text_styles;
  std::vector<std::string> blocks;
  std::vector<std::string> dim_styles;
  std::vector<std::string> app_ids;
};

// Radians to degrees, as the DXF text wants angles.
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// ---- Value texts.

// Decimal, "-" when negative, no padding or plus sign.
std::string int_text(std::int64_t value);
// The shortest decimal that reads back to the same value, never with an exponent and without a
// trailing ".0"; -0.0 is "-0". Non-finite values are "nan", "inf" and "-inf", which the pair
// parser reads back, so one damaged number does not fail a whole drawing.
std::string float_text(double value);
// Upper-case hexadecimal without leading zeros ("0" for 0).
std::string hex_text(std::uint64_t value);
// Bytes as a big-endian unsigned number (at most 8 bytes).
std::uint64_t big_endian_value(std::span<const std::uint8_t> bytes);

// ---- Checks.

// The reflected CRC-16 of polynomial 0x8005 from `initial`, without a final XOR.
std::uint16_t r12_crc16(std::span<const std::uint8_t> bytes, std::uint16_t initial);
inline constexpr std::uint16_t kCrcInitial = 0xC0C1;

inline DxfError invalid(std::string text) { return DxfError::invalid_format(std::move(text)); }

// ---- Texts.

// The encoding of a $DWGCODEPAGE name; windows-1252 when the name gives none.
dxf::LegacyEncoding encoding_for_code_page(std::string_view name);

// A fixed text field: up to the first zero byte, decoded. "\U+" escapes are always replaced;
// "\M+" escapes first when `multibyte_escapes` is set.
std::string fixed_text(std::span<const std::uint8_t> field, const dxf::LegacyEncoding& encoding,
                       bool multibyte_escapes);

}  // namespace draftkit::dwg::r12
