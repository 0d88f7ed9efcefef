// Associative framework data: the networks of actions that recompute geometry when what it
// depends on changes, their bodies, parameters and dependencies, variables, 2-D constraint
// groups, the dimension association and the persistent sub-entity managers. `AssociativeData`
// holds one of 33 kinds. Every record is a plain value: it owns its texts and lists, refers to
// other records only by handle, and copies deeply. Values the format gives no meaning are kept
// as read, in the order the DWG record stores them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include "draftkit/entities/solid3d.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// A value typed by the DXF group code it belongs to.
struct AssocEvalValue {
  struct None {};
  struct Real {
    double value = 0.0;
  };
  struct Int32 {
    std::int32_t value = 0;
  };
  struct Int16 {
    std::int16_t value = 0;
  };
  struct Byte {
    std::uint8_t value = 0;
  };
  struct HandleValue {
    Handle value;
  };
  struct Text {
    std::string value;
  };

  std::int16_t group_code = 0;  // 0 for a value that was not read
  std::variant<None, Real, Int32, Int16, Byte, HandleValue, Text> value;
};

struct AssocValueParamVariable {
  std::int16_t version = 0;
  Handle handle;
  std::string text;
  std::int32_t number = 0;
  AssocEvalValue value;
};

struct AssocValueParam {
  std::int32_t class_version = 0;
  std::string name;
  std::int32_t kind = 0;
  std::int32_t second_value = 0;
  std::vector<AssocValueParamVariable> variables;
  Handle object;
  Handle second_handle;
};

struct AssocActionDependency {
  bool is_owned = false;  // held through an owning (DXF 360) reference
  Handle handle;
};

// The part every action, network, variable and constraint group starts with (subclass
// "AcDbAssocAction"). The two trailing lists exist from class version 2.
struct AssocActionData {
  std::int16_t class_version = 0;
  std::int32_t status = 0;
  Handle owning_network;
  Handle action_body;
  std::int32_t action_index = 0;
  std::int32_t max_dependency_index = 0;
  std::vector<AssocActionDependency> dependencies;
  std::int16_t owned_params_version = 0;
  std::vector<Handle> owned_params;
  std::int16_t value_params_version = 0;
  std::vector<AssocValueParam> value_params;
};

// The part every dependency starts with (subclass "AcDbAssocDependency").
struct AssocDependencyData {
  std::int16_t class_version = 0;
  std::int32_t status = 0;
  std::array<bool, 12> flags{};
  std::int32_t order = 0;
  Handle dependent_on;
  std::optional<std::string> name;
  Handle handle_a;
  Handle handle_b;
  Handle handle_c;
  std::int32_t trailing_value = 0;
};

// Subclass "AcDbAssocActionParam".
struct AssocActionParamData {
  std::int16_t class_version = 0;
  std::int32_t param_value = 0;
  std::uint8_t flags = 0;
  std::string name;
};

// The optional tail of a compound parameter (point-reference parameters carry it).
struct AssocCompoundParamChild {
  std::int16_t version = 0;
  std::int32_t id = 0;
  Handle handle;
  Handle handle_2;
  std::int32_t value = 0;
  Handle handle_3;
};

// Subclass "AcDbAssocCompoundActionParam".
struct AssocCompoundParamData {
  AssocActionParamData param;
  std::int16_t first_version = 0;
  std::int16_t second_version = 0;
  std::vector<Handle> params;  // the child parameters
  std::optional<AssocCompoundParamChild> child;
};

// A parameter bound to one dependency ("AcDbAssocSingleDependencyActionParam").
struct AssocSingleParamData {
  AssocActionParamData param;
  std::int32_t status = 0;
  Handle dependency_handle;
  std::int32_t trailing_value = 0;
};

struct AssocIndexedHandle {
  std::int32_t index = 0;
  Handle handle;
};

// Subclasses "AcDbAssocActionBody" and "AcDbAssocParamBasedActionBody".
struct AssocActionBodyData {
  std::int32_t first_value = 0;
  std::int32_t second_value = 0;
  std::int32_t third_value = 0;
  std::vector<Handle> dependency_handles;
  std::int32_t fourth_value = 0;
  Handle dependency_handle;
  std::vector<AssocIndexedHandle> entries;
  std::vector<AssocValueParam> value_params;
};

using AssocAnnotationDependency = AssocIndexedHandle;

// Dimension, multileader and restore-state action bodies.
struct AssocAnnotationBodyData {
  // 0 restore entity state, 1 multileader, 2 aligned, 3 three-point angular, 4 ordinate,
  // 5 rotated dimension.
  std::uint8_t annotation_kind = 0;
  std::int32_t body_value = 0;
  AssocActionBodyData param_body;
  std::int16_t annotation_version = 0;
  Handle assoc_handle;
  std::int32_t class_version = 0;
  std::vector<AssocAnnotationDependency> leader_dependencies;
  std::array<Handle, 3> node_handles{};
  Handle state_handle;
  std::array<std::int32_t, 2> state_values{};
};

struct AssocArrayItem {
  std::array<std::int32_t, 4> item_values{};
  std::int32_t flags = 0;
  bool has_offset = false;
  Vector3 offset_point;
  std::array<double, 16> matrix{};
  std::optional<std::array<double, 16>> second_matrix;
  std::optional<Handle> item_handle;
  std::optional<Handle> second_handle;
};

// Path, polar, rectangular and modify array parameters ("AcDbAssocArrayCommonParameters").
struct AssocArrayParametersData {
  std::int32_t array_value = 0;
  std::int32_t second_value = 0;
  std::string array_name;
  std::vector<AssocArrayItem> items;
  std::array<std::int32_t, 5> values{};
  Handle handle;
  std::array<std::int32_t, 3> tail_values{};
};

// Array action bodies.
struct AssocArrayBodyData {
  std::int32_t body_value = 0;
  AssocActionBodyData param_body;
  std::int32_t array_value = 0;
  std::string array_name;
  std::int32_t array_value_2 = 0;
  std::int32_t array_value_3 = 0;
  std::string second_name;
  std::vector<std::string> texts;
  std::array<std::int32_t, 5> values{};
  Vector3 point;
  std::array<double, 16> first_matrix{};
  Handle handle_1;
  Handle handle_2;
  std::vector<AssocArrayItem> items;
  std::array<double, 16> matrix{};  // the body's matrix, after the items
};

// Surface, fillet, chamfer and trim action bodies.
struct AssocSurfaceBodyData {
  // 0 plane, 1 extend, 2 extruded, 3 lofted, 4 network, 5 offset, 6 revolved, 7 trim, 8 blend,
  // 9 patch, 10 fillet, 11 swept, 12 edge chamfer, 13 edge fillet.
  std::uint8_t surface_kind = 0;
  std::int32_t body_value = 0;
  AssocActionBodyData param_body;
  std::int32_t second_value = 0;
  Handle surface_handle;
  bool first_flag = false;
  std::int32_t third_value = 0;
  bool second_flag = false;
  std::int16_t surface_version = 0;
  std::int32_t fourth_value = 0;
  std::int32_t path_value = 0;
  std::uint8_t extend_option = 0;
  bool offset_flag = false;
  std::array<bool, 2> trim_flags{};
  double trim_value = 0.0;
  std::array<bool, 5> blend_flags{};
  std::array<std::int16_t, 2> blend_values{};
  std::int16_t fillet_value = 0;
  std::array<double, 4> fillet_doubles{};
};

// One token of serialized curve geometry.
struct AssocCurveValue {
  std::variant<bool, std::int32_t, double, Vector3> value;
};

// A persistent sub-entity id: the curve it resolved to, and nested ids.
struct AssocPersSubentIdData {
  std::int32_t curve_kind = 0;
  // 1 circular arc, 2 elliptical arc, 3 line, 4 line segment, 5 NURBS curve, 6 ray, 0 other.
  std::uint8_t curve_type = 0;
  std::vector<AssocCurveValue> values;
  std::vector<AssocPersSubentIdData> children;
};

// The head of an explicit constraint (angle, distance, radius/diameter).
struct AssocConstraintHeader {
  std::int32_t value = 0;
  bool flag_1 = false;
  bool flag_2 = false;
};

// The data of one node of a 2-D constraint group, by the node's class name.
struct AssocConstraintNodeData {
  struct None {};
  struct Plain {
    AssocConstraintHeader header;
  };
  struct Smooth {
    AssocConstraintHeader header;
    std::vector<std::int32_t> links;
  };
  struct HelpParameter {
    double parameter = 0.0;
    bool flag = false;
  };
  struct Angle {
    AssocConstraintHeader header;
    Handle geometry_1;
    Handle geometry_2;
    std::uint8_t value_280 = 0;
  };
  struct Orientation {  // parallel, vertical, horizontal
    AssocConstraintHeader header;
    std::optional<std::int32_t> extra;  // absent for the parallel constraint
  };
  struct Distance {
    AssocConstraintHeader header;
    Handle geometry_1;
    Handle geometry_2;
    std::uint8_t value_280 = 0;
    std::optional<Vector3> point;
  };
  struct RadiusDiameter {
    AssocConstraintHeader header;
    Handle geometry_1;
    Handle geometry_2;
    std::uint8_t value_280 = 0;
  };
  struct ImplicitPoint {
    Handle geometry;
    std::int32_t value = 0;
    std::optional<Vector3> point;
    std::uint8_t value_280 = 0;
    std::int32_t value_2 = 0;
    std::int32_t value_3 = 0;
  };
  struct Point {
    Handle geometry;
    std::int32_t value = 0;
    std::optional<Vector3> point;
  };
  struct RigidSet {
    Handle geometry;
    std::int32_t value = 0;
    bool flag = false;
    std::array<double, 16> matrix{};
    std::vector<std::int32_t> members;
  };
  struct Line {
    Handle geometry;
    std::int32_t value = 0;
    Vector3 point_1;
    Vector3 point_2;
  };
  struct BoundedLine {
    Handle geometry;
    std::int32_t value = 0;
    Vector3 point_1;
    Vector3 point_2;
    bool flag = false;
    Vector3 point_3;
    Vector3 point_4;
  };
  struct Circle {
    Handle geometry;
    std::int32_t value = 0;
    std::array<Vector3, 3> points{};
    std::array<double, 4> reals{};
  };
  struct Arc {
    Handle geometry;
    std::int32_t value = 0;
    std::array<Vector3, 3> points{};
    std::array<double, 4> reals{};
    Vector3 point_4;
    Vector3 point_5;
  };
  struct Ellipse {
    Handle geometry;
    std::int32_t value = 0;
    Vector3 point_1;
    Vector3 point_2;
    double real = 0.0;
  };
  struct BoundedEllipse {
    Handle geometry;
    std::int32_t value = 0;
    Vector3 point_1;
    Vector3 point_2;
    double real = 0.0;
    Vector3 point_3;
    Vector3 point_4;
  };
  struct Spline {
    Handle geometry;
    std::int32_t value = 0;
    bool flag_1 = false;
    bool flag_2 = false;
    std::int32_t value_2 = 0;
    double real = 0.0;
    std::array<std::int32_t, 2> count_values_1{};
    std::vector<double> reals_1;
    std::array<std::int32_t, 2> count_values_2{};
    std::vector<double> reals_2;
    std::array<std::int32_t, 2> count_values_3{};
    std::vector<Vector3> points;
    std::vector<std::int32_t> links;
  };

  std::variant<None, Plain, Smooth, HelpParameter, Angle, Orientation, Distance, RadiusDiameter,
               ImplicitPoint, Point, RigidSet, Line, BoundedLine, Circle, Arc, Ellipse,
               BoundedEllipse, Spline>
      value;
};

struct AssocConstraintNode {
  std::int32_t node_id = 0;
  std::vector<std::int32_t> connections;
  std::string class_name;  // e.g. "AcParallelConstraint"; empty when the node has none
  AssocConstraintNodeData data;
  bool entry_flag = false;
  std::uint8_t node_flags = 0;
};

struct AssocConstraintGroupData {
  AssocActionData action;
  std::int32_t group_value = 0;
  bool group_flag = false;
  std::array<Vector3, 3> plane{};
  Handle group_handle;
  std::int32_t trailing_value = 0;
  std::vector<Handle> group_handles;
  std::vector<AssocConstraintNode> nodes;  // the first is the root node when there are any
  std::vector<AssocCurveValue> curve_values;
};

// One point reference of a dimension association.
struct AssocDimensionReference {
  std::string class_name;
  std::uint8_t reference_type = 0;
  std::vector<Handle> main_handles;
  std::array<std::int32_t, 2> main_values{};
  std::vector<std::string> main_paths;
  double parameter = 0.0;
  Vector3 point;
  std::vector<Handle> intersect_handles;
  std::array<std::int32_t, 2> intersect_values{};
  std::vector<std::string> intersect_paths;
  bool has_next = false;
};

// Class "DIMASSOC".
struct DimAssocData {
  std::int32_t slot_mask = 0;  // bit i: slot i is present
  bool header_flag = false;
  std::uint8_t header_byte = 0;
  Handle dimension_handle;
  std::string text;
  std::array<std::vector<AssocDimensionReference>, 4> slots;
};

struct PersSubentManagerData {
  std::array<std::int32_t, 6> header_values{};
  std::vector<std::int32_t> values;
};

struct AssocViewRepHatchManagerItem {
  std::uint64_t first_id = 0;
  std::uint64_t second_id = 0;
  Handle handle;
  std::int32_t item_value = 0;
};

// The kinds in declaration order; the value is the variant index of `AssociativeData::value`.
enum class AssociativeKind : std::uint8_t {
  Unset = 0,
  Dependency,
  ValueDependency,
  GeomDependency,
  SurfaceActionBody,
  Action,
  Network,
  AnnotationActionBody,
  AssocPersSubentManager,
  EdgeActionParam,
  ConstraintGroup,
  Variable,
  ActionParam,
  CompoundActionParam,
  OsnapPointRefActionParam,
  PointRefActionParam,
  ObjectActionParam,
  PathActionParam,
  DimDependencyBody,
  FaceActionParam,
  VertexActionParam,
  AsmBodyActionParam,
  ArrayParameters,
  ArrayActionBody,
  ArrayModifyActionBody,
  DimAssoc,
  PersSubentManager,
  ViewRepActionBody,
  ViewRepActionParam,
  ViewRepHatchManager,
  ViewRepHatchActionParam,
  ViewLabelActionParam,
  CenterMarkActionBody,
};

inline constexpr std::size_t kAssociativeKindCount = 33;

struct AssociativeData {
  struct Unset {};
  struct Dependency {
    AssocDependencyData dependency;
  };
  struct ValueDependency {
    AssocDependencyData dependency;
    std::int32_t value_index = 0;
    std::string value_name;
    AssocValueParamVariable variable;
  };
  struct GeomDependency {
    AssocDependencyData dependency;
    std::int16_t geom_version = 0;
    bool geom_flag = false;
    bool second_flag = false;
    std::int32_t subent_kind = 0;
    std::vector<std::int32_t> subent_values;
    std::string subent_class;
    bool trailing_flag = false;
  };
  struct SurfaceActionBody {
    AssocSurfaceBodyData body;
  };
  struct Action {
    AssocActionData action;
  };
  struct Network {
    AssocActionData action;
    std::int16_t network_version = 0;
    std::int32_t network_value = 0;
    std::vector<AssocActionDependency> actions;
    std::int32_t owned_count_value = 0;
    std::vector<Handle> owned_actions;
  };
  struct AnnotationActionBody {
    AssocAnnotationBodyData body;
  };
  struct AssocPersSubentManager {
    std::array<std::int32_t, 5> header_values{};
    std::vector<std::int32_t> values;
    bool trailing_flag = false;
  };
  struct EdgeActionParam {
    AssocSingleParamData single;
    Handle edge_handle;
    bool edge_flag = false;
    std::int32_t version = 0;
    AssocPersSubentIdData subent;
  };
  struct ConstraintGroup {
    AssocConstraintGroupData group;
  };
  struct Variable {
    AssocActionData action;
    std::int32_t variable_value = 0;
    std::array<std::string, 4> texts;  // name, then three more
    AssocValueParamVariable variable;
    bool has_extra_text = false;
    std::string extra_text;
    bool second_flag = false;
    std::int32_t trailing_value = 0;
  };
  struct ActionParam {
    AssocActionParamData param;
  };
  struct CompoundActionParam {
    AssocCompoundParamData compound;
  };
  struct OsnapPointRefActionParam {
    AssocCompoundParamData compound;
    std::int16_t osnap_version = 0;
    std::uint8_t osnap_mode = 0;
    double osnap_parameter = 0.0;
  };
  struct PointRefActionParam {
    AssocCompoundParamData compound;
  };
  struct ObjectActionParam {
    AssocSingleParamData single;
  };
  struct PathActionParam {
    AssocCompoundParamData compound;
    std::int32_t path_value = 0;
  };
  struct DimDependencyBody {
    std::int16_t first_value = 0;
    std::int16_t second_value = 0;
    std::string text;
    std::int16_t third_value = 0;
  };
  struct FaceActionParam {
    AssocSingleParamData single;
    std::int32_t face_value = 0;
  };
  struct VertexActionParam {
    AssocSingleParamData single;
    Vector3 point;
  };
  struct AsmBodyActionParam {
    AssocSingleParamData single;
    AcisData body;
    Handle body_handle;
  };
  struct ArrayParameters {
    AssocArrayParametersData parameters;
  };
  struct ArrayActionBody {
    AssocArrayBodyData body;
  };
  struct ArrayModifyActionBody {
    AssocArrayBodyData body;
    std::int16_t modify_version = 0;
    std::vector<std::array<std::int32_t, 3>> modified_items;
  };
  struct DimAssoc {
    DimAssocData data;
  };
  struct PersSubentManager {
    PersSubentManagerData data;
  };
  struct ViewRepActionBody {
    std::int32_t body_value = 0;
    std::int16_t view_version = 0;
    Handle view_handle;
    std::int32_t view_value = 0;
    double view_double = 0.0;
  };
  struct ViewRepActionParam {
    AssocSingleParamData single;
    std::int16_t view_value = 0;
    std::uint8_t view_kind = 0;  // 0 border, 1 representation, 2 symbol, 3 style
  };
  struct ViewRepHatchManager {
    AssocCompoundParamData compound;
    std::int16_t manager_version = 0;
    std::vector<AssocViewRepHatchManagerItem> items;
    std::int32_t value = 0;
    Handle handle;
  };
  struct ViewRepHatchActionParam {
    AssocSingleParamData single;
    std::int16_t hatch_version = 0;
    Vector3 point;
    std::int32_t first_value = 0;
    std::int32_t second_value = 0;
  };
  struct ViewLabelActionParam {
    AssocSingleParamData single;
    std::int16_t label_version = 0;
    std::int16_t label_value = 0;
    std::int16_t third_value = 0;
    Vector2 offset;
    std::uint8_t label_flag = 0;
  };
  // Centre marks and centre lines (the record keeps the name it was read under).
  struct CenterMarkActionBody {
    std::int32_t body_value = 0;
    AssocActionBodyData param_body;
    std::int32_t center_value = 0;
  };

  using Value =
      std::variant<Unset, Dependency, ValueDependency, GeomDependency, SurfaceActionBody, Action,
                   Network, AnnotationActionBody, AssocPersSubentManager, EdgeActionParam,
                   ConstraintGroup, Variable, ActionParam, CompoundActionParam,
                   OsnapPointRefActionParam, PointRefActionParam, ObjectActionParam,
                   PathActionParam, DimDependencyBody, FaceActionParam, VertexActionParam,
                   AsmBodyActionParam, ArrayParameters, ArrayActionBody, ArrayModifyActionBody,
                   DimAssoc, PersSubentManager, ViewRepActionBody, ViewRepActionParam,
                   ViewRepHatchManager, ViewRepHatchActionParam, ViewLabelActionParam,
                   CenterMarkActionBody>;

  Value value;

  AssociativeKind kind() const noexcept { return static_cast<AssociativeKind>(value.index()); }
};

static_assert(std::variant_size_v<AssociativeData::Value> == kAssociativeKindCount);

// Hands every handle inside the data, nested lists included, to `visit`, which may change it.
void visit_references(AssociativeData& data, absl::FunctionRef<void(Handle&)> visit);

}  // namespace draftkit
