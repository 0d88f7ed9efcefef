// Section objects, arc-aligned texts and geographic position markers.
#include <array>
#include <utility>

#include "draftkit/io/dxf/reader/entities/extended.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// Booleans of the arc-aligned text's 70: any nonzero number.
bool arc_text_nonzero(const DxfCodePair& pair) noexcept {
  // An integer is tried first, so any nonzero 64-bit value is true, 70000 included, whereas
  // extended_bool gives false outside 16 bits. Text that is not an integer falls back to the flag
  // parse, and false when that fails too.
  if (const auto v = pair.as_i64()) return *v != 0;
  return pair.as_bool().value_or(false);
}

}  // namespace

Result<ExtendedEntity> read_section_object(SectionReader& reader) {
  EntityCommon common;
  SectionObjectPayload payload;
  // This holds the last subclass marker. Groups other than vertices are section fields only after
  // an exact "AcDbSection" marker, so the same codes met earlier go to the common codes.
  std::string subclass;
  std::array<CodedPoint, 1> vertical{{{10, {}}}};
  VertexRun vertex;
  VertexRun back_line;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    // Vertex groups and 92/93 are handled whatever subclass is current.
    switch (pair.raw_code()) {
      case 100:
        subclass.assign(pair.text());
        return true;
      case 11:
        // A new X closes the pending vertex once both its X and Y are set. For 11 1, 21 2, 11 3,
        // the second 11 pushes (1, 2, 0) and starts a new vertex at X 3.
        if (auto closed = vertex.take_x(pair)) payload.vertices.push_back(*closed);
        return true;
      case 21:
        vertex.take_y(pair);
        return true;
      case 31:
        // A Z always pushes a vertex, (0, 0, 0) when X or Y is missing, so 31 5, 11 1, 31 2 gives
        // two zero vertices.
        payload.vertices.push_back(vertex.take_z(pair));
        return true;
      case 12:
        if (auto closed = back_line.take_x(pair)) payload.back_line_vertices.push_back(*closed);
        return true;
      case 22:
        back_line.take_y(pair);
        return true;
      case 32:
        payload.back_line_vertices.push_back(back_line.take_z(pair));
        return true;
      case 92:
      // These are consumed without being stored. The vertex lists grow from the coordinate groups
      // alone.
      case 93:
        return true;
      default:
        break;
    }
    if (subclass != "AcDbSection") return false;
    // The vertical direction (10/20/30) is read only inside the AcDbSection subclass.
    if (take_coded_point(vertical, pair)) return true;
    switch (pair.raw_code()) {
      case 1:
        payload.name.assign(pair.text());
        return true;
      case 40:
        payload.top_height = extended_real(pair);
        return true;
      case 41:
        payload.bottom_height = extended_real(pair);
        return true;
      case 62: {
        // An unparsable or out-of-range 62 gives by-layer instead of going through the colour
        // numbers with 0. A later bad 62 replaces an earlier good one.
        const auto v = pair_i16(pair);
        payload.indicator_color = v ? color_from_number(*v) : Color::by_layer();
        return true;
      }
      case 70:
        payload.indicator_transparency = extended_i16(pair);
        return true;
      case 90:
        payload.state = extended_i32(pair);
        return true;
      case 91:
        payload.flags = extended_i32(pair);
        return true;
      case 360:
        payload.geometry_settings_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Finishing happens after the read, so the direction groups may arrive in any order.
  vertical[0].finish(payload.vertical_direction);
  // A vertex left open with X and Y set is kept only when the record ended at a code-0 pair. When
  // the input simply runs out, it is dropped.
  if (ended_at_next_record(reader)) {
    if (const auto last = vertex.pending()) payload.vertices.push_back(*last);
    if (const auto last = back_line.pending()) payload.back_line_vertices.push_back(*last);
  }
  return make_extended_entity(std::move(common), std::move(payload));
}

Result<ExtendedEntity> read_arc_aligned_text(SectionReader& reader) {
  EntityCommon common;
  ArcAlignedTextPayload payload;
  // The centre takes 10/20/30 and the normal takes 210/220/230, ahead of the switch.
  std::array<CodedPoint, 2> points{{{10, {}}, {210, {}}}};  // centre, normal
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    if (take_coded_point(points, pair)) return true;
    switch (pair.raw_code()) {
      case 1:
        payload.text.assign(pair.text());
        return true;
      case 2:
        payload.font_name.assign(pair.text());
        return true;
      case 3:
        payload.big_font_name.assign(pair.text());
        return true;
      case 7:
        payload.style_name.assign(pair.text());
        return true;
      case 40:
        payload.radius = extended_real(pair);
        return true;
      case 41:
        // An unparsable width factor falls back to 1.0 rather than the 0 used by the other reals.
        payload.width_factor = real_or(pair, 1.0);
        return true;
      case 42:
        payload.text_height = extended_real(pair);
        return true;
      case 43:
        payload.character_spacing = extended_real(pair);
        return true;
      case 44:
        payload.offset_from_arc = extended_real(pair);
        return true;
      case 45:
        payload.right_offset = extended_real(pair);
        return true;
      case 46:
        payload.left_offset = extended_real(pair);
        return true;
      case 50:
        // Angles are stored in radians: 90 becomes about 1.5708, and an unparsable value becomes
        // 0.
        payload.start_angle = extended_real(pair) * kDegreesToRadians;
        return true;
      case 51:
        payload.end_angle = extended_real(pair) * kDegreesToRadians;
        return true;
      case 70:
        // 70 uses the nonzero test, so 70000 is true. The 74 to 79 flags use extended_bool, where
        // 40000 gives false.
        payload.reversed_character_order = arc_text_nonzero(pair);
        return true;
      case 71:
        payload.direction = extended_i16(pair);
        return true;
      case 72:
        payload.alignment = extended_i16(pair);
        return true;
      case 73:
        payload.side = extended_i16(pair);
        return true;
      case 74:
        payload.bold = extended_bool(pair);
        return true;
      case 75:
        payload.italic = extended_bool(pair);
        return true;
      case 76:
        payload.underline = extended_bool(pair);
        return true;
      case 77:
        payload.character_set = extended_i16(pair);
        return true;
      case 78:
        payload.pitch_and_family = extended_i16(pair);
        return true;
      case 79:
        payload.flag = extended_bool(pair);
        return true;
      case 90:
        // A value that the colour-bits parse rejects gives 0. In the tests, 4294967295 is kept and
        // 4294967296 becomes 0.
        payload.color = pair_color_bits(pair).value_or(0);
        return true;
      case 280:
        payload.wizard_flag = extended_bool(pair);
        return true;
      case 330:
        payload.arc_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  points[0].finish(payload.center);
  points[1].finish(payload.normal);
  return make_extended_entity(std::move(common), std::move(payload));
}

Result<ExtendedEntity> read_geo_position_marker(SectionReader& reader) {
  EntityCommon common;
  GeoPositionMarkerPayload payload;
  MText text;
  // The text is attached only when the embedded-text subclass marker has been seen, even if no
  // text groups follow it.
  bool embedded = false;
  bool radius_read = false;
  bool first_flag_read = false;
  std::string subclass;
  // Both point sets start at code 10. The current subclass decides which one is offered the pair.
  std::array<CodedPoint, 1> position{{{10, {}}}};
  std::array<CodedPoint, 2> text_points{{{10, {}}, {210, {}}}};  // insertion point, normal
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (code == 100) {
      subclass.assign(pair.text());
      if (subclass == "AcDbMTextObjectEmbedded") embedded = true;
      return true;
    }
    // Marker fields are read only after an exact "AcDbGeoPositionMarker" marker. Groups before any
    // marker go to the common codes.
    if (subclass == "AcDbGeoPositionMarker") {
      if (take_coded_point(position, pair)) return true;
      switch (code) {
        case 90:
          payload.type = extended_i32(pair);
          return true;
        case 40:
          (radius_read ? payload.landing_gap : payload.radius) = extended_real(pair);
          radius_read = true;
          return true;
        case 1:
          payload.notes.assign(pair.text());
          return true;
        case 280:
          // The 16-bit value is narrowed to 8 bits by wrapping.
          payload.text_alignment = static_cast<std::uint8_t>(extended_i16(pair));
          return true;
        case 290:
          (first_flag_read ? payload.second_flag : payload.first_flag) = extended_bool(pair);
          first_flag_read = true;
          return true;
        default:
          return false;
      }
    }
    if (subclass == "AcDbMTextObjectEmbedded") {
      if (take_coded_point(text_points, pair)) return true;
      switch (code) {
        case 1:
          text.value.assign(pair.text());
          return true;
        case 7:
          text.style.assign(pair.text());
          return true;
        case 40:
          text.height = extended_real(pair);
          return true;
        case 41:
          text.rectangle_width = extended_real(pair);
          return true;
        default:
          return false;
      }
    }
    // Groups under any other subclass go to the common codes.
    return false;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  position[0].finish(payload.position);
  if (embedded) {
    // The text is first placed at the marker position, so a text without its own 10/20/30 sits at
    // the marker. Its own point groups are then applied on top.
    text.insertion_point = payload.position;
    text_points[0].finish(text.insertion_point);
    text_points[1].finish(text.normal);
    // The text is boxed into the payload only for an embedded marker, so a marker without the
    // subclass has no text.
    payload.mtext = Box<MText>(std::move(text));
  }
  return make_extended_entity(std::move(common), std::move(payload));
}

}  // namespace draftkit::dxf
