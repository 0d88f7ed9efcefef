// Tables (ACAD_TABLE): rows, columns and cells with their values, styles and borders, merged
// ranges and break data. The same records make up the table-content and field objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The typed value of a cell, a custom-data item or a FIELD object.
struct CellValue {
  std::uint32_t flags = 0;  // bit 0 = empty
  std::uint32_t raw_data_type = 0;
  std::uint32_t data_type = 0;  // 1, 2, 4, ..., 512, else 0
  double number = 0.0;
  Vector3 point;
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::optional<Handle> handle;
  std::uint32_t size = 0;
  std::uint32_t raw_unit_type = 0;
  std::uint8_t unit_type = 0;  // 1, 2, 4, ..., 32, else 0
  std::string format_string;
  std::string value_string;
};

struct CellBorder {
  std::optional<Handle> line_type_handle;
  double double_line_spacing = 0.0;
  LineWeight line_weight;  // by layer
  Color color = Color::by_block();
  std::uint32_t flags = 0;       // property override flags
  std::uint16_t line_style = 1;  // 1 single, 2 double
  bool visible = false;          // as the DWG readers store it
  bool hidden = false;           // as the DXF readers store it
};

struct EdgeBorder {
  std::uint32_t edge = 0;  // edge mask (16 or 32)
  CellBorder border;
};

// The content-format part shared by cell styles and cell contents.
struct ContentFormat {
  std::optional<Handle> text_style_handle;
  std::string text_style_name;
  std::string value_format_string;
  double rotation = 0.0;
  double block_scale = 1.0;
  double text_height = 0.18;
  Color content_color = Color::by_block();
  std::uint32_t property_override_flags = 0;
  std::uint32_t property_flags = 0;
  std::uint32_t value_data_type = 0;
  std::uint32_t value_unit_type = 0;
  std::uint32_t alignment = 0;
};

struct CellStyle {
  std::uint32_t style_type = 1;  // 1..5
  std::uint32_t property_mask = 0;
  std::uint32_t property_override_flags = 0;
  std::uint32_t merge_flags = 0;
  Color background_color = Color::by_block();
  bool background_filled = false;
  std::uint32_t content_layout = 1;  // DXF 93 of a table format
  std::uint32_t table_flags = 0;     // DXF 171 of a table format
  std::uint32_t cell_alignment = 0;
  ContentFormat format;
  std::string second_text;  // never set by the DWG readers
  std::uint16_t margin_flags = 0;
  std::array<double, 6> margins{0.06, 0.06, 0.06, 0.06, 0.0, 0.0};
  std::uint32_t border_edge_mask = 0;
  std::array<CellBorder, 4> borders;  // edges 1, 2, 4, 8 (left, top, right, bottom)
  std::vector<EdgeBorder> extra_borders;
  std::uint8_t legacy_marker = 0;  // set by the older ACAD_TABLE layout
};

struct TableAttribute {
  std::string value;
  Handle attribute_definition_handle;
  std::uint32_t index = 0;
};

struct CellContentGeometry {
  Vector3 first_point;
  Vector3 second_point;
  std::array<double, 4> extents{};
  std::uint32_t flags = 0;
};

struct CellContent {
  std::uint8_t content_type = 0;  // 1 value, 2 field, 4 block, 0 other
  CellValue value;
  std::optional<Handle> field_handle;
  std::optional<Handle> block_record_handle;
  std::vector<TableAttribute> attributes;
  ContentFormat format;
  std::optional<CellContentGeometry> geometry;
  std::string text;  // filled by the older ACAD_TABLE layout
};

struct TableCustomData {
  std::string name;
  CellValue value;
};

struct TableCell {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(TableCell);

  std::uint8_t cell_type = 1;  // 1 text, 2 block
  std::uint8_t edge_flags = 0;
  std::uint32_t cell_flags = 0;
  bool auto_fit = false;
  // The merge settings the older ACAD_TABLE layout stores in each cell, kept as read; the spans
  // below come from the merged ranges.
  bool merged_value = false;
  std::int32_t merged_width = 0;
  std::int32_t merged_height = 0;
  std::uint32_t column_span = 1;
  std::uint32_t row_span = 1;
  // Inside a merged range but not its top-left cell.
  bool is_merged = false;
  std::uint32_t merge_state = 1;
  std::uint32_t override_flags = 0;
  std::uint16_t virtual_edge = 0;
  double rotation = 0.0;
  double block_scale = 1.0;
  std::optional<Handle> cell_handle;
  std::int32_t legacy_extra = 0;  // the AC1021 extra value of the older layout
  std::optional<CellStyle> cell_style;
  std::uint32_t cell_style_id = 0;
  std::vector<CellContent> contents;
  std::vector<CellBorder> borders;
  std::vector<TableAttribute> attributes;
  std::string tooltip;
  std::uint32_t custom_data_value = 0;
  std::vector<TableCustomData> custom_data;
  bool has_linked_data = false;
  std::optional<Handle> data_link_handle;
  std::uint32_t linked_row_count = 0;
  std::uint32_t linked_column_count = 0;
  std::uint32_t linked_value = 0;
  std::uint32_t state = 0;
  std::uint32_t value_flags = 0;
  std::uint32_t geometry_flags = 0;
  double geometry_width = 0.0;
  double geometry_height = 0.0;
  std::optional<Handle> geometry_handle;
  std::uint32_t geometry_count = 0;
  std::vector<CellContentGeometry> geometries;
  std::optional<CellContentGeometry> geometry;
};

struct TableRow {
  std::optional<CellStyle> cell_style;
  std::vector<TableCell> cells;
  std::vector<TableCustomData> custom_data;
  double height = 0.25;
  std::uint32_t custom_data_value = 0;
  std::uint32_t cell_style_id = 0;
};

struct TableColumn {
  std::optional<CellStyle> cell_style;
  std::string name;
  std::vector<TableCustomData> custom_data;
  double width = 2.5;
  std::uint32_t custom_data_value = 0;
  std::uint32_t cell_style_id = 0;
};

// A merged area, all bounds inclusive.
struct CellRange {
  std::uint64_t first_row = 0;
  std::uint64_t first_column = 0;
  std::uint64_t last_row = 0;
  std::uint64_t last_column = 0;

  friend bool operator==(const CellRange&, const CellRange&) = default;
};

struct TableBreakRange {
  Vector3 position;
  std::int32_t first_row = 0;
  std::int32_t last_row = 0;
};

struct TableBreakData {
  Vector3 position;
  double height = 0.0;
  std::int32_t flags = 0;
  std::vector<TableBreakRange> ranges;
};

// Optional table-wide overrides of the older layout; each list empty until set.
struct TableOverride {
  std::uint32_t flags = 0;
  std::optional<double> horizontal_margin;
  std::optional<double> vertical_margin;
  std::optional<std::int16_t> flow_direction;
  std::optional<bool> title_suppressed;
  std::optional<bool> header_suppressed;
  std::vector<Color> content_colors;
  std::vector<bool> background_fill_flags;
  std::vector<Color> background_colors;
  std::vector<std::int16_t> alignments;
  std::vector<std::string> text_style_names;
  std::vector<double> text_heights;
};

struct BorderColorOverride {
  std::uint32_t flags = 0;
  std::vector<Color> colors;
};

struct BorderLineWeightOverride {
  std::uint32_t flags = 0;
  std::vector<LineWeight> line_weights;
};

struct BorderVisibilityOverride {
  std::uint32_t flags = 0;
  std::vector<bool> visible;
};

struct Table {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Table);

  EntityCommon common;
  std::optional<Handle> table_style_handle;
  std::optional<Handle> block_record_handle;
  // A handle the newer DWG record layout stores ahead of its content, kept as read.
  std::optional<Handle> leading_handle;
  std::string block_name;
  std::optional<CellStyle> cell_style;  // the table's own
  std::string name;
  std::string description;
  std::vector<TableRow> rows;
  std::vector<TableColumn> columns;
  std::vector<TableCustomData> custom_data;
  std::vector<CellRange> merged_ranges;
  TableBreakData break_data;
  std::optional<std::string> style_name;
  std::optional<std::string> data_link_name;
  Vector3 insertion_point;
  Vector3 horizontal_direction = Vector3::unit_x();
  Vector3 normal = Vector3::unit_z();
  std::vector<Handle> reference_handles;
  std::int32_t value_flags = 0;
  std::int16_t data_version = 0;
  std::int16_t flow_direction = 1;
  std::optional<TableOverride> table_override;
  std::optional<BorderColorOverride> border_color_override;
  std::optional<BorderLineWeightOverride> border_line_weight_override;
  std::optional<BorderVisibilityOverride> border_visibility_override;
  std::uint32_t presence_flags = 0;  // which optional parts a DWG record carried
  std::uint32_t version_value = 0;
  bool version_flag = false;
  std::uint8_t flag_byte = 1;

  // `row_count` rows of `column_count` default cells (height 0.25) and `column_count` columns
  // (width 2.5). Callers bound the counts by what their input holds.
  Table(Vector3 insertion_point, std::size_t row_count, std::size_t column_count);

  // The table's merged areas, each valid and listed once: the explicit ranges first, then the
  // spans of the cells, all clamped to the grid.
  std::vector<CellRange> canonical_merged_ranges() const;
  // Makes `ranges` the merged ranges and rewrites every cell's spans and merge mark to match.
  // Ranges may reach past the grid: only existing rows and cells are touched.
  void apply_merged_ranges(std::vector<CellRange> ranges);
  // canonical_merged_ranges() then apply_merged_ranges().
  void normalize_merged_ranges();
};

}  // namespace draftkit
