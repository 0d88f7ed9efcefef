/*
 * Decodes annotation context data records. decode_context_data looks the class name up in a fixed
 * table and reads the class version and default bit. It then reads the class-specific body from
 * the main stream and the scale handle, plus any class-specific handles, from the handle stream.
 * Shared shapes have their own helpers: the MText block with its columns, text, dimension, leader
 * and hatch bodies. Hatch loops are converted from the hatch entity reader's boundary paths. The
 * MText-attribute class needs two calls in order: its main-stream part first, which returns a
 * handle count, then finish_mtext_attribute_context after the scale handle.
 */
#include "draftkit/io/dwg/builder/context_data_reader.h"

#include <array>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg {

namespace {

namespace ctx_reader = object_reader::entities;
namespace ctx_support = object_reader::entities::detail;

// The fewest main bits a BD takes, and a pattern line (five BDs and a BS count).
constexpr std::int64_t kMinBitDoubleBits = 2;
// Works out to 12 bits, the per-item floor handed to reserve_items when sizing the pattern line
// list.
constexpr std::int64_t kMinPatternLineBits = 5 * kMinBitDoubleBits + 2;
// A loop: its BL flag word and its no-data bit.
constexpr std::int64_t kMinLoopBits = 3;

// Values come only from kContextClasses by name, never from a number in the stream.
enum class ContextClass {
  AnnotScale,
  BlockReference,
  Text,
  MText,
  Aligned,
  Angular,
  Diametric,
  Radial,
  RadialLarge,
  Ordinate,
  MTextAttribute,
  Leader,
  Tolerance,
  HatchScale,
  HatchView,
  MultiLeader,
};

// Exact-name table of the 16 classes decode_context_data reads; any name not listed makes it
// return false before reading anything.
constexpr std::array<std::pair<std::string_view, ContextClass>, 16> kContextClasses{{
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ContextClass::AnnotScale},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ContextClass::BlockReference},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ContextClass::Text},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ContextClass::MText},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ContextClass::Aligned},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ContextClass::Angular},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ContextClass::Diametric},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ContextClass::Radial},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ContextClass::RadialLarge},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ContextClass::Ordinate},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ContextClass::MTextAttribute},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ContextClass::Leader},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ContextClass::Tolerance},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ContextClass::HatchScale},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ContextClass::HatchView},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ContextClass::MultiLeader},
}};

// Linear search over the 16 entries; names must match exactly, case included, and the size check
// is a cheap early reject before comparing characters.
std::optional<ContextClass> context_class_of(std::string_view name) {
  for (const auto& [known, kind] : kContextClasses) {
    if (known.size() == name.size() && known == name) return kind;
  }
  return std::nullopt;
}

// Reads x then y as raw doubles (RD), not bit doubles.
Vector2 read_raw_point(DwgMergedReader& r) {
  const double x = ctx_support::read_rd(r);
  return {x, ctx_support::read_rd(r)};
}

// Reads x, y and z as three separate BDs, in that order.
Vector3 read_bd_point(DwgMergedReader& r) {
  const double x = r.read_bit_double();
  const double y = r.read_bit_double();
  return {x, y, r.read_bit_double()};
}

// The attachment and the ten BDs an MText context and the multiline part of an attribute share,
// then the columns.
void read_mtext_context(DwgMergedReader& r, MTextContext& m) {
  m.attachment = r.read_bit_long();
  m.insertion_point = read_bd_point(r);
  m.x_direction = read_bd_point(r);
  m.rect_width = r.read_bit_double();
  m.rect_height = r.read_bit_double();
  m.extents_width = r.read_bit_double();
  m.extents_height = r.read_bit_double();
  m.column_type = r.read_bit_long();
  // Column type 0 means no columns: columns stays empty and nothing more is read for this block.
  if (m.column_type == 0) return;
  // Any nonzero type reads the count, width, gutter and the two flags.
  MTextColumns& columns = m.columns.emplace();
  columns.column_count = r.read_bit_long();
  columns.column_width = r.read_bit_double();
  columns.gutter = r.read_bit_double();
  columns.auto_height = r.read_bit();
  columns.flow_reversed = r.read_bit();
  // Heights are present only for type 2 without auto height; e.g. type 2, count 3, auto_height
  // false reads three BDs, while a count of 0 or less reads none.
  if (m.column_type == 2 && !columns.auto_height) {
    columns.column_heights = read_bit_double_list(r, 0, columns.column_count);
  }
}

// Shared by the Text class and the text part of an MText attribute.
TextContext read_text_context(DwgMergedReader& r) {
  TextContext t;
  t.horizontal_mode = r.read_bit_short();
  t.rotation = r.read_bit_double();
  t.insertion_point = read_raw_point(r);
  t.alignment_point = read_raw_point(r);
  return t;
}

DimensionContext read_dimension_context(DwgMergedReader& r, ContextClass kind) {
  DimensionContext d;
  d.text_location = read_raw_point(r);
  d.flag_70 = r.read_bit();
  d.value_140 = r.read_bit_double();
  // The flags are read in the order the stream stores them, so this list and the one below must
  // keep their order.
  for (bool* flag : {&d.flag_71, &d.flag_291, &d.flag_292, &d.flag_293, &d.flag_294, &d.flag_295}) {
    *flag = r.read_bit();
  }
  d.byte_280 = r.read_byte();
  for (bool* flag : {&d.flag_296, &d.flag_297, &d.flag_298}) *flag = r.read_bit();
  using K = DimensionContextKind;
  // Aligned, Angular and Radial carry one 3BD point; Diametric, RadialLarge and the default branch
  // two. The caller passes only the six dimension classes, so default is reached for Ordinate.
  switch (kind) {
    case ContextClass::Aligned:
      d.shape.value = K::Aligned{read_context_point(r)};
      break;
    case ContextClass::Angular:
      d.shape.value = K::Angular{read_context_point(r)};
      break;
    case ContextClass::Diametric: {
      const Vector3 first = read_context_point(r);
      d.shape.value = K::Diametric{first, read_context_point(r)};
      break;
    }
    case ContextClass::Radial:
      d.shape.value = K::Radial{read_context_point(r)};
      break;
    case ContextClass::RadialLarge: {
      const Vector3 first = read_context_point(r);
      d.shape.value = K::RadialLarge{first, read_context_point(r)};
      break;
    }
    default: {
      const Vector3 first = read_context_point(r);
      d.shape.value = K::Ordinate{first, read_context_point(r)};
      break;
    }
  }
  return d;
}

// A counted list of 3BD points, then point 11, a flag and points 12 and 13.
LeaderContext read_leader_context(DwgMergedReader& r) {
  LeaderContext l;
  const std::int64_t count = r.read_array_count();
  // The count is the per-item floor kMinPointBits times count for the reservation, and more_items
  // gates each further read on the index, the count and the reader.
  ctx_support::reserve_items(l.points, count, ctx_support::kMinPointBits, r);
  for (std::int64_t k = 0; ctx_support::more_items(r, k, count); ++k) l.points.push_back(read_context_point(r));
  l.point_11 = read_context_point(r);
  l.flag_290 = r.read_bit();
  l.point_12 = read_context_point(r);
  l.point_13 = read_context_point(r);
  return l;
}

// The attribute's own values and, when its multiline flag is set, the main-stream part of its
// MText; returns the multiline part's handle count.
std::int64_t read_mtext_attribute_context(DwgMergedReader& r, MTextAttributeContext& a) {
  // The text values come from the shared text reader and are copied into the attribute field by
  // field.
  const TextContext text = read_text_context(r);
  a.horizontal_mode = text.horizontal_mode;
  a.rotation = text.rotation;
  a.insertion_point = text.insertion_point;
  a.alignment_point = text.alignment_point;
  a.has_mtext = r.read_bit();
  // Without the multiline flag nothing more is read here and the returned count is 0, so the
  // caller sees no embedded part.
  if (!a.has_mtext) return 0;
  EmbeddedMTextContext& part = a.embedded.emplace();
  // The count is read now, but the handles it counts sit in the handle stream; it is returned so
  // finish_mtext_attribute_context can read them after the scale handle.
  const std::int64_t count = r.read_array_count();
  part.no_extra_handle = r.read_bit();
  // The extra flag is present only from release AC1027 on; earlier releases leave
  // late_release_flag at its default.
  if (r.release() >= DxfVersion::AC1027) part.late_release_flag = r.read_bit();
  part.class_version = r.read_bit_short();
  part.is_default = r.read_bit();
  // The embedded body uses the same layout as the MText context class.
  read_mtext_context(r, part.mtext);
  return count;
}

// The view handle is not read here; the caller reads it after the scale handle.
HatchViewContext read_hatch_view_context(DwgMergedReader& r, DwgVersion family) {
  HatchViewContext v;
  v.hatch = read_hatch_context_data(r, family);
  v.view_point = read_bd_point(r);
  v.view_angle = r.read_bit_double();
  v.view_flag = r.read_bit();
  return v;
}

}  // namespace

// A substring test, so a name containing OBJECTCONTEXTDATA passes even when the table lacks it,
// and decode_context_data then returns false for it. The two hatch classes lack the substring and
// are matched by name.
bool is_object_context_data_name(std::string_view name) {
  return name.find("OBJECTCONTEXTDATA") != std::string_view::npos ||
         name == "ACDB_HATCHSCALECONTEXTDATA_CLASS" || name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS";
}

Vector3 read_context_point(DwgMergedReader& r) { return r.read_3bit_double(); }

// Example: start 2, end 5 reads three BDs; end equal to or below start returns an empty list
// without touching the stream.
std::vector<double> read_bit_double_list(DwgMergedReader& r, std::int64_t start,
                                         std::int64_t end) {
  std::vector<double> out;
  if (end <= start) return out;
  const std::int64_t count = end - start;
  ctx_support::reserve_items(out, count, kMinBitDoubleBits, r);
  for (std::int64_t k = 0; ctx_support::more_items(r, k, count); ++k) out.push_back(r.read_bit_double());
  return out;
}

// Pattern lines first, each with five BDs and a BS dash count followed by its dashes, then the
// scale, a 3BD base point and a BL loop count with its loops.
HatchContextData read_hatch_context_data(DwgMergedReader& r, DwgVersion family) {
  HatchContextData out;
  // Each count passes through check_array_count before it sizes a reservation or a loop.
  const std::int64_t line_count = r.check_array_count(ctx_support::read_bs(r));
  ctx_support::reserve_items(out.pattern_lines, line_count, kMinPatternLineBits, r);
  for (std::int64_t k = 0; ctx_support::more_items(r, k, line_count); ++k) {
    HatchContextPatternLine line;
    line.angle = r.read_bit_double();
    line.base_point.x = r.read_bit_double();
    line.base_point.y = r.read_bit_double();
    line.offset.x = r.read_bit_double();
    line.offset.y = r.read_bit_double();
    const std::int64_t dashes = r.check_array_count(ctx_support::read_bs(r));
    line.dash_lengths = read_bit_double_list(r, 0, dashes);
    out.pattern_lines.push_back(std::move(line));
  }
  out.scale = r.read_bit_double();
  out.base_point = read_bd_point(r);
  const std::int64_t loop_count = r.check_array_count(r.read_bit_long());
  ctx_support::reserve_items(out.loops, loop_count, kMinLoopBits, r);
  for (std::int64_t k = 0; ctx_support::more_items(r, k, loop_count); ++k) {
    // The flag word is read before the no-data bit and is handed on to the boundary path reader.
    const auto flags = static_cast<std::uint32_t>(r.read_bit_long());
    // A set bit marks a loop with no data: it keeps only its flags, with flag_290 set, and has no
    // boundary path.
    if (r.read_bit()) {
      HatchLoopContext empty;
      empty.flags = static_cast<std::int32_t>(flags);
      empty.flag_290 = true;
      out.loops.push_back(std::move(empty));
      continue;
    }
    // Other loops are read by the hatch entity's boundary path reader and then converted into a
    // context loop.
    out.loops.push_back(hatch_path_to_loop_context(
        ctx_reader::read_hatch_boundary_path_contents(r, family, flags, false)));
  }
  return out;
}

// Line and both arc kinds copy their fields one to one; the final branch takes every remaining
// alternative as a spline.
BoundaryEdge boundary_edge_from(const ctx_reader::HatchEdge& in) {
  return std::visit(
      [](const auto& edge) -> BoundaryEdge {
        using T = std::decay_t<decltype(edge)>;
        if constexpr (std::is_same_v<T, ctx_reader::HatchLineEdge>) {
          return {BoundaryEdge::Line{edge.start, edge.end}};
        } else if constexpr (std::is_same_v<T, ctx_reader::HatchCircularArcEdge>) {
          return {BoundaryEdge::CircularArc{edge.center, edge.radius, edge.start_angle,
                                            edge.end_angle, edge.counter_clockwise}};
        } else if constexpr (std::is_same_v<T, ctx_reader::HatchEllipticArcEdge>) {
          return {BoundaryEdge::EllipticArc{edge.center, edge.major_axis_end, edge.axis_ratio,
                                            edge.start_angle, edge.end_angle,
                                            edge.counter_clockwise}};
        } else {
          BoundaryEdge::Spline spline;
          // The source degree is unsigned; values above INT32_MAX clamp to INT32_MAX instead of
          // wrapping negative, e.g. 3000000000 becomes 2147483647.
          spline.degree = edge.degree > static_cast<std::uint32_t>(INT32_MAX)
                              ? INT32_MAX
                              : static_cast<std::int32_t>(edge.degree);
          spline.rational = edge.rational;
          spline.periodic = edge.periodic;
          spline.knots = edge.knots;
          spline.control_points.reserve(edge.control_points.size());
          // Control points are rebuilt as point and weight pairs.
          for (const auto& point : edge.control_points) {
            spline.control_points.push_back({point.point, point.weight});
          }
          spline.fit_points = edge.fit_points;
          spline.start_tangent = edge.start_tangent;
          spline.end_tangent = edge.end_tangent;
          return {std::move(spline)};
        }
      },
      in);
}

HatchLoopContext hatch_path_to_loop_context(const ctx_reader::HatchBoundaryPath& path) {
  // Flag value 4 marks a loop whose first edge is the polyline built from the vertices.
  constexpr std::uint32_t kPolylineSegment = 4;
  BoundaryPath loop;
  loop.flags = path.path_flags;
  // One extra slot when vertices exist, for the polyline placed before the other edges.
  loop.edges.reserve(path.edges.size() + (path.vertices.empty() ? 0 : 1));
  if (!path.vertices.empty()) {
    BoundaryEdge::Polyline polyline;
    polyline.closed = path.closed;
    polyline.vertices.reserve(path.vertices.size());
    for (const auto& v : path.vertices) {
      polyline.vertices.push_back({Vector2(v.x, v.y), v.bulge});
      // has_bulge turns on if any vertex has a nonzero bulge, e.g. bulges 0, 0.5, 0; all zero
      // bulges leave it at its default.
      if (v.bulge != 0.0) polyline.has_bulge = true;
    }
    loop.edges.push_back({std::move(polyline)});
    // Example: path flags 1 with vertices give loop flags 5; without vertices the flags are copied
    // unchanged.
    loop.flags |= kPolylineSegment;
  }
  for (const auto& edge : path.edges) loop.edges.push_back(boundary_edge_from(edge));
  HatchLoopContext out;
  // The unsigned flag word is kept on the loop as a signed copy.
  out.flags = static_cast<std::int32_t>(loop.flags);
  out.boundary_path = std::move(loop);
  return out;
}

void finish_mtext_attribute_context(DwgMergedReader& r, EmbeddedMTextContext& part,
                                    std::int64_t handle_count) {
  // The order is fixed by the stream; reading these out of order would shift every later handle of
  // the record.
  part.first_handle = r.read_handle();
  ctx_support::reserve_items(part.handles, handle_count, ctx_support::kMinHandleBits, r);
  for (std::int64_t k = 0; ctx_support::more_items(r, k, handle_count); ++k) {
    part.handles.push_back(r.read_handle());
  }
  if (!part.no_extra_handle) part.extra_handle = r.read_handle();
  part.last_handle = r.read_handle();
}

bool decode_context_data(const DecodeContext& context, std::string_view name,
                         DwgMergedReader& r, const DwgCommonNonEntityData& data,
                         DecodedChunk& chunk) {
  const std::optional<ContextClass> kind = context_class_of(name);
  // Unknown names return before any read, so the reader is untouched when the record goes to the
  // class-named object path.
  if (!kind) return false;
  const DwgVersion family = context.reader->family();
  // The object is built in place through a reference to the boxed value, and the box is moved into
  // the chunk at the end.
  Box<ObjectContextDataObject> object;
  ObjectContextDataObject& o = *object;
  o.class_version = r.read_bit_short();
  o.default_flag = r.read_bit();
  // Most classes read their body first and then the scale handle; the hatch-scale and multileader
  // classes read the scale handle first.
  switch (*kind) {
    case ContextClass::AnnotScale:
      o.data = AnnotScaleContext{};
      o.scale_handle = r.read_handle();
      break;
    case ContextClass::BlockReference: {
      BlockReferenceContext b;
      b.rotation = r.read_bit_double();
      b.insertion_point = read_bd_point(r);
      b.scale = read_bd_point(r);
      o.data = b;
      o.scale_handle = r.read_handle();
      break;
    }
    case ContextClass::Text:
      o.data = read_text_context(r);
      o.scale_handle = r.read_handle();
      break;
    case ContextClass::MText: {
      MTextContext m;
      read_mtext_context(r, m);
      o.data = std::move(m);
      o.scale_handle = r.read_handle();
      break;
    }
    case ContextClass::Aligned:
    case ContextClass::Angular:
    case ContextClass::Diametric:
    case ContextClass::Radial:
    case ContextClass::RadialLarge:
    case ContextClass::Ordinate: {
      DimensionContext d = read_dimension_context(r, *kind);
      // Dimensions read the scale handle first, then the block handle.
      o.scale_handle = r.read_handle();
      d.block_handle = r.read_handle();
      o.data = std::move(d);
      break;
    }
    case ContextClass::Leader:
      o.data = read_leader_context(r);
      o.scale_handle = r.read_handle();
      break;
    case ContextClass::Tolerance: {
      ToleranceContext t;
      t.insertion_point = read_bd_point(r);
      t.x_direction = read_bd_point(r);
      o.data = t;
      o.scale_handle = r.read_handle();
      break;
    }
    case ContextClass::MTextAttribute: {
      MTextAttributeContext a;
      const std::int64_t handle_count = read_mtext_attribute_context(r, a);
      // The scale handle comes before the embedded part's handles and is also copied into the
      // part.
      o.scale_handle = r.read_handle();
      if (a.embedded) {
        a.embedded->scale_handle = o.scale_handle;
        finish_mtext_attribute_context(r, *a.embedded, handle_count);
      }
      o.data = std::move(a);
      break;
    }
    case ContextClass::HatchScale: {
      o.scale_handle = r.read_handle();
      o.data = HatchScaleContext{read_hatch_context_data(r, family)};
      break;
    }
    case ContextClass::HatchView: {
      HatchViewContext v = read_hatch_view_context(r, family);
      o.scale_handle = r.read_handle();
      v.view_handle = r.read_handle();
      o.data = std::move(v);
      break;
    }
    case ContextClass::MultiLeader: {
      o.scale_handle = r.read_handle();
      o.data = MultiLeaderContext{ctx_reader::read_multileader_context_data(r, family, true)};
      break;
    }
  }
  // The common object data is copied after the body, the same for every class.
  o.xdictionary = data.xdictionary;
  o.reactors = data.reactors;
  o.handle = data.common.handle;
  o.owner = data.owner;
  const std::uint64_t h = data.common.handle.value;
  // A null scale handle adds no link; any other records the pair of object handle and scale handle
  // in extra_handle_links.
  if (!o.scale_handle.is_null()) chunk.extra_handle_links.emplace_back(h, o.scale_handle.value);
  chunk.objects.emplace_back(h, ObjectType(std::move(object)));
  return true;
}

}  // namespace draftkit::dwg
