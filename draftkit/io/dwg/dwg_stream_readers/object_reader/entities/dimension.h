// Body readers of the dimension entities: ordinate, linear, aligned, angular (3 points and
// 2 lines), radius and diameter, and the package's own ARC_DIMENSION and LARGE_RADIAL_DIMENSION
// codes. Each reads the shared dimension body first, then its own definition points; points are
// named by their DXF group codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// Fields are grouped by type, not by stream order; read_common_dimension_data fixes the stream
// order. Fields that a family does not store keep the defaults given here.
struct DwgCommonDimensionData {
  std::string user_text;
  Vector3 extrusion;
  Vector2 text_midpoint;
  double elevation = 0.0;
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  Vector3 insert_scale;
  double insert_rotation = 0.0;
  // Stays 1.0 before AC15, where it is not read.
  double line_spacing_factor = 1.0;
  double actual_measurement = 0.0;
  Vector2 clone_insertion_point;
  Handle dimension_style_handle;
  Handle anonymous_block_handle;
  std::int16_t attachment_point = 0;
  // Stays 1 before AC15; attachment_point then stays 0.
  std::int16_t line_spacing_style = 1;
  // These three are read only from AC21.
  bool extra_flag = false;
  bool flip_arrow_1 = false;
  bool flip_arrow_2 = false;
  // Read only from AC24.
  std::uint8_t class_version = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const DwgCommonDimensionData&, const DwgCommonDimensionData&) = default;
};

struct DwgDimensionOrdinateData {
  DwgCommonDimensionData common;
  Vector3 point10;
  Vector3 point13;
  Vector3 point14;
  bool x_type = false;  // the flag byte is 1
  friend bool operator==(const DwgDimensionOrdinateData&,
                         const DwgDimensionOrdinateData&) = default;
};

struct DwgDimensionLinearData {
  DwgCommonDimensionData common;
  // Declared as 13, 14, 10, the same order read_dimension_linear reads them.
  Vector3 point13;
  Vector3 point14;
  Vector3 point10;
  double oblique_angle = 0.0;
  double rotation = 0.0;
  friend bool operator==(const DwgDimensionLinearData&, const DwgDimensionLinearData&) = default;
};

// Same stored layout as the linear dimension, without the rotation.
struct DwgDimensionAlignedData {
  DwgCommonDimensionData common;
  Vector3 point13;
  Vector3 point14;
  Vector3 point10;
  double oblique_angle = 0.0;
  friend bool operator==(const DwgDimensionAlignedData&, const DwgDimensionAlignedData&) = default;
};

struct DwgDimensionAngular3ptData {
  DwgCommonDimensionData common;
  Vector3 point10;
  Vector3 point13;
  Vector3 point14;
  Vector3 point15;
  friend bool operator==(const DwgDimensionAngular3ptData&,
                         const DwgDimensionAngular3ptData&) = default;
};

struct DwgDimensionAngular2lnData {
  DwgCommonDimensionData common;
  // The only 2D point of this kind, read before the 3D points.
  Vector2 point16;
  Vector3 point13;
  Vector3 point14;
  Vector3 point15;
  Vector3 point10;
  friend bool operator==(const DwgDimensionAngular2lnData&,
                         const DwgDimensionAngular2lnData&) = default;
};

// Radius and diameter.
struct DwgDimensionRadiusData {
  DwgCommonDimensionData common;
  Vector3 point10;
  Vector3 point15;
  // Read after both points.
  double leader_length = 0.0;
  friend bool operator==(const DwgDimensionRadiusData&, const DwgDimensionRadiusData&) = default;
};

struct DwgDimensionArcData {
  DwgCommonDimensionData common;
  // Each array is filled in index order. The two flags sit between the arrays in the stream, just
  // as in the declaration.
  std::array<Vector3, 4> definition_points{};
  bool first_flag = false;
  std::array<double, 2> parameters{};
  bool second_flag = false;
  std::array<Vector3, 2> points{};
  friend bool operator==(const DwgDimensionArcData&, const DwgDimensionArcData&) = default;
};

struct DwgDimensionLargeRadialData {
  DwgCommonDimensionData common;
  std::array<Vector3, 2> first_points{};
  double value = 0.0;
  std::array<Vector3, 2> second_points{};
  friend bool operator==(const DwgDimensionLargeRadialData&,
                         const DwgDimensionLargeRadialData&) = default;
};

// Each read_dimension_* function calls this first with the same family, so the shared part is
// always consumed before any kind-specific point.
DwgCommonDimensionData read_common_dimension_data(DwgMergedReader& r, DwgVersion family);
DwgDimensionOrdinateData read_dimension_ordinate(DwgMergedReader& r, DwgVersion family);
DwgDimensionLinearData read_dimension_linear(DwgMergedReader& r, DwgVersion family);
DwgDimensionAlignedData read_dimension_aligned(DwgMergedReader& r, DwgVersion family);
DwgDimensionAngular3ptData read_dimension_angular_3pt(DwgMergedReader& r, DwgVersion family);
DwgDimensionAngular2lnData read_dimension_angular_2ln(DwgMergedReader& r, DwgVersion family);
DwgDimensionRadiusData read_dimension_radius(DwgMergedReader& r, DwgVersion family);
DwgDimensionArcData read_dimension_arc(DwgMergedReader& r, DwgVersion family);
DwgDimensionLargeRadialData read_dimension_large_radial(DwgMergedReader& r, DwgVersion family);

}  // namespace draftkit::dwg::object_reader::entities
