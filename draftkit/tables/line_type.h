#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/types/handle.h"

namespace draftkit {

// One dash, dot or gap of a line-type pattern, possibly carrying a shape or a text.
struct LineTypeElement {
  struct ShapeNumber {
    int16_t number = 0;
    friend bool operator==(const ShapeNumber&, const ShapeNumber&) = default;
  };
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  // Plain element (monostate), a shape of a shape file (group 75) or a text (group 9).
  using Shape = std::variant<std::monostate, ShapeNumber, Text>;

  double length = 0.0;  // group 49: > 0 dash, < 0 gap, 0 dot
  Shape shape;
  Handle style;                    // group 340: text style of the shape or text
  double scale = 1.0;              // group 46
  double rotation = 0.0;           // radians (group 50 is in degrees)
  double offset_x = 0.0;           // group 44
  double offset_y = 0.0;           // group 45
  uint8_t flags = 0;               // raw group-74 byte
  bool absolute_rotation = false;  // bit 0 of the flags

  [[nodiscard]] bool is_complex() const noexcept {
    return !std::holds_alternative<std::monostate>(shape);
  }

  // Turns a plain element into a complex one (shape 0, scale 1.0, rotation and offsets 0);
  // a complex element is left as it is.
  void make_complex() {
    if (is_complex()) return;
    shape = ShapeNumber{};
    style = Handle{};
    scale = 1.0;
    rotation = 0.0;
    offset_x = 0.0;
    offset_y = 0.0;
  }

  friend bool operator==(const LineTypeElement&, const LineTypeElement&) = default;
};

struct LineType {
  std::string name;
  std::string description;  // group 3
  Handle handle;
  double pattern_length = 0.0;  // group 40
  uint8_t alignment = 'A';      // group 72; always "A" in practice
  bool xref_dependent = false;  // group 70 bit 4
  Handle xref_block_handle;
  std::vector<LineTypeElement> elements;

  friend bool operator==(const LineType&, const LineType&) = default;
};

}  // namespace draftkit
