/*
 * Turns decoded DWG entity records into model entities and brings stored values that fall outside
 * a field's range back to a default. decode_own_code_arm switches on the record's type code and
 * either hands the reader to a record reader and converts its result, or, for VIEWPORT and HELIX,
 * reads on from the reader itself. Type codes it does not name go to class_named_arm, which looks
 * the code up in the drawing's class table and dispatches on the class name. Every arm emits
 * through the EntityArm it is given. A false result from any path leaves the record to the
 * unknown-entity arm.
 */
#include "draftkit/io/dwg/builder/own_code_arms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/entities/dynamic_block/dynamic_block_data.h"
#include "draftkit/entities/view_entities.h"
#include "draftkit/io/dwg/builder/opaque_payload.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/own_code.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {

namespace {

// Values above 10 become 2 and all others pass through unchanged, so 11 and 12 give 2 while 10
// stays 10.
std::uint16_t attachment_or_middle(std::uint16_t value) {
  return value > 10 ? std::uint16_t{2} : value;
}

}  // namespace

// Takes the record by value and moves its context, arrowhead overrides and block attributes out of
// it. Each absent handle becomes an empty optional. Enumerations pass through kept_or, which keeps
// a value inside the given bounds and otherwise substitutes the fallback: as the tests show, a
// leader type of 3 gives 1, an angle type of 7 gives 1, and an attachment point of 0 gives 2.
MultiLeader multileader_from(object_reader::entities::DwgMultiLeaderData in) {
  using object_reader::entities::detail::optional_handle;
  MultiLeader out;
  out.version = in.class_version;
  out.context = std::move(in.context);
  out.style_handle = optional_handle(in.style_handle);
  out.property_override_flags = in.property_override_flags;
  out.leader_line_type = kept_or(in.leader_type, {0, 2}, 1);
  out.line_color = in.line_color;
  out.line_type_handle = optional_handle(in.line_type_handle);
  // As the tests show, a stored -2 becomes the by-block weight and 50 becomes a width of 50.
  out.line_weight = object_reader::entities::line_weight_from_long(in.line_weight);
  out.landing_enabled = in.landing_enabled;
  out.dogleg_enabled = in.dogleg_enabled;
  out.dogleg_length = in.landing_distance;
  out.arrowhead_handle = optional_handle(in.arrowhead_handle);
  out.arrowhead_size = in.arrowhead_size;
  // Only content types 0 to 3 are kept, so 4 gives 0.
  out.content_type = in.content_type > 3 ? std::uint16_t{0} : in.content_type;
  out.text_style_handle = optional_handle(in.text_style_handle);
  out.text_left_attachment = attachment_or_middle(in.text_left_attachment);
  out.text_right_attachment = attachment_or_middle(in.text_right_attachment);
  out.text_angle_type = kept_or(in.text_angle_type, {0, 2}, 1);
  out.text_alignment = kept_or(in.text_alignment_type, {1, 2}, 0);
  out.text_color = in.text_color;
  out.text_frame = in.text_frame;
  out.block_content_handle = optional_handle(in.block_content_handle);
  out.block_color = in.block_color;
  out.block_scale = in.block_scale;
  out.block_rotation = in.block_rotation;
  // Only 1 survives and any other stored value, 2 for example, becomes 0.
  out.block_connection_type = in.block_connection_type == 1 ? 1 : 0;
  out.annotative_scale_enabled = in.annotation_scale_enabled;
  out.arrowhead_overrides = std::move(in.arrowhead_overrides);
  out.block_attributes = std::move(in.block_attributes);
  out.text_direction_negative = in.text_direction_negative;
  out.ipe_alignment = in.text_align_in_ipe;
  out.text_attachment_point = kept_or(in.text_attachment_point, {1, 3}, 2);
  out.scale_factor = in.scale_factor;
  // As with the block connection type, only 1 is kept and every other value gives 0.
  out.text_attachment_direction = in.text_attachment_direction == 1 ? 1 : 0;
  out.top_attachment = attachment_or_middle(in.top_attachment);
  out.bottom_attachment = attachment_or_middle(in.bottom_attachment);
  out.extend_to_text = in.leader_extended_to_text;
  return out;
}

namespace e = object_reader::entities;

namespace {

// A null handle, such as a reactor handle the record never set, gives an empty optional, as the
// raster-image test expects.
std::optional<Handle> set_handle_or_none(Handle h) { return e::detail::optional_handle(h); }

// A stored 1 stays 1, and every other value, including 0, 2 and 9, gives 2.
std::uint16_t clip_type_of(std::uint16_t stored) {
  return stored == 1 ? std::uint16_t{1} : std::uint16_t{2};
}

// What IMAGE and WIPEOUT share once the record is read.
template <class T>
void place_picture(e::DwgRasterImageData& in, T& out) {
  // Takes `in` by reference because it moves the clip vertices out of it, so callers must not read
  // `clip_vertices` afterwards.
  out.insertion_point = in.insertion_point;
  out.u_vector = in.u_vector;
  out.v_vector = in.v_vector;
  out.width = in.width;
  out.height = in.height;
  out.class_version = static_cast<std::uint32_t>(in.class_version);
  // Only the low four bits are kept, so 0x3F gives 0xF.
  out.display_flags = static_cast<std::uint16_t>(in.display_properties & 0xF);
  out.clipping_enabled = in.clipping_on ? 1 : 0;
  out.brightness = in.brightness;
  out.contrast = in.contrast;
  out.fade = in.fade;
  out.clip_mode = in.clip_mode ? 1 : 0;
  out.clip_boundary_type = clip_type_of(in.clip_boundary_type);
  out.clip_boundary = std::move(in.clip_vertices);
  out.definition_handle = set_handle_or_none(in.image_definition_handle);
  out.definition_reactor_handle = set_handle_or_none(in.image_definition_reactor_handle);
}

}  // namespace

RasterImage raster_image_from(e::DwgRasterImageData in) {
  // The constructor takes an empty name together with the position and size, and place_picture
  // then writes the same geometry again.
  RasterImage out(std::string(), in.insertion_point, in.width, in.height);
  place_picture(in, out);
  return out;
}

namespace {

Wipeout wipeout_from(e::DwgRasterImageData in) {
  Wipeout out;
  place_picture(in, out);
  return out;
}

// `kind` comes from the caller as the distance of the type code from the PDF underlay code.
Underlay underlay_from(e::DwgUnderlayData in, std::uint8_t kind) {
  Underlay out(kind);
  out.normal = in.extrusion;
  out.insertion_point = in.insertion_point;
  out.x_scale = in.scale_x;
  out.y_scale = in.scale_y;
  out.z_scale = in.scale_z;
  out.rotation = in.rotation;
  out.contrast = in.contrast;
  out.fade = in.fade;
  // Bit 0x10 lies inside the 0x1F mask, so it stays in `flags` and also sets clip_inside. For
  // example, a stored 0x35 gives flags 0x15 and clip_inside 1.
  out.flags = static_cast<std::uint8_t>(in.flags & 0x1F);
  out.clip_inside = (in.flags & 0x10) != 0 ? 1 : 0;
  out.definition_handle = in.definition_handle;
  out.clip_boundary = std::move(in.clip_vertices);
  return out;
}

Light light_from(e::DwgLightData in) {
  Light out;
  out.class_version = in.class_version;
  out.name = std::move(in.name);
  out.light_type = in.light_type;
  out.status = in.status;
  out.color = in.color;
  out.plot_glyph = in.plot_glyph;
  out.intensity = in.intensity;
  out.position = in.position;
  out.target = in.target;
  out.attenuation_type = in.attenuation_type;
  out.use_attenuation_limits = in.use_attenuation_limits;
  out.attenuation_start = in.attenuation_start_limit;
  out.attenuation_end = in.attenuation_end_limit;
  out.hotspot_angle = in.hotspot_angle;
  out.falloff_angle = in.falloff_angle;
  out.cast_shadows = in.cast_shadows;
  out.shadow_type = in.shadow_type;
  out.shadow_map_size = static_cast<std::uint16_t>(in.shadow_map_size);
  out.shadow_map_softness = in.shadow_map_softness;
  // The flag mirrors whether the photometric block was read, which depends on the lighting-units
  // setting the caller passes to read_light.
  out.has_photometric_data = in.photometric_data.has_value();
  if (in.photometric_data) {
    e::DwgLightPhotometricData& p = *in.photometric_data;
    LightPhotometricData web;
    web.flag = p.web_file_flag;
    web.web_file = std::move(p.web_file_name);
    web.lamp_intensity = p.physical_intensity;
    web.lamp_color_temperature = p.lamp_color_temperature;
    web.web_rotation = p.web_rotation;
    // Five scalars come first and the web angles are appended after them. With five angles, as in
    // the light test, the vector holds 10 values.
    web.extended_values = {p.illuminance_distance, p.extended_light_length,
                           p.extended_light_width, p.extended_light_radius, p.web_flux};
    web.extended_values.insert(web.extended_values.end(), p.web_angles.begin(),
                               p.web_angles.end());
    // Eight short values in a fixed order. Readers of `shorts` rely on this position order, with
    // the glyph display type last.
    web.shorts = {p.physical_intensity_method, p.lamp_color_type, p.lamp_color_preset,
                  p.extended_light_shape,     p.web_file_type,   p.web_symmetry,
                  p.has_target_grip,          p.glyph_display_type};
    out.photometric = std::move(web);
  }
  return out;
}

// Drops a 2D point onto the z = 0 plane for the viewport fields stored as 3D vectors.
Vector3 flat(Vector2 v) { return {v.x, v.y, 0.0}; }

// The handles after the body: frozen layers, then the clip boundary and the UCS and display
// references of the layout. The frozen-layer count comes from the file, so the loop stops at the
// first stream message and reserves nothing by it.
void read_viewport_handles(DwgMergedReader& r, DwgVersion family, std::int32_t frozen,
                           Viewport& out) {
  // Runs at most `frozen` times and stops at the first stream error. A null handle read in the
  // loop is skipped, so three handles with a null second one keep two.
  for (std::int32_t k = 0; k < frozen && !r.has_error(); ++k) {
    const Handle h = r.read_handle();
    if (!r.has_error() && !h.is_null()) out.frozen_layers.push_back(h);
  }
  // Before AC15 only one handle follows the frozen layers; it is read to move the stream past it
  // and then discarded.
  if (family < DwgVersion::AC15) {
    r.read_handle();
    return;
  }
  // A null handle leaves the field at its default instead of overwriting it.
  const auto keep = [&r](Handle& field) {
    const Handle h = r.read_handle();
    if (!h.is_null()) field = h;
  };
  keep(out.clip_boundary_handle);
  // AC15 stores one more handle between the clip boundary and the named UCS; it is read only to
  // keep the following handles in place.
  if (family == DwgVersion::AC15) r.read_handle();
  keep(out.named_ucs_handle);
  keep(out.base_ucs_handle);
  // From AC21 on, the background, visual style, shade plot and sun handles follow in that order.
  if (family >= DwgVersion::AC21) {
    keep(out.background_handle);
    keep(out.visual_style_handle);
    keep(out.shade_plot_handle);
    keep(out.sun_handle);
  }
}

// The body is read through read_viewport first because the handles come after it in the stream.
// The frozen-layer count the body reports then bounds the handle loop.
Viewport viewport_from(DwgMergedReader& r, DwgVersion family) {
  const e::DwgViewportData in = e::read_viewport(r, family);
  Viewport out;
  out.center = in.center;
  out.width = in.width;
  out.height = in.height;
  // Records before AC15 keep only the center, width, height and the handles. Every view, snap,
  // grid and UCS field stays at its default.
  if (family >= DwgVersion::AC15) {
    out.view_target = in.view_target;
    out.view_direction = in.view_direction;
    out.twist_angle = in.twist_angle;
    out.view_height = in.view_height;
    out.lens_length = in.lens_length;
    out.front_clip = in.front_clip_z;
    out.back_clip = in.back_clip_z;
    out.snap_angle = in.snap_angle;
    out.view_center = flat(in.view_center);
    out.snap_base = flat(in.snap_base);
    out.snap_spacing = flat(in.snap_spacing);
    out.grid_spacing = flat(in.grid_spacing);
    out.circle_zoom = static_cast<std::uint16_t>(in.circle_sides);
    out.style_sheet = in.style_sheet;
    // Render modes 0 to 6 are kept, and anything higher, such as 9, gives 0.
    out.render_mode = in.render_mode <= 6 ? in.render_mode : 0;
    out.ucs_icon_at_origin = in.ucs_at_origin;
    out.ucs_per_viewport = in.ucs_per_viewport;
    out.ucs_origin = in.ucs_origin;
    out.ucs_x_axis = in.ucs_x_axis;
    out.ucs_y_axis = in.ucs_y_axis;
    out.ucs_elevation = in.ucs_elevation;
    out.ortho_type = static_cast<std::uint16_t>(in.ucs_ortho_type);
    out.status = ViewportStatusFlags::from_bits(static_cast<std::uint32_t>(in.status_flags));
    // The icon visibility shown is taken from the decoded status flags, not from a separate stored
    // field.
    out.ucs_icon_shown = out.status.ucs_icon_visible;
  }
  if (family >= DwgVersion::AC18) {
    out.shade_plot_mode = static_cast<std::uint16_t>(in.shade_plot_mode);
  }
  if (family >= DwgVersion::AC21) {
    out.grid_major = static_cast<std::uint16_t>(in.grid_major);
    out.default_lighting = in.lighting.use_default_lights;
    out.lighting_type = in.lighting.default_lighting_type;
    out.brightness = in.lighting.brightness;
    out.contrast = in.lighting.contrast;
  }
  read_viewport_handles(r, family, in.frozen_layer_count, out);
  return out;
}

Ole2Frame ole2frame_from(e::DwgOle2FrameData in) {
  Ole2Frame out;
  const std::int16_t v = in.ole_version;
  // Versions 1 and 3 are kept and every other value gives 2, so 7 becomes 2.
  out.version = v == 1 || v == 3 ? static_cast<std::uint16_t>(v) : std::uint16_t{2};
  out.decoded = std::move(in.data);
  out.tile_mode = static_cast<std::uint8_t>(in.mode);
  out.paper_space = in.mode == 1;
  out.trailing_byte = in.trailing_byte;
  return out;
}

// Reads the embedded spline first and then the helix fields straight from the reader. The order of
// the reads is the order in the stream, so moving any of them shifts every later field.
Helix helix_from(DwgMergedReader& r, DxfVersion release) {
  Helix out;
  out.spline = e::spline_from(e::read_spline(r, release));
  out.major_version = r.read_bit_long();
  out.maintenance_version = r.read_bit_long();
  out.axis_base_point = r.read_3bit_double();
  out.start_point = r.read_3bit_double();
  out.axis_vector = r.read_3bit_double();
  out.radius = r.read_bit_double();
  out.turns = r.read_bit_double();
  out.turn_height = r.read_bit_double();
  out.handedness = r.read_bit();
  const std::uint8_t constraint = r.read_byte();
  // Only constraint types 1 and 2 are kept; any other byte gives 0.
  out.constraint_type = constraint == 1 || constraint == 2 ? constraint : 0;
  return out;
}

SweepOptions sweep_options_from(const e::SweepOptionsData& in) {
  SweepOptions out;
  out.draft_angle = in.draft_angle;
  out.draft_start_distance = in.draft_start_distance;
  out.draft_end_distance = in.draft_end_distance;
  out.twist_angle = in.twist_angle;
  out.scale_factor = in.scale_factor;
  out.align_angle = in.align_angle;
  // The alignment and its extra value are narrowed to 16 bits for the model.
  out.sweep_alignment = static_cast<std::int16_t>(in.sweep_alignment);
  out.sweep_alignment_value = static_cast<std::int16_t>(in.sweep_alignment_extra);
  out.solid = in.solid;
  out.align_start = in.align_start;
  out.bank = in.bank;
  out.base_point_set = in.base_point_set;
  out.sweep_transform_computed = in.sweep_transform_computed;
  out.path_transform_computed = in.path_transform_computed;
  out.reference_vector = in.reference_vector;
  return out;
}

// The kind's own data into the parameters `Surface` started with for that kind.
void take_surface_kind(e::DwgSurfaceData& in, Surface& out) {
  // Checks the five kind variants in turn. If kind_data holds none of them, as for the plane and
  // generic kinds, `parameters` keeps whatever the Surface constructor set for the kind.
  if (auto* x = std::get_if<e::DwgExtrudedSurfaceData>(&in.kind_data)) {
    ExtrudedSurfaceParameters p;
    p.profile = std::move(x->profile);
    p.sweep_vector = x->sweep_vector;
    p.options = sweep_options_from(x->sweep_options);
    p.extruded_matrix = x->profile_transform;
    // The sweep and path matrices come from the sweep options, while the extruded matrix is the
    // profile transform.
    p.sweep_matrix = x->sweep_options.sweep_entity_transform;
    p.path_matrix = x->sweep_options.path_entity_transform;
    out.parameters = std::move(p);
  } else if (auto* l = std::get_if<e::DwgLoftedSurfaceData>(&in.kind_data)) {
    LoftedSurfaceParameters p;
    p.cross_section_curves = std::move(l->cross_sections);
    p.guide_curves = std::move(l->guides);
    p.path_curve = std::move(l->path);
    p.loft_matrix = l->transform;
    p.plane_normal_lofting_type = l->plane_normal_lofting_type;
    p.start_draft_angle = l->start_draft_angle;
    p.start_draft_magnitude = l->start_draft_magnitude;
    p.end_draft_angle = l->end_draft_angle;
    p.end_draft_magnitude = l->end_draft_magnitude;
    p.arc_length_parameterization = l->arc_length_parameterization;
    p.no_twist = l->no_twist;
    p.align_direction = l->align_direction;
    p.simple_surfaces = l->simple_surfaces;
    p.closed_surfaces = l->closed_surfaces;
    p.solid = l->solid;
    p.ruled_surface = l->ruled_surface;
    p.virtual_guide = l->virtual_guide;
    out.parameters = std::move(p);
  } else if (auto* v = std::get_if<e::DwgRevolvedSurfaceData>(&in.kind_data)) {
    RevolvedSurfaceParameters p;
    p.profile = std::move(v->profile);
    p.axis_point = v->axis_point;
    p.axis_vector = v->axis_vector;
    p.revolve_angle = v->revolve_angle;
    p.start_angle = v->start_angle;
    p.draft_angle = v->draft_angle;
    p.start_draft_distance = v->start_draft_distance;
    p.end_draft_distance = v->end_draft_distance;
    p.twist_angle = v->twist_angle;
    p.solid = v->solid;
    p.close_to_axis = v->close_to_axis;
    p.revolved_matrix = v->profile_transform;
    out.parameters = std::move(p);
  } else if (auto* w = std::get_if<e::DwgSweptSurfaceData>(&in.kind_data)) {
    SweptSurfaceParameters p;
    p.profile = std::move(w->profile);
    p.path = std::move(w->path);
    p.options = sweep_options_from(w->sweep_options);
    p.sweep_entity_matrix = w->sweep_options.sweep_entity_transform;
    p.path_entity_matrix = w->sweep_options.path_entity_transform;
    p.sweep_matrix = w->profile_transform;
    p.path_matrix = w->path_transform;
    out.parameters = std::move(p);
  } else if (auto* n = std::get_if<e::DwgNurbSurfaceData>(&in.kind_data)) {
    NurbsSurfaceParameters p;
    p.value = static_cast<std::int16_t>(n->nurbs_value);
    p.flag = n->nurbs_flag;
    // Takes the first four of the stored NURBS points in order.
    p.first_point = n->nurbs_points[0];
    p.second_point = n->nurbs_points[1];
    p.third_point = n->nurbs_points[2];
    p.fourth_point = n->nurbs_points[3];
    out.parameters = std::move(p);
  }
}

}  // namespace

Surface surface_from(e::DwgSurfaceData in, std::uint32_t kind, DxfVersion release) {
  // Kinds above 6 are clamped to 6. Per the header, 0 is SURFACE and 6 is NURBSURFACE, so the
  // arm's `kTypeSurface - type` picks the kind.
  const auto surface_kind = static_cast<SurfaceKind>(kind > 6 ? 6 : kind);
  Surface out(surface_kind);
  // The modeler version goes in as stored and plus one, as for the other solid-model kinds.
  out.acis = e::acis_data_from(std::move(in.acis), release);
  out.u_isolines = in.u_isolines;
  out.v_isolines = in.v_isolines;
  // Runs after the modeler data is moved out, so it reads only the kind-specific part of `in`.
  take_surface_kind(in, out);
  return out;
}

namespace {

// The section symbol's own layout. Points come from the file by count, so the loop stops at the
// first stream message and reserves no more points than the bits left can hold (24 bits each at
// the least); a count outside 0..1,000,000 gives none and the arm keeps the default symbol.
std::optional<SectionSymbol> read_section_symbol(DwgMergedReader& r) {
  constexpr std::int32_t kMaxPoints = 1'000'000;
  constexpr std::int64_t kMinPointRecordBits = 24;
  SectionSymbol out;
  out.section_flags = e::detail::read_bs(r);
  out.first_handle = r.read_handle();
  out.scale = r.read_bit_double();
  out.second_handle = r.read_handle();
  out.first_view_flags = e::detail::read_bs(r);
  out.second_view_flags = e::detail::read_bs(r);
  out.first_count = static_cast<std::uint32_t>(r.read_bit_long());
  out.second_count = static_cast<std::uint32_t>(r.read_bit_long());
  const std::int32_t n = r.read_bit_long();
  // The count is stored as read, even when it is out of range, but only a count inside the limit
  // goes on to read points.
  out.third_count = static_cast<std::uint32_t>(n);
  if (n < 0 || n > kMaxPoints) return std::nullopt;
  e::detail::reserve_items(out.points, n, kMinPointRecordBits, r);
  for (std::int32_t k = 0; e::detail::more_items(r, k, n); ++k) {
    SectionSymbolPoint p;
    p.point = r.read_3bit_double();
    p.value = r.read_bit_double();
    p.label = r.read_text();
    p.second_point = r.read_3bit_double();
    p.flags = r.read_byte();
    out.points.push_back(std::move(p));
  }
  // The start and end come from the x and y of the first and last points, and the values from the
  // y of their second points. The label is the first non-empty one. For example, points 0, 1 and 2
  // with an empty first label give start (0, 1), end (2, 1), values 10 and 12, and label "A".
  if (!out.points.empty()) {
    const SectionSymbolPoint& first = out.points.front();
    const SectionSymbolPoint& last = out.points.back();
    out.start_point = {first.point.x, first.point.y};
    out.end_point = {last.point.x, last.point.y};
    out.start_value = first.second_point.y;
    out.end_value = last.second_point.y;
    for (const SectionSymbolPoint& p : out.points) {
      if (!p.label.empty()) {
        out.label = p.label;
        break;
      }
    }
  }
  return out;
}

// Two handles, a flag short, three raw 2D points and two raw doubles, read in stream order with no
// count or range checks.
ViewBorder read_view_border(DwgMergedReader& r) {
  ViewBorder out;
  out.first_handle = r.read_handle();
  out.second_handle = r.read_handle();
  out.flags = e::detail::read_bs(r);
  out.first_corner = r.read_2raw_double();
  out.second_corner = r.read_2raw_double();
  out.third_point = r.read_2raw_double();
  out.scale = e::detail::read_rd(r);
  out.first_value = e::detail::read_rd(r);
  return out;
}

// These six class names keep their body unread, as an opaque payload.
bool is_wrapper_class(std::string_view name) {
  return name == "PtDbWall" || name == "mcsDbObject" || name == "mcsDbObjectLevelMark" ||
         name == "mcsDbObjectNotePosition" || name == "mcsDbObjectRelationMark" ||
         name == "AcDbProxyEntityWrapper";
}

// A linear scan over fourteen class names. Matching only marks the record as a dynamic-block
// entity; the DXF name then decides what, if anything, is emitted.
bool is_dynamic_block_entity_class(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "AcDbBlockXYGripEntity",           "AcDbBlockFlipGripEntity",
      "AcDbBlockPolarGripEntity",        "AcDbBlockLinearGripEntity",
      "AcDbBlockXYParameterEntity",      "AcDbBlockRotationGripEntity",
      "AcDbBlockFlipParameterEntity",    "AcDbBlockPointParameterEntity",
      "AcDbBlockVisibilityGripEntity",   "AcDbBlockLinearParameterEntity",
      "AcDbBlockRotationParameterEntity", "AcDbBlockAlignmentParameterEntity",
      "AcDbBlockBasepointParameterEntity", "AcDbBlockVisibilityParameterEntity"};
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return false;
}

// The DXF name of the class when the class table gives one, else the class name.
std::string class_entity_name(const EntityArm& arm, const std::string& class_name) {
  // Assumes `classes` is set; the record's type code is the key into both name maps.
  const auto it = arm.context.classes->dxf_names.find(arm.type);
  if (it != arm.context.classes->dxf_names.end()) return it->second;
  return class_name;
}

// Entities of a class number, told apart by the class name; false leaves the record to the
// unknown-entity arm.
bool class_named_arm(EntityArm& arm) {
  const auto found = arm.context.classes->class_names.find(arm.type);
  if (found == arm.context.classes->class_names.end()) return false;
  const std::string& name = found->second;
  // Names shorter than 8 or longer than 41 characters go straight to the unknown-entity arm.
  // "PtDbWall", at 8 characters, is the shortest name checked below.
  if (name.size() < 8 || name.size() > 41) return false;
  if (name == "AcDbViewBorder") {
    arm.emit(read_view_border(arm.r));
    return true;
  }
  if (name == "AcDbSectionSymbol") {
    arm.emit(read_section_symbol(arm.r).value_or(SectionSymbol{}));
    return true;
  }
  if (name == "CAcLayoutPrintConfig" || name == "mcsDbObjectFormat") {
    // The merged bytes are copied before read_layout_print_config advances the reader, so both
    // payloads keep the whole record alongside the handle-stream bit count.
    std::vector<std::uint8_t> bytes = arm.r.raw_merged_data();
    const std::uint64_t bits = arm.handle_stream_bits(bytes.size());
    const std::uint8_t version = arm.chunk.document_version.byte();
    if (name == "mcsDbObjectFormat") {
      FormatPayload payload;
      payload.raw_data = std::move(bytes);
      payload.handle_stream_bits = bits;
      payload.raw_version = version;
      arm.emit_payload(std::move(payload));
      return true;
    }
    LayoutPrintConfigPayload payload = e::read_layout_print_config(arm.r);
    payload.raw_data = std::move(bytes);
    payload.handle_stream_bits = bits;
    payload.raw_version = version;
    arm.emit_payload(std::move(payload));
    return true;
  }
  if (is_wrapper_class(name)) {
    // The unread main bits and the trailing references are kept relative to the record's own
    // handle. The emitted payload carries the DXF name, falling back to the class name, together
    // with the class name itself.
    OpaquePayload rest = read_opaque_payload(arm.r, arm.common.handle);
    arm.emit_payload(ClassEntityPayload{class_entity_name(arm, name), name, {},
                                        std::move(rest.payload), std::move(rest.references)});
    return true;
  }
  if (name == "AcDbBlockAngularConstraintParameterEntity") {
    // A body that does not fit the layout leaves the record to the unknown-entity arm.
    auto payload = object_reader::dynamic_block::read_dynamic_block_record(
        arm.r, "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
    if (!payload) return false;
    arm.emit_payload(std::move(*payload));
    return true;
  }
  if (is_dynamic_block_entity_class(name)) {
    // An arm that takes the record but finds no entity for the DXF name emits nothing and still
    // returns true. For example, an unknown grip DXF name yields no entity and no failure.
    if (auto payload = DynamicBlockData::empty_entity_from_dxf_name(class_entity_name(arm, name))) {
      arm.emit_payload(std::move(*payload));
    }
    return true;
  }
  return false;
}

}  // namespace

bool decode_own_code_arm(EntityArm& arm) {
  DwgMergedReader& r = arm.r;
  const std::uint16_t type = arm.type;
  switch (type) {
    // Viewport and helix records read on from the reader themselves; most other arms convert what
    // a record reader returns.
    case kTypeViewport:
      arm.emit(viewport_from(r, arm.family()));
      return true;
    case kTypeOle2frame:
      arm.emit(ole2frame_from(e::read_ole2frame(r, arm.family())));
      return true;
    case kTypeOleframe:
      arm.emit_payload(e::read_ole_frame(r, arm.family()));
      return true;
    case kTypeAcadProxyEntity:
      // A record without graphics passes an empty byte vector.
      arm.emit_payload(e::read_proxy_entity(r, arm.family(), arm.release(),
                                            arm.data.graphics.value_or(std::vector<std::uint8_t>{}),
                                            arm.common.handle));
      return true;
    case kTypePointCloudEx:
      arm.emit_payload(e::read_point_cloud_ex(r));
      return true;
    case kTypePointCloud:
      arm.emit_payload(e::read_point_cloud(r, arm.release()));
      return true;
    case kTypeCoordinationModel:
      arm.emit_payload(e::read_coordination_model(r));
      return true;
    case kTypeSectionObject:
      arm.emit_payload(e::read_section_object(r));
      return true;
    case kTypeLight:
      arm.emit(light_from(e::read_light(r, arm.context.lighting_units_two)));
      return true;
    case kTypeHelix:
      arm.emit(helix_from(r, arm.release()));
      return true;
    case kTypeDgnUnderlay:
    case kTypeDwfUnderlay:
    case kTypePdfUnderlay: {
      // The kind is the distance from the PDF code, so PDF gives 0 and the other two underlays
      // count up from it in the order their codes sit below it.
      const auto kind = static_cast<std::uint8_t>(kTypePdfUnderlay - type);
      arm.emit(underlay_from(e::read_underlay(r), kind));
      return true;
    }
    case kTypeNurbSurface:
    case kTypeSweptSurface:
    case kTypeRevolvedSurface:
    case kTypeLoftedSurface:
    case kTypeExtrudedSurface:
    case kTypePlaneSurface:
    case kTypeSurface: {
      // Subtracting the type code from kTypeSurface gives 0 for SURFACE, counting up to the NURBS
      // surface. The ds flag from the common part is passed on to read_surface.
      const std::uint32_t kind = kTypeSurface - type;
      const bool ds = arm.common.ds_data_flag != 0;
      arm.emit(surface_from(e::read_surface(r, arm.family(), arm.release(), ds, kind), kind,
                            arm.release()));
      return true;
    }
    case kTypeWipeout:
      arm.emit(wipeout_from(e::read_raster_image(r, arm.family())));
      return true;
    case kTypeImage:
      arm.emit(raster_image_from(e::read_raster_image(r, arm.family())));
      return true;
    // Codes not named here, including class numbers, are tried by class name.
    default:
      return class_named_arm(arm);
  }
}

}  // namespace draftkit::dwg
