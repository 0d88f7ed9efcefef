/*
 * Reads the associative framework's objects. read_associative_object gathers a record's pairs by
 * subclass and hands them to build_associative_object, which builds the kind named by the
 * canonical name and then copies the shared header fields. Kind readers either look a value up by
 * position within a subclass (i32_at and its siblings) or walk one subclass in order with a
 * PairCursor; a search on a cursor consumes the pairs it passes, and a miss leaves the cursor at
 * the end. All readers of one object share an AssociativeReadContext: its padding budget bounds
 * every counted list, and its windows cache is rebuilt whenever a cursor over a different pair
 * vector asks for it. Names this file does not handle go to build_associative_body_kind.
 */
#include "draftkit/io/dxf/reader/objects/associative.h"

#include <algorithm>
#include <utility>

#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Both bounds are inclusive, so (330, 369) also accepts 330 and 369 themselves.
bool assoc_code_in(std::int32_t code, std::int32_t low, std::int32_t high) noexcept {
  return code >= low && code <= high;
}

// A strict parse: text such as "12x" or an empty string gives 0, the same as a missing pair.
std::int32_t assoc_i32_or_zero(std::string_view text) noexcept {
  return parse_strict_i32(text).value_or(0);
}

// find_either consumes every pair up to the first 330 or 360. When neither remains, the cursor
// ends up at the end and the dependency stays default-constructed; every later read on this cursor
// then also gives its default.
AssocActionDependency read_action_dependency(PairCursor& cursor) {
  AssocActionDependency dependency;
  if (const IndexedPair* pair = cursor.find_either(330, 360)) {
    dependency.handle = Handle{parse_hex_handle(pair->text)};
    dependency.is_owned = pair->code == 360;
  }
  return dependency;
}

// The count comes from the next 90 and passes through context.entries, so it is clamped and
// bounded by the padding budget and the pairs left before anything is reserved.
std::vector<AssocActionDependency> read_action_dependencies(PairCursor& cursor,
                                                            AssociativeReadContext& context) {
  const std::size_t count = context.entries(cursor, cursor.next_i32(90));
  std::vector<AssocActionDependency> dependencies;
  dependencies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) dependencies.push_back(read_action_dependency(cursor));
  return dependencies;
}

// The network's fields are read in file order from AcDbAssocNetwork. The embedded action is read
// last with a cursor of its own, so where it stands in the record does not depend on how far this
// cursor got.
AssociativeData::Network read_assoc_network(const SubclassPairIndex& index,
                                            AssociativeReadContext& context) {
  AssociativeData::Network network;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocNetwork");
  network.network_version = low16(cursor.next_i32(90));
  network.network_value = cursor.next_i32(90);
  network.actions = read_action_dependencies(cursor, context);
  // The count read here applies only to the 330 handles taken right after it; after a miss, each
  // remaining handle is 0.
  network.owned_actions =
      read_assoc_handles(cursor, context.entries(cursor, cursor.next_i32(90)), 330);
  network.action = read_assoc_action(index, context);
  return network;
}

// The action comes first from its own subclass. The variable's fields then come from
// AcDbAssocVariable in order: a 90, one code 1 per element of texts, a value, the optional text
// and the trailing fields.
AssociativeData::Variable read_assoc_variable(const SubclassPairIndex& index,
                                              AssociativeReadContext& context) {
  AssociativeData::Variable variable;
  variable.action = read_assoc_action(index, context);
  PairCursor cursor = PairCursor::open(index, "AcDbAssocVariable");
  variable.variable_value = cursor.next_i32(90);
  for (std::string& text : variable.texts) text = cursor.next_text();
  // A null budget makes a 330 at this point an ordinary handle value, not a handle that belongs to
  // a list.
  variable.variable.value = read_assoc_eval_value(cursor, nullptr);
  variable.has_extra_text = cursor.next_bool(290);
  // The extra code 1 is consumed only when the preceding 290 is non-zero. Otherwise that text
  // stays on the cursor, and the next 290 search moves past it.
  if (variable.has_extra_text) variable.extra_text = cursor.next_text();
  variable.second_flag = cursor.next_bool(290);
  variable.trailing_value = cursor.next_i32(90);
  return variable;
}

// One handle for each text, in the same order; a text that does not parse still gives an entry.
std::vector<Handle> assoc_handles_of_texts(const std::vector<std::string>& texts) {
  std::vector<Handle> handles;
  handles.reserve(texts.size());
  for (const std::string& text : texts) handles.push_back(Handle{parse_hex_handle(text)});
  return handles;
}

// A cap on the references read across all four slots together.
constexpr int kDimAssocReferenceLimit = 6;

// The dimension handle is the first 330 of the subclass, found by position. The cursor walk that
// follows starts again from the subclass's first pair.
DimAssocData read_dim_assoc(const SubclassPairIndex& index) {
  DimAssocData data;
  data.dimension_handle = handle_at(index, "AcDbDimAssoc", 330, 0);
  PairCursor cursor = PairCursor::open(index, "AcDbDimAssoc");
  data.slot_mask = cursor.next_i32(90);
  data.header_flag = cursor.next_bool(70);
  data.header_byte = low8(cursor.next_i32(71));
  int read = 0;
  // Bits 0 to 3 of slot_mask choose the slots that are present. For example, a mask of 5 (binary
  // 101) reads slot 0 and then slot 2. Each present slot holds a chain of references that
  // continues while their 75 flag is set.
  for (int bit = 0; bit < 4; ++bit) {
    if ((static_cast<std::uint32_t>(data.slot_mask) & (1u << bit)) == 0) continue;
    for (;;) {
      // Reading stops for the whole record, not just this slot, once six references are read or
      // when the next pair is not a code 1 that could open a reference; the slots filled so far
      // are kept.
      if (read >= kDimAssocReferenceLimit || !cursor.peek(1)) return data;
      AssocDimensionReference reference;
      reference.class_name = cursor.next_text();
      reference.reference_type = low8(cursor.next_i32(72));
      // take_while collects only the 331 pairs that directly follow, so a run interrupted by
      // another code ends there.
      reference.main_handles = assoc_handles_of_texts(cursor.take_while(331));
      // A reference type of 0 has no main values or paths; any other type reads a 73, a 91 and the
      // run of 301 paths.
      if (reference.reference_type != 0) {
        reference.main_values = {cursor.next_i32(73), cursor.next_i32(91)};
        reference.main_paths = cursor.take_while(301);
      }
      reference.parameter = cursor.next_f64(40);
      reference.point = cursor.next_point(10);
      // Only types 11 and 6 carry the second (intersection) group of handles, values and paths.
      if (reference.reference_type == 11 || reference.reference_type == 6) {
        reference.intersect_handles = assoc_handles_of_texts(cursor.take_while(332));
        reference.intersect_values = {cursor.next_i32(74), cursor.next_i32(92)};
        reference.intersect_paths = cursor.take_while(302);
      }
      reference.has_next = cursor.next_bool(75);
      // The flag is copied before the reference is moved into its slot, since the moved-from
      // object is no longer read.
      const bool more = reference.has_next;
      data.slots[static_cast<std::size_t>(bit)].push_back(std::move(reference));
      ++read;
      if (!more) break;
    }
  }
  return data;
}

PersSubentManagerData read_pers_subent_manager(const SubclassPairIndex& index) {
  PersSubentManagerData data;
  PairCursor cursor = PairCursor::open(index, "AcDbPersSubentManager");
  // Exactly five header values are read; if the subclass holds fewer 90s, the missing ones are 0.
  for (std::size_t i = 0; i < 5; ++i) data.header_values[i] = cursor.next_i32(90);
  while (cursor.peek(90)) data.values.push_back(cursor.next_i32(90));
  return data;
}

AssociativeData::AssocPersSubentManager read_assoc_pers_subent_manager(
    const SubclassPairIndex& index) {
  AssociativeData::AssocPersSubentManager manager;
  constexpr std::string_view kSubclass = "AcDbAssocPersSubentManager";
  // All 90 values of the subclass are taken by position, whatever lies between them. The first
  // four fill the header and the rest are appended; a value that does not parse counts as 0.
  const std::vector<std::string_view> values = index.values_of(kSubclass, 90);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int32_t value = assoc_i32_or_zero(values[i]);
    if (i < 4) {
      manager.header_values[i] = value;
    } else {
      manager.values.push_back(value);
    }
  }
  manager.trailing_flag = i32_at(index, kSubclass, 290, 0) != 0;
  return manager;
}

// Dispatch runs on the canonical name. Any name not matched here goes to the body and parameter
// readers, and their result is not checked, so for an unknown name data keeps the value it already
// had.
void build_associative_kind(std::string_view canonical, const GatheredObject& gathered, DxfVersion version,
                AssociativeReadContext& context, AssociativeData& data) {
  const SubclassPairIndex& index = gathered.pairs;
  if (canonical == "ASSOCACTION") {
    data.value = AssociativeData::Action{read_assoc_action(index, context)};
  } else if (canonical == "ASSOCNETWORK") {
    data.value = read_assoc_network(index, context);
  } else if (canonical == "ASSOCVARIABLE") {
    data.value = read_assoc_variable(index, context);
  } else if (canonical == "DIMASSOC") {
    data.value = AssociativeData::DimAssoc{read_dim_assoc(index)};
  } else if (canonical == "PERSUBENTMGR") {
    data.value = AssociativeData::PersSubentManager{read_pers_subent_manager(index)};
  } else if (canonical == "ASSOCPERSSUBENTMANAGER") {
    data.value = read_assoc_pers_subent_manager(index);
  } else if (canonical == "ASSOC2DCONSTRAINTGROUP") {
    data.value =
        AssociativeData::ConstraintGroup{read_assoc_constraint_group(index, version, context)};
  } else {
    build_associative_body_kind(canonical, index, context, data);
  }
}

}  // namespace

// ---- The cursor.

void AssocValueParamWindows::build(const std::vector<IndexedPair>* pairs) {
  // window_end_ and handles_before_ get n + 1 entries, so the index n (the end of the pairs) is
  // always valid. handles_before_[i] counts the handle pairs before position i: for codes 90, 1,
  // 330, 330 it is 0, 0, 0, 1, 2.
  pairs_ = pairs;
  const std::size_t n = pairs != nullptr ? pairs->size() : 0;
  window_end_.assign(n + 1, static_cast<std::uint32_t>(n));
  handles_before_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t code = (*pairs)[i].code;
    handles_before_[i + 1] = handles_before_[i] + (assoc_code_in(code, 330, 369) ? 1u : 0u);
  }
  // The pass runs backwards, so each position takes the start of the nearest later parameter;
  // positions after the last start take n.
  for (std::size_t i = n; i-- > 0;) {
    // A position starts a parameter only when its 90 is directly followed by a 1; a lone 90 does
    // not end a window.
    const bool starts_next = (*pairs)[i].code == 90 && i + 1 < n && (*pairs)[i + 1].code == 1;
    window_end_[i] = starts_next ? static_cast<std::uint32_t>(i) : window_end_[i + 1];
  }
}

std::size_t AssocValueParamWindows::handles_in_window(const PairCursor& cursor) {
  // Tables are built lazily and again whenever the cursor walks a different pair vector; one
  // context can therefore serve several subclasses, at the cost of rebuilding when it switches.
  if (pairs_ != cursor.pairs() || window_end_.empty()) build(cursor.pairs());
  // The position is clamped to the last index (n), so a cursor at or past the end measures an
  // empty window.
  const std::size_t from = std::min(cursor.position(), window_end_.size() - 1);
  // Subtracting the two prefix counts gives the handle pairs in [from, window end). For example,
  // with handles_before_ 2 at the position and 5 at the window end, there are 3 handle pairs.
  return handles_before_[window_end_[from]] - handles_before_[from];
}

const IndexedPair* PairCursor::peek_pair(std::size_t ahead) const noexcept {
  const std::size_t at = position_ + ahead;
  return at < size() ? &(*pairs_)[at] : nullptr;
}

// The position moves over every non-matching pair. A match is returned with the position just past
// it; a miss leaves the position equal to size().
const IndexedPair* PairCursor::find(std::int32_t code) noexcept {
  for (; position_ < size(); ++position_) {
    if ((*pairs_)[position_].code == code) return &(*pairs_)[position_++];
  }
  return nullptr;
}

const IndexedPair* PairCursor::find_either(std::int32_t a, std::int32_t b) noexcept {
  for (; position_ < size(); ++position_) {
    const std::int32_t code = (*pairs_)[position_].code;
    if (code == a || code == b) return &(*pairs_)[position_++];
  }
  return nullptr;
}

std::int32_t PairCursor::next_i32(std::int32_t code) noexcept {
  const IndexedPair* pair = find(code);
  // A missing pair and an unparsable one both give 0.
  return pair != nullptr ? assoc_i32_or_zero(pair->text) : 0;
}

double PairCursor::next_f64(std::int32_t code) noexcept {
  const IndexedPair* pair = find(code);
  // A missing or unparsable real gives 0.0.
  return pair != nullptr ? parse_decimal_f64(pair->text).value_or(0.0) : 0.0;
}

// Reads the next 160 as a decimal 64-bit integer; missing or unparsable gives 0.
std::int64_t PairCursor::next_i64_160() noexcept {
  const IndexedPair* pair = find(160);
  return pair != nullptr ? parse_decimal_i64(pair->text).value_or(0) : 0;
}

std::string PairCursor::next_text() {
  const IndexedPair* pair = find(1);
  return pair != nullptr ? pair->text : std::string();
}

Handle PairCursor::next_handle(std::int32_t code) noexcept {
  const IndexedPair* pair = find(code);
  // A handle that is not found gives Handle{0}.
  return Handle{pair != nullptr ? parse_hex_handle(pair->text) : 0};
}

// x, y and z are searched in that order at code, code + 10 and code + 20. Each search may skip
// pairs, so a missing y moves the cursor to the end and z becomes 0 as well.
Vector3 PairCursor::next_point(std::int32_t code) noexcept {
  const double x = next_f64(code);
  const double y = next_f64(code + 10);
  const double z = next_f64(code + 20);
  return Vector3{x, y, z};
}

std::vector<std::string> PairCursor::take_while(std::int32_t code) {
  std::vector<std::string> texts;
  while (peek(code)) texts.push_back((*pairs_)[position_++].text);
  return texts;
}

std::vector<Handle> read_assoc_handles(PairCursor& cursor, std::size_t count, std::int32_t code) {
  std::vector<Handle> handles;
  handles.reserve(count);
  // Always gives exactly count entries; after the cursor reaches the end, the rest are Handle{0}.
  for (std::size_t i = 0; i < count; ++i) handles.push_back(cursor.next_handle(code));
  return handles;
}

std::size_t clamp_associative_count(std::int32_t count) noexcept {
  // A negative count gives 0 and anything above the limit gives the limit; for example, -5 gives 0
  // and 200000 gives 100000.
  return static_cast<std::size_t>(std::clamp(count, 0, kAssociativeCountLimit));
}

// ---- Positional lookups.

std::int32_t i32_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
                    std::size_t n) noexcept {
  // nth_of gives the n-th value of the code in the subclass. Missing or unparsable values give 0,
  // so absent fields read as zero.
  const auto text = index.nth_of(subclass, code, n);
  return text ? assoc_i32_or_zero(*text) : 0;
}

double f64_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
              std::size_t n) noexcept {
  const auto text = index.nth_of(subclass, code, n);
  return text ? parse_decimal_f64(*text).value_or(0.0) : 0.0;
}

Handle handle_at(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code,
                 std::size_t n) noexcept {
  const auto text = index.nth_of(subclass, code, n);
  return Handle{text ? parse_hex_handle(*text) : 0};
}

Vector3 point_at(const SubclassPairIndex& index, std::string_view subclass,
                 std::int32_t code) noexcept {
  // Each coordinate is the first value of its own code, so their order in the file does not
  // matter.
  return Vector3{f64_at(index, subclass, code, 0), f64_at(index, subclass, code + 10, 0),
                 f64_at(index, subclass, code + 20, 0)};
}

// ---- Actions and values.

namespace {

// The fields of an action in reading order; `keep` is null when they are only skipped over.
void walk_assoc_action(PairCursor& cursor, AssociativeReadContext& context,
                       AssocActionData* keep) {
  // Skipping writes into a scratch copy, so both modes consume exactly the same pairs in the same
  // order.
  AssocActionData scratch;
  AssocActionData& action = keep != nullptr ? *keep : scratch;
  action.class_version = low16(cursor.next_i32(90));
  action.status = cursor.next_i32(90);
  action.owning_network = cursor.next_handle(330);
  action.action_body = cursor.next_handle(360);
  action.action_index = cursor.next_i32(90);
  action.max_dependency_index = cursor.next_i32(90);
  if (keep != nullptr) {
    action.dependencies = read_action_dependencies(cursor, context);
  } else {
    // Skipping takes the 360 only where it stands next, so an owned reference further on is
    // left for the fields that follow.
    const std::size_t count = context.entries(cursor, cursor.next_i32(90));
    for (std::size_t i = 0; i < count; ++i) {
      cursor.find(cursor.peek(360) ? 360 : 330);
    }
  }
  // Actions with class version 1 or below end after their dependencies.
  if (action.class_version <= 1) return;
  // This 90 is consumed to keep the read order in step with the file; its value is not kept.
  cursor.next_i32(90);
  action.owned_params =
      read_assoc_handles(cursor, context.entries(cursor, cursor.next_i32(90)), 360);
  // Another 90 that is consumed but not kept, placed before the count of value parameters.
  cursor.next_i32(90);
  const std::size_t params = context.entries(cursor, cursor.next_i32(90));
  for (std::size_t i = 0; i < params; ++i) {
    // Parameters are read even while skipping, because the only way to move past them is to read
    // them.
    AssocValueParam param = read_assoc_value_param(cursor, context);
    if (keep != nullptr) action.value_params.push_back(std::move(param));
  }
}

}  // namespace

AssocActionData read_assoc_action(const SubclassPairIndex& index,
                                  AssociativeReadContext& context) {
  AssocActionData action;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocAction");
  walk_assoc_action(cursor, context, &action);
  return action;
}

void skip_assoc_action(PairCursor& cursor, AssociativeReadContext& context) {
  walk_assoc_action(cursor, context, nullptr);
}

AssocValueParam read_assoc_value_param(PairCursor& cursor, AssociativeReadContext& context) {
  AssocValueParam param;
  param.class_version = cursor.next_i32(90);
  if (const IndexedPair* name = cursor.find(1)) param.name = name->text;
  param.kind = cursor.next_i32(90);
  // Clamped before it is used in the handle budget and in the padding check.
  const std::size_t declared = clamp_associative_count(cursor.next_i32(90));
  // Each value ends with its own 330 and the parameter with one more; handle pairs beyond those
  // are values that are handles themselves.
  const std::size_t handles = context.windows.handles_in_window(cursor);
  // Handles beyond declared + 1 are the values that may be handles. For example, 5 handle pairs
  // with declared 2 leave a budget of 2; 3 or fewer leave 0.
  std::size_t budget = handles > declared ? handles - declared - 1 : 0;
  // The padding budget may cut the declared count down to the pairs left on the cursor.
  const std::size_t count = context.padding.entries(declared, cursor.remaining());
  param.variables.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    AssocValueParamVariable variable;
    variable.value = read_assoc_eval_value(cursor, &budget);
    // Only a value taken as a handle uses up the budget, and the budget never drops below 0.
    if (assoc_code_in(variable.value.group_code, 330, 369) &&
        std::holds_alternative<AssocEvalValue::HandleValue>(variable.value.value) && budget > 0) {
      --budget;
    }
    // Each variable ends with its own 330, read after its value.
    variable.handle = cursor.next_handle(330);
    param.variables.push_back(std::move(variable));
  }
  // The parameter's closing 330 follows its last variable.
  param.object = cursor.next_handle(330);
  return param;
}

AssocEvalValue read_assoc_eval_value(PairCursor& cursor, std::size_t* handle_budget) {
  AssocEvalValue value;
  // Only peeks; if no pair remains, the value stays default and nothing is consumed.
  const IndexedPair* pair = cursor.peek_pair();
  if (pair == nullptr) return value;
  std::int32_t code = pair->code;
  if (code == 70) {
    // A 70 may announce the code of the value that follows it.
    const auto announced = parse_strict_i16(pair->text);
    const IndexedPair* next = cursor.peek_pair(1);
    // For example, (70, "40") followed by (40, ...) drops the 70 and reads a real with code 40. A
    // 70 that names any other code, or does not parse, is read itself as an Int16 value.
    if (announced && next != nullptr && *announced == next->code) {
      cursor.seek(cursor.position() + 1);
      code = next->code;
    }
  }
  if (code == 330 && handle_budget != nullptr) {
    const IndexedPair* next = cursor.peek_pair(1);
    // With a budget, a 330 is a value only while the budget lasts and another 330 follows, since
    // the variable's own handle must still come after it. Otherwise the pair is left for that
    // handle and the value stays default.
    if (*handle_budget == 0 || next == nullptr || next->code != 330) return value;
  }
  // The group code is recorded even when no branch below matches, so the value can carry a code
  // with no content.
  value.group_code = static_cast<std::int16_t>(code);
  // Handle codes are checked first, so 320 to 369 and 390 to 399 never reach the other branches. A
  // negative code also counts as a handle.
  if (code == 5 || code == 105 || code < 0 || assoc_code_in(code, 320, 369) ||
      assoc_code_in(code, 390, 399)) {
    value.value = AssocEvalValue::HandleValue{cursor.next_handle(code)};
  } else if (assoc_code_in(code, 0, 9) || assoc_code_in(code, 100, 102) || assoc_code_in(code, 300, 309) ||
             assoc_code_in(code, 410, 419) || assoc_code_in(code, 430, 439) || assoc_code_in(code, 470, 479) ||
             code == 999 || assoc_code_in(code, 1000, 1009)) {
    // Since the peeked pair already has this code, find consumes exactly that pair.
    const IndexedPair* text = cursor.find(code);
    value.value = AssocEvalValue::Text{text != nullptr ? text->text : std::string()};
  } else if (code == 1070) {
    value.value = AssocEvalValue::Int16{low16(cursor.next_i32(code))};
  } else if (code == 1071) {
    value.value = AssocEvalValue::Int32{cursor.next_i32(code)};
  } else if (assoc_code_in(code, 38, 59) || assoc_code_in(code, 140, 149) || assoc_code_in(code, 460, 469) ||
             assoc_code_in(code, 1040, 1042)) {
    value.value = AssocEvalValue::Real{cursor.next_f64(code)};
  } else if (assoc_code_in(code, 60, 79) || assoc_code_in(code, 170, 179) || assoc_code_in(code, 270, 279) ||
             assoc_code_in(code, 370, 389) || assoc_code_in(code, 400, 409)) {
    value.value = AssocEvalValue::Int16{low16(cursor.next_i32(code))};
  } else if (assoc_code_in(code, 80, 99) || assoc_code_in(code, 420, 429) || assoc_code_in(code, 440, 459)) {
    value.value = AssocEvalValue::Int32{cursor.next_i32(code)};
  } else if (assoc_code_in(code, 280, 289)) {
    value.value = AssocEvalValue::Byte{low8(cursor.next_i32(code))};
  }
  // Any other code is no value of this kind; the pair stays for the next reader.
  return value;
}

// ---- The record.

AssociativeObject build_associative_object(GatheredObject gathered, DxfVersion version,
                                           ObjectPadding& padding) {
  AssociativeObject object;
  // The context holds the caller's padding by reference, so counts cut here also use up the
  // caller's budget; its windows start empty.
  AssociativeReadContext context{padding};
  // The kind is built from the canonical form of the name, and the header fields are copied
  // afterwards from the gathered record.
  build_associative_kind(associative_canonical_name(gathered.name), gathered, version, context, object.data);
  object.dxf_name = gathered.name;
  // Names with no known class name fall back to AcDbObject.
  object.class_name = std::string(associative_cpp_class_name(gathered.name).value_or("AcDbObject"));
  object.handle = gathered.handle;
  object.owner = gathered.owner;
  object.reactors = std::move(gathered.reactors);
  object.xdictionary = gathered.xdictionary;
  // Every associative object gets version 255.
  object.version = 255;
  return object;
}

Result<AssociativeObject> read_associative_object(SectionReader& reader, std::string_view name,
                                                  DxfVersion version) {
  auto gathered = SubclassPairIndex::gather(reader.stream(), name, "", nullptr,
                                            GatherOwnerRule::OutsideAnyGroup);
  // A failure while gathering is passed on unchanged, and no object is built.
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  // The padding comes from the reader after the record has been gathered.
  ObjectPadding padding(reader.read_padding());
  return build_associative_object(std::move(*gathered), version, padding);
}

}  // namespace draftkit::dxf
