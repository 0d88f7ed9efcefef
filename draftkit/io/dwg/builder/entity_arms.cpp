// Entity arms of the record decoder for the fixed DWG entity codes and the own codes whose body
// readers exist; every other entity kind is kept as an unknown entity with its raw bytes.
#include "draftkit/io/dwg/builder/entity_arms.h"
#include "draftkit/io/dwg/builder/context_data_reader.h"
#include "draftkit/io/dwg/builder/object_arms.h"
#include "draftkit/io/dwg/builder/own_code_arms.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>
#include <type_traits>

#include "draftkit/classes/dxf_class.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acad_table.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/dimension.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/hatch.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/mline_leader_mesh.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/text.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {

namespace e = object_reader::entities;

namespace {

// Maps a stored curve code to a smooth-surface type. Only 5, 6 and 8 pass through unchanged; every
// other value, 0 included, becomes 0. For example, 6 gives 6 and 7 gives 0.
std::uint8_t smooth_type_of_curve(std::uint16_t curve) {
  return curve == 5 || curve == 6 || curve == 8 ? static_cast<std::uint8_t>(curve) : 0;
}

// Counts lines as one plus the number of "\P" paragraph breaks. Each search restarts two
// characters past the last match, so one break is never counted twice. For example, "A\PB\PC"
// gives 3 and an empty string gives 1.
std::uint16_t line_count_of(std::string_view value) {
  std::uint32_t count = 1;
  for (std::size_t at = value.find("\\P"); at != std::string_view::npos;
       at = value.find("\\P", at + 2)) {
    // Growth stops at UINT16_MAX, so the narrowing cast on return can never wrap to a small count.
    if (count < UINT16_MAX) ++count;
  }
  return static_cast<std::uint16_t>(count);
}

// ---- Text placement shared by TEXT, ATTRIB and ATTDEF

template <class T>
void place_text(T& out, const e::DwgTextEntityData& in, const NameLookups& names) {
  // Copies the placement fields every text-like kind shares. Text uses it directly;
  // AttributeEntity and AttributeDefinition reach it through place_attribute. The alignment point
  // is left to each caller, because callers set it under different conditions.
  out.insertion_point = in.insertion_point;
  out.height = in.height;
  out.rotation = in.rotation_angle;
  out.width_factor = in.width_factor;
  out.oblique_angle = in.oblique_angle;
  out.thickness = in.thickness;
  out.normal = in.extrusion;
  out.generation_flags = in.generation;
  const std::int16_t h = in.horizontal_alignment;
  const std::int16_t v = in.vertical_alignment;
  // Out-of-range codes are screened before the cast to uint8, so a negative stored value cannot
  // wrap. A horizontal code outside 0..5 and a vertical code outside 1..3 both fall back to 0. For
  // example, h = 7 gives 0 and v = -1 gives 0.
  out.horizontal_alignment = h >= 0 && h <= 5 ? static_cast<std::uint8_t>(h) : 0;
  out.vertical_alignment = v >= 1 && v <= 3 ? static_cast<std::uint8_t>(v) : 0;
  // The style is kept as a name resolved from the handle value through the shared name lookups,
  // not as a handle.
  out.style = names.text_style_name_or_standard(in.style_handle.value);
}

// Converts decoded MTEXT data into the document's MText. It is used for standalone MTEXT records,
// for the multiline text carried by attributes and for the text embedded in geo-position markers,
// so all three get the same normalisation.
MText mtext_from(const e::DwgMTextData& in, const NameLookups& names) {
  MText out;
  out.value = in.contents;
  out.insertion_point = in.insertion_point;
  out.normal = in.extrusion;
  out.rectangle_width = in.rectangle_width;
  // A zero rectangle height leaves defined_height at whatever the default-constructed MText holds
  // instead of storing 0.
  if (in.rectangle_height != 0.0) out.defined_height = in.rectangle_height;
  out.height = in.text_height;
  out.line_spacing_factor = in.line_spacing_factor;
  out.background_scale = in.background_scale_factor;
  out.background_color = in.background_color;
  out.background_fill_flags = in.background_flags;
  out.background_transparency = in.background_transparency;
  out.column_heights = in.column_heights;
  out.column_width = in.column_width;
  out.column_gutter = in.column_gutter;
  out.column_count = in.column_count;
  out.column_type = in.column_type;
  out.column_flow_reversed = in.columns_flow_reversed;
  out.column_auto_height = in.columns_auto_height;
  out.dwg_extra_flag = in.extra_flag ? 1 : 0;
  out.actual_height = in.extents_height;
  out.actual_width = in.extents_width;
  // The rotation is derived from the stored x-axis direction, not read from the record. For
  // example, direction (0, 1) gives π/2 and (-1, 0) gives π. A zero vector gives atan2(0, 0),
  // which is 0.
  out.rotation = std::atan2(in.x_axis_direction.y, in.x_axis_direction.x);
  out.x_axis_direction = in.x_axis_direction;
  // Only attachment codes 2..9 are kept; 1 and any out-of-range value both end up as 1. For
  // example, 0 gives 1, 10 gives 1 and 5 gives 5.
  out.attachment_point =
      in.attachment >= 2 && in.attachment <= 9 ? static_cast<std::uint8_t>(in.attachment) : 1;
  // Only drawing directions 3 and 5 are kept; every other stored value, including garbage, becomes
  // 1.
  out.drawing_direction = in.drawing_direction == 3 || in.drawing_direction == 5
                              ? static_cast<std::uint8_t>(in.drawing_direction)
                              : 1;
  // Any line-spacing style other than 2 is stored as 1.
  out.line_spacing_style = in.line_spacing_style == 2 ? 2 : 1;
  out.style = names.text_style_name_or_standard(in.style_handle.value);
  return out;
}

// Runs place_text on the embedded text part first, then overlays the attribute-only fields. It
// serves both ATTRIB and ATTDEF.
template <class T>
void place_attribute(T& out, const e::DwgAttributeEntityData& in, const NameLookups& names) {
  place_text(out, in.text, names);
  out.flags = AttributeFlags::from_bits(in.flags);
  out.field_length = in.field_length;
  out.lock_position = in.lock_position;
  const std::uint8_t k = in.attribute_type;
  // Attribute types other than 2 and 4 collapse to 0, so is_multiline holds only for 2 or 4. For
  // example, k = 1 gives type 0 and not multiline; k = 4 gives type 4 and multiline.
  out.attribute_type = k == 2 || k == 4 ? k : 0;
  out.is_multiline = out.attribute_type > 1;
  // The line count comes from the "\P" breaks in the single-line value, even when a separate MText
  // is attached below.
  out.line_count = line_count_of(in.text.text_value);
  // The MText is built with the same lookups and boxed only when the record carried one, so
  // attributes without multiline text have no MText.
  if (in.mtext) out.mtext = Box<MText>(mtext_from(*in.mtext, names));
}

// ---- Dimensions

void apply_common_dimension(DimensionBase& base, const e::DwgCommonDimensionData& in,
                            const NameLookups& names) {
  // Attachment points outside 1..9 fall back to 5. For example, 0 gives 5 and 9 stays 9.
  base.attachment_point = in.attachment_point >= 1 && in.attachment_point <= 9
                              ? static_cast<std::uint8_t>(in.attachment_point)
                              : 5;
  base.dwg_flags = in.flags;
  // Bit 0 of the stored flags marks text the user has moved. The full flags value is still kept in
  // dwg_flags above.
  base.user_text_position = (in.flags & 1) != 0;
  base.text = in.user_text;
  // The stored text midpoint and clone insertion point are 2D. They are lifted to 3D using the
  // dimension's elevation as Z.
  base.text_middle_point = Vector3(in.text_midpoint.x, in.text_midpoint.y, in.elevation);
  base.insertion_point =
      Vector3(in.clone_insertion_point.x, in.clone_insertion_point.y, in.elevation);
  base.normal = in.extrusion;
  base.text_rotation = in.text_rotation;
  base.horizontal_direction = in.horizontal_direction;
  base.insertion_scale = in.insert_scale;
  base.insertion_rotation = in.insert_rotation;
  // Line-spacing style follows the same rule as MText: only 2 survives, everything else becomes 1.
  base.line_spacing_style = in.line_spacing_style == 2 ? 2 : 1;
  base.line_spacing_factor = in.line_spacing_factor;
  base.measurement = in.actual_measurement;
  base.dwg_flag = in.extra_flag;
  base.flip_first_arrow = in.flip_arrow_1;
  base.flip_second_arrow = in.flip_arrow_2;
  base.version = in.class_version;
  base.dimension_style = names.dimension_style_name_or_standard(in.dimension_style_handle.value);
  // The block name is resolved from the anonymous block handle's value through the shared lookups.
  base.block_name = names.block_name_or_anonymous(in.anonymous_block_handle.value);
}

// Fills the shared base and the definition point, then moves the entity common part in and emits.
// Because arm.common is moved from here, no caller may read it after this call.
template <class Kind>
void emit_dimension(EntityArm& arm, Kind kind, const e::DwgCommonDimensionData& in,
                    Vector3 definition) {
  apply_common_dimension(kind.base, in, arm.names());
  kind.base.definition_point = definition;
  kind.base.common = std::move(arm.common);
  arm.emit_entity(EntityType(Dimension(std::move(kind))));
}

// Picks the reader for each dimension code. Each branch copies the type-specific points and ends
// through emit_dimension, except the ordinate branch, which needs an extra step.
void arm_dimension(EntityArm& arm) {
  const DwgVersion f = arm.family();
  switch (arm.type) {
    case kTypeDimensionOrdinate: {
      const auto in = e::read_dimension_ordinate(arm.r, f);
      // Ordinate is built inline because refresh_measurement must run after apply_common_dimension
      // has copied the stored measurement and the definition point is set. emit_dimension would
      // give no place for that step.
      DimensionOrdinate d(in.point10, in.point13, in.x_type);
      d.leader_endpoint = in.point14;
      apply_common_dimension(d.base, in.common, arm.names());
      d.base.definition_point = in.point10;
      d.refresh_measurement();
      d.base.common = std::move(arm.common);
      arm.emit_entity(EntityType(Dimension(std::move(d))));
      return;
    }
    case kTypeDimensionLinear: {
      const auto in = e::read_dimension_linear(arm.r, f);
      DimensionLinear d(in.point13, in.point14);
      d.dimension_line_point = in.point10;
      d.rotation = in.rotation;
      d.extension_line_angle = in.oblique_angle;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeDimensionAligned: {
      const auto in = e::read_dimension_aligned(arm.r, f);
      DimensionAligned d(in.point13, in.point14);
      d.dimension_line_point = in.point10;
      d.extension_line_angle = in.oblique_angle;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeDimensionAng3Pt: {
      const auto in = e::read_dimension_angular_3pt(arm.r, f);
      DimensionAngular3Pt d;
      d.arc_point = in.point10;
      d.first_point = in.point13;
      d.second_point = in.point14;
      d.vertex = in.point15;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeDimensionAng2Ln: {
      const auto in = e::read_dimension_angular_2ln(arm.r, f);
      DimensionAngular2Ln d;
      // The arc point is read as point16, and only its X and Y are used. Z is forced to 0.
      d.arc_point = Vector3(in.point16.x, in.point16.y, 0.0);
      d.first_line_start = in.point13;
      d.first_line_end = in.point14;
      d.second_line_start = in.point15;
      d.second_line_end = in.point10;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeDimensionRadius: {
      const auto in = e::read_dimension_radius(arm.r, f);
      DimensionRadius d(in.point10, in.point15);
      d.leader_length = in.leader_length;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeDimensionDiameter: {
      // Diameter dimensions share the radius record layout and reader; only the constructed kind
      // differs.
      const auto in = e::read_dimension_radius(arm.r, f);
      DimensionDiameter d(in.point10, in.point15);
      d.leader_length = in.leader_length;
      emit_dimension(arm, std::move(d), in.common, in.point10);
      return;
    }
    case kTypeLargeRadialDimension: {
      const auto in = e::read_dimension_large_radial(arm.r, f);
      DimensionLargeRadial d;
      // The definition point is set here and set again by emit_dimension to the same first point,
      // so both agree.
      d.base.definition_point = in.first_points[0];
      d.override_center = in.first_points[1];
      d.jog_angle = in.value;
      d.chord_point = in.second_points[0];
      d.jog_point = in.second_points[1];
      emit_dimension(arm, std::move(d), in.common, in.first_points[0]);
      return;
    }
    case kTypeArcDimension: {
      const auto in = e::read_dimension_arc(arm.r, f);
      DimensionArc d;
      d.first_point = in.definition_points[0];
      d.arc_point_1 = in.definition_points[1];
      d.arc_point_2 = in.definition_points[2];
      d.arc_center = in.definition_points[3];
      d.is_partial = in.first_flag;
      d.start_angle = in.parameters[0];
      d.end_angle = in.parameters[1];
      d.has_leader = in.second_flag;
      d.leader_point_1 = in.points[0];
      d.leader_point_2 = in.points[1];
      emit_dimension(arm, std::move(d), in.common, in.definition_points[0]);
      return;
    }
    // dispatch calls this only for the nine codes above, so this branch emits nothing and leaves
    // the reader where it was.
    default:
      return;
  }
}

// ---- Hatches

BoundaryPath path_from(const e::HatchBoundaryPath& in) {
  // A polyline-flagged path becomes a single polyline edge carrying every vertex. Other paths
  // convert each stored edge in order. has_bulge becomes true as soon as any vertex has a nonzero
  // bulge.
  BoundaryPath out;
  out.flags = in.path_flags;
  // Bit e::kHatchPathPolyline of the path flags selects the vertex list; otherwise the edge list
  // is used. The flags themselves are kept as stored.
  if ((in.path_flags & e::kHatchPathPolyline) != 0) {
    BoundaryEdge::Polyline polyline;
    polyline.closed = in.closed;
    polyline.vertices.reserve(in.vertices.size());
    for (const auto& v : in.vertices) {
      polyline.vertices.push_back({Vector2(v.x, v.y), v.bulge});
      if (v.bulge != 0.0) polyline.has_bulge = true;
    }
    out.edges.push_back({std::move(polyline)});
  } else {
    out.edges.reserve(in.edges.size());
    for (const auto& edge : in.edges) out.edges.push_back(boundary_edge_from(edge));
  }
  return out;
}

// Copies each pattern line's angle, base point, offset and dash lengths in the same order as read.
std::vector<HatchPatternLine> pattern_lines_from(const std::vector<e::HatchPatternLine>& in) {
  std::vector<HatchPatternLine> out;
  out.reserve(in.size());
  for (const auto& line : in) {
    out.push_back({line.angle, line.base_point, line.offset, line.dash_lengths});
  }
  return out;
}

// Shared by HATCH and MPOLYGON. The flag steers both the reader's layout and the is_mpolygon mark
// on the result.
void arm_hatch(EntityArm& arm, bool mpolygon) {
  auto in = e::read_hatch(arm.r, arm.family(), mpolygon);
  Hatch hatch;
  hatch.pattern_name = in.pattern_name;
  hatch.boundary_paths.reserve(in.boundary_paths.size());
  for (const auto& path : in.boundary_paths) hatch.boundary_paths.push_back(path_from(path));
  hatch.pattern_lines = pattern_lines_from(in.pattern_lines);
  hatch.gradient_enabled = in.gradient_flag;
  hatch.gradient_reserved = static_cast<std::int32_t>(in.gradient_reserved);
  hatch.gradient_angle = in.gradient_angle;
  hatch.gradient_shift = in.gradient_shift;
  hatch.gradient_tint = in.gradient_tint;
  hatch.gradient_single_color = in.single_color_gradient;
  hatch.gradient_name = in.gradient_name;
  for (const auto& c : in.gradient_colors) {
    hatch.gradient_colors.push_back(
        {c.value, c.color, c.color_name.value_or(""), c.book_name.value_or("")});
  }
  hatch.is_solid = in.solid_fill;
  hatch.is_associative = in.associative;
  hatch.elevation = in.elevation;
  hatch.normal = in.extrusion;
  hatch.pattern_angle = in.pattern_angle;
  hatch.pattern_scale = in.pattern_scale;
  hatch.is_double = in.double_pattern;
  hatch.pixel_size = in.pixel_size;
  hatch.seed_points = in.seed_points;
  hatch.is_mpolygon = mpolygon;
  hatch.mpolygon_fill_color = in.mpolygon_color;
  hatch.mpolygon_offset = in.mpolygon_vector;
  // Pattern types other than 0 and 2 become 1, and hatch styles other than 1 and 2 become 0. For
  // example, pattern type 5 gives 1 and style 3 gives 0.
  hatch.pattern_type =
      in.pattern_type == 0 || in.pattern_type == 2 ? static_cast<std::uint8_t>(in.pattern_type) : 1;
  hatch.hatch_style =
      in.style == 1 || in.style == 2 ? static_cast<std::uint8_t>(in.style) : 0;
  // Source boundary handles follow in the handle stream, path by path; the counts come from the
  // file, so reading stops at the first stream error.
  const std::size_t paths = std::min(in.boundary_paths.size(), hatch.boundary_paths.size());
  // Boundary handles are read only after the hatch body, because they sit later in the handle
  // stream. Null handles are skipped, so a path may list fewer handles than its stored count.
  for (std::size_t i = 0; i < paths && !arm.r.has_error(); ++i) {
    for (std::uint32_t k = 0; k < in.boundary_paths[i].boundary_object_count; ++k) {
      const Handle h = arm.r.read_handle();
      if (arm.r.has_error()) break;
      if (!h.is_null()) hatch.boundary_paths[i].boundary_handles.push_back(h);
    }
  }
  // Emitted only after the handle loop, so the hatch leaves with every boundary handle that could
  // be read.
  arm.emit(std::move(hatch));
}

// ---- Tables

std::optional<Handle> handle_if_set(Handle h) {
  // Turns a null handle into an absent value so table fields never hold null handles.
  if (h.is_null()) return std::nullopt;
  return h;
}

// Copies the older-layout table overrides. Text style handles become names through the lookups, in
// the same order as stored.
TableOverride override_from(const e::DwgTableOverrides& in, const NameLookups& names) {
  TableOverride out;
  out.flags = in.mask;
  out.horizontal_margin = in.horizontal_cell_margin;
  out.vertical_margin = in.vertical_cell_margin;
  out.flow_direction = in.flow_direction;
  out.title_suppressed = in.title_suppressed;
  out.header_suppressed = in.header_suppressed;
  out.content_colors = in.row_text_colors;
  out.background_fill_flags = in.fill_none;
  out.background_colors = in.fill_colors;
  out.alignments = in.alignments;
  out.text_style_names.reserve(in.text_style_handles.size());
  // One name is added per handle, so text_style_names keeps the length and order of
  // text_style_handles.
  for (const Handle h : in.text_style_handles) {
    out.text_style_names.push_back(names.text_style_name_or_standard(h.value));
  }
  out.text_heights = in.text_heights;
  return out;
}

// Which optional parts of the older layout the record carried.
enum TablePresence : std::uint32_t {
  // Bits ORed into presence_flags as each optional part is found. For example, a record with
  // overrides and border colours ends with 1 | 2 = 3.
  kTableOverrides = 1,
  kBorderColors = 2,
  kBorderLineWeights = 4,
  kBorderVisibility = 8,
};

// Builds a Table from the record's block reference, content and optional older-layout overrides.
// It reads the presence of each optional part into presence_flags.
void arm_table(EntityArm& arm) {
  auto in = e::read_table(arm.r, arm.family(), arm.release());
  // The table starts as 3 by 3 at the origin. The insertion point is overwritten below, and the
  // content is handed over from the record.
  Table table(Vector3{}, 3, 3);
  const e::DwgInsertData& insert = in.block_reference;
  table.insertion_point = insert.insertion_point;
  table.normal = insert.extrusion;
  table.block_record_handle = handle_if_set(insert.block_header_handle);
  // The block name is looked up only when the block header handle was non-null.
  if (table.block_record_handle) {
    table.block_name = arm.names().block_name_or_anonymous(insert.block_header_handle.value);
  }
  take_table_content(std::move(in.content), table);
  table.leading_handle = handle_if_set(in.leading_handle);
  table.value_flags = in.table_value_flags;
  table.horizontal_direction = in.horizontal_direction;
  const std::int32_t flow = in.break_flow_direction;
  // Only flow directions 2 and 4 are kept; any other stored value becomes 1.
  table.flow_direction = flow == 2 || flow == 4 ? static_cast<std::int16_t>(flow) : 1;
  if (in.table_overrides) {
    table.table_override = override_from(*in.table_overrides, arm.names());
    table.presence_flags |= kTableOverrides;
  }
  if (in.border_colors) {
    table.border_color_override = BorderColorOverride{in.border_colors->mask,
                                                      std::move(in.border_colors->values)};
    table.presence_flags |= kBorderColors;
  }
  if (in.border_line_weights) {
    table.border_line_weight_override = BorderLineWeightOverride{
        in.border_line_weights->mask, std::move(in.border_line_weights->values)};
    table.presence_flags |= kBorderLineWeights;
  }
  if (in.border_visibility) {
    table.border_visibility_override = BorderVisibilityOverride{
        in.border_visibility->mask, std::move(in.border_visibility->values)};
    table.presence_flags |= kBorderVisibility;
  }
  // AC1024 keeps the layout flag only as true or false; every other release stores the full value.
  if (arm.release() == DxfVersion::AC1024) {
    table.version_flag = in.layout_flag != 0;
  } else {
    table.version_value = static_cast<std::uint32_t>(in.layout_flag);
  }
  table.normalize_merged_ranges();
  arm.emit(std::move(table));
}

// ---- REGION, 3DSOLID, BODY

template <class T>
void arm_modeler(EntityArm& arm) {
  // The ds flag changes how the modeler data is read. For Body, it also decides whether a history
  // handle follows.
  const bool ds = arm.common.ds_data_flag != 0;
  e::DwgAcisData in = e::read_acis_entity(arm.r, arm.family(), arm.release(), ds);
  T out;
  // The point is copied before `in` is moved into acis_data_from, because reading it afterwards
  // would use a moved-from object.
  const Vector3 point = in.point;
  out.acis = e::acis_data_from(std::move(in), arm.release());
  // A record that states no point of reference is placed at the centre of its geometry.
  if (point != Vector3{}) {
    out.center = point;
  } else if (auto centre = acis::geometry_centre(out.acis)) {
    out.center = *centre;
  } else if (auto origin = acis::placement_origin(out.acis)) {
    out.center = *origin;
  }
  // From AC1021 on, Solid3D always reads one more handle after the body, Body reads it only when
  // the ds flag is clear, and Region never does. A null handle leaves history_handle unset.
  if (arm.release() >= DxfVersion::AC1021) {
    const bool history = std::is_same_v<T, Solid3D> || (std::is_same_v<T, Body> && !ds);
    if (history) {
      const Handle h = arm.r.read_handle();
      if (!h.is_null()) out.history_handle = h;
    }
  }
  arm.emit(std::move(out));
}

// ---- Unknown

void arm_unknown(EntityArm& arm) {
  // Keeps an entity with no decoder as raw bytes. The name comes from the class table entry for
  // this type when that entry is non-empty; otherwise it is DWG_TYPE_ with the type read as
  // signed. For example, 500 gives DWG_TYPE_500 and 65535 gives DWG_TYPE_-1.
  UnknownEntity out;
  if (auto it = arm.context.classes->dxf_names.find(arm.type);
      it != arm.context.classes->dxf_names.end() && !it->second.empty()) {
    out.name = it->second;
  } else {
    out.name = fmt::format("DWG_TYPE_{}", static_cast<std::int16_t>(arm.type));
  }
  out.type_code = arm.type;
  // The raw bytes are taken first and their size is passed to raw_record_size before the vector is
  // moved into the entity.
  std::vector<std::uint8_t> bytes = arm.r.raw_merged_data();
  out.size = raw_record_size(arm.context, arm.r, bytes.size());
  out.raw_data = std::move(bytes);
  out.version = arm.chunk.document_version.byte();
  arm.emit(std::move(out));
}

// Routes the record by its type code. Owner and handle values are captured up front because
// several cases move arm.common away before they would otherwise be read.
void dispatch(EntityArm& arm) {
  const DwgVersion f = arm.family();
  const NameLookups& names = arm.names();
  const std::uint64_t owner = arm.data.owner.value;
  const std::uint64_t handle = arm.common.handle.value;
  switch (arm.type) {
    case kTypeText: {
      const auto in = e::read_text(arm.r, f);
      Text text;
      place_text(text, in, names);
      text.value = in.text_value;
      // An alignment point is kept only when either alignment code is nonzero. Left-aligned text
      // without vertical alignment (0, 0) keeps none.
      if (in.horizontal_alignment != 0 || in.vertical_alignment != 0) {
        text.alignment_point = in.alignment_point;
      }
      arm.emit(std::move(text));
      return;
    }
    case kTypeAttrib: {
      const auto in = e::read_attribute_entity(arm.r, f, arm.release());
      AttributeEntity attribute(in.tag, in.text.text_value);
      place_attribute(attribute, in, names);
      attribute.alignment_point = in.text.alignment_point;
      attribute.common = std::move(arm.common);
      // ATTRIB is not emitted. It sets its own common part and is queued in the chunk under its
      // owner's handle value.
      arm.chunk.add_pending_attribute(owner, std::move(attribute));
      return;
    }
    case kTypeAttdef: {
      const auto in = e::read_attribute_definition(arm.r, f, arm.release());
      AttributeDefinition definition(in.tag, in.prompt, in.text.text_value);
      place_attribute(definition, in, names);
      definition.alignment_point = in.text.alignment_point;
      arm.emit(std::move(definition));
      return;
    }
    case kTypeBlock:
      // BLOCK carries only its name, read straight from the reader.
      arm.emit(Block(arm.r.read_text()));
      return;
    case kTypeEndblk:
      arm.emit(BlockEnd{});
      return;
    case kTypeSeqend:
      // SEQEND emits nothing; the pair of owner and own handle is queued in the chunk.
      arm.chunk.pending_seqends.emplace_back(owner, handle);
      return;
    case kTypeInsert:
    case kTypeMinsert: {
      // Starts default-constructed. INSERT fills only the insert part, so the grid fields keep
      // their defaults and are read only for MINSERT.
      e::DwgMinsertData in;
      if (arm.type == kTypeInsert) {
        in.insert = e::read_insert(arm.r, f);
      } else {
        in = e::read_minsert(arm.r, f);
      }
      // The block name is resolved from the block header handle value; the handle itself is stored
      // only when it is non-null.
      Insert insert(names.block_name_or_anonymous(in.insert.block_header_handle.value),
                    in.insert.insertion_point);
      if (!in.insert.block_header_handle.is_null()) {
        insert.block_record_handle = in.insert.block_header_handle;
      }
      // Scales whose magnitude is below 1e-12 are replaced by +1e-12, so the sign is lost. For
      // example, 0 gives 1e-12, -1e-13 gives 1e-12 and -2 stays -2.
      auto scale = [](double s) { return std::fabs(s) < 1e-12 ? 1e-12 : s; };
      insert.x_scale = scale(in.insert.x_scale);
      insert.y_scale = scale(in.insert.y_scale);
      insert.z_scale = scale(in.insert.z_scale);
      insert.rotation = in.insert.rotation;
      insert.normal = in.insert.extrusion;
      if (arm.type == kTypeMinsert) {
        // Column and row counts are narrowed to 16 bits.
        insert.column_count = static_cast<std::uint16_t>(in.column_count);
        insert.row_count = static_cast<std::uint16_t>(in.row_count);
        insert.column_spacing = in.column_spacing;
        insert.row_spacing = in.row_spacing;
        insert.is_minsert = true;
      } else if (static_cast<std::int16_t>(arm.raw_type) >= DxfClass::FIRST_CLASS_NUMBER) {
        // These classes store a block reference with one more handle after its own.
        const auto& class_names = arm.context.classes->dxf_names;
        // The class name is looked up by raw_type, the code before normalisation, because both
        // class names here arrive as an INSERT type. They are compared exactly as stored.
        if (const auto name = class_names.find(arm.raw_type);
            name != class_names.end() && (name->second == "ACIDBLOCKREFERENCE" ||
                                          name->second == "ACDBVIEWREPBLOCKREFERENCE")) {
          // The extra handle is always consumed for these classes; only a non-null value is kept.
          if (const Handle associated = arm.r.read_handle(); !associated.is_null()) {
            insert.associated_handle = associated;
          }
        }
      }
      arm.emit(std::move(insert));
      return;
    }
    case kTypeVertex2d: {
      auto in = e::read_vertex2d(arm.r, f);
      // The vertex is queued in the chunk under its owner's handle value instead of being emitted.
      arm.chunk.add_pending_vertex(owner, PendingVertex2D{handle, in});
      return;
    }
    case kTypeVertex3d:
    case kTypeVertexMesh:
    case kTypeVertexPface: {
      // 3D, mesh and polyface vertices share one reader; their type code is not recorded in the
      // queued vertex.
      const auto in = e::read_vertex3d(arm.r);
      arm.chunk.add_pending_vertex(
          owner, PendingVertexWithCommon{std::move(arm.common), handle, in.point, in.flags});
      return;
    }
    case kTypeVertexPfaceFace: {
      const auto in = e::read_pface_face(arm.r);
      arm.chunk.add_pending_vertex(owner, PendingFace{std::move(arm.common), handle, in.indices});
      return;
    }
    case kTypePolyline2d: {
      // Polyline headers are not emitted here. Each is kept in pending_polylines under its own
      // handle value, which is also the owner value its vertices were queued with.
      const auto in = e::read_polyline2d(arm.r, f);
      Polyline2D polyline;
      polyline.flags = in.flags;
      polyline.default_start_width = in.start_width;
      polyline.default_end_width = in.end_width;
      polyline.thickness = in.thickness;
      polyline.elevation = in.elevation;
      polyline.normal = in.extrusion;
      polyline.smooth_surface_type = smooth_type_of_curve(in.curve_type);
      polyline.common = std::move(arm.common);
      arm.chunk.pending_polylines.emplace_back(handle, EntityType(std::move(polyline)));
      return;
    }
    case kTypePolyline3d: {
      const auto in = e::read_polyline3d(arm.r, f);
      Polyline3D polyline;
      polyline.closed = (in.closed_flags & 1) != 0;
      // Spline flag 1 gives type 5 and 2 gives type 6; anything else gives 0. spline_fit is set
      // for any nonzero flag.
      polyline.smooth_surface_type = in.spline_flags == 1 ? 5 : in.spline_flags == 2 ? 6 : 0;
      polyline.spline_fit = in.spline_flags != 0;
      polyline.common = std::move(arm.common);
      arm.chunk.pending_polylines.emplace_back(handle, EntityType(std::move(polyline)));
      return;
    }
    case kTypePolylinePface: {
      // The result is discarded; the call is still needed so the reader moves past the polyface
      // body.
      e::read_polyface_mesh(arm.r, f);
      PolyfaceMesh mesh;
      mesh.common = std::move(arm.common);
      arm.chunk.pending_polylines.emplace_back(handle, EntityType(std::move(mesh)));
      return;
    }
    case kTypePolylineMesh: {
      const auto in = e::read_polygon_mesh(arm.r, f);
      PolygonMesh mesh;
      // The mask 0xB7 keeps bits 0, 1, 2, 4, 5 and 7 and clears bits 3 and 6 (values 8 and 64).
      mesh.flags = static_cast<std::uint16_t>(in.flags & 0xB7);
      mesh.m_vertex_count = in.m_vertex_count;
      mesh.n_vertex_count = in.n_vertex_count;
      mesh.m_density = in.m_density;
      mesh.n_density = in.n_density;
      mesh.smooth_surface_type = smooth_type_of_curve(in.curve_type);
      mesh.common = std::move(arm.common);
      arm.chunk.pending_polylines.emplace_back(handle, EntityType(std::move(mesh)));
      return;
    }
    case kTypeArc: {
      const auto in = e::read_arc(arm.r);
      Arc arc;
      arc.center = in.center;
      arc.radius = in.radius;
      arc.thickness = in.thickness;
      arc.normal = in.extrusion;
      arc.start_angle = in.start_angle;
      arc.end_angle = in.end_angle;
      arm.emit(std::move(arc));
      return;
    }
    case kTypeCircle: {
      const auto in = e::read_circle(arm.r);
      Circle circle;
      circle.center = in.center;
      circle.radius = in.radius;
      circle.thickness = in.thickness;
      circle.normal = in.extrusion;
      arm.emit(std::move(circle));
      return;
    }
    case kTypeLine: {
      const auto in = e::read_line(arm.r, f);
      Line line;
      line.start = in.start;
      line.end = in.end;
      line.thickness = in.thickness;
      line.normal = in.extrusion;
      arm.emit(std::move(line));
      return;
    }
    case kTypeDimensionOrdinate:
    case kTypeDimensionLinear:
    case kTypeDimensionAligned:
    case kTypeDimensionAng3Pt:
    case kTypeDimensionAng2Ln:
    case kTypeDimensionRadius:
    case kTypeDimensionDiameter:
    case kTypeLargeRadialDimension:
    case kTypeArcDimension:
      arm_dimension(arm);
      return;
    case kTypePoint: {
      const auto in = e::read_point(arm.r);
      Point point;
      point.location = in.point;
      point.thickness = in.thickness;
      point.normal = in.extrusion;
      point.x_axis_angle = in.x_axis_angle;
      arm.emit(std::move(point));
      return;
    }
    case kType3dFace: {
      const auto in = e::read_face3d(arm.r, f);
      Face3D face(in.corners[0], in.corners[1], in.corners[2], in.corners[3]);
      // Only the low eight bits of the stored flags become invisible-edge bits.
      face.invisible_edges = static_cast<std::uint8_t>(in.flags & 0xFF);
      arm.emit(std::move(face));
      return;
    }
    case kTypeSolid:
    case kTypeTrace: {
      const auto in = e::read_solid(arm.r);
      // SOLID and TRACE store 2D corners; each is lifted to 3D with the shared elevation as Z.
      auto corner = [&](int i) { return Vector3(in.corners[i].x, in.corners[i].y, in.elevation); };
      Solid solid(corner(0), corner(1), corner(2), corner(3));
      solid.thickness = in.thickness;
      solid.normal = in.extrusion;
      solid.is_trace = arm.type == kTypeTrace;
      arm.emit(std::move(solid));
      return;
    }
    case kTypeShape: {
      const auto in = e::read_shape(arm.r);
      Shape shape;
      shape.insertion_point = in.insertion_point;
      shape.size = in.scale;
      shape.rotation = in.rotation;
      shape.relative_x_scale = in.width_factor;
      shape.oblique_angle = in.oblique_angle;
      shape.thickness = in.thickness;
      shape.shape_number = in.shape_number;
      shape.normal = in.extrusion;
      shape.style_handle = in.style_handle;
      arm.emit(std::move(shape));
      return;
    }
    case kTypeEllipse: {
      const auto in = e::read_ellipse(arm.r);
      Ellipse ellipse;
      ellipse.center = in.center;
      ellipse.major_axis = in.major_axis;
      ellipse.normal = in.extrusion;
      ellipse.ratio = in.axis_ratio;
      ellipse.start_parameter = in.start_parameter;
      ellipse.end_parameter = in.end_parameter;
      arm.emit(std::move(ellipse));
      return;
    }
    case kTypeSpline:
      arm.emit(e::spline_from(e::read_spline(arm.r, arm.release())));
      return;
    case kTypeRegion:
      arm_modeler<Region>(arm);
      return;
    case kType3dSolid:
      arm_modeler<Solid3D>(arm);
      return;
    case kTypeBody:
      arm_modeler<Body>(arm);
      return;
    case kTypeRay:
    case kTypeXline: {
      // RAY and XLINE share one layout: a base point, then a direction, both read as three
      // bit-doubles.
      const Vector3 base = arm.r.read_3bit_double();
      const Vector3 direction = arm.r.read_3bit_double();
      if (arm.type == kTypeRay) {
        arm.emit(Ray(base, direction));
      } else {
        arm.emit(XLine(base, direction));
      }
      return;
    }
    case kTypeMtext: {
      const auto in = e::read_mtext(arm.r, f, arm.release());
      arm.emit(mtext_from(in, names));
      return;
    }
    case kTypeLeader: {
      auto in = e::read_leader(arm.r, f, arm.release());
      Leader leader;
      leader.vertices = std::move(in.points);
      // The first vertex is set only when at least one point was read.
      if (!leader.vertices.empty()) leader.first_vertex = leader.vertices.front();
      leader.normal = in.extrusion;
      leader.horizontal_direction = in.x_direction;
      leader.block_offset = in.block_offset;
      leader.annotation_offset = in.annotation_offset;
      leader.text_height = in.box_height;
      leader.text_width = in.box_width;
      leader.has_hookline = in.hookline_on_x_direction ? 1 : 0;
      leader.arrowhead_enabled = in.arrowhead_on ? 1 : 0;
      // Annotation types above 3 become 0, and any path type other than 1 becomes 0.
      leader.creation_type =
          in.annotation_type <= 3 ? static_cast<std::uint8_t>(in.annotation_type) : 0;
      leader.path_type = in.path_type == 1 ? 1 : 0;
      leader.dimension_style =
          names.dimension_style_name_or_standard(in.dimension_style_handle.value);
      leader.annotation_handle = in.annotation_handle;
      arm.emit(std::move(leader));
      return;
    }
    case kTypeTolerance: {
      const auto in = e::read_tolerance(arm.r, f);
      Tolerance tolerance;
      tolerance.text = in.text;
      tolerance.insertion_point = in.insertion_point;
      tolerance.direction = in.x_direction;
      tolerance.normal = in.extrusion;
      tolerance.dimension_style_handle = in.dimension_style_handle;
      // Text height, gap and the extra short are copied only for the AC12 family and are left at
      // their defaults otherwise.
      if (f == DwgVersion::AC12) {
        tolerance.text_height = in.height;
        tolerance.dimension_gap = in.gap;
        tolerance.legacy_short = static_cast<std::int16_t>(in.extra_value);
      }
      arm.emit(std::move(tolerance));
      return;
    }
    case kTypeMline: {
      auto in = e::read_mline(arm.r);
      MLine mline;
      mline.scale = in.scale;
      mline.start_point = in.base_point;
      mline.normal = in.extrusion;
      // Only the low four flag bits are kept. Justifications other than 0 and 2 become 1.
      mline.flags = static_cast<std::uint16_t>(in.flags & 0xF);
      mline.line_count = in.line_count;
      mline.justification = in.justification == 0 || in.justification == 2 ? in.justification : 1;
      mline.vertices.reserve(in.vertices.size());
      for (auto& v : in.vertices) {
        MLineVertex vertex{v.point, v.direction, v.miter_direction, {}};
        vertex.segments.reserve(v.segments.size());
        for (auto& s : v.segments) {
          vertex.segments.push_back({std::move(s.parameters), std::move(s.area_fill_parameters)});
        }
        mline.vertices.push_back(std::move(vertex));
      }
      if (!in.style_handle.is_null()) mline.style_handle = in.style_handle;
      arm.emit(std::move(mline));
      return;
    }
    case kTypeLwpolyline:
      arm.emit(e::lwpolyline_from(e::read_lwpolyline(arm.r, f, false)));
      return;
    case kTypeHatch:
      arm_hatch(arm, false);
      return;
    case kTypeMPolygon:
      arm_hatch(arm, true);
      return;
    case kTypeMultiLeader:
      arm.emit(multileader_from(e::read_multileader(arm.r, f, arm.release())));
      return;
    case kTypeMesh: {
      auto in = e::read_mesh(arm.r);
      Mesh mesh;
      mesh.version = in.version;
      mesh.blend_crease = in.blend_crease;
      mesh.subdivision_level = in.subdivision_level;
      mesh.vertices = std::move(in.vertices);
      mesh.faces.reserve(in.faces.size());
      for (const auto& face : in.faces) {
        MeshFace out;
        out.indices.reserve(face.size());
        for (std::int32_t index : face) {
          // Negative face indices are clamped to 0 before widening to unsigned.
          out.indices.push_back(index < 0 ? 0 : static_cast<std::uint64_t>(index));
        }
        mesh.faces.push_back(std::move(out));
      }
      mesh.edges.reserve(in.edges.size());
      // An index loop pairs each edge with the crease at the same position; edges beyond the
      // crease list get none.
      for (std::size_t i = 0; i < in.edges.size(); ++i) {
        const auto& edge = in.edges[i];
        MeshEdge out;
        out.start = edge[0] < 0 ? 0 : static_cast<std::uint64_t>(edge[0]);
        out.end = edge[1] < 0 ? 0 : static_cast<std::uint64_t>(edge[1]);
        // A stored 0 is an edge without a crease.
        if (i < in.creases.size() && in.creases[i] != 0.0) out.crease = in.creases[i];
        mesh.edges.push_back(out);
      }
      arm.emit(std::move(mesh));
      return;
    }
    case kTypeRemoteText: {
      const auto in = e::read_remote_text(arm.r);
      RemoteTextPayload payload;
      payload.text = in.contents;
      payload.style_name = names.text_style_name_or_standard(in.style_handle.value);
      payload.insertion_point = in.insertion_point;
      payload.normal = in.extrusion;
      payload.rotation = in.rotation;
      payload.height = in.height;
      // The stored flags are narrowed to a signed 16-bit value.
      payload.flags = static_cast<std::int16_t>(in.flags);
      ExtendedEntity out;
      out.payload = std::move(payload);
      arm.emit(std::move(out));
      return;
    }
    case kTypeGeoPositionMarker: {
      auto in = e::read_geo_position_marker(arm.r, f, arm.release());
      GeoPositionMarkerPayload payload;
      payload.type = static_cast<std::int32_t>(in.value);
      payload.position = in.position;
      payload.radius = in.first_value;
      payload.landing_gap = in.second_value;
      payload.notes = std::move(in.notes);
      payload.text_alignment = in.byte_value;
      payload.first_flag = in.flag;
      payload.second_flag = in.has_mtext;
      // The embedded text is a whole MTEXT record of its own, kept with a plain common part.
      if (in.mtext) payload.mtext = Box<MText>(mtext_from(*in.mtext, names));
      ExtendedEntity out;
      out.payload = std::move(payload);
      arm.emit(std::move(out));
      return;
    }
    case kTypeArcAlignedText: {
      auto in = e::read_arc_aligned_text(arm.r);
      ArcAlignedTextPayload payload;
      // The reader returns texts, numbers, values, flags and settings as fixed-position arrays.
      // Each position maps to one named payload field here.
      payload.text = std::move(in.texts[0]);
      payload.font_name = std::move(in.texts[1]);
      payload.big_font_name = std::move(in.texts[2]);
      payload.style_name = std::move(in.texts[3]);
      payload.center = in.center;
      payload.radius = in.radius;
      payload.width_factor = in.numbers[0];
      payload.text_height = in.numbers[1];
      payload.character_spacing = in.numbers[2];
      payload.offset_from_arc = in.numbers[3];
      payload.right_offset = in.numbers[4];
      payload.left_offset = in.numbers[5];
      payload.start_angle = in.values[0];
      payload.end_angle = in.values[1];
      payload.reversed_character_order = in.flags[0];
      payload.bold = in.flags[1];
      payload.italic = in.flags[2];
      payload.underline = in.flags[3];
      payload.wizard_flag = in.flags[4];
      payload.flag = in.flags[5];
      payload.direction = static_cast<std::int16_t>(in.settings[0]);
      payload.alignment = static_cast<std::int16_t>(in.settings[1]);
      payload.side = static_cast<std::int16_t>(in.settings[2]);
      payload.character_set = static_cast<std::int16_t>(in.settings[3]);
      payload.pitch_and_family = static_cast<std::int16_t>(in.settings[4]);
      payload.color = in.color_value;
      payload.normal = in.normal;
      payload.arc_handle = in.handle;
      ExtendedEntity out;
      out.payload = std::move(payload);
      arm.emit(std::move(out));
      return;
    }
    case kTypeAcadTable:
      arm_table(arm);
      return;
    case kTypeCamera: {
      ExtendedEntity out;
      // Only the handle following the common part is kept for a camera.
      out.payload = CameraPayload{arm.r.read_handle()};
      arm.emit(std::move(out));
      return;
    }
    default:
      // Codes with no case above are offered to the own-code decoders first; only when none
      // accepts does the record become an unknown entity.
      if (!decode_own_code_arm(arm)) arm_unknown(arm);
      return;
  }
}

}  // namespace

// Bundles the context, both type codes, reader, common part, common data and output chunk into one
// EntityArm and dispatches it. The common part is taken by value because the cases move it into
// the entity they produce.
void decode_entity_arm(const DecodeContext& context, std::uint16_t raw_type, std::uint16_t type,
                       DwgMergedReader& reader, EntityCommon common,
                       const DwgCommonEntityData& data, DecodedChunk& chunk) {
  EntityArm arm{context, raw_type, type, reader, common, data, chunk};
  dispatch(arm);
}

}  // namespace draftkit::dwg
