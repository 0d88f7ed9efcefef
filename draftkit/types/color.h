// Colours of entities, layers and styles, and the colour-index palette.
#pragma once

#include <array>
#include <cstdint>

namespace draftkit {

// Red, green, blue bytes in that order.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Declared order matters: it is the kind byte other code stores.
enum class ColorKind : std::uint8_t {
  ByLayer = 0,  // colour number 256
  None = 1,     // colour number 257
  ByBlock = 2,  // colour number 0
  Index = 3,    // colour-index entry (normally 1..255)
  Rgb = 4,      // 24-bit true colour
};

class Color {
 public:
  constexpr Color() noexcept = default;  // ByLayer

  static constexpr Color by_layer() noexcept { return Color(ColorKind::ByLayer, {}); }
  static constexpr Color none() noexcept { return Color(ColorKind::None, {}); }
  static constexpr Color by_block() noexcept { return Color(ColorKind::ByBlock, {}); }
  // Any byte is kept, 0 included: files do hold it and it must survive unchanged.
  static constexpr Color index(std::uint8_t i) noexcept {
    return Color(ColorKind::Index, Rgb{i, 0, 0});
  }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Color(ColorKind::Rgb, Rgb{r, g, b});
  }
  static constexpr Color rgb(Rgb c) noexcept { return Color(ColorKind::Rgb, c); }

  // A signed 16-bit colour number as stored in files: 0 by block, 256 by layer, 257 none,
  // 1..255 an index, a negative number (a layer switched off) the index min(-n, 255), and any
  // other number index 7.
  static constexpr Color from_index(std::int16_t n) noexcept {
    if (n == 0) return by_block();
    if (n == 256) return by_layer();
    if (n == 257) return none();
    if (n >= 1 && n <= 255) return index(static_cast<std::uint8_t>(n));
    if (n < 0) {
      // Widen before negating: -(-32768) does not fit in 16 bits.
      const std::int32_t magnitude = -static_cast<std::int32_t>(n);
      return index(static_cast<std::uint8_t>(magnitude > 255 ? 255 : magnitude));
    }
    return index(7);
  }

  constexpr ColorKind kind() const noexcept { return kind_; }
  constexpr bool is_by_layer() const noexcept { return kind_ == ColorKind::ByLayer; }
  constexpr bool is_by_block() const noexcept { return kind_ == ColorKind::ByBlock; }
  constexpr bool is_none() const noexcept { return kind_ == ColorKind::None; }
  constexpr bool is_index() const noexcept { return kind_ == ColorKind::Index; }
  constexpr bool is_rgb() const noexcept { return kind_ == ColorKind::Rgb; }

  // The index byte of an Index colour; 0 for every other kind.
  constexpr std::uint8_t index_value() const noexcept {
    return kind_ == ColorKind::Index ? bytes_.red : 0;
  }
  // The bytes of an Rgb colour; black for every other kind.
  constexpr Rgb rgb_value() const noexcept { return kind_ == ColorKind::Rgb ? bytes_ : Rgb{}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;

 private:
  constexpr Color(ColorKind kind, Rgb bytes) noexcept : kind_(kind), bytes_(bytes) {}

  ColorKind kind_ = ColorKind::ByLayer;
  Rgb bytes_{};  // Index keeps its byte in red; the other bytes stay 0
};

// The colour-index palette: row i holds the red, green, blue bytes of index i.
extern const std::array<Rgb, 256> ACI_COLORS;

}  // namespace draftkit
