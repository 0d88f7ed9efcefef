// NURBS splines and helices.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct Spline {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Spline);

  EntityCommon common;
  std::vector<double> knots;
  std::vector<Vector3> control_points;
  std::vector<double> weights;  // one per control point when rational, else empty
  std::vector<Vector3> fit_points;
  std::optional<std::int32_t> scenario;  // DWG: 1 control points, 2 fit points
  Vector3 normal = Vector3::unit_z();
  double knot_tolerance = 0.0;
  double control_point_tolerance = 0.0;
  double fit_tolerance = 0.0;
  Vector3 start_tangent;
  Vector3 end_tangent;
  std::int32_t degree = 3;
  std::int32_t knot_parameter = 0;  // DWG, from AC1027
  std::int32_t spline_flags = 0;    // DWG, from AC1027
  std::uint16_t flags = 0;          // DXF 70: 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear
  bool closed = false;
  bool periodic = false;
  bool rational = false;
  bool planar = false;
  bool linear = false;
  bool spline_flags_bit1 = false;  // bit value 2 of `spline_flags`, as the DWG decoder sets it

  // A clamped uniform knot vector for `count` control points, and the degree it was built for:
  // the degree is raised to 1 or lowered to count - 1 as needed; 0 or 1 points (or a count no
  // list could hold) give no knots and the degree unchanged.
  static std::pair<std::int32_t, std::vector<double>> clamped_knots_with_degree(
      std::int32_t degree, std::uint64_t count);
};

struct Helix {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Helix);

  EntityCommon common;
  Spline spline;  // the curve that approximates the helix, with its own common data
  std::int32_t major_version = 29;
  std::int32_t maintenance_version = 0;
  Vector3 axis_base_point;
  Vector3 start_point;
  Vector3 axis_vector = Vector3::unit_z();
  double radius = 1.0;
  double turns = 3.0;
  double turn_height = 1.0;
  bool handedness = true;            // counter-clockwise
  std::uint8_t constraint_type = 0;  // 0 turn height, 1 turns, 2 height
};

}  // namespace draftkit
