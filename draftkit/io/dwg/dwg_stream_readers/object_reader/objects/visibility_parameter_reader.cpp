/*
 * Reads a block visibility parameter body field by field in stored order. First come the block
 * parameter, the one-point position and two connection lists. Then the visibility's own number,
 * flags, name and description, its entity handles, and its named states, each with its own entity
 * and parameter handle lists.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/visibility_parameter_reader.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;

// Reads a count followed by that many handles, reserving with kMinHandleBits as the least a handle
// can take.
std::vector<Handle> read_counted_handles(DwgMergedReader& r) {
  std::vector<Handle> out;
  const std::int64_t count = r.read_array_count();
  entities::detail::reserve_items(out, count, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_handle());
  return out;
}

}  // namespace

BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r) {
  BlockVisibilityParameter p;
  // The one-point layer without its trailing number: the visibility's own number stands there.
  p.one_point.parameter = dynamic_block::read_block_parameter(r);
  p.one_point.point = r.read_3bit_double();
  p.one_point.connections_1 = dynamic_block::read_block_connections(r);
  p.one_point.connections_2 = dynamic_block::read_block_connections(r);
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
    // Each state's two handle lists are read back to back, entities first.
    state.entity_handles = read_counted_handles(r);
    state.parameter_handles = read_counted_handles(r);
    p.states.push_back(std::move(state));
  }
  return p;
}

}  // namespace draftkit::dwg::object_reader::objects
