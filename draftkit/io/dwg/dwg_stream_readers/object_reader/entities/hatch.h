// Body readers of HATCH and MPOLYGON records, which share one layout with a few differences,
// and of their boundary paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

struct HatchGradientColor {
  double value = 0.0;
  Color color;
  std::optional<std::string> color_name;
  std::optional<std::string> book_name;
  friend bool operator==(const HatchGradientColor&, const HatchGradientColor&) = default;
};

struct HatchLineEdge {
  Vector2 start;
  Vector2 end;
  friend bool operator==(const HatchLineEdge&, const HatchLineEdge&) = default;
};

struct HatchCircularArcEdge {
  Vector2 center;
  double radius = 0.0;
  double start_angle = 0.0;
  double end_angle = 0.0;
  bool counter_clockwise = false;
  friend bool operator==(const HatchCircularArcEdge&, const HatchCircularArcEdge&) = default;
};

struct HatchEllipticArcEdge {
  Vector2 center;
  Vector2 major_axis_end;
  double axis_ratio = 0.0;  // minor to major
  double start_angle = 0.0;
  double end_angle = 0.0;
  bool counter_clockwise = false;
  friend bool operator==(const HatchEllipticArcEdge&, const HatchEllipticArcEdge&) = default;
};

struct HatchSplineControlPoint {
  Vector2 point;
  double weight = 1.0;
  friend bool operator==(const HatchSplineControlPoint&, const HatchSplineControlPoint&) = default;
};

struct HatchSplineEdge {
  std::uint32_t degree = 0;
  bool rational = false;
  bool periodic = false;
  std::vector<double> knots;
  std::vector<HatchSplineControlPoint> control_points;
  std::vector<Vector2> fit_points;  // AC1024 and later
  Vector2 start_tangent;
  Vector2 end_tangent;
  friend bool operator==(const HatchSplineEdge&, const HatchSplineEdge&) = default;
};

// Tagged in the file by a type byte: 1 line, 2 circular arc, 3 elliptic arc, 4 spline.
using HatchEdge =
    std::variant<HatchLineEdge, HatchCircularArcEdge, HatchEllipticArcEdge, HatchSplineEdge>;

struct HatchPolylinePathVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
  friend bool operator==(const HatchPolylinePathVertex&, const HatchPolylinePathVertex&) = default;
};

inline constexpr std::uint32_t kHatchPathPolyline = 2;
inline constexpr std::uint32_t kHatchPathDerived = 4;

struct HatchBoundaryPath {
  std::uint32_t path_flags = 0;
  std::vector<HatchEdge> edges;                   // edge paths
  std::vector<HatchPolylinePathVertex> vertices;  // polyline paths
  bool closed = false;
  std::uint32_t boundary_object_count = 0;  // handles the caller reads for this path
  friend bool operator==(const HatchBoundaryPath&, const HatchBoundaryPath&) = default;
};

// The object reader's own pattern line; the entity model has a different type of this name.
struct HatchPatternLine {
  double angle = 0.0;
  Vector2 base_point;
  Vector2 offset;
  std::vector<double> dash_lengths;
  friend bool operator==(const HatchPatternLine&, const HatchPatternLine&) = default;
};

struct DwgHatchData {
  bool is_mpolygon = false;
  std::uint16_t leading_value = 0;  // MPOLYGON
  bool gradient_flag = false;       // AC1018 and later
  std::uint32_t gradient_reserved = 0;
  double gradient_angle = 0.0;
  double gradient_shift = 0.0;
  bool single_color_gradient = false;
  double gradient_tint = 0.0;
  std::vector<HatchGradientColor> gradient_colors;
  std::string gradient_name;
  double elevation = 0.0;
  Vector3 extrusion;
  std::string pattern_name;
  bool solid_fill = false;
  bool associative = false;  // HATCH
  std::vector<HatchBoundaryPath> boundary_paths;
  std::uint16_t style = 0;  // HATCH
  std::uint16_t pattern_type = 0;
  double pattern_angle = 0.0;
  double pattern_scale = 1.0;
  bool double_pattern = false;
  std::vector<HatchPatternLine> pattern_lines;
  double pixel_size = 0.0;           // HATCH, when a path is derived
  std::vector<Vector2> seed_points;  // HATCH
  Color mpolygon_color;              // by layer for HATCH
  Vector2 mpolygon_vector;
  std::vector<HatchBoundaryPath> mpolygon_extra_paths;
  friend bool operator==(const DwgHatchData&, const DwgHatchData&) = default;
};

DwgHatchData read_hatch(DwgMergedReader& r, DwgVersion family, bool is_mpolygon);
// One HATCH path after its flags (read by the caller).
HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion family,
                                                    std::uint32_t path_flags,
                                                    bool read_boundary_count);
// One MPOLYGON path: always a closed polyline.
HatchBoundaryPath read_hatch_polyline_path(DwgMergedReader& r, bool extra_bit);

}  // namespace draftkit::dwg::object_reader::entities
