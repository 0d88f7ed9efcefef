// Colours kept as one 32-bit word whose top byte names the colour method (the book colours and
// the round-trip text backgrounds of older releases).
#pragma once

#include <cstdint>

#include "draftkit/types/color.h"

namespace draftkit {

// Top byte 0xC0 by layer, 0xC1 by block, 0xC3 the index in the low byte (by block when it is 0),
// 0xC8 the third special kind when `has_none_method`, and any other top byte a true colour with
// red, green and blue in bits 16-23, 8-15 and 0-7. Text-background words know no 0xC8 method:
// for them it is a true colour like any other.
constexpr Color decode_color_word(std::int32_t word, bool has_none_method) noexcept {
  const auto value = static_cast<std::uint32_t>(word);
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  switch (value >> 24) {
    case 0xC0:
      return Color::by_layer();
    case 0xC1:
      return Color::by_block();
    case 0xC3:
      return low == 0 ? Color::by_block() : Color::index(low);
    case 0xC8:
      if (has_none_method) return Color::none();
      break;
    default:
      break;
  }
  return Color::rgb(static_cast<std::uint8_t>((value >> 16) & 0xFF),
                    static_cast<std::uint8_t>((value >> 8) & 0xFF), low);
}

// The word of a colour, the inverse of the decoding above (with the 0xC8 method).
constexpr std::int32_t encode_color_word(const Color& color) noexcept {
  std::uint32_t word = 0xC0000000u;
  switch (color.kind()) {
    case ColorKind::ByLayer:
      break;
    case ColorKind::ByBlock:
      word = 0xC1000000u;
      break;
    case ColorKind::Index:
      word = 0xC3000000u | color.index_value();
      break;
    case ColorKind::Rgb: {
      const Rgb c = color.rgb_value();
      word = 0xC2000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
      break;
    }
    case ColorKind::None:
      word = 0xC8000000u;
      break;
  }
  return static_cast<std::int32_t>(word);
}

}  // namespace draftkit
