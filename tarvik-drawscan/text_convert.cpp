/*
 * Turns text, multi-line text and attribute entities into "text" report objects. Each converter
 * works out an anchor, height, rotation in radians, alignment name and width factor in entity
 * coordinates. emit_text then maps these through the transform and writes the object. Multi-line
 * text gives one object per line, each baseline stepped down from the insertion point along the
 * rotated vertical axis.
 */
#include <cmath>
#include <string>

#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/report_values.h"
#include "tarvik-drawscan/text_codes.h"

namespace drawscan {
namespace {

// Codes 1 and 4 give "center", 2 gives "right", and any other code, 3 and 5 included, gives
// "left".
std::string_view alignment_name(unsigned horizontal) {
  switch (horizontal) {
    case 1:
    case 4:
      return "center";
    case 2:
      return "right";
    default:
      return "left";
  }
}

}  // namespace

void emit_text(ReportContext& context, const draftkit::EntityCommon& common, std::string text,
               const TextPlacement& placement, const Affine2D& transform, std::string& out) {
  // The negated comparison also skips a NaN height, not just zero or negative ones.
  if (!(placement.height > 0.0) || !has_visible_text(text)) return;
  ReportObject& object = common_properties(context, common, "text");
  object.point("position", transform.apply(placement.position));
  object.string("text", text);
  object.number("height", placement.height * transform.length_factor());
  object.number("rotation", (placement.rotation + transform.rotation()) * kDegreesPerRadian);
  object.string("align", placement.align);
  object.number("widthFactor", placement.width_factor > 0.0 ? placement.width_factor : 1.0);
  object.finish_into(out);
}

void convert_text(ReportContext& context, const draftkit::Text& text, const Affine2D& transform,
                  std::string& out) {
  const unsigned h = text.horizontal_alignment;
  const unsigned v = text.vertical_alignment;
  draftkit::Vector3 anchor = text.insertion_point;
  if (text.alignment_point && (h != 0 || v != 0)) anchor = *text.alignment_point;

  // h 4 wins over v and drops half the height; otherwise v 2 drops half and v 3 the full height,
  // so height 2 with v 3 drops 2.
  double drop = 0.0;
  if (h == 4) {
    drop = text.height / 2.0;
  } else if (v == 2) {
    drop = text.height / 2.0;
  } else if (v == 3) {
    drop = text.height;
  }
  Point position;
  if (h == 3 || h == 5) {
    position = {text.insertion_point.x, text.insertion_point.y};
  } else {
    // The drop lies across the baseline: at rotation 0 it lowers y by the drop, and at a quarter
    // turn it raises x by it instead.
    position = {anchor.x + drop * std::sin(text.rotation), anchor.y - drop * std::cos(text.rotation)};
  }
  if (is_mirrored(text.normal)) position.x = -position.x;
  emit_text(context, text.common, decode_percent_codes(text.value),
            {alignment_name(h), position, text.height, text.rotation, text.width_factor},
            transform, out);
}

void convert_mtext(ReportContext& context, const draftkit::MText& mtext,
                   const Affine2D& transform, std::string& out) {
  std::vector<std::string> lines = mtext_plain_lines(mtext.value);
  double rotation = mtext.rotation;
  if (mtext.x_axis_direction) {
    const draftkit::Vector3& dir = *mtext.x_axis_direction;
    if (dir.x != 0.0 || dir.y != 0.0) rotation = std::atan2(dir.y, dir.x);
  }
  const double height = mtext.height;
  // The baseline pitch is 5/3 of the height, scaled by a positive spacing factor: height 3 gives
  // 5, and with factor 1.5 gives 7.5.
  double pitch = height * 5.0 / 3.0;
  if (mtext.line_spacing_factor > 0.0) pitch *= mtext.line_spacing_factor;

  // Attachment points 1 to 9 become k 0 to 8, read as three columns by three rows; 0 wraps to 255,
  // which gives left alignment and no offset.
  const auto k = static_cast<std::uint8_t>(mtext.attachment_point - 1);
  const unsigned column = k % 3;
  const unsigned row = k / 3;
  const std::string_view align = column == 2 ? "right" : column == 1 ? "center" : "left";
  const double block_height = height + pitch * static_cast<double>(lines.size() - 1);
  const double offset = row == 2 ? block_height : row == 1 ? block_height / 2.0 : 0.0;

  const double sin_r = std::sin(rotation);
  const double cos_r = std::cos(rotation);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    // Example: height 3, pitch 5, three lines, bottom row gives block 13 and offset 13, so d is
    // -10, -5, 0 and the last baseline sits on the insertion point.
    const double d = height + pitch * static_cast<double>(j) - offset;
    const Point position{mtext.insertion_point.x + d * sin_r, mtext.insertion_point.y - d * cos_r};
    emit_text(context, mtext.common, std::move(lines[j]), {align, position, height, rotation, 1.0},
              transform, out);
  }
}

void convert_attribute(ReportContext& context, const draftkit::AttributeEntity& attribute,
                       const Affine2D& transform, std::string& out, bool standalone) {
  Point position{attribute.insertion_point.x, attribute.insertion_point.y};
  double rotation = attribute.rotation;
  // Only a standalone attribute is mirrored, and then its rotation flips as well.
  if (standalone && is_mirrored(attribute.normal)) {
    position.x = -position.x;
    rotation = -rotation;
  }
  emit_text(context, attribute.common, decode_percent_codes(attribute.value),
            {"left", position, attribute.height, rotation, attribute.width_factor}, transform,
            out);
}

}  // namespace drawscan
