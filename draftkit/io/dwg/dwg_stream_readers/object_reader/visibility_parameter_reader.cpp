/*
 * Decodes a block visibility parameter in one pass over a merged reader, filling nested structures
 * from the inside out. It reads the evaluation expression, the parameter element and the one-point
 * parameter with its point and two connection lists. It then reads the visibility name,
 * description, entity handles and named states. Every field is read in stream order with no tags,
 * so a change in one read shifts all that follow. Count-prefixed lists share one pattern:
 * `read_array_count`, a reservation given the least bits an item takes, and a loop controlled by
 * `more_items`.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/visibility_parameter_reader.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;

EvalValue read_eval_value(DwgMergedReader& r, std::uint16_t type) {
  EvalValue v;
  // The value's layout comes from its code: 1 is text, 10 and 11 a 2RD point, 40 a BD, 70 a BS, 90
  // a BL and 91 a handle. Any other code reads nothing and leaves the value as `EvalValue`
  // constructs it.
  switch (type) {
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
    default:
      break;
  }
  return v;
}

std::vector<BlockConnection> read_connections(DwgMergedReader& r) {
  std::vector<BlockConnection> out;
  const std::int64_t count = r.read_array_count();
  // A connection is at least its code's two bits.
  entities::detail::reserve_items(out, count, 2, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    BlockConnection c;
    c.id = r.read_bit_long();
    c.name = r.read_text();
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Handle> read_counted_handles(DwgMergedReader& r) {
  std::vector<Handle> out;
  const std::int64_t count = r.read_array_count();
  // Each handle takes at least `kMinHandleBits`, the figure the reservation is given.
  entities::detail::reserve_items(out, count, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_handle());
  return out;
}

}  // namespace

BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r) {
  BlockVisibilityParameter p;
  BlockParameter& parameter = p.one_point.parameter;
  EvalExpr& eval = parameter.element.eval;
  for (std::int32_t& v : eval.eval_ints) v = r.read_bit_long();  // node id, version major, minor
  // The code is kept in `value_code` and also serves as the switch key for the value that follows
  // it.
  const auto type = static_cast<std::uint16_t>(r.read_bit_short());
  eval.value_code = static_cast<std::int16_t>(type);
  eval.value = read_eval_value(r, type);
  eval.node_id = r.read_bit_long();
  parameter.element.name = r.read_text();
  for (std::int32_t& v : parameter.element.element_ints) v = r.read_bit_long();
  parameter.flag_280 = r.read_bit();  // show properties
  parameter.flag_281 = r.read_bit();  // chain actions
  p.one_point.point = r.read_3bit_double();
  p.one_point.connections_1 = read_connections(r);
  p.one_point.connections_2 = read_connections(r);
  p.int_91 = r.read_bit_long();
  p.flag_281 = r.read_bit();
  p.visibility_name = r.read_text();
  p.visibility_description = r.read_text();
  p.flag = r.read_bit();
  p.entity_handles = read_counted_handles(r);
  const std::int64_t states = r.read_array_count();
  // A state is at least its name's length code and two counts.
  entities::detail::reserve_items(p.states, states, 6, r);
  for (std::int64_t k = 0; more_items(r, k, states); ++k) {
    BlockVisibilityState state;
    state.name = r.read_text();
    state.entity_handles = read_counted_handles(r);
    state.parameter_handles = read_counted_handles(r);
    p.states.push_back(std::move(state));
  }
  return p;
}

}  // namespace draftkit::dwg::object_reader::objects
