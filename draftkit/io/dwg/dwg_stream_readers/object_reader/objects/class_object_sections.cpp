// Data links and data tables; the section manager, section settings and the section and detail
// view styles.
#include <algorithm>
#include <limits>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_parts.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects::class_object_parts {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::read_bs;
using entities::detail::reserve_items;

using SectionObj = ClassObjectData;

// Section settings keep at most this many type settings; the rest of a longer list stays unread.
constexpr std::int64_t kMaxSectionTypeSettings = 4;

SectionObj::DataLink read_data_link(DwgMergedReader& r) {
  SectionObj::DataLink out;
  for (std::string& text : out.texts) text = r.read_text();
  for (std::uint32_t& value : out.ints) value = read_bl(r);
  for (std::uint16_t& value : out.shorts) value = read_bs(r);
  out.int_4 = read_bl(r);
  out.text_5 = r.read_text();
  const std::int64_t n = guarded_count(r);
  reserve_items(out.custom_data, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    DataLinkCustomData entry;
    entry.handle = r.read_handle();
    entry.text = r.read_text();
    out.custom_data.push_back(std::move(entry));
  }
  out.handle = r.read_handle();
  return out;
}

// Column types 1 to 4 select an int, a real, a text or a 3D point, and every other type reads a
// handle; read_data_table lets only 1 to 5 through, so in practice that means type 5. Only the
// field for the chosen type is set and the others keep their defaults, as the test's int_value
// check on a text cell shows.
DataTableValue read_data_table_cell(DwgMergedReader& r, std::int32_t column_type) {
  DataTableValue cell;
  switch (column_type) {
    case 1: cell.int_value = r.read_bit_long(); break;
    case 2: cell.real_value = r.read_bit_double(); break;
    case 3: cell.text_value = r.read_text(); break;
    case 4: cell.point_value = r.read_3bit_double(); break;
    default: cell.handle_value = r.read_handle(); break;
  }
  return cell;
}

// None when the cell count does not pass the guard or a column has a type no cell has.
std::optional<DataTable> read_data_table(DwgMergedReader& r) {
  // The header is the flags, the column count, the row count and then the name; the name is read
  // only after the cell total has passed its check.
  DataTable out;
  out.flags = r.read_bit_short();
  const std::int64_t columns = guarded_count(r);
  const std::int64_t rows = guarded_count(r);
  // Saturated: a product past the 64-bit range is rejected like any other too-large count.
  const std::int64_t cells = rows != 0 && columns > std::numeric_limits<std::int64_t>::max() / rows
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : columns * rows;
  // check_array_count must hand the total back unchanged for the table to be kept; any other
  // result drops the whole object.
  if (r.check_array_count(cells) != cells) return std::nullopt;
  out.row_count = static_cast<std::int32_t>(rows);
  out.name = r.read_text();
  reserve_items(out.columns, columns, 2, r);
  for (std::int64_t k = 0; more_items(r, k, columns); ++k) {
    DataTableColumn column;
    column.cell_type = r.read_bit_long();
    // A type outside 1 to 5 drops the whole table rather than that one column, so the test's types
    // 0 and 6 both give no object.
    if (column.cell_type < 1 || column.cell_type > 5) return std::nullopt;
    column.name = r.read_text();
    // Each column holds one value per row, and every cell in it is read with that column's type.
    const std::int64_t n = r.check_array_count(rows);
    reserve_items(column.values, n, 2, r);
    for (std::int64_t j = 0; more_items(r, j, n); ++j) {
      column.values.push_back(read_data_table_cell(r, column.cell_type));
    }
    out.columns.push_back(std::move(column));
  }
  return out;
}

// The short count is checked first, then kept in value as a 16-bit number and used as the handle
// count. For the test's 0x8000 the check reports "Invalid DWG array count" and the list stays
// empty, but the object itself is still returned.
SectionObj::SectionManager read_section_manager(DwgMergedReader& r) {
  SectionObj::SectionManager out;
  out.flag = r.read_bit();
  const std::int64_t n = r.check_array_count(r.read_bit_short());
  out.value = static_cast<std::uint16_t>(n);
  reserve_items(out.section_handles, n, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    out.section_handles.push_back(r.read_handle());
  }
  return out;
}

// The fields follow a fixed order. The colour comes from the main bit stream through main(), and
// line_weight is read only from the AC15 family on; older files leave it at its default, which the
// AC1014 test sees as 0.
SectionGeometrySettings read_section_geometry(DwgMergedReader& r, DwgVersion family) {
  SectionGeometrySettings out;
  out.section_type = read_bl(r);
  out.geometry = read_bl(r);
  out.flags = read_bl(r);
  out.color = r.main().read_cm_color();
  out.layer_name = r.read_text();
  out.linetype_name = r.read_text();
  out.linetype_scale = r.read_bit_double();
  out.plot_style_name = r.read_text();
  if (family >= DwgVersion::AC15) out.line_weight = read_bl(r);
  out.face_transparency = read_bs(r);
  out.edge_transparency = read_bs(r);
  out.hatch_pattern_type = read_bs(r);
  out.hatch_pattern_name = r.read_text();
  out.hatch_angle = r.read_bit_double();
  out.hatch_scale = r.read_bit_double();
  out.hatch_spacing = r.read_bit_double();
  return out;
}

// Layout: section type, generation options, a counted list of source handles, the destination
// block handle and file name, and then a counted list of full geometry records for this family.
SectionTypeSettings read_section_type_settings(DwgMergedReader& r, DwgVersion family) {
  SectionTypeSettings out;
  out.section_type = read_bl(r);
  out.generation_options = read_bl(r);
  const std::int64_t sources = guarded_count(r);
  reserve_items(out.source_handles, sources, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, sources); ++k) {
    out.source_handles.push_back(r.read_handle());
  }
  out.destination_block_handle = r.read_handle();
  out.destination_file_name = r.read_text();
  const std::int64_t geometry = guarded_count(r);
  reserve_items(out.geometry_settings, geometry, 16, r);
  for (std::int64_t k = 0; more_items(r, k, geometry); ++k) {
    out.geometry_settings.push_back(read_section_geometry(r, family));
  }
  return out;
}

SectionObj::SectionSettings read_section_settings(DwgMergedReader& r, DwgVersion family) {
  SectionObj::SectionSettings out;
  out.section_type = read_bl(r);
  // The cap means a stored count of 6, as in the test, reads 4 entries and returns with the stream
  // just past the fourth.
  const std::int64_t n = std::min(guarded_count(r), kMaxSectionTypeSettings);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    out.type_settings.push_back(read_section_type_settings(r, family));
  }
  return out;
}

// This is the shared head of both view styles. The display name and style flags are read only when
// the version is exactly AC1032; any other DxfVersion leaves them at their defaults, which the
// AC1027 test sees as an empty name and 0.
ViewStyleBase read_view_style_base(DwgMergedReader& r, DxfVersion version) {
  ViewStyleBase out;
  out.class_version = read_bs(r);
  out.description = r.read_text();
  out.flag = r.read_bit();
  if (version == DxfVersion::AC1032) {
    out.display_name = r.read_text();
    out.style_flags = read_bl(r);
  }
  return out;
}

// After the base come groups for the identifier, arrow symbol, boundary line, view label,
// connection line and border line, ending with the model-edge byte. Every colour is read from the
// main bit stream, while handles, texts and numbers go through the merged reader.
SectionObj::DetailViewStyle read_detail_view_style(DwgMergedReader& r, DxfVersion version) {
  SectionObj::DetailViewStyle out;
  out.base = read_view_style_base(r, version);
  DwgBitReader& main = r.main();
  out.detail_class_version = read_bs(r);
  out.flags = read_bl(r);
  out.identifier_style_handle = r.read_handle();
  out.identifier_color = main.read_cm_color();
  out.identifier_height = r.read_bit_double();
  out.identifier_exclude_characters = r.read_text();
  out.identifier_offset = r.read_bit_double();
  out.identifier_placement = r.read_byte();
  out.arrow_symbol_handle = r.read_handle();
  out.arrow_symbol_color = main.read_cm_color();
  out.arrow_symbol_size = r.read_bit_double();
  out.boundary_line_type_handle = r.read_handle();
  out.boundary_line_weight = read_bl(r);
  out.boundary_line_color = main.read_cm_color();
  out.view_label_text_style_handle = r.read_handle();
  out.view_label_text_color = main.read_cm_color();
  out.view_label_text_height = r.read_bit_double();
  out.view_label_attachment = read_bl(r);
  out.view_label_offset = r.read_bit_double();
  out.view_label_alignment = read_bl(r);
  out.view_label_pattern = r.read_text();
  out.connection_line_type_handle = r.read_handle();
  out.connection_line_weight = read_bl(r);
  out.connection_line_color = main.read_cm_color();
  out.border_line_type_handle = r.read_handle();
  out.border_line_weight = read_bl(r);
  out.border_line_color = main.read_cm_color();
  out.model_edge = r.read_byte();
  return out;
}

// Same base as the detail style, then the identifier, separate start and end arrow handles, the
// plane and bend lines, the view label, the hatch fields, two flags, two int and real pairs, and
// lastly a counted list of angles read as bit doubles.
SectionObj::SectionViewStyle read_section_view_style_body(DwgMergedReader& r, DxfVersion version) {
  SectionObj::SectionViewStyle out;
  out.base = read_view_style_base(r, version);
  DwgBitReader& main = r.main();
  out.section_class_version = read_bs(r);
  out.flags = read_bl(r);
  out.identifier_style_handle = r.read_handle();
  out.identifier_color = main.read_cm_color();
  out.identifier_height = r.read_bit_double();
  out.arrow_start_symbol_handle = r.read_handle();
  out.arrow_end_symbol_handle = r.read_handle();
  out.arrow_symbol_color = main.read_cm_color();
  out.arrow_symbol_size = r.read_bit_double();
  out.identifier_exclude_characters = r.read_text();
  out.arrow_symbol_extension_length = r.read_bit_double();
  out.plane_line_type_handle = r.read_handle();
  out.plane_line_weight = read_bl(r);
  out.plane_line_color = main.read_cm_color();
  out.bend_line_type_handle = r.read_handle();
  out.bend_line_weight = read_bl(r);
  out.bend_line_color = main.read_cm_color();
  out.bend_line_length = r.read_bit_double();
  out.end_line_overshoot = r.read_bit_double();
  out.view_label_text_style_handle = r.read_handle();
  out.view_label_text_color = main.read_cm_color();
  out.view_label_text_height = r.read_bit_double();
  out.view_label_attachment = read_bl(r);
  out.view_label_offset = r.read_bit_double();
  out.view_label_alignment = read_bl(r);
  out.view_label_pattern = r.read_text();
  out.hatch_color = main.read_cm_color();
  out.hatch_background_color = main.read_cm_color();
  out.hatch_pattern = r.read_text();
  out.hatch_scale = r.read_bit_double();
  out.hatch_transparency = read_bl(r);
  out.flag_1 = r.read_bit();
  out.flag_2 = r.read_bit();
  out.int_1 = read_bl(r);
  out.real_1 = r.read_bit_double();
  out.int_2 = read_bl(r);
  out.real_2 = r.read_bit_double();
  const std::int64_t n = guarded_count(r);
  reserve_items(out.angles, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.angles.push_back(r.read_bit_double());
  return out;
}

// Wraps any alternative of the section Value in ClassObjectData; it never returns an empty
// optional.
std::optional<ClassObjectData> wrap_section(SectionObj::Value value) {
  return ClassObjectData{std::move(value)};
}

}  // namespace

// Dispatches on kind to one reader. family decides the line-weight rule in section settings, and
// version decides the AC1032 fields of the view styles. Only a rejected data table or a kind
// outside this group gives an empty result.
std::optional<ClassObjectData> read_section_family(DwgMergedReader& r, ClassObjectKind kind,
                                                   DwgVersion family, DxfVersion version) {
  switch (kind) {
    case ClassObjectKind::DataLink: return wrap_section(read_data_link(r));
    case ClassObjectKind::DataTable: {
      std::optional<DataTable> table = read_data_table(r);
      if (!table) return std::nullopt;
      return wrap_section(std::move(*table));
    }
    case ClassObjectKind::SectionManager: return wrap_section(read_section_manager(r));
    case ClassObjectKind::SectionSettings: return wrap_section(read_section_settings(r, family));
    case ClassObjectKind::DetailViewStyle: return wrap_section(read_detail_view_style(r, version));
    case ClassObjectKind::SectionViewStyle:
      return wrap_section(read_section_view_style_body(r, version));
    default: return std::nullopt;
  }
}

}  // namespace draftkit::dwg::object_reader::objects::class_object_parts
