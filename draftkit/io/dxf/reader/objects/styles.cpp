// Groups, annotation scales, multiline, multileader and visual styles. These readers keep no
// subclass state: a group code means the same wherever it stands, and group 100 is ignored.
#include <array>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/types/numeric.h"

namespace draftkit::dxf {
namespace {

void set_real_value(const DxfCodePair& pair, double& field) noexcept {
  // A value that does not parse leaves the field unchanged, so defaults set before reading
  // survive.
  if (const auto v = pair.as_f64()) field = *v;
}

void set_flag(const DxfCodePair& pair, bool& field) noexcept {
  if (const auto v = pair.as_bool()) field = *v;
}

// A colour number through the index rule.
std::optional<Color> color_number(const DxfCodePair& pair) noexcept {
  // When pair_i16 fails this gives none, and callers then keep the colour they had.
  if (const auto v = pair_i16(pair)) return Color::from_index(*v);
  return std::nullopt;
}

// An int16 kept when it lies in [low, high], else `other`; nothing when it does not parse.
void set_ranged(const DxfCodePair& pair, std::int16_t& field, std::int16_t low, std::int16_t high,
                std::int16_t other) noexcept {
  // Example: a content type 170 of 5 lies outside 0 to 3 and becomes 2, while text that does not
  // parse leaves the field alone.
  if (const auto v = pair_i16(pair)) field = (*v >= low && *v <= high) ? *v : other;
}

// An int16 kept when it is one of two values, else `other`.
void set_either(const DxfCodePair& pair, std::int16_t& field, std::int16_t a, std::int16_t b,
                std::int16_t other) noexcept {
  // Example: a leader line type 173 of 3 is neither 0 nor 2 and becomes 1.
  if (const auto v = pair_i16(pair)) field = (*v == a || *v == b) ? *v : other;
}

// The low 16 bits of a 32-bit value as a signed colour or line-weight number.
std::int16_t low_16(std::int32_t value) noexcept {
  // Example: 0x00010005 keeps 5, and -1 stays -1 because its low 16 bits are all set.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

void set_optional_handle(const DxfCodePair& pair, std::optional<Handle>& field) noexcept {
  // A handle that does not parse leaves the field as it was, empty if never set.
  if (const auto h = parse_hex16(pair.text())) field = *h;
}

}  // namespace

// Returns true for codes 5 and 330 so a reader can skip its own switch. A later 330 overwrites an
// earlier owner.
bool take_handle_and_owner(const DxfCodePair& pair, Handle& handle, Handle& owner) noexcept {
  if (pair.raw_code() == 5) set_hex16_handle(pair, handle);
  if (pair.raw_code() == 330) set_hex16_handle(pair, owner);
  return pair.raw_code() == 5 || pair.raw_code() == 330;
}

Result<Group> read_group_object(SectionReader& reader) {
  Group group;
  // Selectable starts true, so a group with no 71 stays selectable.
  group.selectable = true;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    // 102 groups are not told apart: a reactor's 330 replaces the owner too.
    if (take_handle_and_owner(pair, group.handle, group.owner)) return {};
    switch (pair.raw_code()) {
      case 300:
        group.description.assign(pair.text());
        break;
      case 70:
        if (const auto v = pair_i16(pair)) group.unnamed = *v != 0;
        break;
      case 71:
        if (const auto v = pair_i16(pair)) group.selectable = *v != 0;
        break;
      case 340:
        // Member handles are appended in file order; duplicates are kept and unparsable ones
        // skipped.
        if (const auto h = parse_hex16(pair.text())) group.entities.push_back(*h);
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return group;
}

Result<Scale> read_scale_object(SectionReader& reader) {
  Scale scale;
  // The name kept when no 300 appears.
  scale.name = "1:1";
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, scale.handle, scale.owner)) return {};
    switch (pair.raw_code()) {
      case 300:
        scale.name.assign(pair.text());
        break;
      case 140:
        set_real_value(pair, scale.paper_units);
        break;
      case 141:
        set_real_value(pair, scale.drawing_units);
        break;
      case 290:
        // Taken as written, never recomputed from the two units.
        set_flag(pair, scale.is_unit_scale);
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return scale;
}

Result<MLineStyle> read_mline_style_object(SectionReader& reader) {
  MLineStyle style = MLineStyle::create("");
  style.fill_color = Color::by_layer();
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, style.handle, style.owner)) return {};
    switch (pair.raw_code()) {
      case 2:
        style.name.assign(pair.text());
        break;
      case 3:
        style.description.assign(pair.text());
        break;
      case 51:
        if (const auto v = table_value::angle(pair)) style.start_angle = *v;
        break;
      case 52:
        if (const auto v = table_value::angle(pair)) style.end_angle = *v;
        break;
      case 62:
        if (const auto color = color_number(pair)) {
          (style.elements.empty() ? style.fill_color : style.elements.back().color) = *color;
        }
        break;
      case 49:
        // Each 49 offset opens a new element with the BYLAYER linetype and a by-layer colour; a
        // later 6 or 62 fills those in.
        if (const auto v = pair.as_f64())
          style.elements.push_back(MLineStyleElement{"BYLAYER", *v, Color::by_layer()});
        break;
      case 6:
        // A 6 before any 49 is dropped.
        if (!style.elements.empty()) style.elements.back().linetype.assign(pair.text());
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return style;
}

Result<MultiLeaderStyle> read_multileader_style_object(SectionReader& reader) {
  MultiLeaderStyle style;
  // Right attachment starts at 1, the same value set_ranged falls back to for out-of-range 178
  // values.
  style.text_right_attachment = 1;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, style.handle, style.owner)) return {};
    switch (pair.raw_code()) {
      case 3:
        style.name.assign(pair.text());
        break;
      case 42:
        set_real_value(pair, style.landing_gap);
        break;
      case 43:
        set_real_value(pair, style.dogleg_length);
        break;
      case 44:
        set_real_value(pair, style.arrowhead_size);
        break;
      case 45:
        set_real_value(pair, style.text_height);
        break;
      case 142:
        set_real_value(pair, style.scale);
        break;
      case 91:
        // The colour and line-weight codes are read as 32-bit values, of which only the low 16
        // bits are used.
        if (const auto v = pair_i32(pair)) style.leader_line_color = Color::from_index(low_16(*v));
        break;
      case 92:
        if (const auto v = pair_i32(pair))
          style.leader_line_weight = line_weight_from_number(low_16(*v));
        break;
      case 93:
        if (const auto v = pair_i32(pair)) style.text_color = Color::from_index(low_16(*v));
        break;
      case 170:
        set_ranged(pair, style.content_type, 0, 3, 2);
        break;
      case 173:
        set_either(pair, style.leader_line_type, 0, 2, 1);
        break;
      case 174:
        set_ranged(pair, style.text_left_attachment, 0, 10, 1);
        break;
      case 175:
        set_either(pair, style.text_angle_type, 0, 2, 1);
        break;
      case 176:
        set_either(pair, style.text_alignment, 1, 2, 0);
        break;
      case 178:
        set_ranged(pair, style.text_right_attachment, 0, 10, 1);
        break;
      case 290:
        set_flag(pair, style.enable_landing);
        break;
      case 291:
        set_flag(pair, style.enable_dogleg);
        break;
      case 292:
        set_flag(pair, style.enable_frame_text);
        break;
      case 296:
        set_flag(pair, style.annotative);
        break;
      case 300:
        style.default_text.assign(pair.text());
        break;
      case 304:
        style.description.assign(pair.text());
        break;
      case 340:
        set_optional_handle(pair, style.leader_line_type_handle);
        break;
      case 341:
        set_optional_handle(pair, style.arrowhead_handle);
        break;
      case 342:
        set_optional_handle(pair, style.text_style_handle);
        break;
      case 343:
        set_optional_handle(pair, style.block_content_handle);
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return style;
}

namespace {

enum class VisualKind : std::uint8_t { Int16, Int32, Real, Flag, Colour };

// The 24 legacy properties in index order: the group code of each and its kind.
struct VisualSlot {
  std::int32_t code;
  VisualKind kind;
};
// Slot order is property order: code 40 fills property 0, 63 fills property 2 and 45 fills
// property 23. Code 44 is an Int32 slot, so a real written there is truncated.
constexpr std::array<VisualSlot, VisualStyle::kLegacyCount> kVisualSlots{{
    {40, VisualKind::Real},   {41, VisualKind::Real},   {63, VisualKind::Colour},
    {64, VisualKind::Colour}, {65, VisualKind::Colour}, {75, VisualKind::Int32},
    {42, VisualKind::Real},   {92, VisualKind::Int32},  {66, VisualKind::Colour},
    {43, VisualKind::Real},   {76, VisualKind::Int16},  {77, VisualKind::Int16},
    {78, VisualKind::Int32},  {67, VisualKind::Colour}, {79, VisualKind::Int16},
    {170, VisualKind::Int32}, {171, VisualKind::Int16}, {290, VisualKind::Flag},
    {174, VisualKind::Int16}, {175, VisualKind::Int16}, {93, VisualKind::Int32},
    {44, VisualKind::Int32},  {173, VisualKind::Int32}, {45, VisualKind::Real},
}};

std::optional<std::size_t> visual_slot(std::int32_t code) noexcept {
  // A linear search; the codes in the table are distinct, so each code maps to at most one slot.
  for (std::size_t i = 0; i < kVisualSlots.size(); ++i) {
    if (kVisualSlots[i].code == code) return i;
  }
  return std::nullopt;
}

// An int32 value; a real is truncated toward zero and saturates (NaN gives 0).
std::int32_t visual_i32(const DxfCodePair& pair, bool reals_too) noexcept {
  // Integer text wins. Only with reals_too is a real accepted: 2.7 gives 2, -2.7 gives -2, and
  // 1e10 gives the int32 maximum.
  if (const auto v = pair_i32(pair)) return *v;
  if (reals_too) {
    if (const auto v = pair.as_f64()) return saturating_cast<std::int32_t>(*v);
  }
  return 0;
}

// A true colour of the value's low 24 bits; black when the value does not fit 32 bits.
Color visual_true_color(const DxfCodePair& pair) noexcept {
  return table_value::true_color(pair).value_or(Color::rgb(0, 0, 0));
}

VisualStyleValue visual_value(const DxfCodePair& pair, VisualKind kind) noexcept {
  switch (kind) {
    case VisualKind::Int16:
      // Values that do not parse become zero, false or by-layer rather than keeping the slot's
      // default.
      return pair_i16(pair).value_or(0);
    case VisualKind::Int32:
      return visual_i32(pair, true);
    case VisualKind::Real:
      return pair.as_f64().value_or(0.0);
    case VisualKind::Flag:
      return pair.as_bool().value_or(false);
    case VisualKind::Colour:
      return color_number(pair).value_or(Color::by_layer());
  }
  // Reached only for a kind outside the enumerators.
  return std::int16_t{0};
}

// The value a pair carries in the newer layout, where each property is a value group followed by
// its operation (176); none for groups that carry no property value there.
std::optional<VisualStyleValue> newer_layout_value(const DxfCodePair& pair) noexcept {
  const std::int32_t code = pair.raw_code();
  // Integer groups here are read without reals, so "2.5" gives 0.
  if (code >= 40 && code <= 44) return pair.as_f64().value_or(0.0);
  if (code >= 63 && code <= 67) return color_number(pair).value_or(Color::by_layer());
  if (code == 290) return pair.as_bool().value_or(false);
  if (code == 420) return visual_true_color(pair);
  switch (code) {
    case 71:
    case 72:
    case 73:
    case 74:
    case 90:
    case 91:
    case 92:
    case 93:
    case 170:
    case 171:
    case 173:
    case 175:
      return visual_i32(pair, false);
    default:
      return std::nullopt;
  }
}

// The value groups of a property record (after its count).
std::optional<VisualStyleValue> record_value(const DxfCodePair& pair) noexcept {
  switch (pair.raw_code()) {
    case 1:
      // Only a property record carries a string value, under code 1.
      return std::string(pair.text());
    case 40:
      return pair.as_f64().value_or(0.0);
    case 62:
      return color_number(pair).value_or(Color::by_layer());
    case 90:
      return visual_i32(pair, false);
    case 290:
      return pair.as_bool().value_or(false);
    case 420:
      return visual_true_color(pair);
    default:
      return std::nullopt;
  }
}

}  // namespace

Result<VisualStyle> read_visual_style_object(SectionReader& reader) {
  VisualStyle style;
  // Starts from the legacy defaults, so slots a file never names keep them.
  style.properties = style.legacy_properties();
  // The first 70 is the style type. A 177 switches to the newer layout, where a later 70 enters
  // record mode. Values wait in pending until a 176 attaches their operation and appends them.
  bool type_seen = false;
  bool newer_layout = false;
  bool record_mode = false;
  std::optional<VisualStyleValue> pending;
  std::optional<std::size_t> last_colour;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, style.handle, style.owner)) return {};
    const std::int32_t code = pair.raw_code();
    switch (code) {
      case 70:
        if (!type_seen) {
          type_seen = true;
          style.style_type = pair_i16(pair).value_or(0);
        } else if (newer_layout) {
          record_mode = true;
        }
        return {};
      case 177:
        style.value_177 = pair_i16(pair).value_or(0);
        newer_layout = true;
        return {};
      case 176:
        // A 176 with nothing pending is dropped, and a value followed by another value before any
        // 176 is lost because pending is replaced.
        if (newer_layout && pending) {
          style.appended_properties.push_back(
              VisualStyleProperty{std::move(*pending), pair_i16(pair).value_or(0)});
          pending.reset();
        }
        return {};
      case 2:
        style.description.assign(pair.text());
        return {};
      case 291:
        style.internal_flag = pair.as_bool().value_or(false);
        return {};
      case 102:
        // Reactor and extension-dictionary groups go to read_common_group together with the
        // reader, not just the pair.
        return read_common_group(reader, pair, style.reactors, style.xdictionary);
      default:
        break;
    }

    if (record_mode) {
      if (auto value = record_value(pair)) pending = std::move(value);
    } else if (newer_layout) {
      if (auto value = newer_layout_value(pair)) pending = std::move(value);
    } else if (type_seen) {
      if (const auto slot = visual_slot(code)) {
        style.properties[*slot] =
            VisualStyleProperty{visual_value(pair, kVisualSlots[*slot].kind), 1};
        if (kVisualSlots[*slot].kind == VisualKind::Colour) last_colour = *slot;
      } else if (code >= 420 && code <= 427 && last_colour) {
        style.properties[*last_colour].value = visual_true_color(pair);
      }
    }

    // The fixed fields; 90 only outside a property record.
    switch (code) {
      case 71:
        style.face_lighting_model = pair_i16(pair).value_or(0);
        break;
      case 72:
        style.face_lighting_quality = pair_i16(pair).value_or(0);
        break;
      case 73:
        style.face_color_mode = pair_i16(pair).value_or(0);
        break;
      case 74:
        style.edge_model = pair_i32(pair).value_or(0);
        break;
      case 91:
        style.edge_style = pair_i32(pair).value_or(0);
        break;
      case 90:
        // In record mode a 90 belongs to the record and does not set the modifiers.
        if (!record_mode) style.face_modifiers = pair_i32(pair).value_or(0);
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return style;
}

}  // namespace draftkit::dxf
