// Dynamic-block evaluation graphs and visibility parameters: the records whose lists are cut out
// of runs of pairs rather than read field by field.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

constexpr std::string_view kEvalGraph = "AcDbEvalGraph";
constexpr std::string_view kVisibility = "AcDbBlockVisibilityParameter";

// Reads the pair's text as a strict 32-bit integer, and anything that fails to parse counts as 0,
// so one bad value does not stop the walk over the graph's pairs.
std::int32_t int_of(const IndexedPair& pair) noexcept {
  return parse_strict_i32(pair.text).value_or(0);
}

// Compares the codes at i, i+1, … in order and stops at the first mismatch; the caller must make
// sure every compared index is inside `pairs`, which the `i + 7` and `i + 9` guards do for the
// four- and five-code patterns.
bool codes_at(const std::vector<IndexedPair>& pairs, std::size_t i,
              std::initializer_list<std::int32_t> codes) noexcept {
  for (const std::int32_t code : codes) {
    if (pairs[i++].code != code) return false;
  }
  return true;
}

// Takes up to `count` handles from the cursor (fewer when fewer remain); the cursor moves by the
// full count, so a short list does not shift the states after it.
std::vector<Handle> take_handles(const std::vector<std::string_view>& values,
                                 std::uint64_t& cursor, std::uint64_t count) {
  std::vector<Handle> out;
  if (cursor < values.size()) {
    const std::uint64_t available = values.size() - cursor;
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(cursor);
    const auto taken = static_cast<std::ptrdiff_t>(std::min(count, available));
    out.reserve(static_cast<std::size_t>(taken));
    for (auto it = first; it != first + taken; ++it) out.push_back(Handle{parse_hex_handle(*it)});
  }
  // Saturating, so a huge declared count leaves the cursor past the end instead of wrapping, and
  // every later state then gets no handles; e.g. with 3 values and counts 2 then 4, the second
  // call takes 1 handle and the cursor ends at 6.
  cursor = saturating_add(cursor, count);
  return out;
}

}  // namespace

DynamicBlockData::EvaluationGraph build_evaluation_graph(const SubclassPairIndex& index) {
  DynamicBlockData::EvaluationGraph graph;
  if (const auto* pairs = index.pairs_of(kEvalGraph)) {
    const std::size_t n = pairs->size();
    std::size_t i = 0;
    while (i < n) {
      // A node is a run of eight pairs that opens with codes 91, 93, 95, 360: three leading ints,
      // the handle from the 360, then ints read from i+4 on; the guard `i + 7 < n` makes pairs i
      // through i+7 present.
      if (i + 7 < n && codes_at(*pairs, i, {91, 93, 95, 360})) {
        BlockEvaluationNode node;
        node.leading_ints = {int_of((*pairs)[i]), int_of((*pairs)[i + 1]),
                             int_of((*pairs)[i + 2])};
        node.handle = Handle{parse_hex_handle((*pairs)[i + 3].text)};
        for (std::size_t k = 0; k < node.trailing_ints.size(); ++k) {
          node.trailing_ints[k] = int_of((*pairs)[i + 4 + k]);
        }
        node.mark = 2;
        graph.nodes.push_back(node);
        i += 8;
      } else if (i + 9 < n && codes_at(*pairs, i, {92, 93, 94, 91, 91})) {
        BlockEvaluationEdge edge;
        for (std::size_t k = 0; k < edge.ints.size(); ++k) edge.ints[k] = int_of((*pairs)[i + k]);
        graph.edges.push_back(edge);
        i += 10;
      } else {
        // A pair that starts neither pattern is passed over one at a time, so the scan picks up
        // the next run wherever it begins.
        ++i;
      }
    }
  }
  // These two values are looked up by code in the subclass, apart from the node and edge walk
  // above.
  graph.ints = {index.i32_of(kEvalGraph, 96), index.i32_of(kEvalGraph, 97)};
  return graph;
}

BlockVisibilityParameter build_visibility_parameter(const GatheredObject& object) {
  const SubclassPairIndex& index = object.pairs;
  BlockVisibilityParameter p;
  p.one_point = read_block_1pt_parameter(index);
  p.entity_handles = handles_of(index, kVisibility, 331);
  const auto names = index.values_of(kVisibility, 303);
  const auto counts_94 = index.values_of(kVisibility, 94);
  const auto counts_95 = index.values_of(kVisibility, 95);
  const auto handles_332 = index.values_of(kVisibility, 332);
  const auto handles_333 = index.values_of(kVisibility, 333);
  std::uint64_t cursor_332 = 0;
  std::uint64_t cursor_333 = 0;
  p.states.reserve(names.size());
  // One state per 303 name; the i-th state takes the i-th 94 count of 332 handles and the i-th 95
  // count of 333 handles, each list consumed in order through its own cursor.
  for (std::size_t i = 0; i < names.size(); ++i) {
    BlockVisibilityState state;
    state.entity_handles = take_handles(handles_332, cursor_332, count_at(counts_94, i));
    state.parameter_handles = take_handles(handles_333, cursor_333, count_at(counts_95, i));
    state.name.assign(names[i]);
    p.states.push_back(std::move(state));
  }
  p.visibility_name = index.text_of(kVisibility, 301);
  p.visibility_description = index.text_of(kVisibility, 302);
  // Any nonzero value reads as true.
  p.flag_281 = index.i32_of(kVisibility, 281) != 0;
  p.flag = index.i32_of(kVisibility, 91) != 0;
  // Handle and owner come from the gathered object rather than from the subclass pairs.
  p.handle = object.handle;
  p.owner = object.owner;
  return p;
}

}  // namespace draftkit::dxf
