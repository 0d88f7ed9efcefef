// Body readers of DWG tables: the typed cell value, content format and cell style that recur in
// every table record, the table content (shared by TABLECONTENT objects and the newer
// ACAD_TABLE layout) and the ACAD_TABLE entity in both of its layouts.
//
// Each reads from a merged reader standing at the first bit of its piece and leaves it after the
// piece; none fails. Short data reads as zeros with the first message latched in the record's
// streams, and a count the record cannot hold gives an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/table_entities.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/basic.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// A content format as stored; every field is read.
struct DwgContentFormatData {
  std::uint32_t property_override_flags = 0;
  std::uint32_t property_flags = 0;
  std::uint32_t value_data_type = 0;
  std::uint32_t value_unit_type = 0;
  std::string value_format_string;
  double rotation = 0.0;
  double block_scale = 0.0;
  std::uint32_t alignment = 0;
  Color content_color;
  std::optional<Handle> text_style_handle;  // none when the handle read is 0
  double text_height = 0.0;
};

// A typed value. `family` decides whether the value carries flags, a unit type and its two
// strings (AC1021 and later); without `keep_0x200` the data type's 0x200 bit is cleared before it
// selects the layout.
CellValue read_cell_value(DwgMergedReader& r, DwgVersion family, bool keep_0x200);
// The counted text of a string value: code-page bytes before AC1021, UTF-16 from AC1021.
std::string read_value_string(DwgMergedReader& r, DwgVersion family);
DwgContentFormatData read_content_format(DwgMergedReader& r);
// None when the style's data flags are 0.
std::optional<CellStyle> read_table_cell_style(DwgMergedReader& r);

// TABLECONTENT, and the content embedded in a newer-layout ACAD_TABLE.
struct DwgTableContentData {
  std::optional<CellStyle> table_cell_style;
  std::string name;
  std::string description;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::vector<Handle> field_references;  // 0 kept as read
  std::vector<CellRange> merged_ranges;  // as read (negative bounds become 0)
  Handle table_style_handle;
};

DwgTableContentData read_table_content(DwgMergedReader& r, DwgVersion family);

// The table-wide overrides of the older layout; each list has one entry per set bit of its group
// of three (title, header, data row).
struct DwgTableOverrides {
  std::uint32_t mask = 0;
  std::optional<bool> title_suppressed;
  std::optional<bool> header_suppressed;
  std::optional<std::int16_t> flow_direction;
  std::optional<double> horizontal_cell_margin;
  std::optional<double> vertical_cell_margin;
  std::vector<Color> row_text_colors;
  std::vector<bool> fill_none;
  std::vector<Color> fill_colors;
  std::vector<std::int16_t> alignments;
  std::vector<Handle> text_style_handles;
  std::vector<double> text_heights;
};

template <class T>
struct DwgBorderOverrides {
  std::uint32_t mask = 0;
  std::vector<T> values;  // one per set bit 0 to 17
};

// ACAD_TABLE. The older layout (up to AC1021) stores rows, columns and cells in the entity; the
// newer one (AC1024 and later) embeds a whole table content and its break settings.
struct DwgTableData {
  DwgInsertData block_reference;
  DwgTableContentData content;
  std::int32_t table_value_flags = 0;
  Vector3 horizontal_direction;
  std::optional<DwgTableOverrides> table_overrides;
  std::optional<DwgBorderOverrides<Color>> border_colors;
  std::optional<DwgBorderOverrides<LineWeight>> border_line_weights;
  std::optional<DwgBorderOverrides<bool>> border_visibility;
  // The newer layout's values of unsettled meaning, kept as read.
  std::uint8_t leading_byte = 0;
  Handle leading_handle;
  std::int32_t leading_long = 0;
  std::int32_t layout_flag = 0;  // a bit before AC1027, a BL from AC1027
  std::int16_t trailing_short = 0;
  std::int32_t break_options = 0;
  std::int32_t break_flow_direction = 0;
  double break_spacing = 0.0;
  std::vector<TableBreakData> break_heights;
  std::vector<TableBreakRange> break_row_ranges;
};

DwgTableData read_table(DwgMergedReader& r, DwgVersion family, DxfVersion release);

}  // namespace draftkit::dwg::object_reader::entities
