// Drawing releases.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace draftkit {

// The release of a drawing. Releases compare by their byte, so "at least AC1018" is
// `version >= DxfVersion::AC1018`.
class DxfVersion {
 public:
  enum Value : std::uint8_t {
    Unknown = 0,
    AC1009 = 1,
    AC1012 = 2,
    AC1014 = 3,
    AC1015 = 4,
    AC1018 = 5,
    AC1021 = 6,
    AC1024 = 7,
    AC1027 = 8,
    AC1032 = 9,
  };

  constexpr DxfVersion() noexcept = default;
  constexpr DxfVersion(Value v) noexcept : value_(v) {}  // NOLINT: implicit by design

  // Exactly six bytes, "AC10" or "AD10" then one of the known release numbers; anything else
  // is no release (callers turn that into Unknown).
  static std::optional<DxfVersion> parse(std::string_view text) noexcept;
  // The stored byte back to a release; bytes past the last release are Unknown.
  static constexpr DxfVersion from_byte(std::uint8_t b) noexcept {
    return b <= AC1032 ? DxfVersion(static_cast<Value>(b)) : DxfVersion(Unknown);
  }

  constexpr Value value() const noexcept { return value_; }
  constexpr std::uint8_t byte() const noexcept { return value_; }
  // "AC1009" ... "AC1032", or "Unknown".
  std::string_view name() const noexcept;

  friend constexpr bool operator==(DxfVersion, DxfVersion) = default;
  friend constexpr auto operator<=>(DxfVersion a, DxfVersion b) noexcept {
    return a.byte() <=> b.byte();
  }

 private:
  Value value_ = Unknown;
};

}  // namespace draftkit

template <>
struct fmt::formatter<draftkit::DxfVersion> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(draftkit::DxfVersion v, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(v.name(), ctx);
  }
};
