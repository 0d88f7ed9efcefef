// VIEWPORT, LIGHT, DRAWINGVIEW and SECTIONLINE. The two drawing-view kinds route their codes by the
// subclass marker: the same code means something else in each subclass, and outside them it is a
// common entity code.
#include "draftkit/io/dxf/reader/entities/views.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// Extended data follows the subclass data of a record; it is never one of the subclass's codes.
constexpr bool is_extended_data(std::int32_t code) noexcept { return code >= 1000; }

// A handle of a drawing-view record: 0 when the text does not parse.
Handle handle_or_zero(const DxfCodePair& pair) noexcept { return Handle(pair.as_handle().value_or(0)); }

// A value that parses as 16-bit is reinterpreted as unsigned, so -1 becomes 65535. Text that does
// not parse gives 0.
std::uint16_t u16_or_zero(const DxfCodePair& pair) noexcept {
  return static_cast<std::uint16_t>(pair_i16(pair).value_or(0));
}

// The photometric codes with one slot each: reals 46 to 54 and 16-bit values 70 to 77.
constexpr std::int32_t kFirstPhotometricReal = 46;
// Codes 46 to 54 make nine slots, and code minus 46 is the index.
constexpr std::size_t kPhotometricReals = 9;
constexpr std::int32_t kFirstPhotometricShort = 70;
constexpr std::size_t kPhotometricShorts = 8;

// The slot vectors are filled to full size here, so the indexed writes in take_photometric_code
// always land in range. The web rotation starts at (1, 1, 1).
LightPhotometricData empty_photometric_data() {
  LightPhotometricData data;
  data.web_rotation = Vector3{1.0, 1.0, 1.0};
  data.extended_values.assign(kPhotometricReals, 0.0);
  data.shorts.assign(kPhotometricShorts, 0);
  return data;
}

// The codes a LIGHT takes once its photometric data began; false for the codes that keep their
// ordinary meaning or go to the common codes.
bool take_photometric_code(const DxfCodePair& pair, LightPhotometricData& data) {
  const std::int32_t code = pair.raw_code();
  const double real = real_or(pair, 0.0);
  switch (code) {
    case 300: data.web_file.assign(pair.text()); return true;
    case 40: data.lamp_intensity = real; return true;
    case 41: data.lamp_color_temperature = real; return true;
    case 42: data.lamp_color_value = real; return true;
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    // The offset picks the slot: 46 goes to 0 and 54 goes to 8. Code 53 is swallowed below, so
    // slot 7 always stays 0.
    case 54: data.extended_values[static_cast<std::size_t>(code - kFirstPhotometricReal)] = real; return true;
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
      // 70 goes to slot 0 and 77 goes to slot 7. A value that does not parse stores 0.
      data.shorts[static_cast<std::size_t>(code - kFirstPhotometricShort)] = pair_i16(pair).value_or(0);
      return true;
    case 290: data.flag = pair_i16(pair).value_or(0) != 0; return true;
    case 43:
    case 53:
    // Swallowing 63 here means a photometric light never takes its colour from 63. Only 421 can
    // still set it.
    case 63: return true;  // read without effect
    default: return false;
  }
}

// Reads pairs until the record ends, following the subclass marker: `own(pair, subclass)` takes
// the codes of the reader's subclasses and returns false for a pair that goes to the common codes.
// Extended data always goes to the common codes.
template <class Own>
Result<void> read_subclassed_pairs(SectionReader& reader, EntityCommon& common, Own&& own) {
  // The subclass starts empty, so codes before the first marker reach `own` with an empty name. A
  // reader that rejects that name sends them to the common codes, such as an owner handle 330.
  std::string subclass;
  return read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    if (pair.raw_code() == 100) {
      subclass.assign(pair.text());
      return true;
    }
    // Markers are consumed here and never reach `own`.
    return !is_extended_data(pair.raw_code()) && own(pair, std::string_view(subclass));
  });
}

}  // namespace

Result<Viewport> read_viewport_entity(SectionReader& reader) {
  Viewport viewport;
  // A 90 replaces these bits entirely, so 90 = 0 clears the on bit and 32768 (0x8000) leaves only
  // it set.
  viewport.status = ViewportStatusFlags::from_bits(0x8000u);  // on
  PointAccumulator center, direction, target, ucs_origin, ucs_x, ucs_y, view_center, snap_base, snap, grid;
  std::optional<std::int16_t> status;
  auto done = read_entity_pairs(reader, viewport.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // The point accumulators get each pair first, and a pair one of them takes never reaches the
    // switch below.
    if (center.take(pair, 10) || view_center.take(pair, 12) || snap_base.take(pair, 13) || snap.take(pair, 14) ||
        grid.take(pair, 15) || direction.take(pair, 16) || target.take(pair, 17) || ucs_origin.take(pair, 110) ||
        ucs_x.take(pair, 111) || ucs_y.take(pair, 112)) {
      return true;
    }
    switch (code) {
      case 8:
      // Layer and colour go to take_direct_look, and its result decides whether the pair counts as
      // taken.
      case 62: return take_direct_look(pair, viewport.common);
      case 40: set_real(pair, viewport.width); return true;
      case 41: set_real(pair, viewport.height); return true;
      case 42: set_real(pair, viewport.lens_length); return true;
      case 43: set_real(pair, viewport.front_clip); return true;
      case 44: set_real(pair, viewport.back_clip); return true;
      case 45: set_real(pair, viewport.view_height); return true;
      // Both angles are stored in radians: 90 degrees becomes pi/2.
      case 50: set_degrees(pair, viewport.snap_angle); return true;
      case 51: set_degrees(pair, viewport.twist_angle); return true;
      case 141: set_real(pair, viewport.brightness); return true;
      case 142: set_real(pair, viewport.contrast); return true;
      case 146: set_real(pair, viewport.ucs_elevation); return true;
      case 61:
        if (const auto v = pair_i16(pair)) viewport.grid_major = static_cast<std::uint16_t>(*v);
        return true;
      case 68:
        if (const auto v = pair_i16(pair)) {
          viewport.off_screen = *v == -1;
          // The raw value is kept so that after the loop it can be compared with the viewport
          // number, whichever of 68 and 69 came first.
          status = *v;
        }
        return true;
      case 69: set_i16(pair, viewport.viewport_id); return true;
      case 71:
        if (const auto v = pair_i16(pair)) viewport.ucs_per_viewport = *v != 0;
        return true;
      case 72:
        if (const auto v = pair_i16(pair)) viewport.circle_zoom = static_cast<std::uint16_t>(*v);
        return true;
      case 90:
        if (const auto v = pair_i32(pair)) viewport.status = ViewportStatusFlags::from_bits(static_cast<std::uint32_t>(*v));
        return true;
      case 281:
        // Modes outside 0 to 6 become 0, so 9 reads as 0 while 4 is kept.
        if (const auto v = pair_i16(pair)) viewport.render_mode = *v >= 0 && *v <= 6 ? static_cast<std::uint8_t>(*v) : 0;
        return true;
      case 282:
        if (const auto v = pair_i16(pair)) viewport.lighting_type = static_cast<std::uint16_t>(*v);
        return true;
      case 292:
        if (const auto v = pair.as_bool()) viewport.default_lighting = *v;
        return true;
      case 331:
        // Handles that do not parse, such as "zz", are skipped rather than stored as 0.
        if (const auto h = pair.as_handle()) viewport.frozen_layers.emplace_back(*h);
        return true;
      case 340: viewport.clip_boundary_handle = handle_or_zero(pair); return true;
      default: return false;
    }
  });
  // On a read error the partly filled viewport is discarded.
  if (!done) return std::unexpected(std::move(done.error()));
  center.finish(viewport.center);
  direction.finish(viewport.view_direction);
  target.finish(viewport.view_target);
  ucs_origin.finish(viewport.ucs_origin);
  ucs_x.finish(viewport.ucs_x_axis);
  ucs_y.finish(viewport.ucs_y_axis);
  // The view center is set only when both X and Y arrived. A 12 without a 22 leaves it at its
  // default.
  if (view_center.has_x && view_center.has_y) viewport.view_center = Vector3{view_center.x, view_center.y, 0.0};
  // The plane's points take each coordinate on its own; Z stays 0.
  const auto plane_point = [](const PointAccumulator& p, double fallback) {
    return Vector3{p.has_x ? p.x : fallback, p.has_y ? p.y : fallback, 0.0};
  };
  viewport.snap_base = plane_point(snap_base, 0.0);
  // Each missing coordinate falls back on its own, so a lone 14 = 5 gives snap spacing (5, 10, 0).
  viewport.snap_spacing = plane_point(snap, 10.0);
  viewport.grid_spacing = plane_point(grid, 10.0);
  // A stacking status equal to the viewport's own number says nothing.
  if (status && *status != viewport.viewport_id) viewport.status_value = status;
  return viewport;
}

Result<Light> read_light_entity(SectionReader& reader) {
  Light light;
  light.class_version = 1;
  // These defaults hold unless a 90 or 293 replaces them.
  light.cast_shadows = false;
  PointAccumulator position, target;
  std::optional<LightPhotometricData> photometric;
  ProxyGraphics graphics;
  std::string subclass;
  auto done = read_entity_pairs(reader, light.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Position and target are read in every mode, photometric included.
    if (position.take(pair, 10) || target.take(pair, 11)) return true;
    switch (code) {
      case 100: subclass.assign(pair.text()); return true;
      case 92:
      case 160:
      // Proxy graphics count only under the AcDbEntity marker. Elsewhere, false sends these codes
      // to the common codes.
      case 310: return subclass == "AcDbEntity" && graphics.take(pair);
      case 91:
        if (const auto v = pair_i16(pair)) light.shadow_map_size = static_cast<std::uint16_t>(*v);
        return true;
      case 291: light.plot_glyph = pair_i16(pair).value_or(0) != 0; return true;
      case 292: light.use_attenuation_limits = pair_i16(pair).value_or(0) != 0; return true;
      case 293: light.cast_shadows = pair_i16(pair).value_or(0) != 0; return true;
      // This case sits before the mode check, so 421 sets a true colour even in photometric mode.
      // A value that does not parse gives bits 0, which is black.
      case 421: {
        const auto bits = pair_color_bits(pair);
        light.color = true_color(bits.value_or(0));
        return true;
      }
      case 295:
        light.has_photometric_data = true;
        // 295 starts photometric mode for the rest of the record. A repeated 295 keeps the data
        // already read.
        if (!photometric) photometric = empty_photometric_data();
        return true;
      default: break;
    }
    // In photometric mode the switch below is never reached: 40 to 42 and 70 to 77 become
    // photometric values. Codes the photometric reader refuses, such as 1 and 90, go to the common
    // codes.
    if (photometric) return take_photometric_code(pair, *photometric);
    switch (code) {
      case 1: light.name.assign(pair.text()); return true;
      case 40: set_real(pair, light.intensity); return true;
      case 41: set_real(pair, light.attenuation_start); return true;
      case 42: set_real(pair, light.attenuation_end); return true;
      // The cone angles stay in the units the file gives them.
      case 50: set_real(pair, light.hotspot_angle); return true;
      case 51: set_real(pair, light.falloff_angle); return true;
      case 63: {
        const auto v = pair_i16(pair);
        // An unparsable or non-integer 63 gives by-layer.
        light.color = v ? color_from_number(*v) : Color::by_layer();
        return true;
      }
      case 70:
        if (const auto v = pair_i32(pair)) light.light_type = *v;
        return true;
      case 72:
        if (const auto v = pair_i32(pair)) light.attenuation_type = *v;
        return true;
      case 73:
        if (const auto v = pair_i32(pair)) light.shadow_type = *v;
        return true;
      case 90:
        if (const auto v = pair_i32(pair)) light.class_version = *v;
        return true;
      case 280: {
        const auto v = pair.as_i64();
        // The softness is clamped to 0 to 255: 300 gives 255, and -5 or an unparsable value gives
        // 0.
        light.shadow_map_softness = v && *v > 0 ? static_cast<std::uint8_t>(std::min<std::int64_t>(*v, 255)) : 0;
        return true;
      }
      case 290: light.status = pair_i16(pair).value_or(0) != 0; return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  position.finish(light.position);
  target.finish(light.target);
  light.photometric = std::move(photometric);
  // The proxy graphics collected under AcDbEntity are handed to the entity's common data.
  graphics.finish(light.common);
  return light;
}

Result<ViewBorder> read_drawingview_entity(SectionReader& reader) {
  ViewBorder border;
  // Each 20 finishes a corner and advances this counter. The third and later corners are ignored,
  // and a 10 with no 20 still sets X.
  std::size_t corner = 0;
  std::size_t reals = 0;
  const std::array<double*, 4> real_slots{&border.scale, &border.first_value, &border.second_value,
                                          &border.third_value};
  auto done = read_subclassed_pairs(reader, border.common, [&](const DxfCodePair& pair, std::string_view subclass) {
    if (subclass != "AcDbViewBorder") return false;
    Vector2* const corners[] = {&border.first_corner, &border.second_corner};
    switch (pair.raw_code()) {
      case 10:
        if (corner < 2) corners[corner]->x = real_or(pair, 0.0);
        break;
      case 20:
        if (corner < 2) corners[corner]->y = real_or(pair, 0.0);
        ++corner;
        break;
      case 40:
        // The 40s fill scale, first, second and third value in order. A fifth 40 is dropped.
        if (reals < real_slots.size()) *real_slots[reals++] = real_or(pair, 0.0);
        break;
      case 70: border.flags = u16_or_zero(pair); break;
      case 330: border.first_handle = handle_or_zero(pair); break;
      case 340: border.second_handle = handle_or_zero(pair); break;
      default: break;  // the subclass's other codes are not kept
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return border;
}

namespace {

// The most points a SECTIONLINE reserves room for from its announced count; more are appended as
// they come, so a false count costs nothing.
constexpr std::uint32_t kMaxReservedSectionPoints = 4096;

// Handles that do not parse become 0, and a scale that does not parse becomes 1.0.
void take_view_symbol_code(const DxfCodePair& pair, SectionSymbol& symbol, std::size_t& view_flags) {
  switch (pair.raw_code()) {
    case 330: symbol.first_handle = handle_or_zero(pair); break;
    case 340: symbol.second_handle = handle_or_zero(pair); break;
    case 40: symbol.scale = real_or(pair, 1.0); break;
    case 70:
      // Only the first two 70s are stored, but the counter counts every 70 so later ones fall
      // through.
      if (view_flags == 0) symbol.first_view_flags = u16_or_zero(pair);
      if (view_flags == 1) symbol.second_view_flags = u16_or_zero(pair);
      ++view_flags;
      break;
    default: break;
  }
}

// 10 is not handled here: the caller opens a new point on each 10, and these codes complete the
// latest point. A repeated code overwrites the earlier one, so the last 1 wins as the label.
void take_section_point_code(const DxfCodePair& pair, SectionSymbolPoint& point) {
  const double real = real_or(pair, 0.0);
  switch (pair.raw_code()) {
    case 1: point.label.assign(pair.text()); break;
    case 20: point.point.y = real; break;
    case 30: point.point.z = real; break;
    case 40: point.value = real; break;
    case 11: point.second_point.x = real; break;
    case 21: point.second_point.y = real; break;
    case 31: point.second_point.z = real; break;
    case 280: point.flags = static_cast<std::uint8_t>(pair_i16(pair).value_or(0)); break;
    default: break;
  }
}

}  // namespace

Result<SectionSymbol> read_sectionline_entity(SectionReader& reader) {
  SectionSymbol symbol;
  std::size_t view_flags = 0;
  std::size_t counts = 0;
  auto done = read_subclassed_pairs(reader, symbol.common, [&](const DxfCodePair& pair, std::string_view subclass) {
    // Every pair under AcDbViewSymbol is consumed, even codes it ignores, so none reaches the
    // common codes.
    if (subclass == "AcDbViewSymbol") {
      take_view_symbol_code(pair, symbol, view_flags);
      return true;
    }
    if (subclass != "AcDbSectionSymbol") return false;
    switch (pair.raw_code()) {
      case 10: {
        // Each 10 opens a new point, and the codes up to the next 10 belong to it.
        SectionSymbolPoint& point = symbol.points.emplace_back();
        point.point.x = real_or(pair, 0.0);
        break;
      }
      case 70: symbol.section_flags = u16_or_zero(pair); break;
      case 90: {
        const std::int32_t value = pair_i32(pair).value_or(0);
        std::uint32_t* const slots[] = {&symbol.first_count, &symbol.second_count, &symbol.third_count};
        // The first three 90s fill the counts, and later 90s are ignored. The third also reserves
        // room for that many points, capped at 4096, while a negative third count reserves
        // nothing. Example: a third count of 5000000 reserves 4096, and further points are
        // appended as they come.
        if (counts < 3) *slots[counts] = static_cast<std::uint32_t>(value);
        if (++counts == 3 && value >= 0) {
          const auto room = std::min(static_cast<std::uint32_t>(value), kMaxReservedSectionPoints);
          symbol.points.reserve(symbol.points.size() + room);
        }
        break;
      }
      default:
        // Point codes before the first 10 have no point to go to and are dropped.
        if (!symbol.points.empty()) take_section_point_code(pair, symbol.points.back());
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // The ends come from the first and last points, and the end values come from their second
  // points' Y. The label is the first non-empty one. With no points, these fields keep their
  // defaults.
  if (!symbol.points.empty()) {
    const SectionSymbolPoint& first = symbol.points.front();
    const SectionSymbolPoint& last = symbol.points.back();
    symbol.start_point = Vector2{first.point.x, first.point.y};
    symbol.end_point = Vector2{last.point.x, last.point.y};
    symbol.start_value = first.second_point.y;
    symbol.end_value = last.second_point.y;
    const auto labelled = std::find_if(symbol.points.begin(), symbol.points.end(),
                                       [](const SectionSymbolPoint& p) { return !p.label.empty(); });
    if (labelled != symbol.points.end()) symbol.label = labelled->label;
  }
  return symbol;
}

}  // namespace draftkit::dxf
