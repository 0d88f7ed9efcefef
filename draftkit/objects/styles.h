// Multiline, table and multileader styles, annotation scales and draw-order tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/objects/object_common.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct MLineStyleElement {
  std::string linetype;
  double offset = 0.0;
  Color color;
  friend bool operator==(const MLineStyleElement&, const MLineStyleElement&) = default;
};

// ObjectType::MLineStyle.
struct MLineStyle {
  // Positions in `flags` and the bits of the style's flag word they come from.
  enum Flag : std::size_t {
    kFillOn = 0,      // bit 1
    kDisplayMiters,   // bit 2
    kStartSquareCap,  // bit 16
    kStartInnerArcs,  // bit 32
    kStartRoundCap,   // bit 64
    kEndSquareCap,    // bit 256
    kEndInnerArcs,    // bit 512
    kEndRoundCap,     // bit 1024
  };
  static constexpr std::array<std::uint16_t, 8> kFlagBits{1, 2, 16, 32, 64, 256, 512, 1024};

  std::string name;
  std::string description;
  std::vector<MLineStyleElement> elements;
  std::array<bool, 8> flags{};
  Handle handle;
  Handle owner;
  double start_angle = 0.0;  // radians
  double end_angle = 0.0;    // radians
  Color fill_color;

  static MLineStyle create(std::string_view name);
  // "Standard": two elements at +0.5 and -0.5, line type "BYLAYER", colour by layer.
  static MLineStyle standard();
  static std::array<bool, 8> flags_from_word(std::uint32_t word) noexcept;
};

// One border of a row cell style.
struct TableCellBorder {
  double double_line_spacing = 0.0;
  LineWeight line_weight = LineWeight::by_block();
  Color color = Color::by_block();
  std::uint32_t property_overrides = 0;
  std::uint16_t border_type = 1;  // 1 single, 2 double
  bool visible = true;
  friend bool operator==(const TableCellBorder&, const TableCellBorder&) = default;
};

// The cell style of one row kind of a table style (data, header, title).
struct RowCellStyle {
  std::optional<Handle> text_style;
  std::string text_style_name;
  std::string format;
  // In the order of the DXF groups 274 to 279 (top, horizontal inside, bottom, left, vertical
  // inside, right).
  std::array<TableCellBorder, 6> borders{};
  double text_height = 0.18;
  std::int16_t alignment = 5;
  Color text_color = Color::index(7);
  Color fill_color = Color::index(7);
  std::int32_t data_type = 512;
  std::int32_t unit_type = 0;
  bool fill_enabled = false;

  // Alignments 1..9 are kept; any other value becomes 5 (middle centre).
  static std::int16_t alignment_from(std::int64_t value) noexcept;
  friend bool operator==(const RowCellStyle&, const RowCellStyle&) = default;
};

// One border entry of a named cell style.
struct TableGridFormat {
  Handle line_type;
  double double_line_spacing = 0.0;
  LineWeight line_weight = LineWeight::by_block();
  Color color = Color::by_block();
  std::uint32_t property_overrides = 0;
  std::uint16_t border_type = 1;
  bool invisible = false;
  std::uint32_t edge_flags =
      0;  // bit 0 top, 1 horizontal inside, 2 bottom, 3 left, 4 vertical inside, 5 right
  friend bool operator==(const TableGridFormat&, const TableGridFormat&) = default;
};

// A cell style of the newer form, held by table styles and cell-style maps.
struct NamedTableCellStyle {
  std::int32_t map_key = 0;  // the key a table style's style list stores beside the style
  std::uint32_t style_type = 0;
  std::uint16_t data_flags = 0;
  std::uint32_t property_override_flags = 0;
  std::uint32_t merge_flags = 0;
  Color background_color = Color::by_block();
  std::uint32_t content_layout = 0;
  std::uint32_t content_property_override_flags = 0;
  std::uint32_t content_property_flags = 0;
  std::int32_t value_data_type = 0;
  std::int32_t value_unit_type = 0;
  std::string value_format;
  double rotation = 0.0;
  double block_scale = 1.0;
  std::uint32_t cell_alignment = 0;
  Color content_color = Color::by_block();
  Handle text_style;
  double text_height = 0.0;
  std::uint16_t margin_override_flags = 0;
  double margin_vertical = 0.0;
  double margin_horizontal = 0.0;
  double margin_bottom = 0.0;
  double margin_right = 0.0;
  double margin_horizontal_spacing = 0.0;
  double margin_vertical_spacing = 0.0;
  std::vector<TableGridFormat> borders;
  std::uint32_t id = 0;
  std::uint32_t style_class = 0;
  std::string name;
  friend bool operator==(const NamedTableCellStyle&, const NamedTableCellStyle&) = default;
};

// ObjectType::TableStyle.
struct TableStyle {
  // Data, header and title rows, in that order.
  std::array<RowCellStyle, 3> row_styles{};
  std::string name;
  std::string description;
  std::vector<NamedTableCellStyle> cell_styles;
  std::optional<NamedTableCellStyle> table_cell_style;
  Handle handle;
  Handle owner;
  double horizontal_margin = 0.06;
  double vertical_margin = 0.06;
  bool flow_direction = false;  // true: bottom to top
  std::int16_t flags = 0;
  bool title_suppressed = false;
  bool header_suppressed = false;
  // Values of the newer record form and of the DXF reader that no other field holds.
  std::int16_t version = 0;
  bool annotative = false;
  std::uint8_t leading_byte = 0;
  std::int32_t flags_as_read = 0;
  std::int32_t second_value = 0;
  Handle style_handle;
  std::optional<RawPairs> raw_pairs;

  static TableStyle create(std::string_view name);
  void set_all_text_styles(std::string_view text_style_name, Handle text_style_handle);
};

// ObjectType::MultiLeaderStyle. The defaults are those a reader starts from.
struct MultiLeaderStyle {
  std::optional<Handle> leader_line_type_handle;
  std::optional<Handle> arrowhead_handle;
  std::optional<Handle> text_style_handle;
  std::optional<Handle> block_content_handle;
  std::string name = "Standard";
  std::string default_text;
  std::string description;  // DXF 304
  Handle handle;
  Handle owner;
  std::int16_t content_type = 2;
  std::int16_t draw_multileader_order = 0;
  std::int16_t draw_leader_order = 0;
  std::int16_t leader_line_type = 1;
  Color leader_line_color = Color::by_block();
  LineWeight leader_line_weight = LineWeight::by_block();
  bool enable_landing = true;
  bool enable_dogleg = true;
  double landing_gap = 0.09;
  double dogleg_length = 0.36;
  double arrowhead_size = 0.18;
  std::int32_t max_leader_points = 2;
  double first_segment_angle = 0.0;
  double second_segment_angle = 0.0;
  std::int16_t text_angle_type = 1;
  std::int16_t text_alignment = 0;
  std::int16_t text_left_attachment = 1;
  std::int16_t text_right_attachment = 0;
  std::int16_t text_attachment_direction = 0;
  std::int16_t text_bottom_attachment = 0;
  std::int16_t text_top_attachment = 0;
  Color text_color = Color::by_block();
  double text_height = 0.18;
  bool enable_frame_text = false;
  bool text_always_left = false;
  double align_space = 0.0;
  Color block_content_color = Color::by_block();
  Vector3 block_content_scale{1.0, 1.0, 1.0};
  bool enable_block_scale = false;
  double block_content_rotation = 0.0;
  bool enable_block_rotation = false;
  std::int16_t block_content_connection = 0;
  double scale = 1.0;
  bool property_changed = false;
  bool annotative = false;
  double break_gap = 0.125;
  bool extra_bit = false;
};

// ObjectType::Scale: an annotation scale.
struct Scale {
  std::string name;
  Handle handle;
  Handle owner;
  double paper_units = 1.0;
  double drawing_units = 1.0;
  bool is_unit_scale = true;
  bool second_flag = false;

  static Scale create(std::string_view name, double paper_units, double drawing_units);
};

struct SortEntsEntry {
  Handle entity;
  Handle sort_handle;
  friend bool operator==(const SortEntsEntry&, const SortEntsEntry&) = default;
};

// ObjectType::SortEntitiesTable: the draw order of a block's entities.
struct SortEntitiesTable {
  std::vector<SortEntsEntry> entries;
  std::optional<RawPairs> raw_pairs;
  absl::flat_hash_map<Handle, std::size_t> index;  // entity handle -> position in `entries`
  Handle handle;
  Handle owner;
  Handle block;
  // The release the table was read from (`DxfVersion::byte`); 255 until a reader sets it.
  std::uint8_t version = 255;

  static SortEntitiesTable create();
  // Replaces the sort handle of an entity already listed (returning the old one) or appends.
  std::optional<Handle> add_entry(Handle entity, Handle sort_handle);
};

}  // namespace draftkit
