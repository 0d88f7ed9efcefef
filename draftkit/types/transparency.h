// Transparency of entities and layers.
#pragma once

#include <cstdint>

namespace draftkit {

enum class TransparencyKind : std::uint8_t { ByLayer = 0, ByBlock = 1, Value = 2 };

// A kind byte and a value byte. For Value the byte is the amount of transparency: 0 opaque,
// 255 fully transparent.
struct Transparency {
  TransparencyKind kind = TransparencyKind::ByLayer;
  std::uint8_t value = 0;

  static constexpr Transparency by_layer() noexcept { return {TransparencyKind::ByLayer, 0}; }
  static constexpr Transparency by_block() noexcept { return {TransparencyKind::ByBlock, 0}; }
  static constexpr Transparency amount(std::uint8_t v) noexcept {
    return {TransparencyKind::Value, v};
  }
  static constexpr Transparency opaque() noexcept { return amount(0); }

  // The 32-bit stored form: 0x02000000..0x03FFFFFF carry an alpha in the low byte (the amount
  // is 255 minus it); a top byte of 1 means by block; everything else by layer.
  static constexpr Transparency from_u32(std::uint32_t v) noexcept {
    if (v >= 0x02000000u && v <= 0x03FFFFFFu) {
      return amount(static_cast<std::uint8_t>(255u - (v & 0xFFu)));
    }
    if ((v >> 24) == 1u) return by_block();
    return by_layer();
  }

  friend constexpr bool operator==(const Transparency&, const Transparency&) = default;
};

}  // namespace draftkit
