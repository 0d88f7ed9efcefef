// Body reader of the package's own MULTILEADER code, and the annotation-context readers it shares
// with the multileader context-data object.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draftkit/entities/multileader_entities.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// A MULTILEADER body as stored: handles hold the value read (0 is none) and the BS values are
// kept without the clamping the context applies.
struct DwgMultiLeaderData {
  std::uint16_t class_version = 2;
  MultiLeaderContextData context;
  Handle style_handle;
  std::uint32_t property_override_flags = 0;
  std::uint16_t leader_type = 0;
  Color line_color;
  Handle line_type_handle;
  std::int32_t line_weight = 0;
  bool landing_enabled = false;
  bool dogleg_enabled = false;
  double landing_distance = 0.0;
  Handle arrowhead_handle;
  double arrowhead_size = 0.0;
  std::uint16_t content_type = 0;
  Handle text_style_handle;
  std::uint16_t text_left_attachment = 0;
  std::uint16_t text_right_attachment = 0;
  std::uint16_t text_angle_type = 0;
  std::uint16_t text_alignment_type = 0;
  Color text_color;
  bool text_frame = false;
  Handle block_content_handle;
  Color block_color;
  Vector3 block_scale;
  double block_rotation = 0.0;
  std::uint16_t block_connection_type = 0;
  bool annotation_scale_enabled = false;
  std::vector<MultiLeaderArrowheadOverride> arrowhead_overrides;  // before the AC1024 family
  std::vector<BlockAttribute> block_attributes;
  bool text_direction_negative = false;
  std::uint16_t text_align_in_ipe = 0;
  std::uint16_t text_attachment_point = 0;
  double scale_factor = 0.0;
  std::uint16_t text_attachment_direction = 0;
  std::uint16_t top_attachment = 9;     // first further text attachment value
  std::uint16_t bottom_attachment = 9;  // second further text attachment value
  bool leader_extended_to_text = false;
};

// A line weight stored as a BL: its low 16 bits taken as a signed number.
LineWeight line_weight_from_long(std::int32_t value);

// One annotation context. `object_context` is set when the context follows the prefix of a
// multileader context-data object, whose empty root list is told apart by flag bits.
MultiLeaderContextData read_multileader_context_data(DwgMergedReader& r, DwgVersion family,
                                                     bool object_context);
LeaderRoot read_leader_root(DwgMergedReader& r, DwgVersion family);

DwgMultiLeaderData read_multileader(DwgMergedReader& r, DwgVersion family, DxfVersion release);

}  // namespace draftkit::dwg::object_reader::entities
