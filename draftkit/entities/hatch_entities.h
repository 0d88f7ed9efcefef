// Hatches (HATCH and MPOLYGON): boundary loops, pattern lines, seed points and gradient fill.
// The boundary path is shared with the hatch annotation context of the document.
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

// Boundary path flag bit values (DXF 92).
inline constexpr std::uint32_t kBoundaryPathExternal = 1;
inline constexpr std::uint32_t kBoundaryPathPolyline = 2;
inline constexpr std::uint32_t kBoundaryPathOutermost = 16;

struct HatchSplineControlPoint {
  Vector2 location;
  double weight = 1.0;
};

struct HatchPolylineVertex {
  Vector2 location;
  double bulge = 0.0;
};

// One edge of a boundary loop; all coordinates are two-dimensional in the hatch's plane.
struct BoundaryEdge {
  struct Line {
    Vector2 start;
    Vector2 end;
  };
  struct CircularArc {
    Vector2 center;
    double radius = 0.0;
    double start_angle = 0.0;  // radians
    double end_angle = 0.0;
    bool counter_clockwise = true;
  };
  struct EllipticArc {
    Vector2 center;
    Vector2 major_axis;  // end point of the major axis relative to the centre
    double ratio = 0.0;  // minor to major
    double start_angle = 0.0;
    double end_angle = 0.0;
    bool counter_clockwise = true;
  };
  struct Spline {
    std::int32_t degree = 0;
    bool rational = false;
    bool periodic = false;
    std::vector<double> knots;
    std::vector<HatchSplineControlPoint> control_points;
    std::vector<Vector2> fit_points;
    Vector2 start_tangent;
    Vector2 end_tangent;
  };
  struct Polyline {
    std::vector<HatchPolylineVertex> vertices;
    bool closed = false;
    bool has_bulge = false;
  };

  std::variant<Line, CircularArc, EllipticArc, Spline, Polyline> value;
};

struct BoundaryPath {
  std::vector<BoundaryEdge> edges;       // a polyline loop is one polyline edge
  std::vector<Handle> boundary_handles;  // the source boundary objects
  std::uint32_t flags = 0;               // bit value 2 polyline loop, 1 external, 16 outermost

  bool is_polyline() const noexcept { return (flags & kBoundaryPathPolyline) != 0; }
};

using HatchBoundaryPath = BoundaryPath;

struct HatchPatternLine {
  double angle = 0.0;  // radians
  Vector2 base_point;
  Vector2 offset;
  std::vector<double> dash_lengths;
};

struct GradientColorEntry {
  double value = 0.0;
  Color color;
  std::string color_name;
  std::string book_name;
};

struct Hatch {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Hatch);

  EntityCommon common;
  std::string pattern_name = "SOLID";
  std::string pattern_description;  // read by no operation
  std::vector<BoundaryPath> boundary_paths;
  std::vector<HatchPatternLine> pattern_lines;
  std::vector<Vector2> seed_points;
  std::vector<GradientColorEntry> gradient_colors;
  std::string gradient_name;
  bool gradient_enabled = false;                    // DXF 450
  std::int32_t gradient_reserved = 0;               // DXF 451
  double gradient_angle = 0.0;                      // DXF 460
  double gradient_shift = 0.0;                      // DXF 461
  double gradient_tint = 0.0;                       // DXF 462
  bool gradient_single_color = false;               // DXF 452
  std::vector<HatchPatternLine> dwg_pattern_lines;  // the further line list of DWG records
  double elevation = 0.0;
  Vector3 normal = Vector3::unit_z();
  double pattern_angle = 0.0;  // radians
  double pattern_scale = 1.0;
  double pixel_size = 0.0;
  Vector2 mpolygon_offset;
  Color mpolygon_fill_color;
  bool is_mpolygon = false;
  bool is_solid = true;
  bool is_associative = false;
  bool is_double = false;
  std::uint8_t pattern_type = 1;  // 0 user-defined, 1 predefined, 2 custom
  std::uint8_t hatch_style = 0;   // 0 normal, 1 outer, 2 ignore

  // The pattern origin (object coordinates) kept in the first "ACAD" extended-data group: its
  // first point value outside every "{" ... "}" list. None when there is none or it is not finite.
  std::optional<Vector2> stored_pattern_origin() const;
  // Stores the origin in that place (replacing the point, appending one, or adding the group);
  // false, with nothing changed, for a non-finite coordinate.
  bool record_pattern_origin(double x, double y);
  // Moves every pattern line by the step from the current origin ((0, 0) when none is stored) to
  // (x, y) and records the new origin; false, with nothing changed, when a value would not be
  // finite.
  bool set_pattern_origin(double x, double y);
};

}  // namespace draftkit
