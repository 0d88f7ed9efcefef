// The nested layers of the dynamic-block records: evaluation expression, block element,
// parameter, one- and two-point parameter, value set, grip, action, connection. Each reader
// reads the layer it contains first, so the innermost fields come first in the stream.
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::dynamic_block {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::read_counted_list;

// The fewest main-stream bits of a connection: its BL id and its text's length code.
constexpr std::int64_t kDynblockConnectionBits = 4;
// The fewest main-stream bits of a BL or a BD.
constexpr std::int64_t kDynblockCodeBits = 2;

}  // namespace

// The value code selects the payload: 1 reads a text, 10 and 11 both read two raw doubles, 40
// reads a BD, 70 a BS, 90 a BL and 91 a handle.
EvalValue read_eval_expr_value(DwgMergedReader& r, std::uint16_t value_code) {
  EvalValue v;
  switch (value_code) {
    case 1:
      v.value = EvalValue::TextValue{r.read_text()};
      break;
    case 10:
    case 11: {
      const Vector2 p = r.read_2raw_double();
      v.value = EvalValue::Point2Value{p.x, p.y};
      break;
    }
    case 40:
      v.value = EvalValue::RealValue{r.read_bit_double()};
      break;
    case 70:
      v.value = EvalValue::Int16Value{r.read_bit_short()};
      break;
    case 90:
      v.value = EvalValue::Int32Value{r.read_bit_long()};
      break;
    case 91:
      v.value = EvalValue::HandleValue{r.read_handle()};
      break;
    // Any other code reads no bits and returns the default-constructed value, so the stream stays
    // where the value would have started.
    default:
      break;
  }
  return v;
}

// Reads the fixed BL numbers, then the BS value code, then the value that code selects, and
// finally the node id.
EvalExpr read_eval_expr(DwgMergedReader& r) {
  EvalExpr e;
  for (std::int32_t& v : e.eval_ints) v = r.read_bit_long();
  const std::uint16_t code = entities::detail::read_bs(r);
  // The code is kept signed but dispatched unsigned, so a stored 0xFFFF is kept as -1 and reads no
  // value because it reaches the default case.
  e.value_code = static_cast<std::int16_t>(code);
  e.value = read_eval_expr_value(r, code);
  e.node_id = r.read_bit_long();
  return e;
}

// The evaluation expression is read before the name, because the innermost layer comes first in
// the stream.
BlockElement read_block_element(DwgMergedReader& r) {
  BlockElement e;
  e.eval = read_eval_expr(r);
  e.name = r.read_text();
  for (std::int32_t& v : e.element_ints) v = r.read_bit_long();
  return e;
}

// A parameter is an element followed by two bits.
BlockParameter read_block_parameter(DwgMergedReader& r) {
  BlockParameter p;
  p.element = read_block_element(r);
  p.flag_280 = r.read_bit();
  p.flag_281 = r.read_bit();
  return p;
}

BlockConnection read_block_connection(DwgMergedReader& r) {
  BlockConnection c;
  c.id = r.read_bit_long();
  c.name = r.read_text();
  return c;
}

// The BL count from read_array_count bounds the list; kDynblockConnectionBits is the per-item
// minimum given to read_counted_list for a BL id plus a text length code.
std::vector<BlockConnection> read_block_connections(DwgMergedReader& r) {
  return read_counted_list<BlockConnection>(r, r.read_array_count(), kDynblockConnectionBits,
                                            [&] { return read_block_connection(r); });
}

// Each of the two connection lists has its own BL count, and the trailing BL comes after both
// lists.
BlockOnePointParameter read_block_1pt_parameter(DwgMergedReader& r) {
  BlockOnePointParameter p;
  p.parameter = read_block_parameter(r);
  p.point = r.read_3bit_double();
  p.connections_1 = read_block_connections(r);
  p.connections_2 = read_block_connections(r);
  p.trailing_int = r.read_bit_long();
  return p;
}

BlockTwoPointParameter read_block_2pt_parameter(DwgMergedReader& r) {
  BlockTwoPointParameter p;
  p.parameter = read_block_parameter(r);
  p.base_point = r.read_3bit_double();
  p.end_point = r.read_3bit_double();
  // Every list in the connections array is read with its own count, in array order.
  for (auto& list : p.connections) list = read_block_connections(r);
  for (std::int32_t& v : p.state_ints) v = r.read_bit_long();
  p.base_location = r.read_bit_short();
  return p;
}

// Reads the flags BL, then minimum, maximum and increment as BDs, then the counted list of BD
// values.
BlockValueSet read_block_value_set(DwgMergedReader& r) {
  BlockValueSet s;
  s.flags = r.read_bit_long();
  s.minimum = r.read_bit_double();
  s.maximum = r.read_bit_double();
  s.increment = r.read_bit_double();
  // The count is a BS taken as signed: 0x8000 is -32768 and is rejected.
  s.values = read_counted_list<double>(r, r.check_array_count(r.read_bit_short()),
                                       kDynblockCodeBits, [&] { return r.read_bit_double(); });
  return s;
}

BlockGrip read_block_grip(DwgMergedReader& r) {
  BlockGrip g;
  g.element = read_block_element(r);
  for (std::int32_t& v : g.grip_ints) v = r.read_bit_long();
  g.location = r.read_3bit_double();
  g.insert_cycling = r.read_bit();
  g.cycling_weight = r.read_bit_long();
  return g;
}

// The handle list and the id list each carry their own BL count; the handles come first.
BlockAction read_block_action(DwgMergedReader& r) {
  BlockAction a;
  a.element = read_block_element(r);
  a.display_location = r.read_3bit_double();
  a.entity_handles = read_counted_list<Handle>(r, r.read_array_count(), kMinHandleBits,
                                               [&] { return r.read_handle(); });
  a.action_ids = read_counted_list<std::int32_t>(r, r.read_array_count(), kDynblockCodeBits,
                                                 [&] { return r.read_bit_long(); });
  return a;
}

// Unlike the plain action, the connections here are a fixed number with no count in the stream.
BlockActionWithBasePoint read_block_action_with_base_pt(DwgMergedReader& r) {
  BlockActionWithBasePoint a;
  a.action = read_block_action(r);
  a.base_point = r.read_3bit_double();
  for (BlockConnection& c : a.connections) c = read_block_connection(r);
  a.flag_280 = r.read_bit();
  a.second_point = r.read_3bit_double();
  return a;
}

// Reads two BDs followed by one raw byte; the move and stretch action readers call this as their
// last step.
BlockActionOffsets read_block_action_offsets(DwgMergedReader& r) {
  BlockActionOffsets o;
  for (double& v : o.reals) v = r.read_bit_double();
  o.byte = r.read_byte();
  return o;
}

// The constraint handle sits between the two-point parameter and the texts; the value set closes
// the record.
BlockDimensionConstraint read_block_constraint_parameter(DwgMergedReader& r) {
  BlockDimensionConstraint c;
  c.constraint.two_point = read_block_2pt_parameter(r);
  c.constraint.constraint_handle = r.read_handle();
  for (std::string& t : c.texts) t = r.read_text();
  c.value = r.read_bit_double();
  c.value_set = read_block_value_set(r);
  return c;
}

}  // namespace draftkit::dwg::object_reader::dynamic_block
