/*
 * Decodes PLOTSETTINGS and LAYOUT bodies field by field in stored order. A layout body opens with
 * the same plot settings, so read_layout first calls read_plot_settings_data and then reads its
 * own part. The DWG family decides which optional fields are present, and any field a family lacks
 * keeps its struct default.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/plot_settings_readers.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::read_bs;

DwgPlotSettingsData read_plot_settings_data(DwgMergedReader& r, DwgVersion family) {
  DwgPlotSettingsData d;
  d.page_setup_name = r.read_text();
  d.printer_name = r.read_text();
  d.plot_layout_flags = read_bs(r);
  d.left_margin = r.read_bit_double();
  d.bottom_margin = r.read_bit_double();
  d.right_margin = r.read_bit_double();
  d.top_margin = r.read_bit_double();
  d.paper_width = r.read_bit_double();
  d.paper_height = r.read_bit_double();
  d.paper_size_name = r.read_text();
  d.plot_origin = r.read_2bit_double();
  d.paper_units = read_bs(r);
  d.plot_rotation = read_bs(r);
  d.plot_type = read_bs(r);
  d.window_min = r.read_2bit_double();
  d.window_max = r.read_2bit_double();
  // Only the AC12 and AC15 families hold the plot view name; skipping it in other families keeps
  // the later fields aligned.
  if (family == DwgVersion::AC12 || family == DwgVersion::AC15) d.plot_view_name = r.read_text();
  d.real_world_units = r.read_bit_double();
  d.drawing_units = r.read_bit_double();
  d.style_sheet_name = r.read_text();
  d.scale_type = read_bs(r);
  d.scale_factor = r.read_bit_double();
  d.paper_image_origin = r.read_2bit_double();
  // AC18 adds three shade-plot codes and the plot view handle, and AC21 then adds the visual style
  // handle after them.
  if (family >= DwgVersion::AC18) {
    d.shade_plot_mode = read_bs(r);
    d.shade_plot_resolution_level = read_bs(r);
    d.shade_plot_custom_dpi = read_bs(r);
    d.plot_view = r.read_handle();
  }
  if (family >= DwgVersion::AC21) d.visual_style = r.read_handle();
  return d;
}

DwgLayoutData read_layout(DwgMergedReader& r, DwgVersion family) {
  DwgLayoutData d;
  d.plot_settings = read_plot_settings_data(r, family);
  d.layout_name = r.read_text();
  d.tab_order = read_bs(r);
  d.layout_flags = read_bs(r);
  d.ucs_origin = r.read_3bit_double();
  // The limits are raw doubles, unlike the bit-double points around them.
  d.limits_min = r.read_2raw_double();
  d.limits_max = r.read_2raw_double();
  d.insertion_base = r.read_3bit_double();
  d.ucs_x_axis = r.read_3bit_double();
  d.ucs_y_axis = r.read_3bit_double();
  d.elevation = r.read_bit_double();
  d.ortho_view_type = read_bs(r);
  d.extents_min = r.read_3bit_double();
  d.extents_max = r.read_3bit_double();
  std::int64_t count = 0;
  // Before AC18 no count is stored, so count stays 0 and the loop below reads no viewport handles.
  // A count the record cannot hold also comes back as 0: the test with 1,000,000 gets no viewports
  // and an "Invalid DWG array count" message.
  if (family >= DwgVersion::AC18) count = r.read_array_count();
  d.viewport_count = static_cast<std::int32_t>(count);
  // The four layout handles sit between the count and the viewport handles, so they are read
  // whatever the count was.
  d.paper_space_block = r.read_handle();
  d.last_active_viewport = r.read_handle();
  d.base_ucs = r.read_handle();
  d.named_ucs = r.read_handle();
  entities::detail::reserve_items(d.viewports, count, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) d.viewports.push_back(r.read_handle());
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
