// Body readers of LWPOLYLINE and SPLINE records (SPLINE's layout also begins a HELIX body).
// Both read the main stream only.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/entities/polyline_entities.h"
#include "draftkit/entities/spline_entities.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// Flag bits of an LWPOLYLINE that decide what its record holds.
inline constexpr std::uint16_t kLwNormal = 0x0001;
inline constexpr std::uint16_t kLwThickness = 0x0002;
inline constexpr std::uint16_t kLwConstantWidth = 0x0004;
inline constexpr std::uint16_t kLwElevation = 0x0008;
inline constexpr std::uint16_t kLwBulges = 0x0010;
inline constexpr std::uint16_t kLwWidths = 0x0020;
inline constexpr std::uint16_t kLwVertexIds = 0x0400;

struct LwPolylineVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
  double start_width = 0.0;
  double end_width = 0.0;
  std::int32_t vertex_id = 0;
  friend bool operator==(const LwPolylineVertex&, const LwPolylineVertex&) = default;
};

struct DwgLwPolylineData {
  std::uint16_t flags = 0;
  double constant_width = 0.0;
  double elevation = 0.0;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
  std::vector<LwPolylineVertex> vertices;
  friend bool operator==(const DwgLwPolylineData&, const DwgLwPolylineData&) = default;
};

struct DwgSplineData {
  std::int32_t scenario = 0;  // 1 control points, 2 fit points
  std::int32_t degree = 0;
  std::int32_t spline_flags = 0;    // AC1027 and later
  std::int32_t knot_parameter = 0;  // AC1027 and later
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  double knot_tolerance = 0.0;
  double control_tolerance = 0.0;
  double fit_tolerance = 0.0;
  Vector3 begin_tangent;
  Vector3 end_tangent;
  std::vector<double> knots;
  std::vector<Vector3> control_points;
  std::vector<double> weights;  // empty, or one per control point
  std::vector<Vector3> fit_points;
  friend bool operator==(const DwgSplineData&, const DwgSplineData&) = default;
};

// Points are two RD each when `raw_points` is set or the family is AC1012/AC1014; otherwise the
// first point is two RD and every further one two DD against the previous point.
DwgLwPolylineData read_lwpolyline(DwgMergedReader& r, DwgVersion family, bool raw_points);
DwgSplineData read_spline(DwgMergedReader& r, DxfVersion release);

// The entities the records describe, with default common data: the polyline closed by flag
// 0x200 and continuous in line type by 0x100; the spline with its flags word and that word's
// bit 1 as a flag of its own.
LwPolyline lwpolyline_from(const DwgLwPolylineData& in);
Spline spline_from(DwgSplineData&& in);

}  // namespace draftkit::dwg::object_reader::entities
