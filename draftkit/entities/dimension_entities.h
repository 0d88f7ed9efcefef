// Dimensions (nine kinds sharing `DimensionBase`) and the classic leader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// Dimension type codes (DXF 70, low bits) as `DimensionBase::new` takes them.
inline constexpr std::uint8_t kDimensionTypeLinear = 0;
inline constexpr std::uint8_t kDimensionTypeAligned = 1;
inline constexpr std::uint8_t kDimensionTypeAngular2Line = 2;
inline constexpr std::uint8_t kDimensionTypeDiameter = 3;
inline constexpr std::uint8_t kDimensionTypeRadius = 4;
inline constexpr std::uint8_t kDimensionTypeAngular3Point = 5;
inline constexpr std::uint8_t kDimensionTypeOrdinate = 6;
inline constexpr std::uint8_t kDimensionTypeArc = 8;
inline constexpr std::uint8_t kDimensionTypeLargeRadial = 9;

struct DimensionBase {
  EntityCommon common;
  std::string text;  // user text override; empty = the measured value
  std::string dimension_style = "Standard";
  std::string block_name;                     // the anonymous block that draws the dimension
  std::optional<std::string> alternate_text;  // kept for the readers, read by no operation
  Vector3 definition_point;
  Vector3 text_middle_point;  // object coordinates
  Vector3 insertion_point;    // clone insertion point
  Vector3 normal = Vector3::unit_z();
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  double measurement = 0.0;
  double line_spacing_factor = 1.0;
  Vector3 insertion_scale{1.0, 1.0, 1.0};  // DWG block insertion scale
  double insertion_rotation = 0.0;         // DWG block insertion rotation
  std::uint8_t line_spacing_style = 1;
  // The three DWG bits of releases from AC1021.
  bool dwg_flag = false;
  bool flip_first_arrow = false;
  bool flip_second_arrow = false;
  bool user_text_position = false;  // DXF 70 bit value 128
  std::uint8_t attachment_point = 5;
  std::uint8_t dimension_type = 0;
  std::uint8_t version = 0;    // DWG class version
  std::uint8_t dwg_flags = 0;  // the DWG dimension flag byte as read

  DimensionBase() = default;
  explicit DimensionBase(std::uint8_t type_code) : dimension_type(type_code) {}
};

struct DimensionAligned {
  DimensionBase base{kDimensionTypeAligned};
  Vector3 first_point;
  Vector3 second_point;
  Vector3 dimension_line_point;  // the point the dimension line passes through
  double extension_line_angle = 0.0;

  DimensionAligned() = default;
  DimensionAligned(Vector3 first, Vector3 second);
};

struct DimensionLinear {
  DimensionBase base{kDimensionTypeLinear};
  Vector3 first_point;
  Vector3 second_point;
  Vector3 dimension_line_point;
  double rotation = 0.0;
  double extension_line_angle = 0.0;

  DimensionLinear() = default;
  DimensionLinear(Vector3 first, Vector3 second);
};

struct DimensionRadius {
  DimensionBase base{kDimensionTypeRadius};
  Vector3 first_point;   // chord point
  Vector3 second_point;  // centre
  double leader_length = 0.0;

  DimensionRadius() = default;
  DimensionRadius(Vector3 center, Vector3 chord_point);
};

struct DimensionDiameter {
  DimensionBase base{kDimensionTypeDiameter};
  Vector3 first_point;   // far chord point
  Vector3 second_point;  // near chord point
  double leader_length = 0.0;

  DimensionDiameter() = default;
  DimensionDiameter(Vector3 first, Vector3 second);
};

struct DimensionAngular2Ln {
  DimensionBase base{kDimensionTypeAngular2Line};
  Vector3 arc_point;  // where the dimension arc lies
  Vector3 first_line_start;
  Vector3 first_line_end;
  Vector3 second_line_start;
  Vector3 second_line_end;

  double measurement_radians() const;
};

struct DimensionAngular3Pt {
  DimensionBase base{kDimensionTypeAngular3Point};
  Vector3 arc_point;
  Vector3 first_point;   // on the first leg
  Vector3 second_point;  // on the second leg
  Vector3 vertex;

  double measurement_radians() const;
};

struct DimensionOrdinate {
  DimensionBase base{kDimensionTypeOrdinate};
  Vector3 first_point;   // definition point
  Vector3 second_point;  // feature location
  Vector3 leader_endpoint;
  bool is_x_type = false;  // DXF 70 bit value 64

  DimensionOrdinate() = default;
  DimensionOrdinate(Vector3 first, Vector3 second, bool x_type);

  void refresh_measurement();
};

struct DimensionArc {
  DimensionBase base{kDimensionTypeArc};
  Vector3 first_point;
  Vector3 arc_point_1;  // points on the arc
  Vector3 arc_point_2;
  Vector3 arc_center;
  double start_angle = 0.0;  // as read
  double end_angle = 0.0;
  Vector3 leader_point_1;
  Vector3 leader_point_2;
  bool is_partial = false;
  bool has_leader = false;
};

// The jogged radius dimension of large arcs.
struct DimensionLargeRadial {
  DimensionBase base{kDimensionTypeLargeRadial};
  Vector3 chord_point;      // DXF 15
  double jog_angle = 0.0;   // as read
  Vector3 jog_point;        // DXF 14
  Vector3 override_center;  // DXF 13
};

enum class DimensionKind : std::uint8_t {
  Aligned = 0,
  Linear = 1,
  Radius = 2,
  Diameter = 3,
  Angular2Ln = 4,
  Angular3Pt = 5,
  Ordinate = 6,
  Arc = 7,
  LargeRadial = 8,
};

// A DIMENSION record: exactly one of the nine kinds.
struct Dimension {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Dimension);

  std::variant<DimensionAligned, DimensionLinear, DimensionRadius, DimensionDiameter,
               DimensionAngular2Ln, DimensionAngular3Pt, DimensionOrdinate, DimensionArc,
               DimensionLargeRadial>
      value;

  Dimension(DimensionAligned d) : value(std::move(d)) {}      // NOLINT
  Dimension(DimensionLinear d) : value(std::move(d)) {}       // NOLINT
  Dimension(DimensionRadius d) : value(std::move(d)) {}       // NOLINT
  Dimension(DimensionDiameter d) : value(std::move(d)) {}     // NOLINT
  Dimension(DimensionAngular2Ln d) : value(std::move(d)) {}   // NOLINT
  Dimension(DimensionAngular3Pt d) : value(std::move(d)) {}   // NOLINT
  Dimension(DimensionOrdinate d) : value(std::move(d)) {}     // NOLINT
  Dimension(DimensionArc d) : value(std::move(d)) {}          // NOLINT
  Dimension(DimensionLargeRadial d) : value(std::move(d)) {}  // NOLINT

  DimensionKind kind() const noexcept { return static_cast<DimensionKind>(value.index()); }
  const DimensionBase& base() const;
  DimensionBase& base_mut();
  const EntityCommon& common() const { return base().common; }
  EntityCommon& common_mut() { return base_mut().common; }

  // The measured value: distances for the linear kinds, degrees for the angular kinds, the arc
  // length for the arc kind.
  double measurement() const;
  // "DIMENSION_ALIGNED" ... "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION".
  const char* type_name() const noexcept;
};

// The angle between the two directions at `vertex` on the side of `arc_point`: the directions
// and their opposites cut the plane into four sectors, and the result is the width (at most pi)
// of the sector holding the arc point. The plane's normal is `normal` when it is perpendicular
// to both directions, else their unit cross product. None when a direction or the arc point's
// offset is degenerate, no plane exists, or a value is not a number.
std::optional<double> sector_angle(Vector3 vertex, Vector3 d1, Vector3 d2, Vector3 arc_point, Vector3 normal);

struct Leader {
  EntityCommon common;
  std::string dimension_style = "Standard";
  std::vector<Vector3> vertices;
  double text_height = 2.5;
  double text_width = 0.0;
  Handle annotation_handle;  // 0 = none
  Vector3 normal = Vector3::unit_z();
  Vector3 horizontal_direction = Vector3::unit_x();
  Vector3 block_offset;
  Vector3 annotation_offset;
  Vector3 first_vertex;  // copy of the first vertex kept by the readers
  Color dimension_line_color;
  std::uint8_t arrowhead_enabled = 1;
  std::uint8_t path_type = 0;  // 0 straight, 1 spline
  std::uint8_t hookline_direction = 0;
  std::uint8_t has_hookline = 0;
  std::uint8_t creation_type = 0;
};

}  // namespace draftkit
