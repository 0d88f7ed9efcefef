// Body readers of the less common entity records: LIGHT, VIEWPORT, POINTCLOUD, POINTCLOUDEX,
// SECTIONOBJECT, COORDINATION_MODEL and the layout print configuration class.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "draftkit/entities/extended_entity.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/view_lighting.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// The optional trailing part of a LIGHT, present only where the drawing counts light in
// photometric units and the record says it carries it.
struct DwgLightPhotometricData {
  bool web_file_flag = false;
  std::string web_file_name;
  std::int16_t physical_intensity_method = 0;
  double physical_intensity = 0.0;
  double illuminance_distance = 0.0;
  std::int16_t lamp_color_type = 0;
  double lamp_color_temperature = 0.0;
  std::int16_t lamp_color_preset = 0;
  Vector3 web_rotation;
  std::int16_t extended_light_shape = 0;
  double extended_light_length = 0.0;
  double extended_light_width = 0.0;
  double extended_light_radius = 0.0;
  std::int16_t web_file_type = 0;
  std::int16_t web_symmetry = 0;
  std::int16_t has_target_grip = 0;
  double web_flux = 0.0;
  std::array<double, 5> web_angles{};
  std::int16_t glyph_display_type = 0;
};

struct DwgLightData {
  std::int32_t class_version = 0;
  std::string name;
  std::int32_t light_type = 0;
  bool status = false;
  Color color;
  bool plot_glyph = false;
  double intensity = 0.0;
  Vector3 position;
  Vector3 target;
  std::int32_t attenuation_type = 0;
  bool use_attenuation_limits = false;
  double attenuation_start_limit = 0.0;
  double attenuation_end_limit = 0.0;
  double hotspot_angle = 0.0;
  double falloff_angle = 0.0;
  bool cast_shadows = false;
  std::int32_t shadow_type = 0;
  std::int16_t shadow_map_size = 0;
  std::uint8_t shadow_map_softness = 0;
  bool photometric = false;  // the switch handed in
  std::optional<DwgLightPhotometricData> photometric_data;
};

// A VIEWPORT as stored; everything after the size stays zero for AC1012/AC1014.
struct DwgViewportData {
  Vector3 center;
  double width = 0.0;
  double height = 0.0;
  Vector3 view_target;
  Vector3 view_direction;
  double twist_angle = 0.0;
  double view_height = 0.0;
  double lens_length = 0.0;
  double front_clip_z = 0.0;
  double back_clip_z = 0.0;
  double snap_angle = 0.0;
  Vector2 view_center;
  Vector2 snap_base;
  Vector2 snap_spacing;
  Vector2 grid_spacing;
  std::int16_t circle_sides = 0;
  std::int16_t grid_major = 0;
  std::int32_t frozen_layer_count = 0;
  std::int32_t status_flags = 0;
  std::string style_sheet;
  std::uint8_t render_mode = 0;
  bool ucs_at_origin = false;
  bool ucs_per_viewport = false;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis;
  Vector3 ucs_y_axis;
  double ucs_elevation = 0.0;
  std::int16_t ucs_ortho_type = 0;
  std::int16_t shade_plot_mode = 0;
  // Read from AC1021; before, lights off and no type, the ambient colour by block from AC1015
  // and by layer before.
  DwgDefaultLighting lighting{false, 0, 0.0, 0.0, Color{}};
};

// `photometric` is true when the drawing's LIGHTINGUNITS variable is 2.
DwgLightData read_light(DwgMergedReader& r, bool photometric);
DwgViewportData read_viewport(DwgMergedReader& r, DwgVersion family);
PointCloudPayload read_point_cloud(DwgMergedReader& r, DxfVersion release);
PointCloudExPayload read_point_cloud_ex(DwgMergedReader& r);
SectionObjectPayload read_section_object(DwgMergedReader& r);
CoordinationModelPayload read_coordination_model(DwgMergedReader& r);
LayoutPrintConfigPayload read_layout_print_config(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::entities
