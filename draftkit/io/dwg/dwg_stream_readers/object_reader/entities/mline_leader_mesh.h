// Body readers of MLINE, LEADER and the package's own MESH code.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

struct MLineSegmentData {
  std::vector<double> parameters;
  std::vector<double> area_fill_parameters;
  friend bool operator==(const MLineSegmentData&, const MLineSegmentData&) = default;
};

struct MLineVertexData {
  Vector3 point;
  Vector3 direction;
  Vector3 miter_direction;
  std::vector<MLineSegmentData> segments;  // one per line
  friend bool operator==(const MLineVertexData&, const MLineVertexData&) = default;
};

struct DwgMLineData {
  double scale = 0.0;
  std::uint8_t justification = 0;
  Vector3 base_point;
  Vector3 extrusion;
  std::uint16_t flags = 0;
  std::uint8_t line_count = 0;
  std::int16_t vertex_count = 0;  // as accepted by its guard
  std::vector<MLineVertexData> vertices;
  Handle style_handle;
  friend bool operator==(const DwgMLineData&, const DwgMLineData&) = default;
};

struct DwgLeaderData {
  bool leading_flag = false;
  std::uint16_t annotation_type = 0;
  std::uint16_t path_type = 0;
  std::vector<Vector3> points;
  Vector3 end_point_projection;
  Vector3 extrusion;
  Vector3 x_direction;
  Vector3 block_offset;
  Vector3 annotation_offset;   // AC1014 and later
  double dimension_gap = 0.0;  // AC1012/AC1014 family
  double box_height = 0.0;     // up to AC1021
  double box_width = 0.0;
  bool hookline_on_x_direction = false;
  bool arrowhead_on = false;
  std::uint16_t arrowhead_type = 0;  // AC1012/AC1014 family
  double arrowhead_size = 0.0;       // AC1012/AC1014 family
  bool extra_flag_1 = false;         // AC1012/AC1014 family
  bool extra_flag_2 = false;
  std::uint16_t extra_short_1 = 0;
  std::uint16_t extra_short_2 = 0;  // AC1012/AC1014 family
  bool trailing_flag_1 = false;
  bool trailing_flag_2 = false;
  Handle annotation_handle;
  Handle dimension_style_handle;
  friend bool operator==(const DwgLeaderData&, const DwgLeaderData&) = default;
};

struct DwgMeshData {
  std::uint16_t version = 0;
  bool blend_crease = false;
  std::int32_t subdivision_level = 0;
  std::vector<Vector3> vertices;
  std::vector<std::vector<std::int32_t>> faces;
  std::vector<std::array<std::int32_t, 2>> edges;
  std::vector<double> creases;
  std::int32_t trailing_count = 0;
  friend bool operator==(const DwgMeshData&, const DwgMeshData&) = default;
};

// Faces kept by a MESH at most, and face indices kept in total; further faces are read and
// dropped.
inline constexpr std::size_t kMeshMaxFaces = 250'000;
inline constexpr std::size_t kMeshMaxFaceIndices = 1'000'000;

DwgMLineData read_mline(DwgMergedReader& r);
DwgLeaderData read_leader(DwgMergedReader& r, DwgVersion family, DxfVersion release);
DwgMeshData read_mesh(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::entities
