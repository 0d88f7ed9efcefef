// Multileaders and their annotation context. The context record is shared with the multileader
// context-data object of the document.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// Start and end of a break.
struct StartEndPointPair {
  Vector3 start;
  Vector3 end;
};

// Break point pairs of one leader-line segment, picked out by segment_index.
struct LeaderLineBreakInfo {
  std::int32_t segment_index = 0;
  std::vector<StartEndPointPair> pairs;
};

// One leader line: its ordered points plus breaks, either as direct pairs or grouped by segment in
// break_infos.
struct LeaderLine {
  std::vector<Vector3> points;
  // Breaks given directly as point pairs; they move with the points.
  std::vector<StartEndPointPair> break_pairs;
  std::vector<LeaderLineBreakInfo> break_infos;
  // Held as read, apart from break_infos; nothing in these records keeps it equal to that vector's
  // size.
  std::int32_t break_info_count = 0;
  std::int32_t segment_index = 0;  // of the first break info
  std::int32_t leader_line_index = 0;
  std::uint16_t leader_type = 0;
  // Defaults to by-block, like the text and block colours of the context and the multileader.
  Color line_color = Color::by_block();
  // Empty when no handle is stored.
  std::optional<Handle> line_type_handle;
  LineWeight line_weight;
  double arrow_size = 0.0;
  std::optional<Handle> arrowhead_handle;
  std::uint32_t override_flags = 0;
};

// A root where leader lines meet the content: the connection point, the dogleg direction and
// length, and its leader lines.
struct LeaderRoot {
  // Whether the last leader-line point and the dogleg vector were set; the point and vector fields
  // hold values either way.
  bool has_set_last_leader_line_point = false;
  bool has_set_dogleg_vector = false;
  Vector3 connection_point;
  Vector3 direction;
  std::vector<StartEndPointPair> break_pairs;
  std::int32_t leader_index = 0;
  double landing_distance = 0.0;  // dogleg length
  std::vector<LeaderLine> leader_lines;
  std::uint16_t attachment_direction = 0;
};

// The annotation context (CONTEXT_DATA{ block) of a multileader.
struct MultiLeaderContextData {
  // Special members are declared here and defaulted in multileader_entities.cpp.
  DRAFTKIT_OUT_OF_LINE_MEMBERS(MultiLeaderContextData);

  bool object_context_mode = false;
  std::uint8_t object_context_flags = 0;
  std::vector<LeaderRoot> leader_roots;
  // Overall scale of the context; the multileader holds its own scale_factor beside it.
  double scale = 1.0;  // overall scale
  Vector3 content_base_point;
  // The default sizes tie together: the landing gap of 0.09 is half the 0.18 text height and
  // arrowhead size.
  double text_height = 0.18;
  double arrowhead_size = 0.18;
  double landing_gap = 0.09;
  std::uint16_t text_left_attachment = 2;
  std::uint16_t text_right_attachment = 2;
  std::uint16_t text_align_type = 0;
  std::uint16_t attachment_type = 0;
  // Text content.
  bool has_text_contents = false;
  // Text contents as stored; has_text_contents above says whether the text group is present.
  std::string text_label;  // the text contents
  Vector3 text_normal = Vector3::unit_z();
  std::optional<Handle> text_style_handle;
  Vector3 text_location;
  Vector3 text_direction = Vector3::unit_x();
  double text_rotation = 0.0;
  double boundary_width = 0.0;
  double boundary_height = 0.0;
  double line_spacing_factor = 1.0;
  std::uint16_t line_spacing_style = 1;
  Color text_color = Color::by_block();
  std::uint16_t text_attachment = 2;
  std::uint16_t text_alignment = 0;
  std::uint16_t flow_direction = 1;
  Color background_color = Color::by_block();
  double background_scale_factor = 1.5;
  std::uint32_t background_transparency = 0;
  bool background_enabled = false;
  bool background_mask_fill = false;
  std::uint16_t column_type = 0;
  bool text_height_automatic = false;
  double column_width = 0.0;
  double column_gutter = 0.0;
  bool column_flow_reversed = false;
  std::vector<double> column_sizes;
  bool word_break = true;
  bool text_extra_flag = false;
  // Block content.
  bool has_block_contents = false;
  // Block content: an empty handle means no block is referenced.
  std::optional<Handle> block_content_handle;
  Vector3 block_normal = Vector3::unit_z();
  Vector3 block_location;
  Vector3 block_scale{1.0, 1.0, 1.0};
  double block_rotation = 0.0;
  Color block_color = Color::by_block();
  // Defaults to the 4x4 identity: ones at indices 0, 5, 10 and 15, zeros elsewhere.
  std::array<double, 16> block_transform{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                                         0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  // Leader plane.
  Vector3 base_point;
  Vector3 base_direction = Vector3::unit_x();
  Vector3 base_vertical = Vector3::unit_y();
  bool normal_reversed = false;
  // Default 9 for both, matching the multileader's own top and bottom attachment defaults.
  std::uint16_t top_attachment = 9;
  std::uint16_t bottom_attachment = 9;
  std::vector<Handle> handles;
};

struct BlockAttribute {
  std::optional<Handle> attribute_definition_handle;
  // An attribute value for the block content, tied to its definition by handle and placed by
  // index.
  std::uint16_t index = 0;
  double width = 0.0;
  std::string text;
};

struct MultiLeaderArrowheadOverride {
  std::uint32_t index = 0;
  bool is_default = false;
  std::optional<Handle> arrowhead_handle;
};

struct MultiLeader {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(MultiLeader);

  EntityCommon common;
  std::optional<Handle> style_handle;
  // Embedded by value, so copying a multileader copies its whole context with every root and
  // leader line.
  MultiLeaderContextData context;
  std::optional<Handle> line_type_handle;
  std::optional<Handle> arrowhead_handle;
  std::optional<Handle> text_style_handle;
  std::optional<Handle> block_content_handle;
  std::vector<MultiLeaderArrowheadOverride> arrowhead_overrides;
  std::vector<BlockAttribute> block_attributes;
  std::uint32_t property_override_flags = 0;
  // The default dogleg of 0.36 is twice the 0.18 arrowhead size; the context's per-root
  // landing_distance is separate.
  double dogleg_length = 0.36;
  double arrowhead_size = 0.18;
  double secondary_size = 0.18;  // DXF 44
  double block_rotation = 0.0;
  Vector3 block_scale{1.0, 1.0, 1.0};
  double scale_factor = 1.0;
  LineWeight line_weight;
  Color line_color = Color::by_block();
  Color text_color = Color::by_block();
  Color block_color = Color::by_block();
  // Default-constructed Color, unlike the by-block colours above.
  Color extra_color;                            // by layer
  std::uint16_t text_attachment_direction = 0;  // 0 horizontal, 1 vertical
  std::uint16_t block_connection_type = 0;
  std::uint16_t leader_line_type = 1;  // 0 invisible, 1 straight, 2 spline
  std::uint16_t justification = 2;
  std::uint16_t text_alignment = 0;
  std::uint16_t text_angle_type = 1;
  std::uint16_t content_type = 2;  // 0 none, 1 block, 2 multi-line text, 3 tolerance
  std::uint16_t text_left_attachment = 2;
  std::uint16_t text_right_attachment = 2;
  std::uint16_t text_attachment_point = 2;
  // Duplicated in the context data; nothing here keeps the two sets of attachment values in step.
  std::uint16_t top_attachment = 9;
  std::uint16_t bottom_attachment = 9;
  std::uint16_t version = 2;
  std::uint16_t ipe_alignment = 0;
  bool landing_enabled = true;
  bool dogleg_enabled = true;
  bool text_frame = false;
  bool text_direction_negative = false;
  bool annotative_scale_enabled = false;
  bool extend_to_text = false;
};

}  // namespace draftkit
