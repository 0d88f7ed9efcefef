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

}  // namespace draftkit
