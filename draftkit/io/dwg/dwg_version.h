// The six families of DWG file layout that the readers switch on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "draftkit/error/dxf_error.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// Families compare by order, so "AC18 or later" is `family >= DwgVersion::AC18`.
class DwgVersion {
 public:
  enum Value : std::uint8_t {
    AC9 = 0,   // AC1009, the R12 layout
    AC12 = 1,  // AC1012, AC1014
    AC15 = 2,  // AC1015
    AC18 = 3,  // AC1018
    AC21 = 4,  // AC1021
    AC24 = 5,  // AC1024, AC1027, AC1032
  };

  constexpr DwgVersion() noexcept = default;
  constexpr DwgVersion(Value v) noexcept : value_(v) {}  // NOLINT: implicit by design

  // The six release bytes of a file ("AC1027", "AD1027") to their family; none for anything
  // else, other lengths and lower case included.
  static std::optional<DwgVersion> from_version_string(std::string_view text) noexcept;
  // Fails with UnsupportedVersion "Unknown" for the unrecognised release.
  static Result<DwgVersion> from_dxf_version(DxfVersion version);

  constexpr Value value() const noexcept { return value_; }
  // "AC9", "AC12", "AC15", "AC18", "AC21", "AC24".
  std::string_view name() const noexcept;

  friend constexpr bool operator==(DwgVersion, DwgVersion) = default;
  friend constexpr auto operator<=>(DwgVersion a, DwgVersion b) noexcept {
    return static_cast<std::uint8_t>(a.value_) <=> static_cast<std::uint8_t>(b.value_);
  }

 private:
  Value value_ = AC15;
};

}  // namespace draftkit::dwg

// The display text is written as it is: width, fill and alignment of the format are ignored.
template <>
struct fmt::formatter<draftkit::dwg::DwgVersion> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <typename FormatContext>
  auto format(draftkit::dwg::DwgVersion v, FormatContext& ctx) const {
    const std::string_view name = v.name();
    return std::copy(name.begin(), name.end(), ctx.out());
  }
};
