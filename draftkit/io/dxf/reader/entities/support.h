// Small pieces shared by the drawn-entity readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entity_reading.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

// Layer, colour and line weight that a reader holds apart and writes into the common data when
// the record ends. A true colour set through the common codes (420) wins over a 62 in either order.
struct HeldLook {
  std::string layer = "0";
  Color color = Color::by_layer();
  LineWeight line_weight;

  // Takes 8, 62 and 370; false for any other code.
  bool take(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 8:
        layer.assign(pair.text());
        return true;
      case 62:
        if (const auto v = pair_i16(pair)) color = color_from_number(*v);
        return true;
      case 370:
        if (const auto v = pair_i16(pair)) line_weight = line_weight_from_number(*v);
        return true;
      default:
        return false;
    }
  }
  void apply(EntityCommon& common, bool with_line_weight = true) {
    common.layer = std::move(layer);
    if (!common.color.is_rgb()) common.color = color;
    if (with_line_weight) common.line_weight = line_weight;
  }
};

// 8, 62 and 370 written straight into the common data with the rules of the common codes.
inline bool take_direct_look(const DxfCodePair& pair, EntityCommon& common) {
  switch (pair.raw_code()) {
    case 8:
      common.layer.assign(pair.text());
      return true;
    case 62:
      if (const auto v = pair_i16(pair)) common.color = color_from_number(*v);
      return true;
    case 370:
      if (const auto v = pair_i16(pair)) common.line_weight = line_weight_from_number(*v);
      return true;
    default:
      return false;
  }
}

inline void set_i16(const DxfCodePair& pair, std::int16_t& target) noexcept {
  if (const auto v = pair_i16(pair)) target = *v;
}

inline void set_degrees(const DxfCodePair& pair, double& target) noexcept {
  if (const auto v = pair.as_f64()) target = *v * kDegreesToRadians;
}

// The real of a pair, or `fallback` when its value did not parse as one.
inline double real_or(const DxfCodePair& pair, double fallback) noexcept {
  const auto v = pair.as_f64();
  return v ? *v : fallback;
}

// A true colour from the low 24 bits of a value.
inline Color true_color(std::uint32_t bits) noexcept {
  return Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                    static_cast<std::uint8_t>(bits));
}

// A 420-style value: an integer from -2^31 to 2^32-1, as its low 32 bits.
inline std::optional<std::uint32_t> pair_color_bits(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  if (!v || *v < -2147483648LL || *v > 4294967295LL) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v) & 0xFFFFFFFFu);
}

// A handle taken from the value exactly as written, for the codes that do not trim it: a blank
// makes the value unreadable (none).
inline std::optional<Handle> untrimmed_handle(const DxfCodePair& pair) noexcept {
  if (const auto h = parse_handle_text(pair.text(), HandleTrim::Untrimmed)) return Handle(*h);
  return std::nullopt;
}

// The proxy graphics a record carries under its "AcDbEntity" subclass: 92 and 160 declare the
// size, 310 adds bytes. The declared size is never trusted to size an allocation; it only cuts
// what the file actually gave.
struct ProxyGraphics {
  std::uint64_t declared = 0;
  std::vector<std::uint8_t> bytes;

  // Takes 92, 160 and 310; false for any other code.
  bool take(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 92:
      case 160: {
        const auto v = pair.as_i64();
        declared = v && *v >= 0 ? static_cast<std::uint64_t>(*v) : 0;
        return true;
      }
      case 310:
        append_hex_bytes(pair.text(), bytes);
        return true;
      default:
        return false;
    }
  }
  // Bytes without a declared size give an empty buffer; a size larger than the bytes keeps them
  // all; no size and no bytes leave the common data without proxy graphics.
  void finish(EntityCommon& common) {
    if (declared == 0 && bytes.empty()) return;
    if (declared <= bytes.size()) bytes.resize(static_cast<std::size_t>(declared));
    common.extras_mut().graphics_data = std::move(bytes);
  }
};

// A 102 group of the records that keep their reactors and extension dictionary themselves: every
// pair up to the closing "}" is consumed (code 0 pairs included); 330 of "{ACAD_REACTORS" adds a
// reactor, 360 of "{ACAD_XDICTIONARY" sets the dictionary. A value not opening a group is ignored.
inline Result<void> read_entity_brace_group(SectionReader& reader, const DxfCodePair& opening,
                                            EntityCommon& common) {
  const std::string_view name = trim_white_space(opening.text());
  if (!name.starts_with('{')) return {};
  const bool reactors = name == "{ACAD_REACTORS";
  const bool xdictionary = name == "{ACAD_XDICTIONARY";
  XDataRecorder& stream = reader.stream();
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const DxfCodePair& pair = **next;
    if (pair.raw_code() == 102 && trim_white_space(pair.text()) == "}") return {};
    if (reactors && pair.raw_code() == 330) {
      if (const auto h = pair.as_handle()) common.extras_mut().reactors.push_back(Handle(*h));
    } else if (xdictionary && pair.raw_code() == 360) {
      if (const auto h = pair.as_handle()) common.extras_mut().xdictionary_handle = Handle(*h);
    }
  }
}

// Counts the non-overlapping "\P" of a text, plus one.
inline std::uint16_t text_line_count(std::string_view text) noexcept {
  std::uint32_t lines = 1;
  for (std::size_t at = text.find("\\P"); at != std::string_view::npos; at = text.find("\\P", at + 2)) {
    if (lines < 0xFFFFu) ++lines;
  }
  return static_cast<std::uint16_t>(lines);
}

}  // namespace draftkit::dxf
