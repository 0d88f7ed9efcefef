// The kinds that carry text: single-line text, multi-line text, attributes, attribute
// definitions and tolerance frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/entities/box.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct Text {
  EntityCommon common;
  std::optional<Vector3> alignment_point;  // second alignment point, object coordinates
  std::string value;
  std::string style = "Standard";
  Vector3 insertion_point;  // first alignment point, object coordinates
  double height = 1.0;
  double rotation = 0.0;  // radians
  double width_factor = 1.0;
  double oblique_angle = 0.0;  // radians
  Vector3 normal = Vector3::unit_z();
  double thickness = 0.0;
  std::int16_t generation_flags = 0;      // 2 mirrored in x, 4 mirrored in y
  std::uint8_t vertical_alignment = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  std::uint8_t horizontal_alignment = 0;  // 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
};

struct MText {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(MText);

  EntityCommon common;
  std::optional<double> defined_height;
  std::optional<Vector3> x_axis_direction;
  std::string value;
  std::string style = "Standard";
  std::vector<double> column_heights;
  double column_width = 0.0;
  double column_gutter = 0.0;
  std::int32_t column_count = 0;
  std::uint16_t column_type = 0;
  bool column_flow_reversed = false;
  bool column_auto_height = false;
  Vector3 insertion_point;
  double height = 1.0;
  double rectangle_width = 10.0;
  double rotation = 0.0;  // radians; equals the angle of `x_axis_direction` when that is set
  double line_spacing_factor = 1.0;
  Vector3 normal = Vector3::unit_z();
  double background_scale = 1.5;
  double actual_width = 0.0;
  double actual_height = 0.0;
  Color background_color;
  std::uint32_t background_fill_flags = 0;  // 1 colour, 2 drawing background
  std::uint32_t background_transparency = 0;
  std::uint8_t line_spacing_style = 1;  // 1 at least, 2 exact
  std::uint8_t dwg_extra_flag = 0;      // copied from the DWG record
  std::uint8_t drawing_direction = 1;   // 1, 3 or 5
  std::uint8_t attachment_point = 1;    // 1..9, top left to bottom right
};

// The attribute flag byte (DXF 70) as flags.
struct AttributeFlags {
  bool invisible = false;  // bit value 1
  bool constant = false;   // 2
  bool verify = false;     // 4
  bool preset = false;     // 8
  bool bit16 = false;      // 16
  bool bit128 = false;     // 128

  static AttributeFlags from_bits(std::uint8_t bits);
};

// ATTRIB.
struct AttributeEntity {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(AttributeEntity);

  EntityCommon common;
  std::string tag;
  std::string value;
  std::string style = "Standard";
  Vector3 insertion_point;  // object coordinates
  Vector3 alignment_point;  // object coordinates
  double height = 2.5;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal = Vector3::unit_z();
  std::optional<Box<MText>> mtext;  // the contents of a multi-line attribute
  double thickness = 0.0;
  AttributeFlags flags;
  std::int16_t generation_flags = 0;
  std::int16_t field_length = 0;
  std::uint16_t line_count = 1;
  bool is_multiline = false;
  bool lock_position = false;
  std::uint8_t vertical_alignment = 0;  // 0..3
  std::uint8_t attribute_type =
      0;  // 0 single line, 2 multi-line attribute, 4 multi-line definition
  std::uint8_t horizontal_alignment = 0;  // 0..5

  AttributeEntity(std::string tag, std::string value);

  // An estimate of the drawn width of `value`.
  double estimated_width() const;
};

// ATTDEF.
struct AttributeDefinition {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(AttributeDefinition);

  EntityCommon common;
  std::string tag;
  std::string prompt;
  std::string default_value;
  std::string style = "Standard";
  Vector3 insertion_point;
  Vector3 alignment_point;
  double height = 2.5;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal = Vector3::unit_z();
  std::optional<Box<MText>> mtext;
  double thickness = 0.0;
  AttributeFlags flags;
  std::int16_t generation_flags = 0;
  std::int16_t field_length = 0;
  std::uint16_t line_count = 1;
  bool is_multiline = false;
  bool lock_position = false;
  std::uint8_t vertical_alignment = 0;
  std::uint8_t attribute_type = 0;
  std::uint8_t horizontal_alignment = 0;

  AttributeDefinition(std::string tag, std::string prompt, std::string default_value);

  // An estimate of the drawn width of `default_value`.
  double estimated_width() const;
};

// The width of `text` for the given height and width factor: wide (East Asian) characters count
// 1.0, all others 0.6. Invalid UTF-8 counts one narrow character per bad byte.
double estimate_text_width(std::string_view text, double height, double width_factor);

struct Tolerance {
  EntityCommon common;
  std::optional<Handle> dimension_style_handle;
  std::string text;  // the tolerance string with its control codes
  std::string dimension_style = "Standard";
  Vector3 insertion_point;
  Vector3 direction = Vector3::unit_x();
  Vector3 normal = Vector3::unit_z();
  double text_height = 0.18;      // R13/R14 records only
  double dimension_gap = 0.09;    // R13/R14 records only
  std::int16_t legacy_short = 0;  // the leading 16-bit value of R13/R14 records
};

}  // namespace draftkit
