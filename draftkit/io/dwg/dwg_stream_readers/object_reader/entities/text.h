// Body readers of the text-carrying entities: TEXT, ATTRIB, ATTDEF, MTEXT, TOLERANCE and the
// package's own RTEXT, ARCALIGNEDTEXT and GEOPOSITIONMARKER codes. Texts come from the record's
// string stream when it has one, handles from the handle stream, everything else from the main
// stream. Nothing fails: short data gives zeros, empty texts and a latched message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// The shared body of TEXT, ATTRIB and ATTDEF. Both points take the elevation as their z.
struct DwgTextEntityData {
  std::string text_value;
  Vector3 insertion_point;
  Vector3 alignment_point;
  Vector3 extrusion;
  double thickness = 0.0;
  double oblique_angle = 0.0;
  double rotation_angle = 0.0;
  double height = 0.0;
  double width_factor = 0.0;
  Handle style_handle;
  std::int16_t generation = 0;
  std::int16_t horizontal_alignment = 0;
  std::int16_t vertical_alignment = 0;
  friend bool operator==(const DwgTextEntityData&, const DwgTextEntityData&) = default;
};

struct DwgMTextData {
  std::string contents;
  std::vector<double> column_heights;
  Vector3 insertion_point;
  Vector3 extrusion;
  Vector3 x_axis_direction;
  double rectangle_width = 0.0;
  double rectangle_height = 0.0;
  double text_height = 0.0;
  double extents_height = 0.0;
  double extents_width = 0.0;
  Handle style_handle;
  double line_spacing_factor = 1.0;
  double background_scale_factor = 1.5;
  double column_width = 0.0;
  double column_gutter = 0.0;
  Color background_color;  // by layer
  std::uint32_t background_flags = 0;
  std::uint32_t background_transparency = 0;
  std::int32_t column_count = 0;
  std::uint16_t attachment = 0;
  std::uint16_t drawing_direction = 0;
  std::uint16_t line_spacing_style = 1;
  std::uint16_t column_type = 0;
  bool extra_flag = false;
  bool is_annotative = false;
  bool columns_flow_reversed = false;
  bool columns_auto_height = false;
  friend bool operator==(const DwgMTextData&, const DwgMTextData&) = default;
};

// ATTRIB and ATTDEF.
struct DwgAttributeEntityData {
  DwgTextEntityData text;
  std::string tag;
  std::string prompt;  // ATTDEF only
  std::optional<DwgMTextData> mtext;
  std::int16_t field_length = 0;
  std::uint8_t flags = 0;
  bool lock_position = false;
  std::uint8_t version = 0;         // AC1024 and later
  std::uint8_t attribute_type = 1;  // AC1032
  friend bool operator==(const DwgAttributeEntityData&, const DwgAttributeEntityData&) = default;
};

struct DwgToleranceData {
  std::string text;
  Vector3 insertion_point;
  Vector3 x_direction;
  Vector3 extrusion;
  Handle dimension_style_handle;
  double height = 0.0;
  double gap = 0.0;
  std::uint16_t extra_value = 0;  // AC1012/AC1014 only
  friend bool operator==(const DwgToleranceData&, const DwgToleranceData&) = default;
};

struct DwgRemoteTextData {
  std::string contents;
  Vector3 insertion_point;
  Vector3 extrusion;
  double rotation = 0.0;
  double height = 0.0;
  Handle style_handle;
  std::uint16_t flags = 0;
  friend bool operator==(const DwgRemoteTextData&, const DwgRemoteTextData&) = default;
};

// Stored as read; the meaning of the single settings is not pinned down.
struct DwgArcAlignedTextData {
  std::array<double, 6> numbers{};   // texts 1-3 and 8-10, parsed as decimal numbers
  std::array<std::string, 4> texts;  // texts 4-7
  Vector3 center;
  double radius = 0.0;
  std::array<double, 2> values{};  // the two BD after the radius
  Vector3 normal;
  std::uint32_t color_value = 0;
  std::array<std::uint16_t, 5> settings{};  // BS 1, 2, 7, 10 and 11
  std::array<bool, 6> flags{};              // BS 3, 4, 5, 6, 8 and 9, as value != 0
  Handle handle;
  friend bool operator==(const DwgArcAlignedTextData&, const DwgArcAlignedTextData&) = default;
};

struct DwgGeoPositionMarkerData {
  std::uint32_t value = 0;
  Vector3 position;
  double first_value = 0.0;
  std::string notes;
  double second_value = 0.0;
  bool flag = false;
  std::uint8_t byte_value = 0;
  bool has_mtext = false;
  std::optional<DwgMTextData> mtext;
  friend bool operator==(const DwgGeoPositionMarkerData&,
                         const DwgGeoPositionMarkerData&) = default;
};

DwgTextEntityData read_text_entity_data(DwgMergedReader& r, DwgVersion family);
DwgTextEntityData read_text(DwgMergedReader& r, DwgVersion family);
DwgAttributeEntityData read_attribute_entity(DwgMergedReader& r, DwgVersion family,
                                             DxfVersion release);
DwgAttributeEntityData read_attribute_definition(DwgMergedReader& r, DwgVersion family,
                                                 DxfVersion release);
DwgMTextData read_mtext(DwgMergedReader& r, DwgVersion family, DxfVersion release);
// A complete MTEXT object with its own entity prefix, stored inside another record.
DwgMTextData read_embedded_mtext(DwgMergedReader& r, DxfVersion release);
DwgToleranceData read_tolerance(DwgMergedReader& r, DwgVersion family);
DwgRemoteTextData read_remote_text(DwgMergedReader& r);
DwgArcAlignedTextData read_arc_aligned_text(DwgMergedReader& r);
DwgGeoPositionMarkerData read_geo_position_marker(DwgMergedReader& r, DwgVersion ignored,
                                                  DxfVersion release);

// A decimal number text (optional sign, fraction and exponent) as a double; anything else,
// the empty text included, gives 0.0.
double parse_decimal_text(std::string_view text) noexcept;

}  // namespace draftkit::dwg::object_reader::entities
