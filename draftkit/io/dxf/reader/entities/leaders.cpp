// LEADER and TOLERANCE.
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {

// Each 10 begins a vertex and flushes the previous one, which is kept only if it got an X and a Y;
// Z defaults to 0. Codes 210 to 233 feed four vectors chosen by their last digit. creation_type
// starts at 3, the value that 73 also gives for anything outside 0 to 2.
Result<Leader> read_leader_entity(SectionReader& reader) {
  Leader leader;
  leader.creation_type = 3;
  PointAccumulator vertex;
  bool vertex_started = false;
  PointAccumulator vectors[4];  // normal, horizontal direction, block offset, annotation offset
  auto flush_vertex = [&] {
    if (vertex_started && vertex.has_x && vertex.has_y) {
      leader.vertices.push_back(Vector3{vertex.x, vertex.y, vertex.has_z ? vertex.z : 0.0});
    }
  };
  auto done = read_entity_pairs(reader, leader.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // For example, 222 passes (last digit 2, tens 22) and sets Y of the block offset, while 214
    // fails the digit test and falls through to the switch.
    if (code >= 210 && code <= 233 && code % 10 <= 3) {
      PointAccumulator& v = vectors[code % 10];
      if (code / 10 == 21) v.set_x(pair);
      if (code / 10 == 22) v.set_y(pair);
      if (code / 10 == 23) v.set_z(pair);
      return true;
    }
    switch (code) {
      case 3: leader.dimension_style.assign(pair.text()); return true;
      case 8:
      case 62:
      // Applied to common as each pair comes, unlike the held look of INSERT.
      case 370: return take_direct_look(pair, leader.common);
      case 10:
        flush_vertex();
        vertex = PointAccumulator{};
        vertex_started = true;
        vertex.set_x(pair);
        return true;
      // A 20 or 30 before any 10 has no vertex to go to and is dropped.
      case 20:
        if (vertex_started) vertex.set_y(pair);
        return true;
      case 30:
        if (vertex_started) vertex.set_z(pair);
        return true;
      case 40: set_real(pair, leader.text_height); return true;
      case 41: set_real(pair, leader.text_width); return true;
      case 71:
        // Any nonzero value becomes 1.
        if (const auto v = pair_i16(pair)) leader.arrowhead_enabled = *v != 0 ? 1 : 0;
        return true;
      case 72:
        if (const auto v = pair_i16(pair)) leader.path_type = *v == 1 ? 1 : 0;
        return true;
      case 73:
        if (const auto v = pair_i16(pair)) leader.creation_type = *v >= 0 && *v <= 2 ? static_cast<std::uint8_t>(*v) : 3;
        return true;
      case 74:
        if (const auto v = pair_i16(pair)) leader.hookline_direction = *v == 1 ? 1 : 0;
        return true;
      case 75:
        if (const auto v = pair_i16(pair)) leader.has_hookline = *v != 0 ? 1 : 0;
        return true;
      case 77:
        if (const auto v = pair_i16(pair)) leader.dimension_line_color = color_from_number(*v);
        return true;
      case 340:
        // An unreadable handle leaves any earlier one in place.
        if (const auto h = pair.as_handle()) leader.annotation_handle = Handle(*h);
        return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // The last vertex has no following 10 to flush it, so it is flushed here.
  flush_vertex();
  // Each vector keeps its default unless both its X and Y came.
  vectors[0].finish(leader.normal);
  vectors[1].finish(leader.horizontal_direction);
  vectors[2].finish(leader.block_offset);
  vectors[3].finish(leader.annotation_offset);
  // Without vertices, first_vertex keeps its default.
  if (!leader.vertices.empty()) leader.first_vertex = leader.vertices.front();
  return leader;
}

// The insertion point (10/20/30), direction (11/21/31) and normal (210/220/230) are each set only
// when X and Y came. A 370 is not taken here and is left to the common codes.
Result<Tolerance> read_tolerance_entity(SectionReader& reader) {
  Tolerance tolerance;
  PointAccumulator insertion, direction, normal;
  auto done = read_entity_pairs(reader, tolerance.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1: tolerance.text.assign(pair.text()); return true;
      case 3: tolerance.dimension_style.assign(pair.text()); return true;
      case 8:
      case 62: return take_direct_look(pair, tolerance.common);
      case 10: insertion.set_x(pair); return true;
      case 20: insertion.set_y(pair); return true;
      case 30: insertion.set_z(pair); return true;
      case 11: direction.set_x(pair); return true;
      case 21: direction.set_y(pair); return true;
      case 31: direction.set_z(pair); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  insertion.finish(tolerance.insertion_point);
  direction.finish(tolerance.direction);
  normal.finish(tolerance.normal);
  return tolerance;
}

}  // namespace draftkit::dxf
