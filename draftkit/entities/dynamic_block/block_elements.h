// The nested parts that dynamic-block parameters, grips and actions are built from, and the
// visibility parameter. Each part extends the one before it; fields are in the order the DWG
// record stores them. Values the format gives no meaning are kept as read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// A value whose kind follows the value code stored beside it: 40 real, 10/11 point, 1 text,
// 90 32-bit integer, 91 handle, 70 16-bit integer; any other code selects no value.
struct EvalValue {
  struct NoValue {
    friend bool operator==(const NoValue&, const NoValue&) = default;
  };
  struct RealValue {
    double value = 0.0;
    friend bool operator==(const RealValue&, const RealValue&) = default;
  };
  struct Point2Value {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point2Value&, const Point2Value&) = default;
  };
  struct TextValue {
    std::string value;
    friend bool operator==(const TextValue&, const TextValue&) = default;
  };
  struct Int32Value {
    std::int32_t value = 0;
    friend bool operator==(const Int32Value&, const Int32Value&) = default;
  };
  struct HandleValue {
    Handle value;
    friend bool operator==(const HandleValue&, const HandleValue&) = default;
  };
  struct Int16Value {
    std::int16_t value = 0;
    friend bool operator==(const Int16Value&, const Int16Value&) = default;
  };

  std::variant<NoValue, RealValue, Point2Value, TextValue, Int32Value, HandleValue, Int16Value>
      value;

  // The empty value of the kind that `code` selects (NoValue for an unlisted code).
  static EvalValue for_code(std::int16_t code);

  friend bool operator==(const EvalValue&, const EvalValue&) = default;
};

// The evaluation expression every parameter, grip and action starts with (subclass
// "AcDbEvalExpr").
struct EvalExpr {
  std::array<std::int32_t, 3> eval_ints{};  // DXF: -1, then groups 98 and 99
  std::int16_t value_code = 0;              // DXF 70
  EvalValue value;                          // chosen by value_code
  std::int32_t node_id = 0;                 // DXF: the first group 90

  friend bool operator==(const EvalExpr&, const EvalExpr&) = default;
};

// Subclass "AcDbBlockElement".
struct BlockElement {
  EvalExpr eval;
  std::string name;                            // DXF 300
  std::array<std::int32_t, 3> element_ints{};  // DXF 98, 99, 1071

  friend bool operator==(const BlockElement&, const BlockElement&) = default;
};

// Subclass "AcDbBlockParameter".
struct BlockParameter {
  BlockElement element;
  bool flag_280 = false;
  bool flag_281 = false;

  friend bool operator==(const BlockParameter&, const BlockParameter&) = default;
};

// A named connection to another node's value.
struct BlockConnection {
  std::string name;
  std::int32_t id = 0;

  friend bool operator==(const BlockConnection&, const BlockConnection&) = default;
};
using BlockParameterConnection = BlockConnection;

// Subclass "AcDbBlock1PtParameter".
struct BlockOnePointParameter {
  BlockParameter parameter;
  Vector3 point;                                 // DXF 1010/1020/1030
  std::vector<BlockConnection> connections_1;    // DXF 91 with 301
  std::vector<BlockConnection> connections_2;    // DXF 92 with 302
  std::int32_t trailing_int = 0;                 // DXF 93

  friend bool operator==(const BlockOnePointParameter&, const BlockOnePointParameter&) = default;
};

// Subclass "AcDbBlock2PtParameter".
struct BlockTwoPointParameter {
  // Four slots the record carries that neither file form fills; kept so a writer can.
  std::array<std::optional<std::int32_t>, 4> reserved_slots{};
  BlockParameter parameter;
  Vector3 base_point;                                     // DXF 1010/1020/1030
  Vector3 end_point;                                      // DXF 1011/1021/1031
  std::array<std::vector<BlockConnection>, 4> connections;  // DXF 92/301, 93/302, 94/303, 95/304
  std::array<std::int32_t, 4> state_ints{};               // DXF: the group 91 values
  std::int16_t base_location = 0;                         // DXF 177

  friend bool operator==(const BlockTwoPointParameter&, const BlockTwoPointParameter&) = default;
};

// The allowed values of a distance or an angle.
struct BlockValueSet {
  std::int32_t flags = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  double increment = 0.0;
  std::vector<double> values;
  std::string text;  // DXF only

  friend bool operator==(const BlockValueSet&, const BlockValueSet&) = default;
};

// Subclass "AcDbBlockGrip".
struct BlockGrip {
  BlockElement element;
  std::array<std::int32_t, 2> grip_ints{};  // DXF 91, 92
  Vector3 location;                         // DXF 1010/1020/1030
  bool insert_cycling = false;              // DXF 280
  std::int32_t cycling_weight = 0;          // DXF 93

  friend bool operator==(const BlockGrip&, const BlockGrip&) = default;
};

// Subclass "AcDbBlockAction".
struct BlockAction {
  BlockElement element;
  Vector3 display_location;           // DXF 1010/1020/1030
  std::vector<Handle> entity_handles;  // DXF: every 330
  std::vector<std::int32_t> action_ids;  // DXF: every 91

  friend bool operator==(const BlockAction&, const BlockAction&) = default;
};

// Subclass "AcDbBlockActionWithBasePt"; the rotate and scale actions are built on it.
struct BlockActionWithBasePoint {
  BlockAction action;
  Vector3 base_point;                            // DXF 1011/1021/1031
  std::array<BlockConnection, 2> connections{};  // DXF 92/301 and 93/302
  bool flag_280 = false;
  Vector3 second_point;                          // DXF 1012/1022/1032

  friend bool operator==(const BlockActionWithBasePoint&,
                         const BlockActionWithBasePoint&) = default;
};

// Subclass "AcDbBlockConstraintParameter".
struct BlockConstraintParameter {
  BlockTwoPointParameter two_point;
  Handle constraint_handle;  // DXF 330

  friend bool operator==(const BlockConstraintParameter&,
                         const BlockConstraintParameter&) = default;
};

// The record the diametric, radial, aligned, linear, horizontal and vertical constraint
// parameters share.
struct BlockDimensionConstraint {
  BlockConstraintParameter constraint;
  std::array<std::string, 2> texts;  // DXF 305, 306
  double value = 0.0;                // DXF 140
  BlockValueSet value_set;           // DXF 96, 128.., 307

  friend bool operator==(const BlockDimensionConstraint&,
                         const BlockDimensionConstraint&) = default;
};

struct BlockLookupColumn {
  std::array<std::int32_t, 3> ints{};
  bool flag_1 = false;
  std::string text_1;
  bool flag_2 = false;
  std::string text_2;

  friend bool operator==(const BlockLookupColumn&, const BlockLookupColumn&) = default;
};

// An entity a stretch action moves, with the codes of its grip points.
struct BlockStretchHandle {
  Handle handle;
  std::int64_t value = 0;
  std::vector<std::int32_t> codes;

  friend bool operator==(const BlockStretchHandle&, const BlockStretchHandle&) = default;
};

struct BlockStretchCode {
  std::int32_t id = 0;
  std::vector<std::int32_t> codes;

  friend bool operator==(const BlockStretchCode&, const BlockStretchCode&) = default;
};

struct BlockEvaluationNode {
  std::array<std::int32_t, 3> leading_ints{};  // DXF 91, 93, 95
  Handle handle;                               // the node's object (DXF 360)
  std::array<std::int32_t, 4> trailing_ints{};
  // Set only by the DXF form, which always writes 2 there.
  std::optional<std::uint8_t> mark;

  friend bool operator==(const BlockEvaluationNode&, const BlockEvaluationNode&) = default;
};

struct BlockEvaluationEdge {
  std::array<std::int32_t, 10> ints{};

  friend bool operator==(const BlockEvaluationEdge&, const BlockEvaluationEdge&) = default;
};

struct BlockVisibilityState {
  std::string name;
  std::vector<Handle> entity_handles;     // DXF 332
  std::vector<Handle> parameter_handles;  // DXF 333

  friend bool operator==(const BlockVisibilityState&, const BlockVisibilityState&) = default;
};

// The visibility parameter of a dynamic block: its named states and the entities each shows.
// Held by ObjectType::BlockVisibilityParameter and by the dynamic-block variant of that name.
struct BlockVisibilityParameter {
  BlockOnePointParameter one_point;
  std::int32_t int_91 = 0;
  bool flag_281 = false;
  std::string visibility_name;         // DXF 301
  std::string visibility_description;  // DXF 302
  bool flag = false;
  std::vector<Handle> entity_handles;  // DXF 331
  std::vector<BlockVisibilityState> states;
  // The values the DWG record ends with, kept as read.
  std::int16_t trailing_short = 0;
  std::string trailing_text;
  std::int32_t trailing_int = 0;
  std::uint8_t trailing_byte = 0;
  std::uint64_t trailing_raw = 0;
  Handle handle;
  Handle owner;

  friend bool operator==(const BlockVisibilityParameter&,
                         const BlockVisibilityParameter&) = default;
};

}  // namespace draftkit
