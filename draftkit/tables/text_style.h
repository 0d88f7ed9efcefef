#pragma once

#include <cstdint>
#include <string>

#include "draftkit/types/handle.h"

namespace draftkit {

struct TextStyle {
  // Bits of `flags` (group 70) and `generation_flags` (group 71).
  static constexpr int16_t FLAG_SHAPE_FILE = 1;
  static constexpr int16_t FLAG_VERTICAL = 4;
  static constexpr int16_t FLAG_XREF_DEPENDENT = 16;
  static constexpr int16_t GENERATION_BACKWARDS = 2;
  static constexpr int16_t GENERATION_UPSIDE_DOWN = 4;

  std::string name;
  Handle handle;
  std::string font_file;         // group 3
  std::string big_font_file;     // group 4
  std::string font_family;       // TrueType family name (extended data)
  double fixed_height = 0.0;     // group 40
  double width_factor = 1.0;     // group 41
  double last_height = 0.0;      // group 42
  double oblique_angle = 0.0;    // group 50, radians
  int16_t flags = 0;             // group 70
  int16_t generation_flags = 0;  // group 71
  int32_t font_flags = 0;        // TrueType font flags (extended data)
  bool annotative = false;
  Handle xref_block_handle;

  // The default style "Standard" of a new drawing.
  [[nodiscard]] static TextStyle standard() {
    TextStyle style;
    style.name = "Standard";
    style.font_file = "txt";
    style.last_height = 2.5;
    style.font_flags = 34;
    return style;
  }

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace draftkit
