// Solid-model data as the entities keep it, and the three kinds whose geometry it is: 3DSOLID,
// REGION and BODY.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/box.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// Modeler format bytes of `AcisData::modeler_format`.
inline constexpr std::uint8_t kModelerFormatNone = 0;
inline constexpr std::uint8_t kModelerFormatText = 1;
inline constexpr std::uint8_t kModelerFormatBinary = 2;

struct Wire {
  std::uint8_t wire_type = 0;  // 0..4
  std::int32_t selection_marker = 0;
  Color color;
  std::int32_t acis_index = 0;
  std::vector<Vector3> points;
  bool transform_present = false;
  Vector3 x_axis = Vector3::unit_x();
  Vector3 y_axis = Vector3::unit_y();
  Vector3 z_axis = Vector3::unit_z();
  Vector3 translation;
  Vector3 scale{1.0, 1.0, 1.0};
  bool rotate = false;
  bool reflect = false;
  bool shear = false;
};

struct Silhouette {
  std::int64_t viewport_id = 0;
  Vector3 view_target;
  Vector3 view_direction;
  Vector3 up_direction;
  bool perspective = false;
  bool has_wires = false;
  std::vector<Wire> wires;
};

struct AcisMaterial {
  std::optional<Handle> material_handle;
  std::int32_t first = 0;
  std::int32_t second = 0;
};

// The trailing modeler data of a DWG solid record, which may chain a further record.
struct AcisExtraRecord {
  std::vector<std::vector<std::uint8_t>> byte_lists;
  std::vector<Vector3> points;
  std::vector<double> values;
  std::optional<Box<AcisExtraRecord>> next;
};

// The AC1027 trailer of DWG solid data.
struct AcisTrailer {
  bool flag = false;
  std::uint32_t first = 0;
  std::uint16_t second = 0;
  std::uint16_t third = 0;
  std::array<std::uint8_t, 8> raw{};
  std::uint32_t fourth = 0;
};

// The solid-model data of one entity: the SAT text or SAB bytes exactly as read, parsed only
// when a placement, a centre or a rewrite is needed.
struct AcisData {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(AcisData);

  std::string sat;                // SAT text, without its end marker; empty when none
  std::vector<std::uint8_t> sab;  // SAB bytes; empty when none
  bool is_binary = false;         // the SAB form is the one held
  std::uint8_t modeler_format = kModelerFormatNone;  // 1 text, 2 binary
  // The modeler version of a DWG record, read as 16 bits, and that version plus one, which is
  // kept one size wider so that it never wraps.
  std::uint32_t modeler_version_next = 0;
  std::uint16_t modeler_version = 0;
  // The display part of DWG solid data: the flags as read, the isoline count, wires and
  // silhouettes.
  bool wireframe = false;
  bool point_present = false;
  bool wires_present = false;
  bool trailing_empty_flag = false;
  std::int32_t isoline_count = 0;
  std::vector<Wire> wires;
  std::vector<Silhouette> silhouettes;
  std::vector<AcisMaterial> materials;
  // The second modeler-data block an embedded region may carry (its own text or bytes only).
  std::optional<Box<AcisData>> modeler_data;
  std::optional<Box<AcisExtraRecord>> extra;
  std::optional<AcisTrailer> trailer;
  std::optional<Vector3> cached_centre;
  std::optional<Vector3> cached_origin;

  bool empty() const noexcept { return sat.empty() && sab.empty(); }

  // Re-places the body by `m`: the placement becomes the linear part of `m` times the old one
  // (scale folded in), the translation moves by `m`, and the data is written back in its own
  // form (binary data empties the cached text). Data that is empty or does not parse stays.
  void transform_placement(const Matrix4& m);
};

// The shared layout of 3DSOLID, REGION and BODY.
struct ModelerEntity {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(ModelerEntity);

  EntityCommon common;
  AcisData acis;
  // The cached geometry centre the readers store; it moves with the entity.
  Vector3 center;
  std::optional<Handle> history_handle;
  std::string name;  // DXF group 2 of a 3DSOLID
};

struct Solid3D : ModelerEntity {};
struct Region : ModelerEntity {};
struct Body : ModelerEntity {};

}  // namespace draftkit
