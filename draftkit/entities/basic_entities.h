// The simple geometric kinds: point, line, circle, arc, ellipse, ray, construction line,
// solid/trace, 3D face and shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct Point {
  EntityCommon common;
  Vector3 location;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
  double x_axis_angle = 0.0;  // the angle of the point's x axis for display
};

struct Line {
  EntityCommon common;
  Vector3 start;
  Vector3 end;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
};

struct Circle {
  EntityCommon common;
  Vector3 center;  // object coordinates of `normal`
  double radius = 1.0;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
};

// Runs counter-clockwise about `normal` from `start_angle` to `end_angle` (radians).
struct Arc {
  EntityCommon common;
  Vector3 center;  // object coordinates of `normal`
  double radius = 1.0;
  double start_angle = 0.0;
  double end_angle = kHalfPi;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
};

struct Ellipse {
  EntityCommon common;
  Vector3 center;
  Vector3 major_axis = Vector3::unit_x();  // from the centre to the end of the major axis
  double ratio = 0.5;                      // minor to major axis length
  double start_parameter = 0.0;
  double end_parameter = kTwoPi;
  Vector3 normal = Vector3::unit_z();
};

// A half-infinite line. The direction is unit length unless it is zero.
struct Ray {
  EntityCommon common;
  Vector3 base_point;
  Vector3 direction;

  Ray() = default;
  Ray(Vector3 base, Vector3 dir);
};

// An infinite construction line; the same fields as `Ray`.
struct XLine {
  EntityCommon common;
  Vector3 base_point;
  Vector3 direction;

  XLine() = default;
  XLine(Vector3 base, Vector3 dir);
};

// SOLID and TRACE. Corners are in DXF order (the outline runs 1, 2, 4, 3), object coordinates.
struct Solid {
  EntityCommon common;
  Vector3 first_corner;
  Vector3 second_corner;
  Vector3 third_corner;
  Vector3 fourth_corner;
  Vector3 normal = Vector3::unit_z();
  double thickness = 0.0;
  bool is_trace = false;  // read from a TRACE record

  Solid() = default;
  Solid(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth);

  // The outline corners: three when the third and fourth coincide, else all four.
  std::vector<Vector3> corners() const;
};

struct Face3D {
  EntityCommon common;
  Vector3 first_corner;
  Vector3 second_corner;
  Vector3 third_corner;
  Vector3 fourth_corner;
  // Bit 0 first edge invisible, bit 1 second, bit 2 third, bit 3 fourth.
  std::uint8_t invisible_edges = 0;

  Face3D() = default;
  Face3D(Vector3 first, Vector3 second, Vector3 third, Vector3 fourth);

  std::vector<Vector3> corners() const;
};

struct Shape {
  EntityCommon common;
  std::optional<Handle> style_handle;  // the shape-file text style of a DWG record
  std::string shape_name;
  std::string style_name;
  Vector3 insertion_point;  // object coordinates of `normal`
  double size = 1.0;
  double rotation = 0.0;
  double relative_x_scale = 1.0;
  double oblique_angle = 0.0;
  Vector3 normal = Vector3::unit_z();
  double thickness = 0.0;
  std::int32_t shape_number = 0;
};

}  // namespace draftkit
