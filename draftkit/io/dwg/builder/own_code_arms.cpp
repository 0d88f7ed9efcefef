#include "draftkit/io/dwg/builder/own_code_arms.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg {

namespace {

// Values outside what the entity model knows read as the usual choice.
std::uint16_t kept_or(std::uint16_t value, std::initializer_list<std::uint16_t> kept,
                      std::uint16_t otherwise) {
  for (const std::uint16_t k : kept) {
    if (value == k) return value;
  }
  return otherwise;
}

std::uint16_t attachment_or_middle(std::uint16_t value) {
  return value > 10 ? std::uint16_t{2} : value;
}

}  // namespace

MultiLeader multileader_from(object_reader::entities::DwgMultiLeaderData in) {
  using object_reader::entities::detail::optional_handle;
  MultiLeader out;
  out.version = in.class_version;
  out.context = std::move(in.context);
  out.style_handle = optional_handle(in.style_handle);
  out.property_override_flags = in.property_override_flags;
  out.leader_line_type = kept_or(in.leader_type, {0, 2}, 1);
  out.line_color = in.line_color;
  out.line_type_handle = optional_handle(in.line_type_handle);
  out.line_weight = object_reader::entities::line_weight_from_long(in.line_weight);
  out.landing_enabled = in.landing_enabled;
  out.dogleg_enabled = in.dogleg_enabled;
  out.dogleg_length = in.landing_distance;
  out.arrowhead_handle = optional_handle(in.arrowhead_handle);
  out.arrowhead_size = in.arrowhead_size;
  out.content_type = in.content_type > 3 ? std::uint16_t{0} : in.content_type;
  out.text_style_handle = optional_handle(in.text_style_handle);
  out.text_left_attachment = attachment_or_middle(in.text_left_attachment);
  out.text_right_attachment = attachment_or_middle(in.text_right_attachment);
  out.text_angle_type = kept_or(in.text_angle_type, {0, 2}, 1);
  out.text_alignment = kept_or(in.text_alignment_type, {1, 2}, 0);
  out.text_color = in.text_color;
  out.text_frame = in.text_frame;
  out.block_content_handle = optional_handle(in.block_content_handle);
  out.block_color = in.block_color;
  out.block_scale = in.block_scale;
  out.block_rotation = in.block_rotation;
  out.block_connection_type = in.block_connection_type == 1 ? 1 : 0;
  out.annotative_scale_enabled = in.annotation_scale_enabled;
  out.arrowhead_overrides = std::move(in.arrowhead_overrides);
  out.block_attributes = std::move(in.block_attributes);
  out.text_direction_negative = in.text_direction_negative;
  out.ipe_alignment = in.text_align_in_ipe;
  out.text_attachment_point = kept_or(in.text_attachment_point, {1, 3}, 2);
  out.scale_factor = in.scale_factor;
  out.text_attachment_direction = in.text_attachment_direction == 1 ? 1 : 0;
  out.top_attachment = attachment_or_middle(in.top_attachment);
  out.bottom_attachment = attachment_or_middle(in.bottom_attachment);
  out.extend_to_text = in.leader_extended_to_text;
  return out;
}

}  // namespace draftkit::dwg
