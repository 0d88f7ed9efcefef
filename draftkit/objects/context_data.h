// Annotation context data: the position, size and layout an annotative entity takes at one
// annotation scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/entities/hatch_entities.h"
#include "draftkit/entities/multileader_entities.h"
#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct AnnotScaleContext {};

struct BlockReferenceContext {
  double rotation = 0.0;
  Vector3 insertion_point;
  Vector3 scale{1.0, 1.0, 1.0};
};

struct TextContext {
  std::int16_t horizontal_mode = 0;
  double rotation = 0.0;
  Vector2 insertion_point;
  Vector2 alignment_point;
};

struct MTextColumns {
  std::int32_t column_count = 0;
  double column_width = 0.0;
  double gutter = 0.0;
  bool auto_height = false;
  bool flow_reversed = false;
  std::vector<double> column_heights;
};

struct MTextContext {
  std::int32_t attachment = 0;
  Vector3 insertion_point;
  Vector3 x_direction;
  double rect_width = 0.0;
  double rect_height = 0.0;
  double extents_width = 0.0;
  double extents_height = 0.0;
  std::int32_t column_type = 0;
  std::optional<MTextColumns> columns;  // absent when column_type is 0
};

// The MText part of an attribute's context, with its own common values.
struct EmbeddedMTextContext {
  MTextContext mtext;
  std::int16_t class_version = 0;
  bool is_default = false;
  Handle scale_handle;
  // What a DWG record adds: its flags and the handles its multiline part ends with.
  bool no_extra_handle = false;
  bool late_release_flag = false;  // the bit that releases from AC1027 on carry
  Handle first_handle;
  std::vector<Handle> handles;
  std::optional<Handle> extra_handle;
  Handle last_handle;
};

// The dimension-kind points of a dimension context, one alternative per dimension class.
struct DimensionContextKind {
  struct Aligned {
    Vector3 point_11;
  };
  struct Angular {
    Vector3 point_11;
  };
  struct Diametric {
    Vector3 point_11;
    Vector3 point_12;
  };
  struct Radial {
    Vector3 point_11;
  };
  struct RadialLarge {
    Vector3 point_12;
    Vector3 point_13;
  };
  struct Ordinate {
    Vector3 point_11;
    Vector3 point_12;
  };
  std::variant<Aligned, Angular, Diametric, Radial, RadialLarge, Ordinate> value;
};

struct DimensionContext {
  DimensionContextKind shape;
  Handle block_handle;
  Vector2 text_location;
  double value_140 = 0.0;
  bool flag_70 = false;
  bool flag_71 = false;
  bool flag_291 = false;
  bool flag_292 = false;
  bool flag_293 = false;
  bool flag_294 = false;
  bool flag_295 = false;
  bool flag_296 = false;
  bool flag_297 = false;
  bool flag_298 = false;
  std::uint8_t byte_280 = 0;
};

struct MultiLeaderContext {
  MultiLeaderContextData data;
};

struct MTextAttributeContext {
  double rotation = 0.0;
  Vector2 insertion_point;
  Vector2 alignment_point;
  std::int16_t horizontal_mode = 0;
  bool has_mtext = false;
  std::optional<EmbeddedMTextContext> embedded;
};

struct LeaderContext {
  std::vector<Vector3> points;
  Vector3 point_11;
  bool flag_290 = false;
  Vector3 point_12;
  Vector3 point_13;
};

struct ToleranceContext {
  Vector3 insertion_point;
  Vector3 x_direction;
};

struct HatchContextPatternLine {
  double angle = 0.0;  // radians
  Vector2 base_point;
  Vector2 offset;
  std::vector<double> dash_lengths;
};

// One boundary loop of a hatch's annotation context.
struct HatchLoopContext {
  std::int32_t flags = 0;
  bool flag_290 = false;  // set when the loop carries no geometry
  std::optional<HatchBoundaryPath> boundary_path;
  std::vector<Handle> source_handles;
  std::uint8_t value_byte = 0;
};

struct HatchContextData {
  std::int16_t value_16 = 0;
  std::vector<HatchContextPatternLine> pattern_lines;
  double scale = 0.0;
  Vector3 base_point;
  std::vector<HatchLoopContext> loops;
};

struct HatchScaleContext {
  HatchContextData hatch;
};

struct HatchViewContext {
  HatchContextData hatch;
  Vector3 view_point;
  double view_angle = 0.0;  // radians
  bool view_flag = false;
  Handle view_handle;
};

struct OtherContext {};

using ContextData =
    std::variant<AnnotScaleContext, BlockReferenceContext, TextContext, MTextContext,
                 DimensionContext, MultiLeaderContext, MTextAttributeContext, LeaderContext,
                 ToleranceContext, HatchScaleContext, HatchViewContext, OtherContext>;

// ObjectType::ObjectContextData.
struct ObjectContextDataObject {
  std::optional<Handle> xdictionary;
  ContextData data;
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  Handle scale_handle;
  std::int16_t class_version = 0;
  bool default_flag = false;
};

// The context-data kind a class name selects (the six dimension classes all select the
// dimension kind, with their own shape); none for names outside the family.
std::optional<ContextData> context_data_for_class(std::string_view class_name);

// Every handle the context data holds, for reference resolution.
void visit_context_data_references(ContextData& data, HandleVisitor visit);

}  // namespace draftkit
