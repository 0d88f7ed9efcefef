// DXF group codes as an enumeration whose values are the codes themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace draftkit::dxf {

// Only the 304 codes the format defines are valid enumerators; anything else maps to `Invalid`.
// Readers decide on the raw code of a pair; this value tells whether a code is one the format
// names at all. Enumerators are named only where code reads better with a name.
enum class DxfCode : std::int32_t {
  Invalid = -9999,
  Start = 0,
  Text = 1,
  Name = 2,
  Handle = 5,
  XCoordinate = 10,
  Subclass = 100,
  ExtendedDataAppName = 1001,
};

namespace detail {
// Validity of the codes -6..1071, indexed by code + 6; every code outside that span is invalid.
extern const std::array<bool, 1078> kValidDxfCodes;
}  // namespace detail

// True for the 304 codes that are valid `DxfCode` enumerators (-9999 itself excepted).
inline bool is_valid_dxf_code(std::int32_t code) noexcept {
  if (code < -6 || code > 1071) return false;
  return detail::kValidDxfCodes[static_cast<std::size_t>(code + 6)];
}

// `DxfCode::from_i32`: the code itself when valid, `DxfCode::Invalid` otherwise.
inline DxfCode dxf_code_from_i32(std::int32_t code) noexcept {
  return is_valid_dxf_code(code) ? static_cast<DxfCode>(code) : DxfCode::Invalid;
}

constexpr std::int32_t to_i32(DxfCode code) noexcept { return static_cast<std::int32_t>(code); }

}  // namespace draftkit::dxf
