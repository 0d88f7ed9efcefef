// Body reader of the seven surface kinds (SURFACE, PLANESURFACE, EXTRUDEDSURFACE, LOFTEDSURFACE,
// REVOLVEDSURFACE, SWEPTSURFACE, NURBSURFACE): solid-model data, isoline counts and the kind's
// own parameters, with their profile, path, guide and cross-section entities embedded as bits.
// Every field comes from the main stream.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "draftkit/entities/embedded_entity.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/types/matrix.h"

namespace draftkit::dwg::object_reader::entities {

struct SweepOptionsData {
  double draft_angle = 0.0;
  double draft_start_distance = 0.0;
  double draft_end_distance = 0.0;
  double twist_angle = 0.0;
  double scale_factor = 0.0;
  double align_angle = 0.0;
  bool solid = false;
  std::uint16_t sweep_alignment = 0;
  std::uint16_t sweep_alignment_extra = 0;
  bool align_start = false;
  bool bank = false;
  bool base_point_set = false;
  bool sweep_transform_computed = false;
  bool path_transform_computed = false;
  Vector3 reference_vector;
  Matrix4 sweep_entity_transform;
  Matrix4 path_entity_transform;
};

struct DwgExtrudedSurfaceData {
  SweepOptionsData sweep_options;
  Vector3 sweep_vector;
  Matrix4 profile_transform;
  std::optional<EmbeddedEntity> profile;
};

struct DwgLoftedSurfaceData {
  Matrix4 transform;
  bool path_present = false;
  double start_draft_angle = 0.0;
  double end_draft_angle = 0.0;
  double start_draft_magnitude = 0.0;
  double end_draft_magnitude = 0.0;
  bool arc_length_parameterization = false;
  bool no_twist = false;
  bool align_direction = false;
  bool simple_surfaces = false;
  bool closed_surfaces = false;
  bool solid = false;
  bool ruled_surface = false;
  bool virtual_guide = false;
  std::int32_t plane_normal_lofting_type = 0;
  std::vector<EmbeddedEntity> cross_sections;
  std::vector<EmbeddedEntity> guides;
  std::optional<EmbeddedEntity> path;
};

struct DwgRevolvedSurfaceData {
  double draft_angle = 0.0;
  double start_draft_distance = 0.0;
  double end_draft_distance = 0.0;
  double twist_angle = 0.0;
  bool solid = false;
  bool close_to_axis = false;
  Vector3 axis_point;
  Vector3 axis_vector;
  double revolve_angle = 0.0;
  double start_angle = 0.0;
  Matrix4 profile_transform;
  std::optional<EmbeddedEntity> profile;
};

struct DwgSweptSurfaceData {
  SweepOptionsData sweep_options;
  Matrix4 profile_transform;
  Matrix4 path_transform;
  std::optional<EmbeddedEntity> profile;
  std::optional<EmbeddedEntity> path;
};

struct DwgNurbSurfaceData {
  std::uint16_t nurbs_value = 0;
  bool nurbs_flag = false;
  std::array<Vector3, 4> nurbs_points{};
};

struct DwgSurfaceData {
  DwgAcisData acis;
  std::uint16_t u_isolines = 0;
  std::uint16_t v_isolines = 0;
  // Nothing for SURFACE and PLANESURFACE.
  std::variant<std::monostate, DwgExtrudedSurfaceData, DwgLoftedSurfaceData,
               DwgRevolvedSurfaceData, DwgSweptSurfaceData, DwgNurbSurfaceData>
      kind_data;
};

// `kind` is 0xFFFB minus the own type code: 0 SURFACE ... 6 NURBSURFACE (and above).
DwgSurfaceData read_surface(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                            bool has_ds_data, std::uint32_t kind);
SweepOptionsData read_sweep_options(DwgMergedReader& r);
// Sixteen BD stored column by column, returned row by row.
Matrix4 read_surface_matrix(DwgMergedReader& r);
// A profile, path, guide or cross section: ACIS data for type codes 15 and 16, else an entity
// of that type code embedded as bits.
std::optional<EmbeddedEntity> read_surface_entity(DwgMergedReader& r, DwgVersion family,
                                                  DxfVersion release);

}  // namespace draftkit::dwg::object_reader::entities
