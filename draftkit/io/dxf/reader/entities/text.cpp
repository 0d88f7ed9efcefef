// Single-line and multiline texts, attributes and attribute definitions with their embedded
// multiline text.
#include <cmath>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/text/group_code_value.h"
#include "draftkit/types/matrix.h"

namespace draftkit::dxf {
namespace {

// Values 0 to 5 are kept; anything else, such as 7 or -1, becomes 0.
std::uint8_t horizontal_alignment(std::int16_t v) noexcept {
  return v >= 0 && v <= 5 ? static_cast<std::uint8_t>(v) : 0;
}
// Values 0 to 3 are kept; anything else becomes 0.
std::uint8_t vertical_alignment(std::int16_t v) noexcept {
  return v >= 0 && v <= 3 ? static_cast<std::uint8_t>(v) : 0;
}
// Values 1 to 9 are kept; 0, negative values and values above 9 become 1.
std::uint8_t attachment_point(std::int16_t v) noexcept {
  return v >= 1 && v <= 9 ? static_cast<std::uint8_t>(v) : 1;
}
// Only 3 and 5 are kept; every other value, including 2 and 4, becomes 1.
std::uint8_t drawing_direction(std::int16_t v) noexcept { return v == 3 || v == 5 ? static_cast<std::uint8_t>(v) : 1; }
// Only 2 is kept; every other value becomes 1.
std::uint8_t spacing_style(std::int16_t v) noexcept { return v == 2 ? 2 : 1; }

// The x-axis direction and rotation of a multiline text: a given non-zero direction wins; else a
// noted rotation turns the object X axis of the normal.
void settle_direction(MText& text, const PointAccumulator& direction, std::optional<double> rotation) {
  // The direction needs both X and Y to count. A given zero vector leaves the fields untouched and
  // still returns early, so the direction also suppresses any 50 rotation. For example, direction
  // (0, 1) gives rotation atan2(1, 0) = pi/2.
  if (direction.has_x && direction.has_y) {
    if (direction.x != 0.0 || direction.y != 0.0) {
      text.x_axis_direction = Vector3{direction.x, direction.y, direction.has_z ? direction.z : 0.0};
      text.rotation = std::atan2(direction.y, direction.x);
    }
    return;
  }
  if (rotation) {
    // Without a direction, the rotation angle turns column 0 of the normal's arbitrary-axis frame
    // toward column 1. The stored rotation is then re-derived from the world X and Y of that
    // vector, so it can differ from the 50 angle when the normal is not +Z.
    const Matrix3 axes = Matrix3::arbitrary_axis(text.normal);
    const Vector3 dir = std::cos(*rotation) * axes.column(0) + std::sin(*rotation) * axes.column(1);
    text.x_axis_direction = dir;
    text.rotation = std::atan2(dir.y, dir.x);
  }
}

// A 16-bit colour number written as text (63): trimmed, optional sign, digits only.
std::optional<std::int16_t> text_color_number(std::string_view text) noexcept {
  // The range check runs before the cast, so "40000" or "-40000" gives nullopt instead of wrapping
  // around.
  const auto v = parse_decimal_i64(trim_white_space(text));
  if (!v || *v < -32768 || *v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

// The pairs of an object embedded in a record, up to the end of the stream or the first code
// outside 1-999, which goes back to the stream for the record to read on; `take` sees each pair.
template <class Take>
Result<void> read_embedded_pairs(DxfStreamReader& stream, Take&& take) {
  // Read errors propagate. An empty optional means the stream has ended, which counts as success.
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    DxfCodePair& pair = **next;
    const std::int32_t code = pair.raw_code();
    // Code 0, negative codes and codes above 999 end the embedded object. The pair is pushed back
    // so the enclosing record reader sees it next.
    if (code <= 0 || code > 999) {
      stream.push_back(std::move(pair));
      return {};
    }
    take(pair);
  }
}

}  // namespace

Result<Text> read_text_entity(SectionReader& reader) {
  Text text;
  PointAccumulator insertion, alignment, normal;
  bool alignment_given = false;
  // The callback returns true for the codes it takes and false for the rest.
  auto done = read_entity_pairs(reader, text.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1: text.value.assign(pair.text()); return true;
      case 7: text.style.assign(pair.text()); return true;
      case 8:
      case 62:
      case 370: return take_direct_look(pair, text.common);
      case 10: insertion.set_x(pair); return true;
      case 20: insertion.set_y(pair); return true;
      case 30: insertion.set_z(pair); return true;
      // The comma operator marks the alignment as given before the value is parsed, so even an
      // unreadable 11 counts as given.
      case 11: alignment_given = true, alignment.set_x(pair); return true;
      case 21: alignment_given = true, alignment.set_y(pair); return true;
      case 31: alignment_given = true, alignment.set_z(pair); return true;
      case 39: set_real(pair, text.thickness); return true;
      case 40: set_real(pair, text.height); return true;
      case 41: set_real(pair, text.width_factor); return true;
      case 50: set_degrees(pair, text.rotation); return true;
      case 51: set_degrees(pair, text.oblique_angle); return true;
      case 71: set_i16(pair, text.generation_flags); return true;
      case 72:
        if (const auto v = pair_i16(pair)) text.horizontal_alignment = horizontal_alignment(*v);
        return true;
      case 73:
        if (const auto v = pair_i16(pair)) text.vertical_alignment = vertical_alignment(*v);
        return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  insertion.finish(text.insertion_point);
  normal.finish(text.normal);
  // If any 11, 21 or 31 was seen but X or Y is missing, the alignment point is cleared. If none
  // was seen, it keeps its default.
  if (alignment_given) {
    if (alignment.has_x && alignment.has_y) {
      text.alignment_point = Vector3{alignment.x, alignment.y, alignment.has_z ? alignment.z : 0.0};
    } else {
      text.alignment_point.reset();
    }
  }
  return text;
}

Result<MText> read_mtext_entity(SectionReader& reader) {
  MText text;
  PointAccumulator insertion, direction, normal;
  std::optional<double> rotation;
  bool column_mode = false;
  DxfStreamReader& stream = reader.stream();
  Result<void> inner{};
  auto done = read_entity_pairs(reader, text.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1:
      // 1 and 3 are appended in the order they arrive, so the chunks must come in stream order.
      case 3: text.value.append(pair.text()); return true;
      case 7: text.style.assign(pair.text()); return true;
      case 8:
      case 62:
      case 370: return take_direct_look(pair, text.common);
      case 10: insertion.set_x(pair); return true;
      case 20: insertion.set_y(pair); return true;
      case 30: insertion.set_z(pair); return true;
      case 11: direction.set_x(pair); return true;
      case 21: direction.set_y(pair); return true;
      case 31: direction.set_z(pair); return true;
      case 40: set_real(pair, text.height); return true;
      case 41: set_real(pair, text.rectangle_width); return true;
      case 42: set_real(pair, text.actual_width); return true;
      case 43: set_real(pair, text.actual_height); return true;
      case 44: set_real(pair, text.line_spacing_factor); return true;
      case 45: set_real(pair, text.background_scale); return true;
      case 46:
        // A 46 of zero clears the defined height; an unreadable 46 leaves it as it was.
        if (const auto v = pair.as_f64()) {
          if (*v != 0.0) {
            text.defined_height = *v;
          } else {
            text.defined_height.reset();
          }
        }
        return true;
      case 48:
        // Column mode is on only after a non-zero 75, so 48, 49, 76, 78 and 79 read as column
        // fields only when they follow such a 75.
        if (!column_mode) return false;  // the line-type scale
        set_real(pair, text.column_width);
        return true;
      case 49:
        if (!column_mode) return false;
        set_real(pair, text.column_gutter);
        return true;
      case 50:
        // In column mode, 50 is a column height. It is kept only for column type 2 without auto
        // height, and only while fewer heights than the 76 count are stored. With a count of 2, a
        // third 50 is dropped, and a 76 that arrives after the heights is too late.
        if (column_mode) {
          const auto v = pair.as_f64();
          // A zero or negative count gives a limit of 0, so no heights are kept.
          const std::size_t limit = text.column_count > 0 ? static_cast<std::size_t>(text.column_count) : 0;
          if (v && text.column_type == 2 && !text.column_auto_height && text.column_heights.size() < limit) {
            text.column_heights.push_back(*v);
          }
          return true;
        }
        // Outside column mode, 50 is the rotation in degrees; settle_direction uses it only when
        // no direction was given.
        if (const auto v = pair.as_f64()) rotation = *v * kDegreesToRadians;
        return true;
      case 63:
        if (const auto v = text_color_number(pair.text())) text.background_color = color_from_number(*v);
        return true;
      case 71:
        if (const auto v = pair_i16(pair)) text.attachment_point = attachment_point(*v);
        return true;
      case 72:
        if (const auto v = pair_i16(pair)) text.drawing_direction = drawing_direction(*v);
        return true;
      case 73:
        if (const auto v = pair_i16(pair)) text.line_spacing_style = spacing_style(*v);
        return true;
      case 75:
        if (const auto v = pair_i16(pair)) {
          // The column type is stored even when it is 0; the 0 switches column mode off.
          text.column_type = static_cast<std::uint16_t>(*v);
          column_mode = *v != 0;
        }
        return true;
      case 76:
        if (!column_mode) return false;
        if (const auto v = pair_i16(pair)) text.column_count = *v;
        return true;
      case 78:
        if (!column_mode) return false;
        if (const auto v = pair_i16(pair)) text.column_flow_reversed = *v != 0;
        return true;
      case 79:
        if (!column_mode) return false;
        if (const auto v = pair_i16(pair)) text.column_auto_height = *v != 0;
        return true;
      case 90:
        if (const auto v = pair_i32(pair)) text.background_fill_flags = static_cast<std::uint32_t>(*v);
        return true;
      // The embedded object is read straight from the stream until its first code outside 1 to
      // 999. In it, 71 to 74 and 44 to 46 carry column meanings.
      case 101: {
        // The embedded object replaces every column field.
        std::uint16_t type = 0;
        std::int32_t count = 0;
        double width = 0.0, gutter = 0.0;
        bool auto_height = false, reversed = false;
        std::vector<double> heights;
        auto columns = read_embedded_pairs(stream, [&](const DxfCodePair& p) {
          switch (p.raw_code()) {
            case 71:
              if (const auto v = pair_i16(p)) type = static_cast<std::uint16_t>(*v);
              break;
            case 72:
              if (const auto v = pair_i16(p)) count = *v;
              break;
            case 44: set_real(p, width); break;
            case 45: set_real(p, gutter); break;
            case 46:
              if (const auto v = p.as_f64()) heights.push_back(*v);
              break;
            case 73:
              if (const auto v = pair_i16(p)) auto_height = *v != 0;
              break;
            case 74:
              if (const auto v = pair_i16(p)) reversed = *v != 0;
              break;
            default: break;
          }
        });
        if (!columns) {
          // The error is kept in inner and true is returned, so the reader stops only after
          // read_entity_pairs returns; inner is checked first afterwards.
          inner = std::unexpected(std::move(columns.error()));
          return true;
        }
        text.column_type = type;
        text.column_count = count;
        text.column_width = width;
        text.column_gutter = gutter;
        text.column_auto_height = auto_height;
        text.column_flow_reversed = reversed;
        text.column_heights = std::move(heights);
        // Column mode is switched off after the embedded object, so any later 48, 49 or 50 take
        // their ordinary meanings again.
        column_mode = false;
        return true;
      }
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      case 421:
        // 421 is parsed from the pair's text as an integer and applied as a true colour, replacing
        // any 63 number.
        if (const auto v = parse_dxf_int(pair.text())) text.background_color = true_color(static_cast<std::uint32_t>(*v));
        return true;
      case 441:
        if (const auto v = pair_i32(pair)) text.background_transparency = static_cast<std::uint32_t>(*v);
        return true;
      default: return false;
    }
  });
  // The embedded-object error is reported ahead of the outer result, since it happened first.
  if (!inner) return std::unexpected(std::move(inner.error()));
  if (!done) return std::unexpected(std::move(done.error()));
  insertion.finish(text.insertion_point);
  normal.finish(text.normal);
  // settle_direction must run after the normal is finished, because the rotation path builds its
  // axes from text.normal.
  settle_direction(text, direction, rotation);
  return text;
}

Result<MText> read_embedded_mtext(DxfStreamReader& stream) {
  MText text;
  PointAccumulator insertion, direction, normal;
  std::optional<double> rotation;
  // This reader differs from read_mtext_entity in several ways. Unreadable 41 to 43 set 0, an
  // unreadable 50 clears the rotation, and unreadable 71 or 72 reset to 1. Codes it does not know
  // are skipped rather than handed on.
  auto pairs = read_embedded_pairs(stream, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1:
      case 3: text.value.append(pair.text()); break;
      case 7: text.style.assign(pair.text()); break;
      case 10: insertion.set_x(pair); break;
      case 20: insertion.set_y(pair); break;
      case 30: insertion.set_z(pair); break;
      case 11: direction.set_x(pair); break;
      case 21: direction.set_y(pair); break;
      case 31: direction.set_z(pair); break;
      case 40: set_real(pair, text.height); break;
      case 41: text.rectangle_width = real_or(pair, 0.0); break;
      case 42: text.actual_width = real_or(pair, 0.0); break;
      case 43: text.actual_height = real_or(pair, 0.0); break;
      case 44: set_real(pair, text.line_spacing_factor); break;
      case 46: {
        const auto v = pair.as_f64();
        if (v && *v != 0.0) {
          text.defined_height = *v;
        } else {
          text.defined_height.reset();
        }
        break;
      }
      case 50:
        if (const auto v = pair.as_f64()) {
          rotation = *v * kDegreesToRadians;
        } else {
          rotation.reset();
        }
        break;
      case 71: {
        const auto v = pair_i16(pair);
        text.attachment_point = v ? attachment_point(*v) : 1;
        break;
      }
      case 72: {
        const auto v = pair_i16(pair);
        text.drawing_direction = v ? drawing_direction(*v) : 1;
        break;
      }
      case 73:
        if (const auto v = pair_i16(pair)) text.line_spacing_style = spacing_style(*v);
        break;
      case 210: normal.set_x(pair); break;
      case 220: normal.set_y(pair); break;
      case 230: normal.set_z(pair); break;
      default: break;
    }
  });
  if (!pairs) return std::unexpected(std::move(pairs.error()));
  insertion.finish(text.insertion_point);
  normal.finish(text.normal);
  settle_direction(text, direction, rotation);
  return text;
}

namespace {

// What ATTRIB and ATTDEF share; `definition` selects the ATTDEF rules.
struct AttributeFields {
  // style defaults to "Standard" and height to 2.5 until a pair sets them.
  std::string tag, value, prompt, style = "Standard";
  PointAccumulator insertion, alignment, normal;
  double height = 2.5, rotation = 0.0, width_factor = 1.0, oblique = 0.0;
  bool height_given = false;
  std::uint8_t flag_bits = 0;
  std::int16_t generation = 0, field_length = 0;
  std::uint8_t vertical = 0, horizontal = 0;
  bool lock = false;
  bool tag_read = false;
  // Set by the 100 marker of the attribute's own subclass; after it, 71 and 72 change meaning and
  // the 11, 21 and 31 pairs are ignored.
  bool past_marker = false;
  bool multiline = false;
  std::optional<std::uint8_t> kind;  // the last 71 after the marker
  std::optional<Box<MText>> mtext;
};

template <class Entity>
Result<void> read_attribute_pairs(SectionReader& reader, Entity& entity, AttributeFields& f, bool definition,
                                  HeldLook& look) {
  // The marker must match exactly; any other 100 text leaves past_marker unchanged.
  const std::string_view marker = definition ? "AcDbAttributeDefinition" : "AcDbAttribute";
  Result<void> inner{};
  auto done = read_entity_pairs(reader, entity.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1: f.value.assign(pair.text()); return true;
      case 2:
        f.tag.assign(pair.text());
        f.tag_read = true;
        return true;
      case 3:
        if (!definition) return false;
        f.prompt.assign(pair.text());
        return true;
      case 7: f.style.assign(pair.text()); return true;
      case 8:
        // For a definition, the layer and colour go into the held look instead of straight into
        // the entity.
        if (definition) return look.take(pair);
        return take_direct_look(pair, entity.common);
      case 62:
        if (definition) return look.take(pair);
        return take_direct_look(pair, entity.common);
      case 370:
        // 370 is refused for a definition, so its line weight is not taken here.
        if (definition) return false;
        return take_direct_look(pair, entity.common);
      case 10: f.insertion.set_x(pair); return true;
      case 20: f.insertion.set_y(pair); return true;
      case 30: f.insertion.set_z(pair); return true;
      case 11:
        // Only alignment pairs before the marker set the alignment point.
        if (!f.past_marker) f.alignment.set_x(pair);
        return true;
      case 21:
        if (!f.past_marker) f.alignment.set_y(pair);
        return true;
      case 31:
        if (!f.past_marker) f.alignment.set_z(pair);
        return true;
      case 40:
        // height_given records that a readable 40 arrived, so callers can tell an explicit height
        // from the 2.5 default.
        if (const auto v = pair.as_f64()) f.height = *v, f.height_given = true;
        return true;
      case 41: set_real(pair, f.width_factor); return true;
      case 50: set_degrees(pair, f.rotation); return true;
      case 51: set_degrees(pair, f.oblique); return true;
      case 70:
        // Only the low 8 bits of the 70 value are kept.
        if (const auto v = pair_i16(pair)) f.flag_bits = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu);
        return true;
      case 71:
        if (const auto v = pair_i16(pair)) {
          if (!f.past_marker) {
            f.generation = *v;
          } else if (*v == 2 || *v == 4) {
            f.multiline = true;
            f.kind = static_cast<std::uint8_t>(*v);
          } else {
            f.multiline = false;
            f.kind = 0;
          }
        }
        return true;
      case 72:
        if (!f.past_marker) {
          if (const auto v = pair_i16(pair)) f.horizontal = horizontal_alignment(*v);
        }
        return true;
      case 73:
        if (!definition) return false;
        set_i16(pair, f.field_length);
        return true;
      case 74:
        if (const auto v = pair_i16(pair)) f.vertical = vertical_alignment(*v);
        return true;
      case 100:
        if (pair.text() == marker) f.past_marker = true;
        return true;
      case 101: {
        auto text = read_embedded_mtext(reader.stream());
        if (!text) {
          inner = std::unexpected(std::move(text.error()));
          return true;
        }
        // An embedded text that is non-empty replaces the 1 value. An empty one keeps the 1 value
        // but still marks the attribute multiline.
        if (!text->value.empty()) f.value = text->value;
        f.multiline = true;
        f.mtext = Box<MText>(std::move(*text));
        return true;
      }
      case 210:
      case 220:
      case 230:
        // The normal is read only for definitions; for ATTRIB, 210, 220 and 230 return false.
        if (!definition) return false;
        if (pair.raw_code() == 210) f.normal.set_x(pair);
        if (pair.raw_code() == 220) f.normal.set_y(pair);
        if (pair.raw_code() == 230) f.normal.set_z(pair);
        return true;
      case 280:
        // A 280 seen before any 2 tag is consumed but has no effect on the lock.
        if (!f.tag_read) return true;
        if (const auto v = pair_i16(pair)) f.lock = *v != 0;
        return true;
      default: return false;
    }
  });
  // An embedded-text error takes priority over the outer result.
  if (!inner) return inner;
  return done;
}

template <class Entity>
void fill_attribute(Entity& e, AttributeFields& f) {
  // Style is moved out of f, so this must run only once per AttributeFields.
  e.style = std::move(f.style);
  f.insertion.finish(e.insertion_point);
  f.alignment.finish(e.alignment_point);
  e.width_factor = f.width_factor;
  e.oblique_angle = f.oblique;
  e.flags = AttributeFlags::from_bits(f.flag_bits);
  e.generation_flags = f.generation;
  e.vertical_alignment = f.vertical;
  e.horizontal_alignment = f.horizontal;
  e.lock_position = f.lock;
  // An absent embedded text leaves the entity's own mtext as it was.
  if (f.mtext) e.mtext = std::move(f.mtext);
}

}  // namespace

Result<AttributeEntity> read_attrib_entity(SectionReader& reader) {
  AttributeEntity attribute{std::string(), std::string()};
  AttributeFields f;
  // With definition false, 8 and 62 go straight to the entity, so this look stays unused.
  HeldLook unused;
  if (auto done = read_attribute_pairs(reader, attribute, f, false, unused); !done) {
    return std::unexpected(std::move(done.error()));
  }
  attribute.tag = std::move(f.tag);
  attribute.value = std::move(f.value);
  // Without a readable 40, the attribute keeps its own default height.
  if (f.height_given) attribute.height = f.height;
  attribute.rotation = f.rotation;
  attribute.is_multiline = f.multiline;
  if (f.kind) attribute.attribute_type = *f.kind;
  fill_attribute(attribute, f);
  // The line count is taken from the final value, which an embedded text may have replaced.
  attribute.line_count = text_line_count(attribute.value);
  return attribute;
}

Result<AttributeDefinition> read_attdef_entity(SectionReader& reader) {
  AttributeDefinition definition{std::string(), std::string(), std::string()};
  AttributeFields f;
  HeldLook look;
  if (auto done = read_attribute_pairs(reader, definition, f, true, look); !done) {
    return std::unexpected(std::move(done.error()));
  }
  definition.tag = std::move(f.tag);
  definition.prompt = std::move(f.prompt);
  definition.default_value = std::move(f.value);
  // Height and rotation are always written: a definition without 40 has the height 0.
  definition.height = f.height_given ? f.height : 0.0;
  definition.rotation = f.rotation;
  definition.field_length = f.field_length;
  f.normal.finish(definition.normal);
  const bool embedded = f.mtext.has_value();
  // A later 71 of kind 0 does not cancel an embedded text here. The ATTRIB reader instead uses
  // f.multiline, which such a 71 clears.
  definition.is_multiline = (f.kind && *f.kind != 0) || embedded;
  if (f.kind) definition.attribute_type = *f.kind;
  fill_attribute(definition, f);
  // The layer and the colour are held apart; a true colour from 420 wins.
  definition.common.layer = std::move(look.layer);
  // A colour already set as RGB is kept; otherwise the held colour replaces it.
  if (!definition.common.color.is_rgb()) definition.common.color = look.color;
  definition.line_count = text_line_count(definition.default_value);
  return definition;
}

}  // namespace draftkit::dxf
