// VIEW and VPORT: the same view geometry and render settings, then each record's own fields.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"

namespace draftkit::dwg::object_reader::tables {

namespace {

// Name and entry flags are read by the caller; this reads from the view height to the ambient
// colour. Releases that store no render settings keep the defaults of `DwgViewGeometry`.
DwgViewGeometry read_view_geometry(DwgMergedReader& r, DwgVersion family) {
  DwgViewGeometry g;
  g.view_height = r.read_bit_double();
  g.view_width = r.read_bit_double();
  g.view_center = r.read_2raw_double();
  g.target = r.read_3bit_double();
  g.direction = r.read_3bit_double();
  g.twist_angle = r.read_bit_double();
  g.lens_length = r.read_bit_double();
  g.front_clip = r.read_bit_double();
  g.back_clip = r.read_bit_double();
  g.perspective = r.read_bit();
  g.front_clipping = r.read_bit();
  g.back_clipping = r.read_bit();
  g.front_clip_not_at_eye = r.read_bit();
  // Render mode exists from AC1015 on; before that the field stays as `DwgViewGeometry`
  // initialises it.
  if (family >= DwgVersion::AC15) g.render_mode = r.read_byte();
  // From AC1021 the lighting block follows: a bit, a byte, two BDs and a colour, with the colour
  // taken from the main stream. Older releases keep the table-record defaults: lights on, type 1,
  // zero brightness and contrast, and colour index 250.
  if (family >= DwgVersion::AC21) g.lighting = read_default_lighting(r);
  return g;
}

}  // namespace

// Reads a VIEW record in stream order. The handles come last, and which ones are present depends
// on both the release and the associated-UCS bit, so the conditions must stay in this exact order.
DwgViewData read_view(DwgMergedReader& r, DwgVersion family) {
  DwgViewData d;
  d.name = r.read_text();
  d.flags = read_table_entry_flags(r, family);
  d.view = read_view_geometry(r, family);
  d.paper_space = r.read_bit();
  // Before AC1015 there is no associated-UCS bit, so `associated_ucs` stays false and the UCS
  // handles below are not read either.
  if (family >= DwgVersion::AC15) {
    d.associated_ucs = r.read_bit();
    if (d.associated_ucs) {
      d.ucs_origin = r.read_3bit_double();
      d.ucs_x_axis = r.read_3bit_double();
      d.ucs_y_axis = r.read_3bit_double();
      d.ucs_elevation = r.read_bit_double();
      d.ucs_ortho_view_type = static_cast<std::uint16_t>(r.read_bit_short());
    }
  }
  const bool r2007 = family >= DwgVersion::AC21;
  if (r2007) d.camera_plottable = r.read_bit();
  // The external-reference block handle is present in every release; the AC1021 handles for
  // background, visual style and sun follow it.
  d.xref_block = r.read_handle();
  if (r2007) {
    d.background = r.read_handle();
    d.visual_style = r.read_handle();
    d.sun = r.read_handle();
  }
  if (d.associated_ucs) {
    d.base_ucs = r.read_handle();
    d.named_ucs = r.read_handle();
  }
  // The live-section handle comes last, after the UCS handles, and only from AC1021.
  if (r2007) d.live_section = r.read_handle();
  return d;
}

// Reads a VPORT record: the same start as VIEW, then the viewport's own display, grid and snap
// settings, the release-dependent UCS and grid blocks, and the handles.
DwgVPortData read_vport(DwgMergedReader& r, DwgVersion family) {
  DwgVPortData d;
  d.name = r.read_text();
  d.flags = read_table_entry_flags(r, family);
  d.view = read_view_geometry(r, family);
  d.lower_left = r.read_2raw_double();
  d.upper_right = r.read_2raw_double();
  d.ucs_follow = r.read_bit();
  d.circle_zoom = r.read_bit_short();
  d.fast_zoom = r.read_bit();
  d.ucs_icon_on = r.read_bit();
  d.ucs_icon_at_origin = r.read_bit();
  d.grid_on = r.read_bit();
  d.grid_spacing = r.read_2raw_double();
  d.snap_on = r.read_bit();
  d.snap_style = r.read_bit();
  d.snap_isopair = r.read_bit_short();
  d.snap_rotation = r.read_bit_double();
  d.snap_base = r.read_2raw_double();
  d.snap_spacing = r.read_2raw_double();
  const bool r2000 = family >= DwgVersion::AC15;
  const bool r2007 = family >= DwgVersion::AC21;
  // Unlike VIEW, the UCS fields here are not guarded by a bit: from AC1015 they are always stored,
  // whatever `ucs_per_viewport` reads.
  if (r2000) {
    d.extra_bit = r.read_bit();
    d.ucs_per_viewport = r.read_bit();
    d.ucs_origin = r.read_3bit_double();
    d.ucs_x_axis = r.read_3bit_double();
    d.ucs_y_axis = r.read_3bit_double();
    d.ucs_elevation = r.read_bit_double();
    d.ucs_ortho_type = r.read_bit_short();
  }
  if (r2007) {
    d.grid_flags = r.read_bit_short();
    d.grid_major = r.read_bit_short();
  }
  d.xref_block = r.read_handle();
  if (r2007) {
    d.background = r.read_handle();
    d.visual_style = r.read_handle();
    d.sun = r.read_handle();
  }
  // The viewport stores the named UCS before the base UCS, the reverse of the VIEW order.
  if (r2000) {
    d.named_ucs = r.read_handle();
    d.base_ucs = r.read_handle();
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::tables
