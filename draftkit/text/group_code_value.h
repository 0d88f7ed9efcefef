// Value kinds of DXF group codes and the tolerant value routines every DXF reader shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace draftkit::dxf {

// The kind of value a group code carries.
enum class GroupCodeValueType : std::uint8_t {
  None,
  String,
  Bool,
  Byte,
  Int16,
  Int32,
  Int64,
  Double,
  BinaryChunk,
  Handle,
};

namespace detail {
// Value type per code 0..1071; every other code is None.
extern const std::array<GroupCodeValueType, 1072> kGroupCodeValueTypes;
}  // namespace detail

// `GroupCodeValueType::from_raw_code`: constant time, negative and unknown codes are None.
inline GroupCodeValueType group_code_value_type(std::int32_t code) noexcept {
  if (code < 0 || code >= static_cast<std::int32_t>(detail::kGroupCodeValueTypes.size())) {
    return GroupCodeValueType::None;
  }
  return detail::kGroupCodeValueTypes[static_cast<std::size_t>(code)];
}

// Strips every Unicode White_Space character (not only ASCII blanks) from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text) noexcept;

// Strict decimal integer after trimming: one optional sign, at least one ASCII digit, nothing
// else; none on overflow of 64 bits.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) noexcept;

// Decimal real after trimming: optional sign, digits with an optional point (one side may be
// empty), optional exponent; "inf", "infinity" and "nan" in any letter case. Values beyond the
// range of a double round to infinity or zero as the standard conversion does.
std::optional<double> parse_decimal_f64(std::string_view text) noexcept;

// Whether a handle text is trimmed of white space before it is parsed. A few record codes take
// their handle untrimmed, so a blank there makes the value unreadable.
enum class HandleTrim : std::uint8_t { Trimmed, Untrimmed };

// Hexadecimal handle, trimmed first unless told otherwise: one optional leading "+", hex digits of
// either case, the value fitting 64 bits unsigned (leading zeros are allowed).
std::optional<std::uint64_t> parse_handle_text(std::string_view text,
                                               HandleTrim trim = HandleTrim::Trimmed) noexcept;

// `parse_hex_handle`: as `parse_handle_text`, 0 where that gives none.
std::uint64_t parse_hex_handle(std::string_view text) noexcept;

// `parse_dxf_int`: a 64-bit decimal accepted in -2147483648..4294967295 and returned as its low
// 32 bits (4294967295 gives -1).
std::optional<std::int32_t> parse_dxf_int(std::string_view text) noexcept;

// `append_hex_bytes`: walks the trimmed text two bytes at a time and appends each pair of hex
// digits as one byte; other pairs and a single trailing byte are skipped.
void append_hex_bytes(std::string_view text, std::vector<std::uint8_t>& out);

enum class PointAxis : std::uint8_t { X, Y, Z };

// Axis of a point-coordinate code (10-18, 110-112, 210-213, 1010-1013 are X; +10 Y; +20 Z).
std::optional<PointAxis> point_code_axis(std::int32_t code) noexcept;

// Slot of a point-coordinate code: 10+n -> n, 110+n -> 10+n, 210+n -> 21+n, 1010+n -> 100+n
// (and the same for the Y and Z codes of each family).
std::optional<std::uint8_t> point_code_slot(std::int32_t code) noexcept;

}  // namespace draftkit::dxf
