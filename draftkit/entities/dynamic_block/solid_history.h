// Solid-history records: how a 3-D solid was built, one node per step (primitives, booleans,
// fillets, sweeps, lofts, ...), and the history record that ties them to the solid.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/entities/dynamic_block/block_elements.h"
#include "draftkit/entities/embedded_entity.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The history record ("ACSH_HISTORY_CLASS"). The surface-history restore matches the history
// object's owner with a surface.
struct SolidHistory {
  std::array<std::int32_t, 2> ints{};  // DXF 90, 91
  Handle handle;                       // DXF 360
  std::int32_t value = 0;              // DXF 92
  std::array<bool, 2> flags{};         // DXF 280, 281

  friend bool operator==(const SolidHistory&, const SolidHistory&) = default;
};

// An entity a history step keeps as DWG bits, with the code and flag stored before it. The
// entity is absent when the step stored none or it did not decode.
struct SolidHistoryEntity {
  std::int32_t type_code = 0;
  bool flag = false;
  std::optional<EmbeddedEntity> entity;
};

// The options of a loft step. The defaults are those a file without loft options implies.
struct LoftOptions {
  std::int32_t int_70 = 0;
  double real_40 = 0.0;
  double real_41 = std::numbers::pi / 2;
  double real_42 = std::numbers::pi / 2;
  double real_43 = 0.0;
  double real_44 = 0.0;
  double real_45 = 0.0;
  std::int32_t int_71 = 0;
  std::int32_t int_72 = 0;
  // Groups 290 to 297.
  std::array<bool, 8> flags{false, true, true, true, false, true, false, true};
  std::vector<std::int32_t> ints_91;
  std::optional<EmbeddedEntity> entity;
};

// Sweep and extrusion data (subclass "AcDbShSweepBase").
struct SolidHistorySweep {
  std::array<std::int32_t, 2> ints{};  // DXF 90, 91
  Vector3 point_1;                     // DXF 10/20/30
  std::array<double, 6> reals{};       // DXF 42, 43, 44, 45, 48, 49
  bool flag_1 = false;                 // DXF 290
  std::array<std::int16_t, 2> shorts{};  // DXF 70, 71 (each 0..255 there)
  std::array<bool, 4> flags{};         // DXF 292, 293, 294, 295
  Vector3 point_2;                     // DXF 11/21/31
  bool flag_2 = false;                 // DXF 296
  std::array<Matrix4, 2> matrices{};   // DXF 46 and 47
  std::array<SolidHistoryEntity, 2> entities{};  // DXF groups 92 and 93
  // Three reals the DXF form does not carry; the DXF reader sets them to 1.0.
  std::array<double, 3> extra_reals{1.0, 1.0, 1.0};
};

// One step of a solid's construction (the "ACSH_..._CLASS" records other than the history).
struct SolidHistoryNode {
  struct Unspecified {};
  struct Box {
    std::array<std::int32_t, 2> ints{};
    std::array<double, 3> reals{};
  };
  struct Wedge {
    std::array<std::int32_t, 2> ints{};
    std::array<double, 3> reals{};
  };
  struct Sphere {
    std::array<std::int32_t, 2> ints{};
    double real = 0.0;
  };
  struct Cylinder {
    std::array<std::int32_t, 2> ints{};
    std::array<double, 4> reals{};
  };
  struct Cone {
    std::array<std::int32_t, 2> ints{};
    std::array<double, 4> reals{};
  };
  struct Pyramid {
    std::array<std::int32_t, 2> ints{};
    double real_1 = 0.0;
    std::int32_t value = 0;
    std::array<double, 2> reals{};
  };
  struct Torus {
    std::array<std::int32_t, 2> ints{};
    std::array<double, 2> reals{};
  };
  struct Boolean {
    std::array<std::int32_t, 2> ints{};
    std::uint8_t operation = 0;
    std::array<std::int32_t, 2> values{};
  };
  struct Brep {
    AcisData acis;
    std::array<std::int32_t, 2> ints{};  // DXF 90, 91 of "AcDbShBrep"
  };
  struct Fillet {
    std::array<std::int32_t, 2> ints{};
    std::int32_t value = 0;
    std::vector<std::int32_t> int_list;                  // DXF 94
    std::array<std::vector<double>, 3> real_lists{};     // DXF 41, 42, 43
    bool flag = false;
  };
  struct Chamfer {
    std::array<std::int32_t, 2> ints{};
    std::int32_t value = 0;
    std::array<double, 2> reals{};
    std::array<std::int32_t, 2> more_ints{};
    bool flag = false;
    std::vector<std::int32_t> int_list;  // DXF 94
    std::int32_t trailing = 0;           // DXF 95
  };
  struct Sweep {
    SolidHistorySweep sweep;
  };
  struct Extrusion {
    SolidHistorySweep sweep;
  };
  struct Loft {
    std::array<std::int32_t, 2> ints{};             // DXF 90, 91
    std::vector<SolidHistoryEntity> cross_sections;  // DXF 93 groups
    std::vector<SolidHistoryEntity> guides;          // DXF 96 groups
    std::optional<SolidHistoryEntity> path;          // DXF 98 group
    std::array<double, 4> reals{};
    std::array<bool, 9> flags{};
    std::int32_t value = 0;
    // Replaced as a whole by the loft-options restore.
    std::optional<LoftOptions> options;
  };
  struct Revolve {
    std::array<std::int32_t, 2> ints{};
    Vector3 point_1;
    Vector3 point_2;
    std::array<double, 6> reals{};
    std::array<bool, 2> flags{};
    SolidHistoryEntity entity;
  };

  using Kind = std::variant<Unspecified, Box, Wedge, Sphere, Cylinder, Cone, Pyramid, Torus,
                            Boolean, Brep, Fillet, Chamfer, Sweep, Extrusion, Loft, Revolve>;

  EvalExpr eval;
  std::array<std::int32_t, 2> node_ints{};  // DXF 90, 91
  Matrix4 node_matrix;                      // DXF 40 to 55, row by row
  Color color = Color::by_block();          // DXF 62, true colour 420
  std::int32_t node_int = 0;                // DXF 92
  Handle material_handle;                   // DXF 347
  Kind kind;
};

// The record kinds of a solid history by their class names, the same in DWG and DXF; compared
// exactly, as both readers meet the names upper-cased.
enum class SolidHistoryClass : std::uint8_t {
  History,
  Box,
  Wedge,
  Sphere,
  Cylinder,
  Cone,
  Pyramid,
  Torus,
  Boolean,
  Brep,
  Fillet,
  Chamfer,
  Sweep,
  Extrusion,
  Loft,
  Revolve,
};

constexpr std::optional<SolidHistoryClass> solid_history_class(std::string_view name) noexcept {
  struct Entry {
    std::string_view name;
    SolidHistoryClass kind;
  };
  constexpr Entry kEntries[] = {
      {"ACSH_HISTORY_CLASS", SolidHistoryClass::History},
      {"ACSH_BOX_CLASS", SolidHistoryClass::Box},
      {"ACSH_WEDGE_CLASS", SolidHistoryClass::Wedge},
      {"ACSH_SPHERE_CLASS", SolidHistoryClass::Sphere},
      {"ACSH_CYLINDER_CLASS", SolidHistoryClass::Cylinder},
      {"ACSH_CONE_CLASS", SolidHistoryClass::Cone},
      {"ACSH_PYRAMID_CLASS", SolidHistoryClass::Pyramid},
      {"ACSH_TORUS_CLASS", SolidHistoryClass::Torus},
      {"ACSH_BOOLEAN_CLASS", SolidHistoryClass::Boolean},
      {"ACSH_BREP_CLASS", SolidHistoryClass::Brep},
      {"ACSH_FILLET_CLASS", SolidHistoryClass::Fillet},
      {"ACSH_CHAMFER_CLASS", SolidHistoryClass::Chamfer},
      {"ACSH_SWEEP_CLASS", SolidHistoryClass::Sweep},
      {"ACSH_EXTRUSION_CLASS", SolidHistoryClass::Extrusion},
      {"ACSH_LOFT_CLASS", SolidHistoryClass::Loft},
      {"ACSH_REVOLVE_CLASS", SolidHistoryClass::Revolve},
  };
  for (const Entry& entry : kEntries) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

}  // namespace draftkit
