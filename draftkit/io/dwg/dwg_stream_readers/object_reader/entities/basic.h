// Body readers of the simple geometric entities and of the old-style polyline headers, vertices
// and faces. Each reads from a merged reader that stands just after the common entity data and
// never fails: short data gives zeros and a message latched in the record's streams.
#pragma once

#include <array>
#include <cstdint>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// Filled by read_line. When the packed layout's z-zero bit is set, start.z and end.z are never
// assigned.
struct DwgLineData {
  Vector3 start;
  Vector3 end;
  double thickness = 0.0;
  Vector3 extrusion;
  friend bool operator==(const DwgLineData&, const DwgLineData&) = default;
};

struct DwgPointData {
  Vector3 point;
  double thickness = 0.0;
  Vector3 extrusion;
  double x_axis_angle = 0.0;
  friend bool operator==(const DwgPointData&, const DwgPointData&) = default;
};

struct DwgCircleData {
  Vector3 center;
  double radius = 0.0;
  double thickness = 0.0;
  Vector3 extrusion;
  friend bool operator==(const DwgCircleData&, const DwgCircleData&) = default;
};

struct DwgArcData {
  Vector3 center;
  double radius = 0.0;
  double thickness = 0.0;
  Vector3 extrusion;
  double start_angle = 0.0;
  double end_angle = 0.0;
  friend bool operator==(const DwgArcData&, const DwgArcData&) = default;
};

// The extrusion comes from a plain 3BD, not from the bit-extrusion read that line, point, circle,
// arc and solid use.
struct DwgEllipseData {
  Vector3 center;
  Vector3 major_axis;
  Vector3 extrusion;
  double axis_ratio = 0.0;
  double start_parameter = 0.0;
  double end_parameter = 0.0;
  friend bool operator==(const DwgEllipseData&, const DwgEllipseData&) = default;
};

struct DwgShapeData {
  Vector3 insertion_point;
  double scale = 0.0;
  double rotation = 0.0;
  double width_factor = 0.0;
  double oblique_angle = 0.0;
  // Read as a plain bit double, between oblique_angle and shape_number.
  double thickness = 0.0;
  std::uint16_t shape_number = 0;
  Vector3 extrusion;
  Handle style_handle;
  friend bool operator==(const DwgShapeData&, const DwgShapeData&) = default;
};

// SOLID and TRACE.
struct DwgSolidData {
  // Read before elevation. The corners are only 2D, and elevation is stored once for all four.
  double thickness = 0.0;
  double elevation = 0.0;
  std::array<Vector2, 4> corners{};
  Vector3 extrusion;
  friend bool operator==(const DwgSolidData&, const DwgSolidData&) = default;
};

struct DwgFace3dData {
  // Four corners in stored order. In the packed layout, each corner after the first is read
  // against the previous corner.
  std::array<Vector3, 4> corners{};
  std::uint16_t flags = 0;  // invisible edges
  friend bool operator==(const DwgFace3dData&, const DwgFace3dData&) = default;
};

struct DwgInsertData {
  Vector3 insertion_point;
  // Each scale code of read_insert sets all three scales, using 1.0 where the code stores no
  // value.
  double x_scale = 0.0;
  double y_scale = 0.0;
  double z_scale = 0.0;
  double rotation = 0.0;
  Vector3 extrusion;
  bool has_attributes = false;
  Handle block_header_handle;
  friend bool operator==(const DwgInsertData&, const DwgInsertData&) = default;
};

struct DwgMinsertData {
  DwgInsertData insert;
  // Signed 16-bit, so a stored 0xFFFF comes back as -1.
  std::int16_t column_count = 0;
  std::int16_t row_count = 0;
  double column_spacing = 0.0;
  double row_spacing = 0.0;
  friend bool operator==(const DwgMinsertData&, const DwgMinsertData&) = default;
};

struct DwgVertex2dData {
  std::uint8_t flags = 0;
  Vector3 point;
  double start_width = 0.0;
  // Copied from start_width when the stored start width is negative; otherwise read as its own
  // field.
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;
  // Read only from AC24; it stays 0 in earlier families.
  std::int32_t vertex_id = 0;
  friend bool operator==(const DwgVertex2dData&, const DwgVertex2dData&) = default;
};

// 3D polyline vertex, mesh vertex and polyface vertex.
struct DwgVertex3dData {
  std::uint8_t flags = 0;
  Vector3 point;
  friend bool operator==(const DwgVertex3dData&, const DwgVertex3dData&) = default;
};

struct DwgPfaceFaceData {
  // Signed 16-bit, so a stored 0xFFFD reads back as -3.
  std::array<std::int16_t, 4> indices{};
  friend bool operator==(const DwgPfaceFaceData&, const DwgPfaceFaceData&) = default;
};

struct DwgPolyline2dData {
  // Both are read with read_bs, unlike the byte-wide flags of DwgPolyline3dData.
  std::uint16_t flags = 0;
  std::uint16_t curve_type = 0;
  double start_width = 0.0;
  double end_width = 0.0;
  double thickness = 0.0;
  double elevation = 0.0;
  Vector3 extrusion;
  std::int32_t owned_vertex_count = 0;  // AC1018 and later
  friend bool operator==(const DwgPolyline2dData&, const DwgPolyline2dData&) = default;
};

struct DwgPolyline3dData {
  std::uint8_t spline_flags = 0;
  std::uint8_t closed_flags = 0;
  std::int32_t owned_vertex_count = 0;  // AC1018 and later
  friend bool operator==(const DwgPolyline3dData&, const DwgPolyline3dData&) = default;
};

struct DwgPolyfaceMeshData {
  std::uint16_t vertex_count = 0;
  std::uint16_t face_count = 0;
  std::int32_t owned_object_count = 0;  // AC1018 and later
  friend bool operator==(const DwgPolyfaceMeshData&, const DwgPolyfaceMeshData&) = default;
};

struct DwgPolygonMeshData {
  std::uint16_t flags = 0;
  std::uint16_t curve_type = 0;
  std::uint16_t m_vertex_count = 0;
  std::uint16_t n_vertex_count = 0;
  std::uint16_t m_density = 0;
  std::uint16_t n_density = 0;
  std::int32_t owned_vertex_count = 0;  // AC1018 and later
  friend bool operator==(const DwgPolygonMeshData&, const DwgPolygonMeshData&) = default;
};

// Readers that take a family choose their layout from it; the others read one layout in every
// release.
DwgLineData read_line(DwgMergedReader& r, DwgVersion family);
DwgPointData read_point(DwgMergedReader& r);
DwgCircleData read_circle(DwgMergedReader& r);
DwgArcData read_arc(DwgMergedReader& r);
DwgEllipseData read_ellipse(DwgMergedReader& r);
DwgShapeData read_shape(DwgMergedReader& r);
DwgSolidData read_solid(DwgMergedReader& r);
DwgFace3dData read_face3d(DwgMergedReader& r, DwgVersion family);
// Stops after the block-header handle; attribute handles and counts are the caller's.
DwgInsertData read_insert(DwgMergedReader& r, DwgVersion family);
DwgMinsertData read_minsert(DwgMergedReader& r, DwgVersion family);
DwgVertex2dData read_vertex2d(DwgMergedReader& r, DwgVersion family);
DwgVertex3dData read_vertex3d(DwgMergedReader& r);
DwgPfaceFaceData read_pface_face(DwgMergedReader& r);
DwgPolyline2dData read_polyline2d(DwgMergedReader& r, DwgVersion family);
DwgPolyline3dData read_polyline3d(DwgMergedReader& r, DwgVersion family);
DwgPolyfaceMeshData read_polyface_mesh(DwgMergedReader& r, DwgVersion family);
DwgPolygonMeshData read_polygon_mesh(DwgMergedReader& r, DwgVersion family);

}  // namespace draftkit::dwg::object_reader::entities
