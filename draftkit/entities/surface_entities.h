// The SURFACE family: one entity kind for the generic, plane, extruded, lofted, revolved, swept
// and NURBS surfaces, each with its own parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/entities/embedded_entity.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/vector.h"

namespace draftkit {

enum class SurfaceKind : std::uint8_t {
  Generic = 0,   // SURFACE
  Plane = 1,     // PLANESURFACE
  Extruded = 2,  // EXTRUDEDSURFACE
  Lofted = 3,    // LOFTEDSURFACE
  Revolved = 4,  // REVOLVEDSURFACE
  Swept = 5,     // SWEPTSURFACE
  Nurbs = 6,     // NURBSURFACE
};

// The kind named by a DXF type name, compared without regard to ASCII case; Generic for any
// other name.
SurfaceKind surface_kind_from_dxf_name(std::string_view name);

struct GenericSurfaceParameters {};

struct PlaneSurfaceParameters {
  std::int32_t value = 0;
};

// The sweep options shared by extruded and swept surfaces.
struct SweepOptions {
  double draft_angle = 0.0;
  double draft_start_distance = 0.0;
  double draft_end_distance = 0.0;
  double twist_angle = 0.0;
  double scale_factor = 1.0;
  double align_angle = 0.0;
  std::int16_t sweep_alignment = 0;
  std::int16_t sweep_alignment_value = 0;
  bool solid = false;
  bool align_start = false;
  bool bank = false;
  bool base_point_set = false;
  bool sweep_transform_computed = false;
  bool path_transform_computed = false;
  Vector3 reference_vector;
};

struct ExtrudedSurfaceParameters {
  std::optional<EmbeddedEntity> profile;
  Vector3 sweep_vector;
  SweepOptions options;
  Matrix4 extruded_matrix;
  Matrix4 sweep_matrix;
  Matrix4 path_matrix;
};

struct LoftedSurfaceParameters {
  std::vector<EmbeddedEntity> cross_section_curves;
  std::vector<EmbeddedEntity> guide_curves;
  std::optional<EmbeddedEntity> path_curve;
  std::vector<Handle> cross_section_handles;
  std::vector<Handle> guide_handles;
  std::optional<Handle> path_handle;
  Matrix4 loft_matrix;
  std::int32_t plane_normal_lofting_type = 0;
  double start_draft_angle = 0.0;
  double start_draft_magnitude = 0.0;
  double end_draft_angle = 0.0;
  double end_draft_magnitude = 0.0;
  bool arc_length_parameterization = false;
  bool no_twist = false;
  bool align_direction = false;
  bool simple_surfaces = false;
  bool closed_surfaces = false;
  bool solid = false;
  bool ruled_surface = false;
  bool virtual_guide = false;
};

struct RevolvedSurfaceParameters {
  std::optional<EmbeddedEntity> profile;
  std::uint32_t profile_type_code = 0;  // when the profile is not kept as an entity
  std::uint64_t profile_size = 0;
  Vector3 axis_point;
  Vector3 axis_vector = Vector3::unit_z();
  double revolve_angle = 0.0;
  double start_angle = 0.0;
  double draft_angle = 0.0;
  double start_draft_distance = 0.0;
  double end_draft_distance = 0.0;
  double twist_angle = 0.0;
  bool solid = false;
  bool close_to_axis = false;
  Matrix4 revolved_matrix;
};

struct SweptSurfaceParameters {
  std::int32_t leading_value = 0;
  std::optional<EmbeddedEntity> profile;
  std::optional<EmbeddedEntity> path;
  SweepOptions options;
  Matrix4 sweep_entity_matrix;
  Matrix4 path_entity_matrix;
  Matrix4 sweep_matrix;
  Matrix4 path_matrix;
};

struct NurbsSurfaceParameters {
  Vector3 first_point;
  Vector3 second_point;
  Vector3 third_point;
  Vector3 fourth_point;
  std::int16_t value = 0;
  bool flag = false;
};

// One alternative per `SurfaceKind`, in the same order.
using SurfaceParameters =
    std::variant<GenericSurfaceParameters, PlaneSurfaceParameters, ExtrudedSurfaceParameters,
                 LoftedSurfaceParameters, RevolvedSurfaceParameters, SweptSurfaceParameters,
                 NurbsSurfaceParameters>;

struct Surface {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Surface);

  EntityCommon common;
  SurfaceParameters parameters;
  AcisData acis;
  std::optional<Handle> solid_history_handle;
  std::uint16_t u_isolines = 4;
  std::uint16_t v_isolines = 4;
  SurfaceKind kind = SurfaceKind::Generic;

  // The parameters of `surface_kind` with their defaults.
  explicit Surface(SurfaceKind surface_kind);

  // The lofted parameters, or none when the surface holds another kind's.
  LoftedSurfaceParameters* lofted() noexcept;
  const LoftedSurfaceParameters* lofted() const noexcept;
};

}  // namespace draftkit
