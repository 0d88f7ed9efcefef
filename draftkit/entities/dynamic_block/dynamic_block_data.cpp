/*
 * Provides three lookups and a handle walk for dynamic-block data: the empty value that an
 * evaluation value code selects, the data-less variant alternative for a parameter or grip entity
 * name, and the class name paired with a DXF object name. `visit_references` passes every `Handle`
 * in a record, by reference, to a callback that may rewrite it. The helper visitors nest the same
 * way the records do: kind, then action, grip or parameter, then element, then expression, then
 * value. Each layer adds only the handles it owns itself, so a new field of type `Handle` must be
 * added to the matching helper or it will be skipped.
 */
#include "draftkit/entities/dynamic_block/dynamic_block_data.h"

#include "draftkit/types/ascii_case.h"

#include <type_traits>
#include <utility>

namespace draftkit {

// A default `EvalValue` already holds `NoValue`, its first alternative, so an unlisted code leaves
// it unchanged. For example, `for_code(91)` gives a `HandleValue` holding a default `Handle`, and
// `for_code(0)` gives `NoValue`.
EvalValue EvalValue::for_code(std::int16_t code) {
  EvalValue v;
  switch (code) {
    case 40:
      v.value = RealValue{};
      break;
    // Both point codes share one two-coordinate kind, so after reading a value the code itself
    // can't be recovered from the kind.
    case 10:
    case 11:
      v.value = Point2Value{};
      break;
    case 1:
      v.value = TextValue{};
      break;
    case 90:
      v.value = Int32Value{};
      break;
    case 91:
      v.value = HandleValue{};
      break;
    case 70:
      v.value = Int16Value{};
      break;
    default:
      break;
  }
  return v;
}

namespace {

struct NameEntry {
  std::string_view name;
  DynamicBlockKind kind;
};

// The data-less parameter and grip entities. The angular constraint parameter entity is not
// here: it carries data and is read like the parameter.
constexpr NameEntry kEmptyEntities[] = {
    {"ALIGNMENTPARAMETERENTITY", DynamicBlockKind::AlignmentParameterEntity},
    {"BASEPOINTPARAMETERENTITY", DynamicBlockKind::BasePointParameterEntity},
    {"FLIPPARAMETERENTITY", DynamicBlockKind::FlipParameterEntity},
    {"LINEARPARAMETERENTITY", DynamicBlockKind::LinearParameterEntity},
    {"POINTPARAMETERENTITY", DynamicBlockKind::PointParameterEntity},
    {"ROTATIONPARAMETERENTITY", DynamicBlockKind::RotationParameterEntity},
    {"VISIBILITYPARAMETERENTITY", DynamicBlockKind::VisibilityParameterEntity},
    {"XYPARAMETERENTITY", DynamicBlockKind::XyParameterEntity},
    {"FLIPGRIPENTITY", DynamicBlockKind::FlipGripEntity},
    {"LINEARGRIPENTITY", DynamicBlockKind::LinearGripEntity},
    {"POLARGRIPENTITY", DynamicBlockKind::PolarGripEntity},
    {"ROTATIONGRIPENTITY", DynamicBlockKind::RotationGripEntity},
    {"VISIBILITYGRIPENTITY", DynamicBlockKind::VisibilityGripEntity},
    {"XYGRIPENTITY", DynamicBlockKind::XyGripEntity},
};

// The variant index passed to `std::in_place_index` must be a compile-time constant, so this
// recursion tries each index from 0 upward until one equals the runtime kind. For example,
// `AlignmentParameterEntity` is kind 40, so the recursion goes 40 levels deep and returns the
// value-initialised alternative at index 40.
template <std::size_t I = 0>
DynamicBlockData::Value empty_value_of(DynamicBlockKind kind) {
  if constexpr (I < kDynamicBlockKindCount) {
    if (static_cast<std::size_t>(kind) == I) {
      return DynamicBlockData::Value{std::in_place_index<I>};
    }
    return empty_value_of<I + 1>(kind);
  } else {
    // Reached only for a kind at or beyond `kDynamicBlockKindCount`. It returns a default `Value`,
    // which holds `Empty` at index 0.
    return {};
  }
}

struct ClassNameEntry {
  std::string_view dxf_name;
  std::string_view class_name;
};

// Looked up by exact, case-sensitive match, and the first entry wins. Two dependency-body
// spellings map to the same class name.
constexpr ClassNameEntry kClassNames[] = {
    {"BLOCKXYGRIP", "AcDbBlockXYGrip"},
    {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip"},
    {"BLOCKPOLARGRIP", "AcDbBlockPolarGrip"},
    {"BLOCKLINEARGRIP", "AcDbBlockLinearGrip"},
    {"BLOCKLOOKUPGRIP", "AcDbBlockLookupGrip"},
    {"BLOCKROTATIONGRIP", "AcDbBlockRotationGrip"},
    {"BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip"},
    {"BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip"},
    {"BLOCKPROPERTIESTABLEGRIP", "AcDbBlockPropertiesTableGrip"},
    {"BLOCKALIGNMENTPARAMETER", "AcDbBlockAlignmentParameter"},
    {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter"},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter"},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter"},
    {"BLOCKLOOKUPPARAMETER", "AcDbBlockLookupParameter"},
    {"BLOCKPOINTPARAMETER", "AcDbBlockPointParameter"},
    {"BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter"},
    {"BLOCKROTATIONPARAMETER", "AcDbBlockRotationParameter"},
    {"BLOCKUSERPARAMETER", "AcDbBlockUserParameter"},
    {"BLOCKXYPARAMETER", "AcDbBlockXYParameter"},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter"},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "AcDbBlockAngularConstraintParameter"},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "AcDbBlockDiametricConstraintParameter"},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "AcDbBlockRadialConstraintParameter"},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "AcDbBlockAlignedConstraintParameter"},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "AcDbBlockLinearConstraintParameter"},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter"},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "AcDbBlockVerticalConstraintParameter"},
    {"BLOCKMOVEACTION", "AcDbBlockMoveAction"},
    {"BLOCKFLIPACTION", "AcDbBlockFlipAction"},
    {"BLOCKROTATEACTION", "AcDbBlockRotationAction"},
    {"BLOCKSCALEACTION", "AcDbBlockScaleAction"},
    {"BLOCKARRAYACTION", "AcDbBlockArrayAction"},
    {"BLOCKLOOKUPACTION", "AcDbBlockLookupAction"},
    {"BLOCKSTRETCHACTION", "AcDbBlockStretchAction"},
    {"BLOCKPOLARSTRETCHACTION", "AcDbBlockPolarStretchAction"},
    {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable"},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph"},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer"},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData"},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode"},
    {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr"},
    {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody"},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody"},
    {"ACSH_HISTORY_CLASS", "AcDbShHistory"},
    {"ACSH_BOX_CLASS", "AcDbShBox"},
    {"ACSH_WEDGE_CLASS", "AcDbShWedge"},
    {"ACSH_SPHERE_CLASS", "AcDbShSphere"},
    {"ACSH_CYLINDER_CLASS", "AcDbShCylinder"},
    {"ACSH_CONE_CLASS", "AcDbShCone"},
    {"ACSH_PYRAMID_CLASS", "AcDbShPyramid"},
    {"ACSH_TORUS_CLASS", "AcDbShTorus"},
    {"ACSH_BOOLEAN_CLASS", "AcDbShBoolean"},
    {"ACSH_BREP_CLASS", "AcDbShBrep"},
    {"ACSH_FILLET_CLASS", "AcDbShFillet"},
    {"ACSH_CHAMFER_CLASS", "AcDbShChamfer"},
    {"ACSH_SWEEP_CLASS", "AcDbShSweep"},
    {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion"},
    {"ACSH_LOFT_CLASS", "AcDbShLoft"},
    {"ACSH_REVOLVE_CLASS", "AcDbShRevolve"},
};

using Visit = absl::FunctionRef<void(Handle&)>;

// Passes each element by reference, in list order, so rewritten handles stay in the vector.
void visit_all(std::vector<Handle>& handles, Visit visit) {
  for (Handle& h : handles) visit(h);
}

// Only the `HandleValue` alternative carries a handle. Every other kind, `NoValue` included, is
// skipped.
void visit_value(EvalValue& value, Visit visit) {
  if (auto* h = std::get_if<EvalValue::HandleValue>(&value.value)) visit(h->value);
}

// Of an expression's fields, only its value can hold a handle. The `eval_ints` and the node id are
// plain integers.
void visit_expr(EvalExpr& expr, Visit visit) { visit_value(expr.value, visit); }
void visit_element(BlockElement& element, Visit visit) { visit_expr(element.eval, visit); }
void visit_parameter(BlockParameter& parameter, Visit visit) {
  visit_element(parameter.element, visit);
}
// Connections on one-point and two-point parameters store integer ids, not handles, so only the
// nested expression is visited.
void visit_one_point(BlockOnePointParameter& p, Visit visit) { visit_parameter(p.parameter, visit); }
void visit_two_point(BlockTwoPointParameter& p, Visit visit) { visit_parameter(p.parameter, visit); }
// Visits the handle inside the two-point part's expression before `constraint_handle`.
void visit_constraint(BlockConstraintParameter& p, Visit visit) {
  visit_two_point(p.two_point, visit);
  visit(p.constraint_handle);
}
void visit_grip(BlockGrip& grip, Visit visit) { visit_element(grip.element, visit); }
// `action_ids` are integers and are not visited; only the element's expression and
// `entity_handles` are.
void visit_action(BlockAction& action, Visit visit) {
  visit_element(action.element, visit);
  visit_all(action.entity_handles, visit);
}
// Only each entry's handle is passed on; `value` and `codes` are left alone.
void visit_stretch_handles(std::vector<BlockStretchHandle>& handles, Visit visit) {
  for (BlockStretchHandle& h : handles) visit(h.handle);
}

// Materials whose optional handle is empty are skipped.
void visit_acis(AcisData& acis, Visit visit) {
  for (AcisMaterial& m : acis.materials) {
    if (m.material_handle) visit(*m.material_handle);
  }
}

// The ACIS materials are visited only when the node's kind is `Brep`. Other kinds contribute just
// the expression and the material handle.
void visit_node(SolidHistoryNode& node, Visit visit) {
  visit_expr(node.eval, visit);
  visit(node.material_handle);
  if (auto* brep = std::get_if<SolidHistoryNode::Brep>(&node.kind)) visit_acis(brep->acis, visit);
}

}  // namespace

// The lookup is ASCII case-insensitive, so "flipgripentity" and "FlipGripEntity" both give
// `FlipGripEntity` (kind 49). "ANGULARCONSTRAINTPARAMETERENTITY" is not in the table, so it yields
// none.
std::optional<DynamicBlockData> DynamicBlockData::empty_entity_from_dxf_name(
    std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const NameEntry& entry : kEmptyEntities) {
    if (ascii_iequals(name, entry.name)) {
      return DynamicBlockData{empty_value_of(entry.kind)};
    }
  }
  return std::nullopt;
}

// Unlike the entity-name lookup, this comparison is case-sensitive. "blockflipgrip" in lower case
// therefore falls through to "AcDbObject".
std::string_view dynamic_block_class_name(std::string_view dxf_name) noexcept {
  for (const ClassNameEntry& entry : kClassNames) {
    if (entry.dxf_name == dxf_name) return entry.class_name;
  }
  return "AcDbObject";
}

// Order: the handle inside the one-point part's expression, then the parameter's own handle and
// owner, the top-level entity list, and finally each state's entity and parameter handles, state
// by state.
void visit_references(BlockVisibilityParameter& parameter, Visit visit) {
  visit_one_point(parameter.one_point, visit);
  visit(parameter.handle);
  visit(parameter.owner);
  visit_all(parameter.entity_handles, visit);
  for (BlockVisibilityState& state : parameter.states) {
    visit_all(state.entity_handles, visit);
    visit_all(state.parameter_handles, visit);
  }
}

// Branch order matters. The `requires` branches accept any type with the named member, so specific
// types must be tested first. `UserParameter` also has `one_point`, so its branch comes earlier;
// otherwise its handle and value would be missed. The stretch and rotate/scale actions likewise
// come before the generic `action` branch.
void visit_references(DynamicBlockData& data, Visit visit) {
  using D = DynamicBlockData;
  std::visit(
      [&](auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, D::RepresentationData>) {
          visit(v.block_handle);
        } else if constexpr (std::is_same_v<T, D::ProxyNode> ||
                             std::is_same_v<T, D::GripLocationComponent>) {
          visit_expr(v.eval, visit);
        } else if constexpr (requires { v.grip; }) {
          visit_grip(v.grip, visit);
        } else if constexpr (std::is_same_v<T, D::UserParameter>) {
          visit_one_point(v.one_point, visit);
          visit(v.handle);
          visit_value(v.value, visit);
        } else if constexpr (requires { v.one_point; }) {
          visit_one_point(v.one_point, visit);
        } else if constexpr (requires { v.two_point; }) {
          visit_two_point(v.two_point, visit);
        } else if constexpr (std::is_same_v<T, D::VisibilityParameter>) {
          visit_references(v.parameter, visit);
        } else if constexpr (std::is_base_of_v<D::AngularConstraintParameter, T> ||
                             std::is_base_of_v<BlockDimensionConstraint, T>) {
          visit_constraint(v.constraint, visit);
        } else if constexpr (std::is_same_v<T, D::RotateAction> ||
                             std::is_same_v<T, D::ScaleAction>) {
          // Here `action` is a `BlockActionWithBasePoint`, so its inner `BlockAction` is passed
          // on. Its connections and points carry no handles.
          visit_action(v.action.action, visit);
        } else if constexpr (std::is_same_v<T, D::StretchAction>) {
          visit_action(v.action, visit);
          visit_stretch_handles(v.handles, visit);
        } else if constexpr (std::is_same_v<T, D::PolarStretchAction>) {
          visit_action(v.action, visit);
          visit_all(v.entity_handles, visit);
          visit_stretch_handles(v.handles, visit);
        } else if constexpr (requires { v.action; }) {
          visit_action(v.action, visit);
        } else if constexpr (std::is_same_v<T, D::EvaluationGraph>) {
          // Evaluation edges hold only integers, so only the node handles are visited.
          for (BlockEvaluationNode& node : v.nodes) visit(node.handle);
        } else if constexpr (std::is_same_v<T, ::draftkit::SolidHistory>) {
          visit(v.handle);
        } else if constexpr (std::is_same_v<T, ::draftkit::SolidHistoryNode>) {
          visit_node(v, visit);
        } else {
          // Kinds without handles: the data-less kinds and the dependency body.
          static_assert(std::is_empty_v<T> || std::is_same_v<T, D::ParamDependencyBody>);
        }
      },
      data.value);
}

}  // namespace draftkit
