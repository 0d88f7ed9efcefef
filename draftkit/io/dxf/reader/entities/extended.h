// Readers of the rarer entity kinds kept as `ExtendedEntity`: the program-control records,
// remote texts, cameras, FORMAT lists, OLE frames of older releases, coordination models, layout
// print configurations, the dynamic-block grip and parameter entities, section objects,
// arc-aligned texts, position markers, point clouds, the angular constraint parameter entity and
// proxy entities. Each is entered after the record's (0, name) pair, gives the code-0 pair that
// ends the record back and hands the codes it does not take to the common entity codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "draftkit/entities/extended_entity.h"
#include "draftkit/io/dxf/reader/entity_reading.h"

namespace draftkit::dxf {

// The reader for all the extended kinds, chosen by the record name upper-cased (ASCII). None
// (not handled) for a name that is not one of them; the record is then left unread.
Result<std::optional<ExtendedEntity>> read_extended_entity(SectionReader& reader, std::string_view name);

// One pair applied to the common data of an extended entity: 8 the layer, 62 the colour, 370 the
// line weight, every other code through the common entity codes.
Result<void> read_extended_common_code(SectionReader& reader, const DxfCodePair& pair, EntityCommon& common);

Result<ExtendedEntity> read_layout_print_config(SectionReader& reader);
Result<ExtendedEntity> read_section_object(SectionReader& reader);
Result<ExtendedEntity> read_arc_aligned_text(SectionReader& reader);
// GEOPOSITIONMARKER and POSITIONMARKER, with the multi-line text some markers embed.
Result<ExtendedEntity> read_geo_position_marker(SectionReader& reader);
Result<ExtendedEntity> read_point_cloud(SectionReader& reader);
Result<ExtendedEntity> read_point_cloud_ex(SectionReader& reader);
// BLOCKANGULARCONSTRAINTPARAMETERENTITY, read subclass by subclass into its dynamic-block record.
Result<ExtendedEntity> read_angular_constraint_parameter(SectionReader& reader);
// ACAD_PROXY_ENTITY: the generic proxy record, or the decoded record of a class this package
// registered itself.
Result<ExtendedEntity> read_proxy_entity(SectionReader& reader);

// ---- Value rules shared by the extended kinds: a value that does not fit its field gives 0
// (never "unchanged" as in the common codes); a parsed flag counts as 0 or 1.

inline std::int16_t extended_i16(const DxfCodePair& pair) noexcept { return pair_i16(pair).value_or(0); }
inline std::int32_t extended_i32(const DxfCodePair& pair) noexcept { return pair_i32(pair).value_or(0); }
// 0 to 2147483647, else 0.
inline std::int32_t extended_count(const DxfCodePair& pair) noexcept {
  const std::int32_t v = extended_i32(pair);
  return v < 0 ? 0 : v;
}
// True for a nonzero integer in the 16-bit range or a true flag.
inline bool extended_bool(const DxfCodePair& pair) noexcept { return extended_i16(pair) != 0; }
inline double extended_real(const DxfCodePair& pair) noexcept { return pair.as_f64().value_or(0.0); }
inline Handle extended_handle(const DxfCodePair& pair) noexcept { return Handle{parse_hex_handle(pair.text())}; }

// The entity of one extended kind from its common data and payload.
template <class Payload>
ExtendedEntity make_extended_entity(EntityCommon common, Payload payload) {
  ExtendedEntity entity;
  entity.common = std::move(common);
  entity.payload = std::move(payload);
  return entity;
}

// A point given by three codes X, X + 10 and X + 20 (10/20/30, 1011/1021/1031, ...), kept by
// the point rule.
struct CodedPoint {
  std::int32_t x_code = 10;
  PointAccumulator point;

  // False for a code that is not one of the three.
  bool take(const DxfCodePair& pair) noexcept {
    const std::int32_t code = pair.raw_code();
    if (code == x_code) {
      point.set_x(pair);
    } else if (code == x_code + 10) {
      point.set_y(pair);
    } else if (code == x_code + 20) {
      point.set_z(pair);
    } else {
      return false;
    }
    return true;
  }
  void finish(Vector3& target) const noexcept { point.finish(target); }
};

// Offers the pair to each point in turn; false when none of them takes its code.
template <std::size_t N>
bool take_coded_point(std::array<CodedPoint, N>& points, const DxfCodePair& pair) noexcept {
  for (CodedPoint& point : points) {
    if (point.take(pair)) return true;
  }
  return false;
}

// True when the record just read ended at a code-0 pair (given back) rather than at the end of
// the input; some kinds close their last open element only then.
inline bool ended_at_next_record(SectionReader& reader) {
  const auto code = reader.stream().peek_code();
  return code && *code && **code == 0;
}

// Vertices given as X, Y and Z groups one after the other: an X closes the pending vertex when
// its X and Y are set (Z 0), a Z closes it at once ((0, 0, 0) without X and Y).
struct VertexRun {
  double x = 0.0;
  double y = 0.0;
  bool has_x = false;
  bool has_y = false;

  // Returns the vertex the X closed, if any.
  std::optional<Vector3> take_x(const DxfCodePair& pair) noexcept {
    const std::optional<Vector3> closed = pending();
    if (closed) has_x = has_y = false;
    if (const auto v = pair.as_f64()) {
      x = *v;
      has_x = true;
    }
    return closed;
  }
  void take_y(const DxfCodePair& pair) noexcept {
    if (const auto v = pair.as_f64()) y = *v, has_y = true;
  }
  Vector3 take_z(const DxfCodePair& pair) noexcept {
    const Vector3 closed = has_x && has_y ? Vector3{x, y, extended_real(pair)} : Vector3{};
    has_x = has_y = false;
    return closed;
  }
  // The vertex still open with X and Y set (Z 0).
  std::optional<Vector3> pending() const noexcept {
    if (!(has_x && has_y)) return std::nullopt;
    return Vector3{x, y, 0.0};
  }
};

}  // namespace draftkit::dxf
