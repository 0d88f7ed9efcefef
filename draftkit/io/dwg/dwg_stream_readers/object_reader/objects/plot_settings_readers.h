// Body readers of the page-setup objects: PLOTSETTINGS, and LAYOUT, which opens with the same
// plot settings and goes on with its own layout part.
//
// Each takes the record's merged reader standing just after the common non-entity data and the
// drawing's layout family, reads in file order and never fails: short data read as zeros and a
// viewport count the record cannot hold gives no viewports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::objects {

struct DwgPlotSettingsData {
  std::string page_setup_name;
  std::string printer_name;
  std::uint16_t plot_layout_flags = 0;
  double left_margin = 0.0;
  double bottom_margin = 0.0;
  double right_margin = 0.0;
  double top_margin = 0.0;
  double paper_width = 0.0;
  double paper_height = 0.0;
  std::string paper_size_name;
  Vector2 plot_origin;
  std::uint16_t paper_units = 0;
  std::uint16_t plot_rotation = 0;
  std::uint16_t plot_type = 0;
  Vector2 window_min;
  Vector2 window_max;
  std::string plot_view_name;  // only AC1012 to AC1015 store it
  double real_world_units = 0.0;
  double drawing_units = 0.0;
  std::string style_sheet_name;
  std::uint16_t scale_type = 0;
  double scale_factor = 0.0;
  Vector2 paper_image_origin;
  std::uint16_t shade_plot_mode = 0;
  std::uint16_t shade_plot_resolution_level = 0;
  std::uint16_t shade_plot_custom_dpi = 0;
  Handle plot_view;     // from AC1018
  Handle visual_style;  // from AC1021
};

struct DwgLayoutData {
  DwgPlotSettingsData plot_settings;
  std::string layout_name;
  std::uint16_t tab_order = 0;
  std::uint16_t layout_flags = 0;
  Vector3 ucs_origin;
  Vector2 limits_min;
  Vector2 limits_max;
  Vector3 insertion_base;
  Vector3 ucs_x_axis;
  Vector3 ucs_y_axis;
  double elevation = 0.0;
  std::uint16_t ortho_view_type = 0;
  Vector3 extents_min;
  Vector3 extents_max;
  std::int32_t viewport_count = 0;  // from AC1018
  Handle paper_space_block;
  Handle last_active_viewport;
  Handle base_ucs;
  Handle named_ucs;
  std::vector<Handle> viewports;
};

DwgPlotSettingsData read_plot_settings_data(DwgMergedReader& r, DwgVersion family);
DwgLayoutData read_layout(DwgMergedReader& r, DwgVersion family);

}  // namespace draftkit::dwg::object_reader::objects
