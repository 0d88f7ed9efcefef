// VPORT, STYLE, VIEW and UCS table records.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/tables/records_readers.h"

namespace draftkit::dxf {

namespace {

// The low 8 bits of a 16-bit value.
std::optional<std::uint8_t> low_byte(const DxfCodePair& pair) noexcept {
  // Gives the value's low 8 bits after reading it as 16 bits, so -1 (0xFFFF) gives 255 and 300
  // (0x012C) gives 44. Text that does not read as a 16-bit integer gives nothing.
  if (const auto v = table_value::i16(pair)) return static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu);
  return std::nullopt;
}

// Render modes 1 to 6 are kept; any other value is 0.
std::optional<std::uint8_t> render_mode(const DxfCodePair& pair) noexcept {
  // An out-of-range mode becomes 0 rather than leaving the field alone, so a 281 of 9 stores 0
  // (the VPORT test checks this). Only unreadable text gives nothing.
  if (const auto v = table_value::i16(pair)) return static_cast<std::uint8_t>(*v >= 1 && *v <= 6 ? *v : 0);
  return std::nullopt;
}

// Leaves the field at its default or its earlier value when the pair did not read. When a code
// repeats, the last readable value wins.
template <class T>
void set_if(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

}  // namespace

// Every unnamed record is called "*Active". The context is left undecided, so the table loop files
// the extended data under the handle the recorder saw. The record is stored with add_unique, and
// the VPORT test shows three records named "*Active" all kept in order.
Result<void> read_vport_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  VPort vport;
  vport.name = "*Active";
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    // Read once per pair whatever the code is; it is used only by the real-valued cases below.
    const auto real = pair.as_f64();
    // Coordinates are taken one by one, each even without the others of its point.
    switch (pair.raw_code()) {
      case 2: vport.name = std::string(pair.text()); break;
      case 5: set_if(vport.handle, table_value::handle(pair)); break;
      case 10: set_if(vport.lower_left.x, real); break;
      case 20: set_if(vport.lower_left.y, real); break;
      case 11: set_if(vport.upper_right.x, real); break;
      case 21: set_if(vport.upper_right.y, real); break;
      case 12: set_if(vport.view_center.x, real); break;
      case 22: set_if(vport.view_center.y, real); break;
      case 13: set_if(vport.snap_base.x, real); break;
      case 23: set_if(vport.snap_base.y, real); break;
      case 14: set_if(vport.snap_spacing.x, real); break;
      case 24: set_if(vport.snap_spacing.y, real); break;
      case 15: set_if(vport.grid_spacing.x, real); break;
      case 25: set_if(vport.grid_spacing.y, real); break;
      case 16: set_if(vport.view_direction.x, real); break;
      case 26: set_if(vport.view_direction.y, real); break;
      case 36: set_if(vport.view_direction.z, real); break;
      case 17: set_if(vport.view_target.x, real); break;
      case 27: set_if(vport.view_target.y, real); break;
      case 37: set_if(vport.view_target.z, real); break;
      case 40: set_if(vport.view_height, real); break;
      case 41: set_if(vport.aspect_ratio, real); break;
      case 42: set_if(vport.lens_length, real); break;
      case 43: set_if(vport.front_clip, real); break;
      case 44: set_if(vport.back_clip, real); break;
      case 50: set_if(vport.snap_rotation, table_value::angle(pair)); break;
      case 51: set_if(vport.view_twist, table_value::angle(pair)); break;
      case 60:
        // Bit i of the low byte sets grid_flags[i]. For example, 5 (binary 101) sets flags 0 and 2
        // and clears the others.
        if (const auto bits = low_byte(pair)) {
          for (std::size_t i = 0; i < vport.grid_flags.size(); ++i) vport.grid_flags[i] = ((*bits >> i) & 1u) != 0;
        }
        break;
      case 61: set_if(vport.major_grid_lines, table_value::i16(pair)); break;
      // Codes 63 and 421 write the same field, so whichever comes later in the record decides the
      // colour.
      case 63: set_if(vport.ambient_color, table_value::color_number(pair)); break;
      case 421: set_if(vport.ambient_color, table_value::true_color(pair)); break;
      case 65: set_if(vport.ucs_per_viewport, table_value::flag(pair)); break;
      case 70:
        // Only bits 16, 32 and 64 are read. Any other bit of code 70 is ignored here.
        if (const auto bits = low_byte(pair)) {
          vport.xref_dependent = (*bits & 16) != 0;
          vport.xref_resolved = (*bits & 32) != 0;
          vport.referenced = (*bits & 64) != 0;
        }
        break;
      case 71:
        if (const auto bits = low_byte(pair)) {
          // The whole low byte goes to set_view_mode, and bit 8 is also read as ucs_follow.
          vport.set_view_mode(*bits);
          vport.ucs_follow = (*bits & 8) != 0;
        }
        break;
      case 72: set_if(vport.circle_sides, table_value::i16(pair)); break;
      case 73: set_if(vport.fast_zoom, table_value::flag(pair)); break;
      case 74:
        if (const auto bits = low_byte(pair)) {
          vport.ucs_icon_on = (*bits & 1) != 0;
          vport.ucs_icon_at_origin = (*bits & 2) != 0;
        }
        break;
      case 75: set_if(vport.snap_on, table_value::flag(pair)); break;
      case 76: set_if(vport.grid_on, table_value::flag(pair)); break;
      case 77: set_if(vport.snap_style, table_value::flag(pair)); break;
      case 78: set_if(vport.snap_isopair, table_value::i16(pair)); break;
      case 79: set_if(vport.orthographic_type, table_value::i16(pair)); break;
      case 110: set_if(vport.ucs_origin.x, real); break;
      case 120: set_if(vport.ucs_origin.y, real); break;
      case 130: set_if(vport.ucs_origin.z, real); break;
      case 111: set_if(vport.ucs_x_axis.x, real); break;
      case 121: set_if(vport.ucs_x_axis.y, real); break;
      case 131: set_if(vport.ucs_x_axis.z, real); break;
      case 112: set_if(vport.ucs_y_axis.x, real); break;
      case 122: set_if(vport.ucs_y_axis.y, real); break;
      case 132: set_if(vport.ucs_y_axis.z, real); break;
      case 141: set_if(vport.brightness, real); break;
      case 142: set_if(vport.contrast, real); break;
      case 146: set_if(vport.elevation, real); break;
      // Mode 7 stores 0, while 6 is stored as 6.
      case 281: set_if(vport.render_mode, render_mode(pair)); break;
      case 282: set_if(vport.default_lighting_type, table_value::i16(pair)); break;
      case 292: set_if(vport.default_lighting_on, table_value::flag(pair)); break;
      case 332: set_if(vport.background_handle, table_value::handle(pair)); break;
      case 345: set_if(vport.named_ucs_handle, table_value::handle(pair)); break;
      case 346: set_if(vport.base_ucs_handle, table_value::handle(pair)); break;
      case 348: set_if(vport.visual_style_handle, table_value::handle(pair)); break;
      case 361: set_if(vport.sun_handle, table_value::handle(pair)); break;
      default: break;
    }
    return {};
  });
  if (!read) return read;
  // Duplicate names are not merged here; read_vport_entry empties the table before the first
  // record.
  target.vports.add_unique(std::move(vport));
  return {};
}

namespace {

// The annotative flag and the TrueType font of a style, kept in its extended data.
void apply_style_xdata(const ExtendedData& data, TextStyle& style) {
  // Reads two extended-data groups. In AcadAnnotative, the last 16-bit integer decides the flag,
  // and a group with none sets it false. In ACAD, the first string becomes the font family and the
  // first 32-bit integer becomes the font flags, and later ones are ignored. A missing group
  // leaves its fields as they were.
  if (const ExtendedDataRecord* group = find_xdata_group(data, "AcadAnnotative")) {
    std::optional<std::int16_t> last;
    for (const auto& value : group->values) {
      if (const auto* v = value.get_if<XDataValue::Integer16>()) last = v->value;
    }
    // With no Integer16 in the group, `last` stays empty and the style is not annotative.
    style.annotative = last.has_value() && *last != 0;
  }
  if (const ExtendedDataRecord* group = find_xdata_group(data, "ACAD")) {
    bool family_taken = false;
    bool flags_taken = false;
    for (const auto& value : group->values) {
      // The else-if means one value can fill at most one of the two fields.
      if (const auto* s = value.get_if<XDataValue::String>(); s != nullptr && !family_taken) {
        style.font_family = s->value;
        family_taken = true;
      } else if (const auto* n = value.get_if<XDataValue::Integer32>(); n != nullptr && !flags_taken) {
        style.font_flags = n->value;
        flags_taken = true;
      }
    }
  }
}

}  // namespace

Result<void> read_style_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  // A record with no code 2 keeps the standard style's name. As the test shows, such a record
  // replaces that style, for example setting its font file to "nameless.shx".
  TextStyle style = TextStyle::standard();
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 2: style.name = std::string(pair.text()); break;
      case 3: style.font_file = std::string(pair.text()); break;
      case 4: style.big_font_file = std::string(pair.text()); break;
      case 5: set_if(style.handle, table_value::handle(pair)); break;
      case 40: set_if(style.fixed_height, pair.as_f64()); break;
      case 41: set_if(style.width_factor, pair.as_f64()); break;
      case 42: set_if(style.last_height, pair.as_f64()); break;
      case 50: set_if(style.oblique_angle, table_value::angle(pair)); break;
      case 70:
        // Only the shape-file, vertical and external-reference bits are kept.
        if (const auto v = table_value::i16(pair)) {
          // Any other bit of code 70 is dropped. The test's value 5 keeps both the shape-file and
          // vertical bits.
          style.flags = static_cast<std::int16_t>(*v & (TextStyle::FLAG_SHAPE_FILE | TextStyle::FLAG_VERTICAL |
                                                        TextStyle::FLAG_XREF_DEPENDENT));
        }
        break;
      case 71:
        if (const auto v = table_value::i16(pair)) {
          style.generation_flags = static_cast<std::int16_t>(
              *v & (TextStyle::GENERATION_BACKWARDS | TextStyle::GENERATION_UPSIDE_DOWN));
        }
        break;
      // The (1001, name) pair is moved in, and read_xdata_from goes on reading the group's values
      // from the stream itself. The pair is not used again after this.
      case 1001: {
        auto data = read_xdata_from(stream, std::move(pair));
        if (!data) return std::unexpected(std::move(data.error()));
        apply_style_xdata(*data, style);
        break;
      }
      default: break;
    }
    return {};
  });
  if (!read) return read;
  // Unnamed styles (shape files) cannot be told apart by name, so each one is added. Named styles
  // replace an earlier one with the same name; the test shows the lookup ignores case and the
  // replaced style keeps its place.
  if (style.name.empty()) {
    target.text_styles.add_unique(std::move(style));
  } else {
    target.text_styles.insert_or_replace(std::move(style));
  }
  return {};
}

Result<void> read_view_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  // An unnamed VIEW record is stored as "*Active".
  View view;
  view.name = "*Active";
  // Unlike VPORT, point codes are gathered here and written only after the record ends. In the
  // test, a direction given codes 11 and 31 but no 21 stays at its default.
  PointCodes center, direction, view_target, ucs_origin, ucs_x, ucs_y;
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    // The `||` stops at the first collector that takes the pair, so each coordinate pair goes to
    // one point at most and never reaches the switch.
    if (center.take(pair, 10) || direction.take(pair, 11) || view_target.take(pair, 12) ||
        ucs_origin.take(pair, 110) || ucs_x.take(pair, 111) || ucs_y.take(pair, 112)) {
      return {};
    }
    switch (pair.raw_code()) {
      case 2: view.name = std::string(pair.text()); break;
      case 5: set_if(view.handle, table_value::handle(pair)); break;
      case 40: set_if(view.height, pair.as_f64()); break;
      case 41: set_if(view.width, pair.as_f64()); break;
      case 42: set_if(view.lens_length, pair.as_f64()); break;
      case 43: set_if(view.front_clip, pair.as_f64()); break;
      case 44: set_if(view.back_clip, pair.as_f64()); break;
      case 50: set_if(view.twist, table_value::angle(pair)); break;
      case 63: set_if(view.ambient_color, table_value::color_number(pair)); break;
      case 421: set_if(view.ambient_color, table_value::true_color(pair)); break;
      case 70:
        if (const auto bits = low_byte(pair)) {
          view.paper_space = (*bits & 1) != 0;
          view.xref_dependent = (*bits & 16) != 0;
          view.xref_resolved = (*bits & 32) != 0;
          view.referenced = (*bits & 64) != 0;
        }
        break;
      case 71:
        if (const auto bits = low_byte(pair)) view.set_view_mode(*bits);
        break;
      case 72: set_if(view.ucs_associated, table_value::flag(pair)); break;
      case 73: set_if(view.camera_plottable, table_value::flag(pair)); break;
      case 79: set_if(view.orthographic_type, table_value::i16(pair)); break;
      case 141: set_if(view.brightness, pair.as_f64()); break;
      case 142: set_if(view.contrast, pair.as_f64()); break;
      case 146: set_if(view.elevation, pair.as_f64()); break;
      case 281: set_if(view.render_mode, render_mode(pair)); break;
      case 282: set_if(view.default_lighting_type, table_value::i16(pair)); break;
      case 292: set_if(view.default_lighting_on, table_value::flag(pair)); break;
      case 332: set_if(view.background_handle, table_value::handle(pair)); break;
      case 334: set_if(view.live_section_handle, table_value::handle(pair)); break;
      case 345: set_if(view.named_ucs_handle, table_value::handle(pair)); break;
      case 346: set_if(view.base_ucs_handle, table_value::handle(pair)); break;
      case 348: set_if(view.visual_style_handle, table_value::handle(pair)); break;
      case 361: set_if(view.sun_handle, table_value::handle(pair)); break;
      default: break;
    }
    return {};
  });
  if (!read) return read;
  // Reached only when the record read without a stream error, so a failed record stores nothing.
  center.apply_to(view.center);
  direction.apply_to(view.view_direction);
  view_target.apply_to(view.target);
  ucs_origin.apply_to(view.ucs_origin);
  ucs_x.apply_to(view.ucs_x_axis);
  ucs_y.apply_to(view.ucs_y_axis);
  // A later record with the same name replaces the earlier one.
  target.views.insert_or_replace(std::move(view));
  return {};
}

Result<void> read_ucs_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  Ucs ucs;
  // An unnamed record replaces "World", as the UCS test shows with a record that has no code 2.
  ucs.name = "World";
  PointCodes origin, x_axis, y_axis;
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    if (origin.take(pair, 10) || x_axis.take(pair, 11) || y_axis.take(pair, 12)) return {};
    switch (pair.raw_code()) {
      case 2: ucs.name = std::string(pair.text()); break;
      case 5: set_if(ucs.handle, table_value::handle(pair)); break;
      case 70:
        // This reads the whole 16-bit value rather than its low byte, but the bits tested all lie
        // in the low byte. For example, 80 = 64 + 16 gives xref_dependent and referenced, but not
        // xref_resolved.
        if (const auto v = table_value::i16(pair)) {
          ucs.xref_dependent = (*v & 16) != 0;
          ucs.xref_resolved = (*v & 32) != 0;
          ucs.referenced = (*v & 64) != 0;
        }
        break;
      case 71: set_if(ucs.orthographic_type, table_value::i16(pair)); break;
      case 79: set_if(ucs.orthographic_view_type, table_value::i16(pair)); break;
      case 146: set_if(ucs.elevation, pair.as_f64()); break;
      case 345: set_if(ucs.named_ucs_handle, table_value::handle(pair)); break;
      case 346: set_if(ucs.base_ucs_handle, table_value::handle(pair)); break;
      default: break;
    }
    return {};
  });
  if (!read) return read;
  origin.apply_to(ucs.origin);
  x_axis.apply_to(ucs.x_axis);
  y_axis.apply_to(ucs.y_axis);
  target.ucss.insert_or_replace(std::move(ucs));
  return {};
}

}  // namespace draftkit::dxf
