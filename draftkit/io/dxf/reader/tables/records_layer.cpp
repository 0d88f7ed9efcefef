// LAYER and LTYPE table records.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/tables/records_readers.h"
#include "draftkit/text/color_book.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

namespace {

// The layer's transparency and description kept in its own extended data.
void apply_layer_xdata(const ExtendedData& data, Layer& layer) {
  // Only the first 32-bit integer in the group counts. 0 gives amount 0. A top byte of 2 or 3
  // gives 255 minus the low byte, so 0x020000CC gives amount 51. A top byte of 1 gives by-block.
  // Any other top byte leaves the transparency unchanged.
  if (const ExtendedDataRecord* group = find_xdata_group(data, "AcCmTransparency")) {
    for (const auto& value : group->values) {
      const auto* v = value.get_if<XDataValue::Integer32>();
      if (v == nullptr) continue;
      const auto bits = static_cast<std::uint32_t>(v->value);
      const std::uint32_t top = bits >> 24;
      if (bits == 0) {
        layer.transparency = Transparency::amount(0);
      } else if (top == 2 || top == 3) {
        layer.transparency = Transparency::amount(static_cast<std::uint8_t>(255u - (bits & 0xFFu)));
      } else if (top == 1) {
        layer.transparency = Transparency::by_block();
      }
      break;  // only the first 1071 value counts
    }
  }
  if (const ExtendedDataRecord* group = find_xdata_group(data, "AcAecLayerStandard")) {
    int strings = 0;
    // Once the group is present the description is cleared. It is set only from the group's second
    // string, so a group with fewer than two strings leaves it empty.
    layer.description.clear();
    for (const auto& value : group->values) {
      const auto* s = value.get_if<XDataValue::String>();
      if (s != nullptr && ++strings == 2) {
        layer.description = s->value;
        break;
      }
    }
  }
}

}  // namespace

// Starts from Layer::zero(), so any field the record omits keeps that layer's value. An extension
// dictionary handle found in the record is filed under the layer's handle before the layer is
// stored.
Result<void> read_layer_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  Layer layer = Layer::zero();
  std::optional<Handle> xdictionary;
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 2:
        layer.name = std::string(pair.text());
        break;
      case 5:
        if (const auto h = table_value::handle(pair)) layer.handle = *h;
        break;
      case 6:
        layer.line_type = std::string(pair.text());
        break;
      case 62:
        if (const auto n = table_value::i16(pair)) {
          // A negative colour number marks the layer off, and its magnitude is the colour: -5
          // gives off with index 5. -32768 is taken out first because its negation, 32768, does
          // not fit int16 and would cast back to -32768.
          layer.off = *n < 0;
          layer.color = *n == -32768 ? Color::index(255)
                                     : Color::from_index(static_cast<std::int16_t>(*n < 0 ? -*n : *n));
        }
        break;
      case 70:
        if (const auto n = table_value::i16(pair)) {
          // Only the low byte of the flags is read. A negative value still works bitwise: -1 gives
          // 0xFF and sets all four flags.
          const auto bits = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*n) & 0xFFu);
          layer.frozen = (bits & 1) != 0;
          layer.frozen_in_new_viewports = (bits & 2) != 0;
          layer.locked = (bits & 4) != 0;
          layer.xref_dependent = (bits & 16) != 0;
        }
        break;
      case 290:
        if (const auto b = pair.as_bool()) layer.plot = *b;
        break;
      case 370:
        if (const auto n = table_value::i16(pair)) layer.line_weight = LineWeight::from_number(*n);
        break;
      case 420:
        // Codes 62 and 420 both write the colour, so whichever comes later in the record wins.
        // Only 62 sets off.
        if (const auto c = table_value::true_color(pair)) layer.color = *c;
        break;
      case 430: {
        ColorBookName names = split_color_book_name(pair.text());
        layer.color_book_name = std::move(names.book);
        layer.color_name = std::move(names.color);
        break;
      }
      case 102:
        // The 102 text is trimmed before comparing. The group's closing 102 is consumed by
        // read_xdictionary_group, so the loop never sees it.
        if (trim_white_space(pair.text()) == "{ACAD_XDICTIONARY") {
          auto dictionary = read_xdictionary_group(stream);
          if (!dictionary) return std::unexpected(std::move(dictionary.error()));
          if (*dictionary) xdictionary = **dictionary;
        }
        break;
      case 1001: {
        // All the extended data is read in one go from the first 1001. The pair that ended it is
        // returned to the stream, so the loop handles it next.
        auto data = read_xdata_from(stream, std::move(pair));
        if (!data) return std::unexpected(std::move(data.error()));
        apply_layer_xdata(*data, layer);
        break;
      }
      default:
        break;
    }
    return {};
  });
  if (!read) return read;
  if (xdictionary) target.extension_dictionaries.insert_or_assign(layer.handle, *xdictionary);
  target.layers.insert_or_replace(std::move(layer));
  return {};
}

namespace {

// A real parsed from the value text on its own, as written: a text with surrounding blanks fails.
std::optional<double> exact_real(std::string_view text) {
  // Blank-padded or empty text fails, so " 2.5" falls back to the caller's default.
  if (text.empty() || trim_white_space(text).size() != text.size()) return std::nullopt;
  return parse_decimal_f64(text);
}

// Complex-element flags of code 74 on an element.
void apply_element_flags(LineTypeElement& element, std::int16_t v) {
  // A flag value of 0 leaves the element simple. Any other value makes it complex, so the complex
  // codes after it apply to it.
  if (v == 0) return;
  element.make_complex();
  element.flags = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFFu);
  element.absolute_rotation = (v & 1) != 0;
  // Bit 4 is tested before bit 2, so 6 gives a shape number. A shape already of the chosen kind is
  // kept with its value.
  if ((v & 4) != 0) {
    if (!std::holds_alternative<LineTypeElement::ShapeNumber>(element.shape)) {
      element.shape = LineTypeElement::ShapeNumber{};
    }
  } else if ((v & 2) != 0) {
    if (!std::holds_alternative<LineTypeElement::Text>(element.shape)) element.shape = LineTypeElement::Text{};
  }
}

// Room reserved for a declared element count; the list still grows past it when the file says
// more, and a hostile count cannot reserve much.
constexpr std::int16_t kMaxReservedElements = 256;

}  // namespace

Result<void> read_line_type_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  LineType line_type;
  line_type.name = "Continuous";
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    // Recomputed for each pair, because a 49 appends an element and may reallocate the list. Codes
    // 75, 340, 46, 50, 44, 45 and 9 apply only to the newest element, and only once a 74 has made
    // it complex.
    LineTypeElement* last = line_type.elements.empty() ? nullptr : &line_type.elements.back();
    LineTypeElement* complex = last != nullptr && last->is_complex() ? last : nullptr;
    switch (code) {
      case 2:
        line_type.name = std::string(pair.text());
        break;
      case 3:
        line_type.description = std::string(pair.text());
        break;
      case 5:
        if (const auto h = table_value::handle(pair)) line_type.handle = *h;
        break;
      case 40:
        if (const auto v = pair.as_f64()) line_type.pattern_length = *v;
        break;
      case 49:
        if (const auto v = pair.as_f64()) {
          LineTypeElement element;
          element.length = *v;
          line_type.elements.push_back(std::move(element));
        }
        break;
      case 74:
        if (last != nullptr) {
          if (const auto v = table_value::i16(pair)) apply_element_flags(*last, *v);
        }
        break;
      case 75:
        if (complex != nullptr) {
          const auto v = pair.as_i64();
          const bool fits = v && *v >= -32768 && *v <= 32767;
          // An unreadable or out-of-range 75 still sets a shape number, 0, instead of leaving the
          // shape unchanged.
          complex->shape = LineTypeElement::ShapeNumber{fits ? static_cast<std::int16_t>(*v) : std::int16_t{0}};
        }
        break;
      case 340:
        if (complex != nullptr) {
          if (const auto h = table_value::handle(pair)) complex->style = *h;
        }
        break;
      case 46:
        // Unlike 44 and 45, which leave the value unchanged, an unreadable 46 resets the scale to
        // 1.0 and an unreadable 50 resets the rotation to 0.
        if (complex != nullptr) complex->scale = exact_real(pair.text()).value_or(1.0);
        break;
      case 50:
        if (complex != nullptr) complex->rotation = exact_real(pair.text()).value_or(0.0) * kTableDegreesToRadians;
        break;
      case 44:
        if (complex != nullptr) {
          if (const auto v = pair.as_f64()) complex->offset_x = *v;
        }
        break;
      case 45:
        if (complex != nullptr) {
          if (const auto v = pair.as_f64()) complex->offset_y = *v;
        }
        break;
      case 9:
        if (complex != nullptr) complex->shape = LineTypeElement::Text{std::string(pair.text())};
        break;
      case 70:
        if (pair.as_bool()) {
          line_type.xref_dependent = false;
        } else if (const auto v = pair.as_i64(); v && *v >= -32768 && *v <= 32767) {
          // Only bit 16 is read: 48 gives xref-dependent.
          line_type.xref_dependent = (*v & 16) != 0;
        }
        break;
      case 73:
        // Zero or negative counts reserve nothing. A count of 1000 reserves 256.
        if (const auto v = table_value::i16(pair); v && *v > 0) {
          line_type.elements.reserve(static_cast<std::size_t>(std::min(*v, kMaxReservedElements)));
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return read;
  target.line_types.insert_or_replace(std::move(line_type));
  return {};
}

}  // namespace draftkit::dxf
