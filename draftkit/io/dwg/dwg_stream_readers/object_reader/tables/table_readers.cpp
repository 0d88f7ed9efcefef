/*
 * Reads the simpler DWG table records (layer, text style, UCS, VX entry and APPID) and the block
 * and VX control objects, each as a straight run of reads from a DwgMergedReader in the order its
 * family stores them. read_table_entry_flags decodes the entry-flag prefix that follows a record's
 * name, and most readers here call it right after reading the name. Handle lists go through
 * read_handles, which passes the count to reserve_items and more_items together with
 * kMinHandleBits. kMinHandleBits is the least space one handle takes. read_vx_table_record has no
 * family parameter and always reads the three-field flag form.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/types/line_weight.h"

namespace draftkit::dwg::object_reader::tables {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::reserve_items;

// A handle reference takes at least its code byte.

bool is_256(std::int16_t xref_index) {
  // Only whether the xref index equals 256 is kept; any other value, including 0, gives false.
  return xref_index == 256;
}

// Reads up to `count` handles; the loop continues only while more_items allows it.
std::vector<Handle> read_handles(DwgMergedReader& r, std::int64_t count) {
  std::vector<Handle> out;
  reserve_items(out, count, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_handle());
  return out;
}

}  // namespace

// Up to AC18 the flags are a flag64 bit, the xref index as a BS and a dependent bit. Later
// releases store only the BS, and both flags come from it, so BS 256 sets xref_index_is_256 and
// xref_dependent together.
DwgTableEntryFlags read_table_entry_flags(DwgMergedReader& r, DwgVersion family) {
  DwgTableEntryFlags f;
  if (family <= DwgVersion::AC18) {
    f.flag64 = r.read_bit();
    f.xref_index_is_256 = is_256(r.read_bit_short());
    f.xref_dependent = r.read_bit();
  } else {
    const bool xref = is_256(r.read_bit_short());
    f.xref_index_is_256 = xref;
    f.xref_dependent = xref;
  }
  return f;
}

DwgLayerData read_layer(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgLayerData d;
  d.name = r.read_text();
  d.xref_dependent = read_table_entry_flags(r, family).xref_dependent;
  // Before AC15 the layer state is four bits, and plotting and line weight are not stored, so they
  // are set to true and 0.
  if (family < DwgVersion::AC15) {
    d.frozen = r.read_bit();
    d.off = r.read_bit();
    d.frozen_in_new_viewports = r.read_bit();
    d.locked = r.read_bit();
    d.plotting = true;
    d.line_weight = 0;
  } else {
    // From AC15 one BS packs the five flags into bits 0 to 4 and a line-weight index into bits 5
    // to 9. For example, w = 48 sets only plotting and gives index (48 >> 5) & 31 = 1.
    const auto w = static_cast<std::uint16_t>(r.read_bit_short());
    d.frozen = (w & 1) != 0;
    d.off = (w & 2) != 0;
    d.frozen_in_new_viewports = (w & 4) != 0;
    d.locked = (w & 8) != 0;
    d.plotting = (w & 16) != 0;
    d.line_weight = LineWeight::from_index((w >> 5) & 31u).value;
  }
  d.color = r.read_cm_color_with_names();
  d.xref_block = r.read_handle();
  if (family >= DwgVersion::AC15) d.plot_style = r.read_handle();
  if (family >= DwgVersion::AC21) d.material = r.read_handle();
  d.linetype = r.read_handle();
  // This handle depends on the release rather than the family: it is read for AC1027 and later.
  if (release >= DxfVersion::AC1027) d.trailing = r.read_handle();
  return d;
}

DwgTextStyleData read_text_style(DwgMergedReader& r, DwgVersion family) {
  DwgTextStyleData d;
  d.name = r.read_text();
  d.xref_dependent = read_table_entry_flags(r, family).xref_dependent;
  d.vertical = r.read_bit();
  d.shape_file = r.read_bit();
  d.fixed_height = r.read_bit_double();
  d.width_factor = r.read_bit_double();
  d.oblique_angle = r.read_bit_double();
  d.generation_flags = r.read_byte();
  d.last_height = r.read_bit_double();
  d.font_file = r.read_text();
  d.big_font_file = r.read_text();
  d.xref_block = r.read_handle();
  return d;
}

DwgUcsData read_ucs(DwgMergedReader& r, DwgVersion family) {
  DwgUcsData d;
  d.name = r.read_text();
  d.flags = read_table_entry_flags(r, family);
  d.origin = r.read_3bit_double();
  d.x_direction = r.read_3bit_double();
  d.y_direction = r.read_3bit_double();
  // Before AC15 the UCS ends with the xref block handle; elevation, the ortho fields and the two
  // UCS handles stay at their defaults.
  if (family < DwgVersion::AC15) {
    d.xref_block = r.read_handle();
    return d;
  }
  d.elevation = r.read_bit_double();
  d.ortho_view_type = static_cast<std::uint16_t>(r.read_bit_short());
  d.ortho_type = static_cast<std::uint16_t>(r.read_bit_short());
  d.xref_block = r.read_handle();
  d.base_ucs = r.read_handle();
  d.named_ucs = r.read_handle();
  return d;
}

DwgVxTableRecordData read_vx_table_record(DwgMergedReader& r) {
  DwgVxTableRecordData d;
  d.name = r.read_text();
  d.flags.flag64 = r.read_bit();
  d.flags.xref_index_is_256 = is_256(r.read_bit_short());
  d.flags.xref_dependent = r.read_bit();
  d.on = r.read_bit();
  d.xref_block = r.read_handle();
  d.viewport_entity = r.read_handle();
  d.previous_vx = r.read_handle();
  return d;
}

DwgBlockControlData read_block_control(DwgMergedReader& r) {
  DwgBlockControlData d;
  const std::int64_t count = r.read_array_count();
  d.entry_count = static_cast<std::int32_t>(count);  // the guard keeps it within BL range
  d.entries = read_handles(r, count);
  d.model_space = r.read_handle();
  d.paper_space = r.read_handle();
  return d;
}

DwgVxControlData read_vx_control(DwgMergedReader& r) {
  DwgVxControlData d;
  const std::int16_t count = r.read_bit_short();
  // A negative BS is clamped to 0, so both entry_count and read_handles see a count of zero or
  // more.
  d.entry_count = count < 0 ? std::int16_t{0} : count;
  d.entries = read_handles(r, d.entry_count);
  return d;
}

DwgAppIdData read_appid(DwgMergedReader& r, DwgVersion family) {
  DwgAppIdData d;
  d.name = r.read_text();
  d.flags = read_table_entry_flags(r, family);
  // One byte read between the flags and the xref handle, stored unchanged.
  d.unknown_byte = r.read_byte();
  d.xref_block = r.read_handle();
  return d;
}

}  // namespace draftkit::dwg::object_reader::tables
