/*
 * Reads the bodies of several less common entity records from a merged DWG stream reader, filling
 * each payload struct strictly in stream order. Counted lists share one pattern: read_array_count
 * gives the count, reserve_items bounds the reservation by the fewest main-stream bits one item
 * can take, and a loop guarded by more_items reads the items. The version arguments either end a
 * record early or skip single fields. Every read must match the stored layout exactly, since one
 * read too many or too few shifts every later field.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/own_code.h"

#include <utility>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::kMinPointBits;
using detail::more_items;
using detail::reserve_items;

namespace {

// The fewest main-stream bits of a list item, for bounding what a count may reserve: a text is
// at least its BS length inline (nothing before AC1021 would be less), a BL two bits, a
// point-cloud clip its flag, type and an empty vertex count, a crop its byte, two flags, three
// points and an empty vertex count.
constexpr std::int64_t kMinTextBits = 2;
constexpr std::int64_t kMinLongBits = 2;
constexpr std::int64_t kMinCloudClipBits = 5;
constexpr std::int64_t kMinCropBits = 8 + 2 + 3 * kMinPointBits + 2;

// Shared by the crop and section readers. Points are BD triples, so kMinPointBits is the per-item
// bound passed to reserve_items, which sizes the reservation against what the stream could still
// hold.
std::vector<Vector3> read_counted_points(DwgMergedReader& r) {
  std::vector<Vector3> out;
  const std::int64_t count = r.read_array_count();
  reserve_items(out, count, kMinPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_3bit_double());
  return out;
}

// Used for the point-cloud source file names and the crop names; each item is a full text read.
std::vector<std::string> read_counted_texts(DwgMergedReader& r) {
  std::vector<std::string> out;
  const std::int64_t count = r.read_array_count();
  reserve_items(out, count, kMinTextBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_text());
  return out;
}

// The photometric tail of a LIGHT, read only after read_light has seen its presence bit. Its
// fields alternate between BS, BD and one 3BD in a fixed order, so they cannot be regrouped by
// type.
DwgLightPhotometricData read_photometric(DwgMergedReader& r) {
  DwgLightPhotometricData p;
  p.web_file_flag = r.read_bit();
  p.web_file_name = r.read_text();
  p.physical_intensity_method = r.read_bit_short();
  p.physical_intensity = r.read_bit_double();
  p.illuminance_distance = r.read_bit_double();
  p.lamp_color_type = r.read_bit_short();
  p.lamp_color_temperature = r.read_bit_double();
  p.lamp_color_preset = r.read_bit_short();
  p.web_rotation = r.read_3bit_double();
  p.extended_light_shape = r.read_bit_short();
  p.extended_light_length = r.read_bit_double();
  p.extended_light_width = r.read_bit_double();
  p.extended_light_radius = r.read_bit_double();
  p.web_file_type = r.read_bit_short();
  p.web_symmetry = r.read_bit_short();
  p.has_target_grip = r.read_bit_short();
  p.web_flux = r.read_bit_double();
  // The five web angles are consecutive BDs that fill the fixed array in index order.
  for (double& angle : p.web_angles) angle = r.read_bit_double();
  p.glyph_display_type = r.read_bit_short();
  return p;
}

// A type of 3 is a polygon with a counted list of raw 2D vertices. Any other type stores exactly
// two raw points.
PointCloudClip read_cloud_clip(DwgMergedReader& r) {
  PointCloudClip clip;
  clip.inverted = r.read_bit();
  clip.type = r.read_bit_short();
  if (clip.type == 3) {
    const std::int64_t count = r.read_array_count();
    // 128 bits per vertex: two raw doubles of 64 bits each.
    reserve_items(clip.vertices, count, 128, r);
    for (std::int64_t k = 0; more_items(r, k, count); ++k) {
      clip.vertices.push_back(r.read_2raw_double());
    }
  } else {
    // Reading the first point into a local makes it plain that it becomes vertex 0 and the second
    // raw pair vertex 1.
    const Vector2 first = r.read_2raw_double();
    clip.vertices = {first, r.read_2raw_double()};
  }
  // Only type 1 carries a z range, and it follows the vertices. For the other types z_min and
  // z_max keep their defaults.
  if (clip.type == 1) {
    clip.z_min = r.read_bit_double();
    clip.z_max = r.read_bit_double();
  }
  return clip;
}

// A crop is its type byte, two flags, a reference point, two vectors and then a counted point
// list. This is the same order that kMinCropBits sums up.
PointCloudExCrop read_crop(DwgMergedReader& r) {
  PointCloudExCrop crop;
  crop.type = r.read_byte();
  crop.inside = r.read_bit();
  crop.inverted = r.read_bit();
  crop.reference_point = r.read_3bit_double();
  crop.first_vector = r.read_3bit_double();
  crop.second_vector = r.read_3bit_double();
  crop.vertices = read_counted_points(r);
  return crop;
}

}  // namespace

DwgLightData read_light(DwgMergedReader& r, bool photometric) {
  DwgLightData d;
  d.class_version = r.read_bit_long();
  d.name = r.read_text();
  d.light_type = r.read_bit_long();
  d.status = r.read_bit();
  d.color = r.main().read_cm_color();
  d.plot_glyph = r.read_bit();
  d.intensity = r.read_bit_double();
  d.position = r.read_3bit_double();
  d.target = r.read_3bit_double();
  d.attenuation_type = r.read_bit_long();
  d.use_attenuation_limits = r.read_bit();
  d.attenuation_start_limit = r.read_bit_double();
  d.attenuation_end_limit = r.read_bit_double();
  d.hotspot_angle = r.read_bit_double();
  d.falloff_angle = r.read_bit_double();
  d.cast_shadows = r.read_bit();
  d.shadow_type = r.read_bit_long();
  d.shadow_map_size = r.read_bit_short();
  d.shadow_map_softness = r.read_byte();
  d.photometric = photometric;
  if (photometric && r.read_bit()) d.photometric_data = read_photometric(r);
  return d;
}

// Before AC15 the record ends after the size, and only the ambient colour is set, to by layer.
// From AC15 on, the ambient colour starts as by block. That default is kept for AC15 and AC18.
DwgViewportData read_viewport(DwgMergedReader& r, DwgVersion family) {
  DwgViewportData d;
  d.center = r.read_3bit_double();
  d.width = r.read_bit_double();
  d.height = r.read_bit_double();
  if (family < DwgVersion::AC15) {
    d.lighting.ambient_color = Color::by_layer();
    return d;
  }
  d.lighting.ambient_color = Color::by_block();
  d.view_target = r.read_3bit_double();
  d.view_direction = r.read_3bit_double();
  d.twist_angle = r.read_bit_double();
  d.view_height = r.read_bit_double();
  d.lens_length = r.read_bit_double();
  d.front_clip_z = r.read_bit_double();
  d.back_clip_z = r.read_bit_double();
  d.snap_angle = r.read_bit_double();
  d.view_center = r.read_2raw_double();
  d.snap_base = r.read_2raw_double();
  d.snap_spacing = r.read_2raw_double();
  d.grid_spacing = r.read_2raw_double();
  d.circle_sides = r.read_bit_short();
  // grid_major is stored only from AC21, between the circle sides and the frozen layer count.
  if (family >= DwgVersion::AC21) d.grid_major = r.read_bit_short();
  d.frozen_layer_count = r.read_bit_long();
  d.status_flags = r.read_bit_long();
  d.style_sheet = r.read_text();
  d.render_mode = r.read_byte();
  d.ucs_at_origin = r.read_bit();
  d.ucs_per_viewport = r.read_bit();
  d.ucs_origin = r.read_3bit_double();
  d.ucs_x_axis = r.read_3bit_double();
  d.ucs_y_axis = r.read_3bit_double();
  d.ucs_elevation = r.read_bit_double();
  d.ucs_ortho_type = r.read_bit_short();
  if (family >= DwgVersion::AC18) d.shade_plot_mode = r.read_bit_short();
  // From AC21 the read lighting replaces the whole struct, including the by-block ambient colour
  // set above.
  if (family >= DwgVersion::AC21) d.lighting = read_default_lighting(r);
  return d;
}

// Before AC1027 the record ends after the UCS axes. The handles, the intensity settings and the
// clips then keep their defaults.
PointCloudPayload read_point_cloud(DwgMergedReader& r, DxfVersion release) {
  PointCloudPayload d;
  d.class_version = r.read_bit_short();
  d.origin = r.read_3bit_double();
  d.saved_file_name = r.read_text();
  d.source_file_names = read_counted_texts(r);
  d.extents_min = r.read_3bit_double();
  d.extents_max = r.read_3bit_double();
  // The point count is stored as a BLL on the main stream and kept as a signed 64-bit value.
  d.point_count = static_cast<std::int64_t>(r.main().read_bit_long_long());
  d.ucs_name = r.read_text();
  d.ucs_origin = r.read_3bit_double();
  d.ucs_x_axis = r.read_3bit_double();
  d.ucs_y_axis = r.read_3bit_double();
  d.ucs_z_axis = r.read_3bit_double();
  if (release < DxfVersion::AC1027) return d;
  d.definition_handle = r.read_handle();
  d.reactor_handle = r.read_handle();
  d.show_intensity = r.read_bit();
  d.intensity_scheme = r.read_bit_short();
  d.intensity_min = r.read_bit_double();
  d.intensity_max = r.read_bit_double();
  d.intensity_low_threshold = r.read_bit_double();
  d.intensity_high_threshold = r.read_bit_double();
  d.show_clipping = r.read_bit();
  const std::int64_t clips = r.read_array_count();
  reserve_items(d.clips, clips, kMinCloudClipBits, r);
  for (std::int64_t k = 0; more_items(r, k, clips); ++k) d.clips.push_back(read_cloud_clip(r));
  return d;
}

// flags, shorts and the fixed arrays are filled in interleaved stream order: flag 0 before the
// handles, flags 1 and 2 after the name, short 0 before the texts, shorts 1 and 2 after the
// integers, and flags 3 to 5 last.
PointCloudExPayload read_point_cloud_ex(DwgMergedReader& r) {
  PointCloudExPayload d;
  d.class_version = r.read_bit_short();
  d.extents_min = r.read_3bit_double();
  d.extents_max = r.read_3bit_double();
  d.origin = r.read_3bit_double();
  // The three axis vectors are flattened row by row. For example, the y of axis 1 lands at index 1
  // * 3 + 1 = 4.
  for (int axis = 0; axis < 3; ++axis) {
    const Vector3 v = r.read_3bit_double();
    d.orientation[static_cast<std::size_t>(axis * 3)] = v.x;
    d.orientation[static_cast<std::size_t>(axis * 3 + 1)] = v.y;
    d.orientation[static_cast<std::size_t>(axis * 3 + 2)] = v.z;
  }
  d.flags[0] = r.read_bit();
  d.definition_handle = r.read_handle();
  d.reactor_handle = r.read_handle();
  d.name = r.read_text();
  d.flags[1] = r.read_bit();
  d.flags[2] = r.read_bit();
  const std::int64_t crops = r.read_array_count();
  reserve_items(d.crops, crops, kMinCropBits, r);
  for (std::int64_t k = 0; more_items(r, k, crops); ++k) d.crops.push_back(read_crop(r));
  d.crop_names = read_counted_texts(r);
  // A second counted list of BL values, bounded at two bits each.
  const std::int64_t values = r.read_array_count();
  reserve_items(d.values, values, kMinLongBits, r);
  for (std::int64_t k = 0; more_items(r, k, values); ++k) d.values.push_back(r.read_bit_long());
  d.shorts[0] = r.read_bit_short();
  for (std::string& text : d.texts) text = r.read_text();
  for (double& value : d.reals) value = r.read_bit_double();
  for (std::int32_t& value : d.integers) value = r.read_bit_long();
  d.shorts[1] = r.read_bit_short();
  d.shorts[2] = r.read_bit_short();
  for (std::size_t k = 3; k < 6; ++k) d.flags[k] = r.read_bit();
  return d;
}

// Two counted point lists come back to back, the section vertices and then the back-line vertices.
// The geometry settings handle follows them.
SectionObjectPayload read_section_object(DwgMergedReader& r) {
  SectionObjectPayload d;
  d.state = r.read_bit_long();
  d.flags = r.read_bit_long();
  d.name = r.read_text();
  d.vertical_direction = r.read_3bit_double();
  d.top_height = r.read_bit_double();
  d.bottom_height = r.read_bit_double();
  d.indicator_transparency = r.read_bit_short();
  d.indicator_color = r.main().read_cm_color();
  d.vertices = read_counted_points(r);
  d.back_line_vertices = read_counted_points(r);
  d.geometry_settings_handle = r.read_handle();
  return d;
}

// The transform array is filled with consecutive BDs in index order, and the scale follows it.
CoordinationModelPayload read_coordination_model(DwgMergedReader& r) {
  CoordinationModelPayload d;
  d.flags = r.read_bit_short();
  d.definition_handle = r.read_handle();
  for (double& value : d.transform) value = r.read_bit_double();
  d.scale = r.read_bit_double();
  return d;
}

// The print configuration body is just two BS values, read in order.
LayoutPrintConfigPayload read_layout_print_config(DwgMergedReader& r) {
  LayoutPrintConfigPayload d;
  d.first_value = r.read_bit_short();
  d.second_value = r.read_bit_short();
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
