// Associative framework objects of the OBJECTS section: networks, actions and their bodies,
// parameters, dependencies, variables, the dimension association, the persistent sub-entity
// managers and 2-D constraint groups. Each record is gathered by subclass first; its kind's
// reader then looks values up by position or walks one subclass with a forward cursor.
// objects/associative.cpp holds the dispatch, the cursor, actions, values and the kinds that are
// neither bodies nor parameters; objects/associative_bodies.cpp the dependencies, parameters,
// bodies and arrays; objects/associative_constraints.cpp the constraint groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/padding_budget.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/dxf/reader/subclass_pair_index.h"
#include "draftkit/objects/associative.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dxf {

// Counts of these records are cut to this many before anything is allocated.
inline constexpr std::int32_t kAssociativeCountLimit = 100'000;

// A forward read position over the pairs of one subclass. A search that finds nothing leaves the
// cursor at the end, so every later read gives its default.
class PairCursor {
 public:
  PairCursor() = default;
  explicit PairCursor(const std::vector<IndexedPair>* pairs) noexcept : pairs_(pairs) {}
  static PairCursor open(const SubclassPairIndex& index, std::string_view subclass) noexcept {
    return PairCursor(index.pairs_of(subclass));
  }

  std::size_t size() const noexcept { return pairs_ != nullptr ? pairs_->size() : 0; }
  std::size_t position() const noexcept { return position_; }
  std::size_t remaining() const noexcept { return size() - position_; }
  bool at_end() const noexcept { return position_ >= size(); }
  // Back to a position remembered earlier (never past the end).
  void seek(std::size_t position) noexcept { position_ = position < size() ? position : size(); }
  // The pair `ahead` places after the position; null past the end.
  const IndexedPair* peek_pair(std::size_t ahead = 0) const noexcept;
  bool peek(std::int32_t code) const noexcept {
    const IndexedPair* pair = peek_pair();
    return pair != nullptr && pair->code == code;
  }
  const std::vector<IndexedPair>* pairs() const noexcept { return pairs_; }

  // The next pair with the code (or either code), consumed with the pairs skipped before it;
  // null, with the cursor at the end, when none remains.
  const IndexedPair* find(std::int32_t code) noexcept;
  const IndexedPair* find_either(std::int32_t a, std::int32_t b) noexcept;

  std::int32_t next_i32(std::int32_t code) noexcept;
  double next_f64(std::int32_t code) noexcept;
  std::int64_t next_i64_160() noexcept;
  bool next_bool(std::int32_t code) noexcept { return next_i32(code) != 0; }
  std::string next_text();  // code 1, untrimmed
  Handle next_handle(std::int32_t code) noexcept;
  Vector3 next_point(std::int32_t code) noexcept;
  std::vector<std::string> take_while(std::int32_t code);

 private:
  const std::vector<IndexedPair>* pairs_ = nullptr;
  std::size_t position_ = 0;
};

// `count` handles of the code, each the next one on the cursor (0 once none remains).
std::vector<Handle> read_assoc_handles(PairCursor& cursor, std::size_t count, std::int32_t code);

// A count read from the file, cut to 0 .. kAssociativeCountLimit.
std::size_t clamp_associative_count(std::int32_t count) noexcept;

// For one subclass's pairs: where the value parameter starting at each position ends (a 90
// directly followed by a 1 starts the next one) and how many handle pairs precede each position,
// so that every parameter's window is measured without scanning it again.
class AssocValueParamWindows {
 public:
  // The handle pairs (codes 330 to 369) from the cursor's position to the end of its window.
  std::size_t handles_in_window(const PairCursor& cursor);

 private:
  void build(const std::vector<IndexedPair>* pairs);
  const std::vector<IndexedPair>* pairs_ = nullptr;
  std::vector<std::uint32_t> window_end_;
  std::vector<std::uint32_t> handles_before_;
};

// What one object's readers share: its padding budget, so that nested counted lists cannot
// multiply past the values the record holds, and the value-parameter windows of its pairs.
struct AssociativeReadContext {
  ObjectPadding& padding;
  AssocValueParamWindows windows{};
  // The entries of a list of `count` (clamped) read from `cursor`: the full count while the
  // padding budgets allow, else no more than the pairs left.
  std::size_t entries(const PairCursor& cursor, std::int32_t count) noexcept {
    return padding.entries(clamp_associative_count(count), cursor.remaining());
  }
};

// Positional lookups: value `n` (from 0) of the code in the subclass.
std::int32_t i32_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
                    std::size_t n) noexcept;
double f64_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
              std::size_t n) noexcept;
Handle handle_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
                 std::size_t n) noexcept;
Vector3 point_at(const SubclassPairIndex& index, std::string_view subclass,
                 std::int32_t code) noexcept;

// ---- Dispatch, actions and values (objects/associative.cpp).

// Gathers the record after its (0, name) pair and builds its kind. `version` is the drawing's
// release (constraint nodes depend on it).
Result<AssociativeObject> read_associative_object(SectionReader& reader, std::string_view name,
                                                  DxfVersion version);
// The record of an already gathered object.
AssociativeObject build_associative_object(GatheredObject gathered, DxfVersion version,
                                           ObjectPadding& padding);

AssocActionData read_assoc_action(const SubclassPairIndex& index, AssociativeReadContext& context);
// Moves the cursor over the action's fields without keeping them.
void skip_assoc_action(PairCursor& cursor, AssociativeReadContext& context);
AssocValueParam read_assoc_value_param(PairCursor& cursor, AssociativeReadContext& context);
// `handle_budget` is null when a 330 is an ordinary handle value.
AssocEvalValue read_assoc_eval_value(PairCursor& cursor, std::size_t* handle_budget);

// ---- Dependencies, parameters, bodies and arrays (objects/associative_bodies.cpp).

// The data of the kinds that file specifies; false when `canonical` is not one of them.
bool build_associative_body_kind(std::string_view canonical, const SubclassPairIndex& index,
                                 AssociativeReadContext& context, AssociativeData& data);

// ---- Constraint groups (objects/associative_constraints.cpp).

AssocConstraintGroupData read_assoc_constraint_group(const SubclassPairIndex& index,
                                                     DxfVersion version,
                                                     AssociativeReadContext& context);

}  // namespace draftkit::dxf
