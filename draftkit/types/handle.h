// Record identifiers.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include <fmt/format.h>

namespace draftkit {

// A 64-bit record identifier, unique within one drawing; 0 means "no record".
struct Handle {
  std::uint64_t value = 0;

  constexpr Handle() = default;
  constexpr explicit Handle(std::uint64_t v) noexcept : value(v) {}

  constexpr bool is_null() const noexcept { return value == 0; }
  constexpr explicit operator bool() const noexcept { return value != 0; }

  // "0x" followed by upper-case hexadecimal without leading zeros (0x1F, 0x0).
  std::string to_string() const { return fmt::format("0x{:X}", value); }

  friend constexpr bool operator==(Handle, Handle) = default;
  friend constexpr auto operator<=>(Handle, Handle) = default;

  template <typename H>
  friend H AbslHashValue(H h, Handle handle) {
    return H::combine(std::move(h), handle.value);
  }
};

}  // namespace draftkit

template <>
struct std::hash<draftkit::Handle> {
  std::size_t operator()(draftkit::Handle h) const noexcept {
    return std::hash<std::uint64_t>{}(h.value);
  }
};

template <>
struct fmt::formatter<draftkit::Handle> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(draftkit::Handle h, FormatContext& ctx) const {
    return fmt::format_to(ctx.out(), "0x{:X}", h.value);
  }
};
