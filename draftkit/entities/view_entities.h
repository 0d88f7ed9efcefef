// The view-related kinds: paper-space viewports, lights, section symbols and view borders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The DXF 90 status word of a viewport decoded bit by bit (bits above 16 are ignored).
struct ViewportStatusFlags {
  bool perspective = false;               // bit 0
  bool front_clipping = false;            // bit 1
  bool back_clipping = false;             // bit 2
  bool ucs_follow = false;                // bit 3
  bool front_clip_not_at_eye = false;     // bit 4
  bool ucs_icon_visible = false;          // bit 5
  // Overlaps fast_zoom: a word with only bit 7 set yields mode 2 and fast_zoom true, so the two
  // fields are not independent.
  std::uint8_t ucs_icon_mode = 0;         // bits 6 and 7 together (0..3)
  bool fast_zoom = false;                 // bit 7
  bool snap = false;                      // bit 8
  bool grid = false;                      // bit 9
  bool isometric_snap = false;            // bit 10
  bool hide_plot = false;                 // bit 11
  bool isopair_top = false;               // bit 12
  bool isopair_right = false;             // bit 13
  bool zoom_locked = false;               // bit 14
  bool on = false;                        // bit 15
  bool non_rectangular_clipping = false;  // bit 16

  // Fills every field from the word. No member keeps the raw value, so bits 17 and above cannot be
  // recovered from the result.
  static ViewportStatusFlags from_bits(std::uint32_t bits);
};

// A paper-space viewport: its placement on the sheet (center, width, height) plus the view, snap,
// grid, clipping, UCS and shading settings it carries.
struct Viewport {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Viewport);

  EntityCommon common;
  std::vector<Handle> frozen_layers;
  std::string style_sheet;
  Vector3 center;  // paper space
  double width = 297.0;
  double height = 210.0;
  Vector3 view_center;
  Vector3 snap_base;
  Vector3 snap_spacing{10.0, 10.0, 0.0};
  Vector3 grid_spacing{10.0, 10.0, 0.0};
  Vector3 view_direction = Vector3::unit_z();
  Vector3 view_target;
  double lens_length = 50.0;
  double front_clip = 0.0;
  double back_clip = 0.0;
  double view_height = 210.0;
  double snap_angle = 0.0;   // radians
  double twist_angle = 0.0;  // radians
  // Like the other Handle fields, this refers to another object rather than holding it.
  Handle clip_boundary_handle;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis = Vector3::unit_x();
  Vector3 ucs_y_axis = Vector3::unit_y();
  Handle named_ucs_handle;
  Handle base_ucs_handle;
  Handle background_handle;
  Handle visual_style_handle;
  Handle shade_plot_handle;
  Handle sun_handle;  // DWG from AC1021
  double ucs_elevation = 0.0;
  double brightness = 0.0;
  double contrast = 0.0;
  double shade_plot_scale = 1.0;
  std::uint32_t ambient_color = 0;
  // Empty and zero are distinct: std::nullopt means no value is held, while 0 is a stored value.
  std::optional<std::int16_t> status_value;  // DXF 68
  std::int16_t viewport_id = 0;              // DXF 69; 0 = not numbered
  std::uint16_t circle_zoom = 1000;
  std::uint16_t ortho_type = 0;
  std::uint16_t shade_plot_mode = 0;
  std::uint16_t grid_major = 5;
  std::uint16_t lighting_type = 1;
  ViewportStatusFlags status;
  bool off_screen = false;
  bool ucs_per_viewport = false;
  // A separate field from status.ucs_icon_visible, which comes from bit 5 of the status word.
  bool ucs_icon_shown = false;
  bool ucs_icon_at_origin = false;
  bool default_lighting = true;
  std::uint8_t render_mode = 0;  // 0..6
};

// The photometric data of a light.
struct LightPhotometricData {
  std::string web_file;
  double lamp_intensity = 0.0;
  double lamp_color_temperature = 0.0;
  double lamp_color_value = 0.0;
  Vector3 web_rotation;
  std::vector<double> extended_values;  // the further reals, in record order
  std::vector<std::int16_t> shorts;     // the 16-bit values, in record order
  bool flag = false;
};

// A light of the kind chosen by light_type (point by default), with attenuation, shadow and
// optional photometric settings.
struct Light {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Light);

  EntityCommon common;
  std::string name;
  // std::nullopt differs from an empty description.
  std::optional<std::string> description;
  std::int32_t class_version = 0;
  std::int32_t attenuation_type = 0;
  std::int32_t shadow_type = 0;
  // On by default, as cast_shadows is.
  bool status = true;
  bool plot_glyph = false;
  bool use_attenuation_limits = false;
  bool cast_shadows = true;
  bool has_photometric_data = false;
  std::uint16_t shadow_map_size = 0;
  std::uint8_t shadow_map_softness = 0;
  double attenuation_start = 0.0;
  double attenuation_end = 0.0;
  double hotspot_angle = 0.0;
  double falloff_angle = 0.0;
  Vector3 position;
  Vector3 target;
  double intensity = 1.0;
  // Colour index 7 by default, set through Color::index.
  Color color = Color::index(7);
  std::int32_t light_type = 2;  // 1 distant, 2 point, 3 spot
  // Stored apart from has_photometric_data; nothing in this struct sets one from the other.
  std::optional<LightPhotometricData> photometric;
};

// One labelled point of a section line, with a second point, a real value and a flag byte.
struct SectionSymbolPoint {
  std::string label;
  Vector3 point;
  double value = 0.0;
  Vector3 second_point;
  std::uint8_t flags = 0;
};

// The section line of a drawing view.
struct SectionSymbol {
  EntityCommon common;
  // The points in stored order. The symbol also carries its own label and two-dimensional start
  // and end points.
  std::vector<SectionSymbolPoint> points;
  std::string label;
  Handle first_handle;
  Handle second_handle;
  double scale = 1.0;
  // Two-dimensional, unlike the three-dimensional points of each SectionSymbolPoint.
  Vector2 start_point;
  Vector2 end_point;
  double start_value = 0.0;
  double end_value = 0.0;
  std::uint32_t first_count = 0;
  std::uint32_t second_count = 0;
  std::uint32_t third_count = 0;
  std::uint16_t first_view_flags = 0;
  std::uint16_t second_view_flags = 0;
  std::uint16_t section_flags = 0;
};

// The border of a drawing view.
struct ViewBorder {
  EntityCommon common;
  // Three 2D points describe the border: two corners and a third point.
  Vector2 first_corner;
  Vector2 second_corner;
  Vector2 third_point;
  double scale = 1.0;
  double first_value = 0.0;
  double second_value = 0.0;
  double third_value = 0.0;
  double fourth_value = 0.0;
  Handle first_handle;
  Handle second_handle;
  std::uint16_t flags = 0;
};

}  // namespace draftkit
