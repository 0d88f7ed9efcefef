// Line weights of entities and layers.
#pragma once

#include <array>
#include <cstdint>

namespace draftkit {

enum class LineWeightKind : std::uint16_t {
  ByLayer = 0,  // stored number -1
  ByBlock = 1,  // stored number -2
  Default = 2,  // stored number -3
  Value = 3,    // an explicit width in hundredths of a millimetre
};

// The kind together with the stored number, which is kept in every case.
struct LineWeight {
  LineWeightKind kind = LineWeightKind::ByLayer;
  std::int16_t value = -1;

  static constexpr LineWeight by_layer() noexcept { return {LineWeightKind::ByLayer, -1}; }
  static constexpr LineWeight by_block() noexcept { return {LineWeightKind::ByBlock, -2}; }
  static constexpr LineWeight default_weight() noexcept { return {LineWeightKind::Default, -3}; }
  // Hundredths of a millimetre (25 is 0.25 mm).
  static constexpr LineWeight width(std::int16_t hundredths) noexcept {
    return {LineWeightKind::Value, hundredths};
  }

  // A stored signed 16-bit number: -1, -2, -3 are the special kinds; anything else (0 and
  // numbers below -3 included) is an explicit value.
  static constexpr LineWeight from_number(std::int16_t n) noexcept {
    switch (n) {
      case -1:
        return by_layer();
      case -2:
        return by_block();
      case -3:
        return default_weight();
      default:
        return width(n);
    }
  }

  // The widths a 5-bit index stands for (DWG entity common data, layer flags, the header's
  // CELWEIGHT): 0-23 index this table, 28 and 29 are by layer, 30 by block, the rest default.
  static constexpr std::array<std::int16_t, 24> kIndexedWidths{
      0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
      53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  static constexpr LineWeight from_index(std::uint32_t index) noexcept {
    if (index < kIndexedWidths.size()) return width(kIndexedWidths[index]);
    if (index == 28 || index == 29) return by_layer();
    if (index == 30) return by_block();
    return default_weight();
  }

  constexpr bool is_value() const noexcept { return kind == LineWeightKind::Value; }

  friend constexpr bool operator==(const LineWeight&, const LineWeight&) = default;
};

}  // namespace draftkit
