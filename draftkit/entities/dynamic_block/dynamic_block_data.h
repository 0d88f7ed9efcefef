// Dynamic-block data: one enumeration for the parameters, grips, actions, evaluation graphs,
// representation records and solid-history nodes of dynamic blocks. The same value is the
// payload of dynamic-block objects and of the parameter and grip entities. Every record is a
// plain value: it owns its texts and lists, refers to other records only by handle, and
// copies deeply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include "draftkit/entities/dynamic_block/block_elements.h"
#include "draftkit/entities/dynamic_block/solid_history.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The kinds in declaration order; the value is the variant index of `DynamicBlockData::value`.
enum class DynamicBlockKind : std::uint8_t {
  Empty = 0,
  RepresentationData,
  ProxyNode,
  GripLocationComponent,
  AlignmentGrip,
  FlipGrip,
  LinearGrip,
  LookupGrip,
  PolarGrip,
  RotationGrip,
  VisibilityGrip,
  XyGrip,
  PropertiesTableGrip,
  AlignmentParameter,
  BasePointParameter,
  FlipParameter,
  LinearParameter,
  LookupParameter,
  PointParameter,
  PolarParameter,
  RotationParameter,
  UserParameter,
  VisibilityParameter,
  XyParameter,
  AngularConstraintParameter,
  DiametricConstraintParameter,
  RadialConstraintParameter,
  AlignedConstraintParameter,
  LinearConstraintParameter,
  HorizontalConstraintParameter,
  VerticalConstraintParameter,
  ParamDependencyBody,
  MoveAction,
  FlipAction,
  RotateAction,
  ScaleAction,
  ArrayAction,
  LookupAction,
  StretchAction,
  PolarStretchAction,
  AlignmentParameterEntity,
  BasePointParameterEntity,
  FlipParameterEntity,
  LinearParameterEntity,
  PointParameterEntity,
  RotationParameterEntity,
  VisibilityParameterEntity,
  XyParameterEntity,
  AngularConstraintParameterEntity,
  FlipGripEntity,
  LinearGripEntity,
  PolarGripEntity,
  RotationGripEntity,
  VisibilityGripEntity,
  XyGripEntity,
  EvaluationGraph,
  SolidHistory,
  SolidHistoryNode,
};

inline constexpr std::size_t kDynamicBlockKindCount = 58;

struct DynamicBlockData {
  struct Empty {};
  // Block representation data and the purge preventer (four names, one kind).
  struct RepresentationData {
    std::int16_t version = 0;
    Handle block_handle;
  };
  struct ProxyNode {
    EvalExpr eval;
  };
  struct GripLocationComponent {
    EvalExpr eval;
    std::int32_t value = 0;
    std::string text;
  };
  struct AlignmentGrip {
    BlockGrip grip;
    Vector3 point;
  };
  struct FlipGrip {
    BlockGrip grip;
    std::int32_t value = 0;
    Vector3 point;
  };
  struct LinearGrip {
    BlockGrip grip;
    Vector3 point;
  };
  struct LookupGrip {
    BlockGrip grip;
  };
  struct PolarGrip {
    BlockGrip grip;
  };
  struct RotationGrip {
    BlockGrip grip;
  };
  struct VisibilityGrip {
    BlockGrip grip;
  };
  struct XyGrip {
    BlockGrip grip;
  };
  struct PropertiesTableGrip {
    BlockGrip grip;
  };
  struct AlignmentParameter {
    BlockTwoPointParameter two_point;
    bool flag = false;
  };
  struct BasePointParameter {
    BlockOnePointParameter one_point;
    Vector3 point_1;
    Vector3 point_2;
  };
  struct FlipParameter {
    BlockTwoPointParameter two_point;
    std::array<std::string, 4> texts;
    Vector3 point;
    std::int32_t value = 0;
    std::string text;
  };
  struct LinearParameter {
    BlockTwoPointParameter two_point;
    std::array<std::string, 2> texts;
    double value = 0.0;
    BlockValueSet value_set;
  };
  struct LookupParameter {
    BlockOnePointParameter one_point;
    std::int32_t value = 0;
    std::array<std::string, 2> texts;
  };
  struct PointParameter {
    BlockOnePointParameter one_point;
    std::array<std::string, 2> texts;
    Vector3 point;
  };
  struct PolarParameter {
    BlockTwoPointParameter two_point;
    std::array<std::string, 4> texts;
    double value = 0.0;
    BlockValueSet value_set;
    BlockValueSet value_set_2;
  };
  struct RotationParameter {
    BlockTwoPointParameter two_point;
    Vector3 point;
    std::array<std::string, 2> texts;
    double value = 0.0;
    BlockValueSet value_set;
  };
  struct UserParameter {
    BlockOnePointParameter one_point;
    std::int16_t first_short = 0;
    Handle handle;
    std::string text;
    std::int16_t value_code = 0;
    EvalValue value;  // chosen by value_code
    std::int16_t last_short = 0;
  };
  struct VisibilityParameter {
    BlockVisibilityParameter parameter;
  };
  struct XyParameter {
    BlockTwoPointParameter two_point;
    std::array<std::string, 4> texts;
    std::array<double, 2> values{};
    BlockValueSet value_set;
    BlockValueSet value_set_2;
  };
  struct AngularConstraintParameter {
    BlockConstraintParameter constraint;
    Vector3 point_1;
    Vector3 point_2;
    std::array<std::string, 2> texts;
    double value = 0.0;
    bool flag = false;
    BlockValueSet value_set;
  };
  struct DiametricConstraintParameter : BlockDimensionConstraint {};
  struct RadialConstraintParameter : BlockDimensionConstraint {};
  struct AlignedConstraintParameter : BlockDimensionConstraint {};
  struct LinearConstraintParameter : BlockDimensionConstraint {};
  struct HorizontalConstraintParameter : BlockDimensionConstraint {};
  struct VerticalConstraintParameter : BlockDimensionConstraint {};
  struct ParamDependencyBody {
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::string text;
    std::int16_t third = 0;
  };
  struct MoveAction {
    BlockAction action;
    std::array<BlockConnection, 2> connections{};
    std::array<double, 2> offsets{};
    std::uint8_t offset_byte = 0;
  };
  struct FlipAction {
    BlockAction action;
    std::array<BlockConnection, 4> connections{};
  };
  struct RotateAction {
    BlockActionWithBasePoint action;
    std::vector<BlockConnection> connections;  // one from DWG
  };
  struct ScaleAction {
    BlockActionWithBasePoint action;
    std::vector<BlockConnection> connections;  // three from DWG
  };
  struct ArrayAction {
    BlockAction action;
    std::array<BlockConnection, 4> connections{};
    std::array<double, 2> values{};
  };
  struct LookupAction {
    BlockAction action;
    std::int32_t row_count = 0;
    std::int32_t column_count = 0;
    std::vector<std::string> texts;  // the cells, row by row
    std::vector<BlockLookupColumn> columns;
    bool closing_flag = false;
  };
  struct StretchAction {
    BlockAction action;
    std::array<BlockConnection, 2> connections{};
    std::vector<Vector2> frame;
    std::vector<BlockStretchHandle> handles;
    std::vector<BlockStretchCode> codes;
    std::array<double, 2> offsets{};
    std::uint8_t offset_byte = 0;
  };
  struct PolarStretchAction {
    BlockAction action;
    std::array<BlockConnection, 6> connections{};
    std::vector<Vector2> frame;
    std::vector<Handle> entity_handles;
    std::vector<BlockStretchHandle> handles;
    std::vector<BlockStretchCode> codes;
    std::vector<std::int32_t> values;
    std::array<double, 2> reals{};
  };
  // The parameter and grip entities that carry no data.
  struct AlignmentParameterEntity {};
  struct BasePointParameterEntity {};
  struct FlipParameterEntity {};
  struct LinearParameterEntity {};
  struct PointParameterEntity {};
  struct RotationParameterEntity {};
  struct VisibilityParameterEntity {};
  struct XyParameterEntity {};
  // The one parameter entity with data: that of the angular constraint parameter.
  struct AngularConstraintParameterEntity : AngularConstraintParameter {};
  struct FlipGripEntity {};
  struct LinearGripEntity {};
  struct PolarGripEntity {};
  struct RotationGripEntity {};
  struct VisibilityGripEntity {};
  struct XyGripEntity {};
  struct EvaluationGraph {
    std::array<std::int32_t, 2> ints{};  // DXF 96, 97
    std::vector<BlockEvaluationNode> nodes;
    std::vector<BlockEvaluationEdge> edges;
  };
  using SolidHistory = ::draftkit::SolidHistory;
  using SolidHistoryNode = ::draftkit::SolidHistoryNode;

  using Value = std::variant<
      Empty, RepresentationData, ProxyNode, GripLocationComponent, AlignmentGrip, FlipGrip,
      LinearGrip, LookupGrip, PolarGrip, RotationGrip, VisibilityGrip, XyGrip,
      PropertiesTableGrip, AlignmentParameter, BasePointParameter, FlipParameter, LinearParameter,
      LookupParameter, PointParameter, PolarParameter, RotationParameter, UserParameter,
      VisibilityParameter, XyParameter, AngularConstraintParameter, DiametricConstraintParameter,
      RadialConstraintParameter, AlignedConstraintParameter, LinearConstraintParameter,
      HorizontalConstraintParameter, VerticalConstraintParameter, ParamDependencyBody, MoveAction,
      FlipAction, RotateAction, ScaleAction, ArrayAction, LookupAction, StretchAction,
      PolarStretchAction, AlignmentParameterEntity, BasePointParameterEntity, FlipParameterEntity,
      LinearParameterEntity, PointParameterEntity, RotationParameterEntity,
      VisibilityParameterEntity, XyParameterEntity, AngularConstraintParameterEntity,
      FlipGripEntity, LinearGripEntity, PolarGripEntity, RotationGripEntity, VisibilityGripEntity,
      XyGripEntity, EvaluationGraph, SolidHistory, SolidHistoryNode>;

  Value value;

  DynamicBlockKind kind() const noexcept { return static_cast<DynamicBlockKind>(value.index()); }

  // The data-less value for a parameter or grip entity name ("FLIPGRIPENTITY", ...), compared
  // after ASCII upper-casing; none for any other name, the empty name included.
  static std::optional<DynamicBlockData> empty_entity_from_dxf_name(std::string_view name);
};

static_assert(std::variant_size_v<DynamicBlockData::Value> == kDynamicBlockKindCount);

// The class name the DXF reader pairs with a dynamic-block or solid-history object name
// (upper case as written): "BLOCKFLIPGRIP" gives "AcDbBlockFlipGrip", "ACSH_BOX_CLASS"
// "AcDbShBox"; a name it does not pair gives "AcDbObject".
std::string_view dynamic_block_class_name(std::string_view dxf_name) noexcept;

// Hands every handle inside the data, nested lists included, to `visit`, which may change it.
void visit_references(DynamicBlockData& data, absl::FunctionRef<void(Handle&)> visit);
// The same for the visibility parameter, its own handle and owner included.
void visit_references(BlockVisibilityParameter& parameter,
                      absl::FunctionRef<void(Handle&)> visit);

}  // namespace draftkit
