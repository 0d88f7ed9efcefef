// The vertex-list kinds: the POLYLINE family (generic, 2D, 3D, polyface and polygon meshes),
// the lightweight polyline, the subdivision mesh and the multiline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// Polyline flag bit values (DXF group 70).
inline constexpr std::uint16_t kPolylineClosed = 1;

struct PolylineVertex {
  Vector3 location;
  double bulge = 0.0;
};

// The generic form; no reader creates it, it serves callers that build polylines directly.
struct Polyline {
  EntityCommon common;
  std::vector<PolylineVertex> vertices;
  std::uint16_t flags = 0;  // bit value 1 = closed
};

struct Vertex2D {
  Vector3 location;  // object coordinates of the polyline's normal
  double start_width = 0.0;
  double end_width = 0.0;
  // Tangent of a quarter of the included angle; negative = clockwise, 0 = straight segment.
  double bulge = 0.0;
  double tangent_direction = 0.0;  // radians, curve-fit tangent
  std::uint32_t vertex_id = 0;
  std::uint8_t flags = 0;  // DXF vertex flags 70
};

struct Polyline2D {
  EntityCommon common;
  std::vector<Vertex2D> vertices;
  double default_start_width = 0.0;
  double default_end_width = 0.0;
  double thickness = 0.0;
  double elevation = 0.0;  // object z of the vertices
  Vector3 normal = Vector3::unit_z();
  std::uint16_t flags = 0;  // DXF polyline flags 70 as read; bit value 1 = closed
  // 0 none, 5 quadratic B-spline, 6 cubic B-spline, 8 Bezier.
  std::uint8_t smooth_surface_type = 0;
};

struct Vertex3D {
  std::string layer;  // the vertex record's own layer
  Handle handle;      // the vertex record's handle
  Vector3 location;
  std::int32_t flags = 0;
};

struct Polyline3D {
  EntityCommon common;
  std::vector<Vertex3D> vertices;
  double default_start_width = 0.0;
  double default_end_width = 0.0;
  double elevation = 0.0;
  Vector3 normal = Vector3::unit_z();
  double thickness = 0.0;      // kept for callers; no reader fills it
  bool closed = false;         // bit value 1
  bool spline_fit = false;     // bit value 4
  bool is_3d_polyline = true;  // always true for this kind
  bool is_polygon_mesh = false;
  bool closed_in_n = false;  // bit value 32
  bool is_polyface_mesh = false;
  bool continuous_line_type = false;  // bit value 128
  std::uint8_t smooth_surface_type = 0;
};

struct PolyfaceVertex {
  EntityCommon common;  // of the vertex record
  Vector3 location;
  // Left 0 by the readers.
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;
  std::uint32_t vertex_id = 0;
  std::uint16_t flags = 0;  // the vertex record's flags with bit value 4 cleared
};

struct PolyfaceFace {
  EntityCommon common;      // of the face record
  std::uint16_t flags = 0;  // face-record flags with bit values 4 and 64 cleared
  // 1-based vertex numbers of DXF 71..74, sign as read (negative = invisible edge); 0 = none.
  std::int16_t index1 = 0;
  std::int16_t index2 = 0;
  std::int16_t index3 = 0;
  std::int16_t index4 = 0;
  std::optional<Color> face_color;  // none unless the record gives one
};

struct PolyfaceMesh {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(PolyfaceMesh);

  EntityCommon common;
  std::optional<Handle> seqend_handle;  // the SEQEND record of a DWG polyface
  std::vector<PolyfaceVertex> vertices;
  std::vector<PolyfaceFace> faces;
  double elevation = 0.0;
  Vector3 normal = Vector3::unit_z();
  // Kept for callers; no reader fills them.
  double default_start_width = 0.0;
  double default_end_width = 0.0;
  double thickness = 0.0;
  std::uint16_t smooth_surface_type = 0;
  std::uint16_t flags = 64;  // polyline flags as read
};

struct PolygonMeshVertex {
  EntityCommon common;  // of the vertex record
  Vector3 location;
  std::uint16_t flags = 0;
};

struct PolygonMesh {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(PolygonMesh);

  EntityCommon common;
  std::vector<PolygonMeshVertex> vertices;  // row by row
  double elevation = 0.0;
  Vector3 normal = Vector3::unit_z();
  std::uint16_t smooth_surface_type = 0;  // 5, 6 or 8, else 0
  std::uint16_t flags = 16;               // polyline flags with bit values 8 and 64 cleared
  std::uint16_t m_vertex_count = 0;
  std::uint16_t n_vertex_count = 0;
  std::uint16_t m_density = 0;
  std::uint16_t n_density = 0;
};

struct LwVertex {
  Vector2 location;  // object coordinates
  double bulge = 0.0;
  double start_width = 0.0;
  double end_width = 0.0;
  std::int32_t vertex_id = 0;
};

struct LwPolyline {
  EntityCommon common;
  std::vector<LwVertex> vertices;
  double constant_width = 0.0;
  double elevation = 0.0;
  double thickness = 0.0;
  Vector3 normal = Vector3::unit_z();
  bool closed = false;
  bool plinegen = false;  // line-type pattern continuous through vertices
};

struct MeshFace {
  std::vector<std::uint64_t> indices;
};

struct MeshEdge {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::optional<double> crease;
};

struct Mesh {
  EntityCommon common;
  std::vector<Vector3> vertices;
  std::vector<MeshFace> faces;
  std::vector<MeshEdge> edges;
  std::int32_t subdivision_level = 0;
  std::uint16_t version = 2;
  bool blend_crease = true;
};

struct MLineSegment {
  std::vector<double> parameters;  // distances along the element's miter
  std::vector<double> area_fill_parameters;
};

struct MLineVertex {
  Vector3 position;
  Vector3 direction;  // of the segment that starts here
  Vector3 miter_direction;
  std::vector<MLineSegment> segments;  // one per multiline element
};

struct MLine {
  EntityCommon common;
  std::optional<Handle> style_handle;  // the MLINESTYLE object
  std::string style_name = "Standard";
  std::vector<MLineVertex> vertices;
  Vector3 normal = Vector3::unit_z();
  double scale = 1.0;
  Vector3 start_point;
  std::uint64_t line_count = 2;     // elements in the style
  std::uint16_t justification = 1;  // 0 top, 1 zero, 2 bottom
  std::uint16_t flags = 1;          // 1 has vertices, 2 closed, 4 start caps off, 8 end caps off
};

}  // namespace draftkit
