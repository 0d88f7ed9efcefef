// Body readers of the style objects: multiline styles, visual styles and multileader styles.
//
// Each takes the record's merged reader standing just after the common non-entity data, reads in
// file order and never fails: short data read as zeros with the first message latched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/visual_style.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::objects {

struct MLineStyleElementData {
  double offset = 0.0;
  // Before AC1032 the line-type index (the BS sign-extended), from AC1032 the line type's handle.
  std::uint64_t line_type = 0;
  Color color;
};

// MLINESTYLE
struct DwgMLineStyleData {
  std::string name;
  std::string description;
  std::uint16_t flags = 0;
  Color fill_color;
  double start_angle = 0.0;
  double end_angle = 0.0;
  std::vector<MLineStyleElementData> elements;
};

// MLEADERSTYLE, codes as stored.
struct DwgMultiLeaderStyleData {
  std::uint16_t content_type = 0;
  std::uint16_t multileader_draw_order = 0;
  std::uint16_t leader_draw_order = 0;
  std::int32_t max_leader_points = 0;
  double first_segment_angle = 0.0;
  double second_segment_angle = 0.0;
  std::uint16_t leader_line_type = 0;
  Color leader_line_color;
  Handle leader_line_type_handle;
  std::int32_t leader_line_weight = 0;
  bool landing_enabled = false;
  double landing_gap = 0.0;
  bool dogleg_enabled = false;
  double dogleg_length = 0.0;
  std::string description;
  Handle arrowhead;
  double arrowhead_size = 0.0;
  std::string default_text;
  Handle text_style;
  std::uint16_t text_left_attachment = 0;
  std::uint16_t text_right_attachment = 0;
  std::uint16_t text_angle_type = 0;
  std::uint16_t text_alignment_type = 0;
  Color text_color;
  double text_height = 0.0;
  bool text_frame_enabled = false;
  bool text_always_left = false;
  double align_space = 0.0;
  Handle block_content;
  Color block_content_color;
  Vector3 block_content_scale;
  bool block_scale_enabled = false;
  double block_content_rotation = 0.0;
  bool block_rotation_enabled = false;
  std::uint16_t block_connection_type = 0;
  double scale = 0.0;
  bool property_changed = false;
  bool annotative = false;
  double break_gap = 0.0;
  std::uint16_t text_attachment_direction = 0;  // from AC1024
  std::uint16_t bottom_text_attachment = 0;     // from AC1024
  std::uint16_t top_text_attachment = 0;        // from AC1024
  bool extra_bit = false;                       // from AC1027
};

DwgMLineStyleData read_mlinestyle(DwgMergedReader& r, DxfVersion version);

// The style's fixed fields and its positional property list: 24 entries up to AC1021, 28 for
// AC1024, 58 from AC1027.
VisualStyle read_visual_style(DwgMergedReader& r, DwgVersion family, DxfVersion version);
// The property forms of the newer layout: a value, then its BS override flag.
VisualStyleProperty read_bool_property(DwgMergedReader& r);
VisualStyleProperty read_double_property(DwgMergedReader& r);

DwgMultiLeaderStyleData read_multileader_style(DwgMergedReader& r, DwgVersion family,
                                               DxfVersion version);

}  // namespace draftkit::dwg::object_reader::objects
