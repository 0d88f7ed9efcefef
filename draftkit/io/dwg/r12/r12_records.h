// What every part of the R12 reader shares: the record of group-code/value pairs that becomes DXF
// text, the value-text rules, the record CRC, a bounded little-endian byte cursor and the fixed
// texts of the binary layout.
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

// ---- Byte cursor.

// Little-endian reads over one slice. A read past the end returns zero, leaves the position at
// the end and marks the cursor truncated; callers check `ok()` where an error must be named.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return bytes_.size() - pos_; }
  bool ok() const noexcept { return ok_; }
  void seek(std::size_t pos) noexcept {
    if (pos > bytes_.size()) {
      ok_ = false;
      pos_ = bytes_.size();
    } else {
      pos_ = pos;
    }
  }

  std::span<const std::uint8_t> take(std::size_t n) noexcept {
    if (n > remaining()) {
      ok_ = false;
      pos_ = bytes_.size();
      return {};
    }
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  std::uint8_t u8() noexcept {
    auto b = take(1);
    return b.empty() ? 0 : b[0];
  }
  std::int8_t i8() noexcept { return static_cast<std::int8_t>(u8()); }
  std::uint16_t u16() noexcept {
    auto b = take(2);
    return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::int16_t i16() noexcept { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() noexcept {
    auto b = take(4);
    if (b.empty()) return 0;
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::int32_t i32() noexcept { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() noexcept {
    const std::uint64_t low = u32();
    const std::uint64_t high = u32();
    return low | (high << 32);
  }
  double f64() noexcept;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian loads at a fixed offset the caller has checked.
inline std::uint16_t load_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline std::uint32_t load_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(load_u16(bytes, at)) |
         (static_cast<std::uint32_t>(load_u16(bytes, at + 2)) << 16);
}

}  // namespace draftkit::dwg::r12
