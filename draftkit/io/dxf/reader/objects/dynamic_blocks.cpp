// Dynamic-block parameters, grips and actions: the name table, the shared parts every record is
// built from (evaluation expression, block element, grip, action, one- and two-point parameter,
// constraint parameter, value set, connections) and the builders of each kind.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

using Db = DynamicBlockData;

// A lookup column takes its i-th value from each of these codes.
constexpr std::size_t kMaxLookupColumns = 100000;

// The kind each name builds; the solid-history names are looked up on their own.
struct BuilderName {
  std::string_view name;
  DynamicBlockKind kind;
};

// Maps exact DXF names to kinds. Two names each map to RepresentationData, and two to
// ParamDependencyBody. Entity kinds and solid-history names are not listed, so find_builder gives
// nothing for them.
constexpr std::array<BuilderName, 42> kBuilders{{
    {"BLOCKXYGRIP", DynamicBlockKind::XyGrip},
    {"BLOCKFLIPGRIP", DynamicBlockKind::FlipGrip},
    {"BLOCKPOLARGRIP", DynamicBlockKind::PolarGrip},
    {"BLOCKLINEARGRIP", DynamicBlockKind::LinearGrip},
    {"BLOCKLOOKUPGRIP", DynamicBlockKind::LookupGrip},
    {"BLOCKROTATIONGRIP", DynamicBlockKind::RotationGrip},
    {"BLOCKVISIBILITYGRIP", DynamicBlockKind::VisibilityGrip},
    {"BLOCKALIGNMENTGRIP", DynamicBlockKind::AlignmentGrip},
    {"BLOCKPROPERTIESTABLEGRIP", DynamicBlockKind::PropertiesTableGrip},
    {"BLOCKALIGNMENTPARAMETER", DynamicBlockKind::AlignmentParameter},
    {"BLOCKBASEPOINTPARAMETER", DynamicBlockKind::BasePointParameter},
    {"BLOCKFLIPPARAMETER", DynamicBlockKind::FlipParameter},
    {"BLOCKLINEARPARAMETER", DynamicBlockKind::LinearParameter},
    {"BLOCKLOOKUPPARAMETER", DynamicBlockKind::LookupParameter},
    {"BLOCKPOINTPARAMETER", DynamicBlockKind::PointParameter},
    {"BLOCKPOLARPARAMETER", DynamicBlockKind::PolarParameter},
    {"BLOCKROTATIONPARAMETER", DynamicBlockKind::RotationParameter},
    {"BLOCKUSERPARAMETER", DynamicBlockKind::UserParameter},
    {"BLOCKXYPARAMETER", DynamicBlockKind::XyParameter},
    {"BLOCKVISIBILITYPARAMETER", DynamicBlockKind::VisibilityParameter},
    {"BLOCKANGULARCONSTRAINTPARAMETER", DynamicBlockKind::AngularConstraintParameter},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", DynamicBlockKind::DiametricConstraintParameter},
    {"BLOCKRADIALCONSTRAINTPARAMETER", DynamicBlockKind::RadialConstraintParameter},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", DynamicBlockKind::AlignedConstraintParameter},
    {"BLOCKLINEARCONSTRAINTPARAMETER", DynamicBlockKind::LinearConstraintParameter},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", DynamicBlockKind::HorizontalConstraintParameter},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", DynamicBlockKind::VerticalConstraintParameter},
    {"BLOCKMOVEACTION", DynamicBlockKind::MoveAction},
    {"BLOCKFLIPACTION", DynamicBlockKind::FlipAction},
    {"BLOCKROTATEACTION", DynamicBlockKind::RotateAction},
    {"BLOCKSCALEACTION", DynamicBlockKind::ScaleAction},
    {"BLOCKARRAYACTION", DynamicBlockKind::ArrayAction},
    {"BLOCKLOOKUPACTION", DynamicBlockKind::LookupAction},
    {"BLOCKSTRETCHACTION", DynamicBlockKind::StretchAction},
    {"BLOCKPOLARSTRETCHACTION", DynamicBlockKind::PolarStretchAction},
    {"ACAD_EVALUATION_GRAPH", DynamicBlockKind::EvaluationGraph},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", DynamicBlockKind::RepresentationData},
    {"ACDB_BLOCKREPRESENTATION_DATA", DynamicBlockKind::RepresentationData},
    {"ACDB_DYNAMICBLOCKPROXYNODE", DynamicBlockKind::ProxyNode},
    {"BLOCKGRIPLOCATIONCOMPONENT", DynamicBlockKind::GripLocationComponent},
    {"BLOCKPARAMDEPENDENCYBODY", DynamicBlockKind::ParamDependencyBody},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", DynamicBlockKind::ParamDependencyBody},
}};

// A linear, case-sensitive scan: the first exact match wins, and any name not in the table gives
// nullopt.
std::optional<DynamicBlockKind> find_builder(std::string_view name) noexcept {
  for (const BuilderName& entry : kBuilders) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

// These are the subclass markers under which the shared parts look up their codes; each kind's own
// fields use its class name instead.
constexpr std::string_view kEvalExpr = "AcDbEvalExpr";
constexpr std::string_view kBlockElement = "AcDbBlockElement";
constexpr std::string_view kBlockParameter = "AcDbBlockParameter";
constexpr std::string_view kOnePoint = "AcDbBlock1PtParameter";
constexpr std::string_view kTwoPoint = "AcDbBlock2PtParameter";
constexpr std::string_view kBlockGrip = "AcDbBlockGrip";
constexpr std::string_view kBlockAction = "AcDbBlockAction";
constexpr std::string_view kActionWithBase = "AcDbBlockActionWithBasePt";
constexpr std::string_view kConstraintParameter = "AcDbBlockConstraintParameter";
constexpr std::string_view kLinearConstraint = "AcDbBlockLinearConstraintParameter";

// Absent text, or text that is not a strict 32-bit integer, gives 0.
std::int32_t i32_or_zero(std::optional<std::string_view> text) noexcept {
  return text ? parse_strict_i32(*text).value_or(0) : 0;
}

// True when the subclass's 32-bit value for the code is nonzero.
bool flag_of(const SubclassPairIndex& index, std::string_view subclass, std::int32_t code) {
  return index.i32_of(subclass, code) != 0;
}

// The frame corners: codes 1011 and 1021 paired by position, as many as the shorter list has.
std::vector<Vector2> frame_of(const SubclassPairIndex& index, std::string_view subclass) {
  const auto xs = index.values_of(subclass, 1011);
  const auto ys = index.values_of(subclass, 1021);
  std::vector<Vector2> out;
  // For example, three 1011 values and two 1021 values give two corners; a value that is not a
  // decimal number becomes 0.0.
  const std::size_t n = std::min(xs.size(), ys.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(Vector2{parse_decimal_f64(xs[i]).value_or(0.0),
                          parse_decimal_f64(ys[i]).value_or(0.0)});
  }
  return out;
}

// Parallel lists: ids from one code, names from another, as many as the longer list has.
std::vector<BlockConnection> parallel_connections(const SubclassPairIndex& index,
                                                  std::string_view subclass, std::int32_t id_code,
                                                  std::int32_t name_code) {
  const auto ids = index.values_of(subclass, id_code);
  const auto names = index.values_of(subclass, name_code);
  // For example, two ids and three names give three connections, and the third keeps its default
  // id. An id that is not a strict integer becomes 0.
  std::vector<BlockConnection> out(std::max(ids.size(), names.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < ids.size()) out[i].id = parse_strict_i32(ids[i]).value_or(0);
    if (i < names.size()) out[i].name.assign(names[i]);
  }
  return out;
}

// Consecutive codes: entry k has the name of code `name_code + k` and the id of `id_code + k`.
template <std::size_t N>
std::array<BlockConnection, N> consecutive_connections(const SubclassPairIndex& index,
                                                       std::string_view subclass,
                                                       std::int32_t id_code,
                                                       std::int32_t name_code) {
  // For example, N = 2 with id code 92 and name code 301 reads names 301 and 302 with ids 92 and
  // 93.
  std::array<BlockConnection, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    const auto offset = static_cast<std::int32_t>(k);
    out[k].name = index.text_of(subclass, name_code + offset);
    out[k].id = index.i32_of(subclass, id_code + offset);
  }
  return out;
}

template <std::size_t N>
std::vector<BlockConnection> connection_list(const SubclassPairIndex& index,
                                             std::string_view subclass, std::int32_t id_code,
                                             std::int32_t name_code) {
  // Yields exactly N entries whether or not their codes are present.
  const auto slots = consecutive_connections<N>(index, subclass, id_code, name_code);
  return std::vector<BlockConnection>(slots.begin(), slots.end());
}

BlockValueSet read_value_set(const SubclassPairIndex& index, std::string_view subclass,
                             std::int32_t int_code, std::int32_t real_code,
                             std::int32_t text_code) {
  // With codes 96, 141 and 307, for example, the flags come from 96, the minimum from 141, the
  // maximum from 142, the increment from 143 and the value list from 144.
  BlockValueSet set;
  set.text = index.text_of(subclass, text_code);
  set.flags = index.i32_of(subclass, int_code);
  set.minimum = index.f64_of(subclass, real_code);
  set.maximum = index.f64_of(subclass, real_code + 1);
  set.increment = index.f64_of(subclass, real_code + 2);
  set.values = reals_of(index, subclass, real_code + 3);
  return set;
}

// A grip is a block element plus the grip subclass fields: two ints from 91 and 92, the location
// at 1010, a cycling flag at 280 and a weight at 93.
BlockGrip read_block_grip(const SubclassPairIndex& index) {
  BlockGrip grip;
  grip.element = read_block_element(index);
  grip.grip_ints = {index.i32_of(kBlockGrip, 91), index.i32_of(kBlockGrip, 92)};
  grip.location = index.point_of(kBlockGrip, 1010);
  grip.insert_cycling = flag_of(index, kBlockGrip, 280);
  grip.cycling_weight = index.i32_of(kBlockGrip, 93);
  return grip;
}

// An action is a block element plus the action subclass's display point at 1010, its entity
// handles from 330 and its ids from 91.
BlockAction read_block_action(const SubclassPairIndex& index) {
  BlockAction action;
  action.element = read_block_element(index);
  action.display_location = index.point_of(kBlockAction, 1010);
  action.entity_handles = handles_of(index, kBlockAction, 330);
  action.action_ids = ints_of(index, kBlockAction, 91);
  return action;
}

// Builds on the plain action. The two connections pair name 301 with id 92 and name 302 with id
// 93.
BlockActionWithBasePoint read_block_action_with_base_pt(const SubclassPairIndex& index) {
  BlockActionWithBasePoint out;
  out.action = read_block_action(index);
  out.base_point = index.point_of(kActionWithBase, 1011);
  out.connections[0] = {index.text_of(kActionWithBase, 301), index.i32_of(kActionWithBase, 92)};
  out.connections[1] = {index.text_of(kActionWithBase, 302), index.i32_of(kActionWithBase, 93)};
  out.flag_280 = flag_of(index, kActionWithBase, 280);
  out.second_point = index.point_of(kActionWithBase, 1012);
  return out;
}

BlockParameter read_block_parameter(const SubclassPairIndex& index) {
  BlockParameter parameter;
  parameter.element = read_block_element(index);
  parameter.flag_280 = flag_of(index, kBlockParameter, 280);
  parameter.flag_281 = flag_of(index, kBlockParameter, 281);
  return parameter;
}

BlockTwoPointParameter read_block_2pt_parameter(const SubclassPairIndex& index) {
  BlockTwoPointParameter p;
  for (std::size_t i = 0; i < p.state_ints.size(); ++i) {
    // State int i takes the i-th 91 of the two-point subclass by position; a missing or
    // non-integer one becomes 0.
    p.state_ints[i] = i32_or_zero(index.nth_of(kTwoPoint, 91, i));
  }
  p.parameter = read_block_parameter(index);
  p.base_point = index.point_of(kTwoPoint, 1010);
  p.end_point = index.point_of(kTwoPoint, 1011);
  for (std::size_t i = 0; i < p.connections.size(); ++i) {
    const auto offset = static_cast<std::int32_t>(i);
    // Slot i reads ids from code 92+i and names from code 301+i as parallel lists; slot 1, for
    // example, uses 93 and 302.
    p.connections[i] = parallel_connections(index, kTwoPoint, 92 + offset, 301 + offset);
  }
  // Only the low 16 bits of 177 are kept.
  p.base_location = low16(index.i32_of(kTwoPoint, 177));
  return p;
}

BlockConstraintParameter read_block_constraint_parameter(const SubclassPairIndex& index) {
  BlockConstraintParameter p;
  p.two_point = read_block_2pt_parameter(index);
  // The constraint adds only its handle at 330 on top of the two-point parameter.
  p.constraint_handle = index.handle_of(kConstraintParameter, 330);
  return p;
}

// The diametric, radial and the four linear-kind constraint parameters; the latter read their
// own fields from the linear constraint subclass.
template <class T>
T read_dimension_constraint(const SubclassPairIndex& index, std::string_view subclass) {
  T p;
  p.constraint = read_block_constraint_parameter(index);
  // The texts come from 305 and 306 and the value from 140. The value set uses 96 for flags, 128
  // to 130 for minimum, maximum and increment, 131 for the list and 307 for its text.
  p.texts = {index.text_of(subclass, 305), index.text_of(subclass, 306)};
  p.value = index.f64_of(subclass, 140);
  p.value_set = read_value_set(index, subclass, 96, 128, 307);
  return p;
}

std::array<std::string, 2> texts_of(const SubclassPairIndex& index, std::string_view subclass,
                                    std::int32_t first) {
  return {index.text_of(subclass, first), index.text_of(subclass, first + 1)};
}

std::array<std::string, 4> four_texts_of(const SubclassPairIndex& index,
                                         std::string_view subclass, std::int32_t first) {
  return {index.text_of(subclass, first), index.text_of(subclass, first + 1),
          index.text_of(subclass, first + 2), index.text_of(subclass, first + 3)};
}

// The codes of one stretch entry: `count` values of the flat list from the cursor when that many
// remain, none otherwise; the cursor moves by the count either way.
std::vector<std::int32_t> take_run(const std::vector<std::int32_t>& flat, std::uint64_t& cursor,
                                   std::uint64_t count) {
  std::vector<std::int32_t> run;
  // The cursor is checked first so that flat.size() - cursor cannot wrap. For example, size 5,
  // cursor 3 and count 4 give an empty run and cursor 7, after which every later run is also
  // empty.
  if (cursor <= flat.size() && count <= flat.size() - cursor) {
    const auto first = flat.begin() + static_cast<std::ptrdiff_t>(cursor);
    run.assign(first, first + static_cast<std::ptrdiff_t>(count));
  }
  // Saturating, so a huge count cannot wrap the cursor back into range.
  cursor = saturating_add(cursor, count);
  return run;
}

Db::UserParameter build_user_parameter(const SubclassPairIndex& index, std::string_view own) {
  Db::UserParameter p;
  // The value type is the first 70 and a 70-typed value the second, as in the evaluation
  // expression; with a single 70 this is the last one.
  p.value_code = low16(i32_or_zero(index.nth_of(own, 70, 0)));
  // Only these five types choose a value. Any other type leaves the value at its default, while
  // value_code still records the type.
  switch (p.value_code) {
    case 1:
      p.value.value = EvalValue::TextValue{index.text_of(own, 1)};
      break;
    case 40:
      p.value.value = EvalValue::RealValue{index.f64_of(own, 40)};
      break;
    case 70: {
      const auto second = index.nth_of(own, 70, 1);
      p.value.value =
          EvalValue::Int16Value{second ? parse_strict_i16(*second).value_or(0) : std::int16_t{0}};
      break;
    }
    case 90:
      p.value.value = EvalValue::Int32Value{index.i32_of(own, 90)};
      break;
    case 91:
      p.value.value = EvalValue::HandleValue{index.handle_of(own, 91)};
      break;
    default:
      break;
  }
  // The one-point base is read after the value so that all of the parameter's parts come from the
  // same index.
  p.one_point = read_block_1pt_parameter(index);
  p.first_short = low16(index.i32_of(own, 90));
  p.handle = index.handle_of(own, 330);
  p.text = index.text_of(own, 301);
  // Both shorts keep only the low 16 bits of their 32-bit values, 90 and 170.
  p.last_short = low16(index.i32_of(own, 170));
  return p;
}

// The 64-bit product cannot overflow. For example, 70000 × 70000 = 4900000000 clamps to
// 2147483647, and a negative overflow clamps to the 32-bit minimum.
std::int32_t saturating_product(std::int32_t a, std::int32_t b) noexcept {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      product, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

Db::LookupAction build_lookup_action(const SubclassPairIndex& index, std::string_view own) {
  Db::LookupAction p;
  p.row_count = index.i32_of(own, 92);
  p.column_count = index.i32_of(own, 93);
  // These are the seven per-column lists, in the order nth indexes them: 305, 304, 94, 95, 96, 282
  // and 281.
  const std::array<std::vector<std::string_view>, 7> lists{
      index.values_of(own, 305), index.values_of(own, 304), index.values_of(own, 94),
      index.values_of(own, 95),  index.values_of(own, 96),  index.values_of(own, 282),
      index.values_of(own, 281)};
  // A column beyond the longest value list would hold nothing but defaults.
  std::size_t longest = 0;
  for (const auto& list : lists) longest = std::max(longest, list.size());
  // A negative column count counts as 0. For example, column_count 5 with a longest list of 3
  // gives 3 columns, and no count allocates more than 100000 columns.
  const std::size_t columns = std::min<std::size_t>(
      {static_cast<std::size_t>(std::max(p.column_count, 0)), kMaxLookupColumns, longest});
  const auto nth = [&](std::size_t list, std::size_t i) -> std::optional<std::string_view> {
    if (i < lists[list].size()) return lists[list][i];
    return std::nullopt;
  };
  p.columns.resize(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    BlockLookupColumn& column = p.columns[i];
    column.text_1.assign(nth(0, i).value_or(""));
    column.text_2.assign(nth(1, i).value_or(""));
    // A column past a list's end takes empty text or 0 from that list.
    column.ints = {i32_or_zero(nth(2, i)), i32_or_zero(nth(3, i)), i32_or_zero(nth(4, i))};
    column.flag_1 = i32_or_zero(nth(5, i)) != 0;
    column.flag_2 = i32_or_zero(nth(6, i)) != 0;
  }
  p.action = read_block_action(index);
  // For example, 2 rows by 3 columns keep at most six 302 texts; a zero or negative product keeps
  // none.
  const std::int32_t cells = std::max(saturating_product(p.row_count, p.column_count), 0);
  for (const std::string_view text : index.values_of(own, 302)) {
    if (p.texts.size() >= static_cast<std::size_t>(cells)) break;
    p.texts.emplace_back(text);
  }
  p.closing_flag = flag_of(index, own, 280);
  return p;
}

Db::StretchAction build_stretch_action(const SubclassPairIndex& index, std::string_view own) {
  Db::StretchAction p;
  // The connections pair ids 92 and 93 with names 301 and 302.
  const auto connections = consecutive_connections<2>(index, own, 92, 301);
  p.frame = frame_of(index, own);
  const std::vector<std::int32_t> flat = ints_of(index, own, 94);
  // The 94 list is one shared run. Handle entries take their counts from 74 first, and code
  // entries then continue from 76 where they stopped, so the order of the two loops matters. For
  // example, flat [1,2,3,4,5] with 74 counts [2] and 76 counts [3] gives [1,2], then [3,4,5].
  std::uint64_t cursor = 0;
  const auto counts_74 = index.values_of(own, 74);
  const auto handles = index.values_of(own, 331);
  // There is one handle entry per 331, however many 74 counts exist.
  for (std::size_t i = 0; i < handles.size(); ++i) {
    BlockStretchHandle entry;
    entry.codes = take_run(flat, cursor, count_at(counts_74, i));
    entry.handle = Handle{parse_hex_handle(handles[i])};
    p.handles.push_back(std::move(entry));
  }
  const auto counts_76 = index.values_of(own, 76);
  const auto ids = index.values_of(own, 95);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    BlockStretchCode entry;
    entry.codes = take_run(flat, cursor, count_at(counts_76, i));
    entry.id = parse_strict_i32(ids[i]).value_or(0);
    p.codes.push_back(std::move(entry));
  }
  p.action = read_block_action(index);
  p.connections = connections;
  p.offsets = {index.f64_of(own, 140), index.f64_of(own, 141)};
  p.offset_byte = low8(index.i32_of(own, 280));
  return p;
}

std::optional<Db::PolarStretchAction> build_polar_stretch_action(const SubclassPairIndex& index,
                                                                std::string_view own) {
  // A nonzero 77 marks extension data that this builder does not decode; the nullopt goes up to
  // the callers, which report it as not implemented.
  if (index.i32_of(own, 77) != 0) return std::nullopt;
  Db::PolarStretchAction p;
  const auto connections = consecutive_connections<6>(index, own, 92, 301);
  const std::vector<std::int32_t> flat = ints_of(index, own, 76);
  std::uint64_t cursor = 0;
  const auto handles = index.values_of(own, 332);
  const auto counts_75 = index.values_of(own, 75);
  // Unlike the plain stretch, entries stop at the shorter of the handle list and its count list;
  // the 76 list is shared by both loops in order.
  for (std::size_t i = 0; i < std::min(handles.size(), counts_75.size()); ++i) {
    BlockStretchHandle entry;
    entry.codes = take_run(flat, cursor, count_at(counts_75, i));
    entry.handle = Handle{parse_hex_handle(handles[i])};
    p.handles.push_back(std::move(entry));
  }
  const auto ids = index.values_of(own, 98);
  const auto counts_79 = index.values_of(own, 79);
  for (std::size_t i = 0; i < std::min(ids.size(), counts_79.size()); ++i) {
    BlockStretchCode entry;
    entry.codes = take_run(flat, cursor, count_at(counts_79, i));
    entry.id = parse_strict_i32(ids[i]).value_or(0);
    p.codes.push_back(std::move(entry));
  }
  p.action = read_block_action(index);
  p.connections = connections;
  p.frame = frame_of(index, own);
  p.entity_handles = handles_of(index, own, 331);
  // The reals are stored with 141 first and 140 second.
  p.reals = {index.f64_of(own, 141), index.f64_of(own, 140)};
  return p;
}

template <class T>
T grip_only(const SubclassPairIndex& index) {
  T p;
  p.grip = read_block_grip(index);
  return p;
}

std::optional<Db> build_parameters_grips_actions(DynamicBlockKind kind, const SubclassPairIndex& index,
                                                const GatheredObject& object) {
  // own is the object's class name, the subclass under which each kind's own fields sit.
  const std::string_view own = object.class_name;
  switch (kind) {
    case DynamicBlockKind::XyGrip: return Db{grip_only<Db::XyGrip>(index)};
    case DynamicBlockKind::PolarGrip: return Db{grip_only<Db::PolarGrip>(index)};
    case DynamicBlockKind::LookupGrip: return Db{grip_only<Db::LookupGrip>(index)};
    case DynamicBlockKind::RotationGrip: return Db{grip_only<Db::RotationGrip>(index)};
    case DynamicBlockKind::VisibilityGrip: return Db{grip_only<Db::VisibilityGrip>(index)};
    case DynamicBlockKind::PropertiesTableGrip: return Db{grip_only<Db::PropertiesTableGrip>(index)};
    case DynamicBlockKind::FlipGrip: {
      auto p = grip_only<Db::FlipGrip>(index);
      p.value = index.i32_of(own, 93);
      p.point = index.vector140_of(own);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::LinearGrip: {
      auto p = grip_only<Db::LinearGrip>(index);
      p.point = index.vector140_of(own);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::AlignmentGrip: {
      auto p = grip_only<Db::AlignmentGrip>(index);
      // Unlike the flip and linear grips, this point is read with point_of at code 140.
      p.point = index.point_of(own, 140);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::AlignmentParameter: {
      Db::AlignmentParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.flag = flag_of(index, own, 280);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::BasePointParameter: {
      Db::BasePointParameter p;
      p.one_point = read_block_1pt_parameter(index);
      p.point_1 = index.point_of(own, 1011);
      p.point_2 = index.point_of(own, 1012);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::FlipParameter: {
      Db::FlipParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.texts = four_texts_of(index, own, 305);
      p.point = index.point_of(own, 1012);
      p.value = index.i32_of(own, 96);
      p.text = index.text_of(own, 309);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::LinearParameter: {
      Db::LinearParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.texts = texts_of(index, own, 305);
      p.value = index.f64_of(own, 140);
      p.value_set = read_value_set(index, own, 96, 141, 307);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::LookupParameter: {
      Db::LookupParameter p;
      p.one_point = read_block_1pt_parameter(index);
      p.value = index.i32_of(own, 94);
      p.texts = texts_of(index, own, 303);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::PointParameter: {
      Db::PointParameter p;
      p.one_point = read_block_1pt_parameter(index);
      p.texts = texts_of(index, own, 303);
      p.point = index.point_of(own, 1011);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::PolarParameter: {
      Db::PolarParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.texts = four_texts_of(index, own, 305);
      p.value = index.f64_of(own, 140);
      p.value_set = read_value_set(index, own, 96, 141, 309);
      // The second value set uses 97 for flags, 145 to 147 for minimum, maximum and increment, 148
      // for the list and 410 for its text.
      p.value_set_2 = read_value_set(index, own, 97, 145, 410);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::RotationParameter: {
      Db::RotationParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.point = index.point_of(own, 1011);
      p.texts = texts_of(index, own, 305);
      p.value = index.f64_of(own, 140);
      p.value_set = read_value_set(index, own, 96, 141, 307);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::XyParameter: {
      Db::XyParameter p;
      p.two_point = read_block_2pt_parameter(index);
      p.texts = four_texts_of(index, own, 305);
      p.values = {index.f64_of(own, 141), index.f64_of(own, 140)};
      // The XY value sets read their text from 410 first and 309 second, the reverse of the polar
      // parameter.
      p.value_set = read_value_set(index, own, 96, 142, 410);
      p.value_set_2 = read_value_set(index, own, 97, 146, 309);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::UserParameter: return Db{build_user_parameter(index, own)};
    case DynamicBlockKind::AngularConstraintParameter: {
      Db::AngularConstraintParameter p;
      p.constraint = read_block_constraint_parameter(index);
      p.point_1 = index.point_of(own, 1011);
      p.point_2 = index.point_of(own, 1012);
      p.texts = texts_of(index, own, 305);
      p.value = index.f64_of(own, 140);
      p.flag = flag_of(index, own, 280);
      p.value_set = read_value_set(index, own, 96, 128, 307);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::DiametricConstraintParameter:
      return Db{read_dimension_constraint<Db::DiametricConstraintParameter>(index, own)};
    case DynamicBlockKind::RadialConstraintParameter:
      return Db{read_dimension_constraint<Db::RadialConstraintParameter>(index, own)};
    case DynamicBlockKind::AlignedConstraintParameter:
      // The four linear kinds read their own fields from the shared linear-constraint subclass,
      // not from own.
      return Db{read_dimension_constraint<Db::AlignedConstraintParameter>(index, kLinearConstraint)};
    case DynamicBlockKind::LinearConstraintParameter:
      return Db{read_dimension_constraint<Db::LinearConstraintParameter>(index, kLinearConstraint)};
    case DynamicBlockKind::HorizontalConstraintParameter:
      return Db{
          read_dimension_constraint<Db::HorizontalConstraintParameter>(index, kLinearConstraint)};
    case DynamicBlockKind::VerticalConstraintParameter:
      return Db{read_dimension_constraint<Db::VerticalConstraintParameter>(index, kLinearConstraint)};
    case DynamicBlockKind::MoveAction: {
      Db::MoveAction p;
      p.connections = consecutive_connections<2>(index, own, 92, 301);
      p.action = read_block_action(index);
      p.offsets = {index.f64_of(own, 140), index.f64_of(own, 141)};
      p.offset_byte = low8(index.i32_of(own, 280));
      return Db{std::move(p)};
    }
    case DynamicBlockKind::FlipAction: {
      Db::FlipAction p;
      p.connections = consecutive_connections<4>(index, own, 92, 301);
      p.action = read_block_action(index);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::ArrayAction: {
      Db::ArrayAction p;
      p.connections = consecutive_connections<4>(index, own, 92, 301);
      p.action = read_block_action(index);
      p.values = {index.f64_of(own, 141), index.f64_of(own, 140)};
      return Db{std::move(p)};
    }
    case DynamicBlockKind::RotateAction: {
      Db::RotateAction p;
      p.action = read_block_action_with_base_pt(index);
      p.connections = connection_list<1>(index, own, 94, 303);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::ScaleAction: {
      Db::ScaleAction p;
      p.action = read_block_action_with_base_pt(index);
      p.connections = connection_list<3>(index, own, 94, 303);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::LookupAction: return Db{build_lookup_action(index, own)};
    case DynamicBlockKind::StretchAction: return Db{build_stretch_action(index, own)};
    case DynamicBlockKind::PolarStretchAction: {
      auto p = build_polar_stretch_action(index, own);
      // This is the only case in the switch that yields nullopt.
      if (!p) return std::nullopt;
      return Db{std::move(*p)};
    }
    case DynamicBlockKind::EvaluationGraph: return Db{build_evaluation_graph(index)};
    case DynamicBlockKind::VisibilityParameter:
      // Built from the whole gathered object rather than from the index.
      return Db{Db::VisibilityParameter{build_visibility_parameter(object)}};
    case DynamicBlockKind::RepresentationData: {
      Db::RepresentationData p;
      // Both representation-data names share this layout.
      p.version = low16(index.i32_of(own, 70));
      p.block_handle = index.handle_of(own, 340);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::ProxyNode: return Db{Db::ProxyNode{read_eval_expr(index)}};
    case DynamicBlockKind::GripLocationComponent: {
      Db::GripLocationComponent p;
      p.eval = read_eval_expr(index);
      p.value = index.i32_of("AcDbBlockGripExpr", 91);
      p.text = index.text_of("AcDbBlockGripExpr", 300);
      return Db{std::move(p)};
    }
    case DynamicBlockKind::ParamDependencyBody: {
      constexpr std::string_view kDimBody = "AcDbImpAssocDimDependencyBodyBase";
      Db::ParamDependencyBody p;
      // Three 16-bit values, each from the 90 of a different subclass.
      p.first = low16(index.i32_of("AcDbAssocDependencyBody", 90));
      p.second = low16(index.i32_of(kDimBody, 90));
      p.text = index.text_of(kDimBody, 1);
      p.third = low16(index.i32_of("AcDbBlockParameterDependencyBody", 90));
      return Db{std::move(p)};
    }
    default:
      // The entity kinds and the solid history are not object names of this table.
      break;
  }
  // A kind without a case gets an empty payload, not nullopt.
  return Db{};
}

Result<GatheredObject> gather_record(SectionReader& reader, std::string_view name, RawPairs* raw) {
  // Collects the record's pairs into a per-subclass index under the class name that
  // dynamic_block_class_name gives for the DXF name; a non-null raw also receives the pairs.
  return SubclassPairIndex::gather(reader.stream(), name, dynamic_block_class_name(name), raw);
}

DynamicBlockObject as_record(GatheredObject&& object, DynamicBlockData&& data) {
  // Moves the reactors and names out of object, so the payload must already have been built from
  // its pairs before this call.
  DynamicBlockObject record;
  record.xdictionary = object.xdictionary;
  record.data = std::move(data);
  record.reactors = std::move(object.reactors);
  record.dxf_name = std::move(object.name);
  record.class_name = std::move(object.class_name);
  record.handle = object.handle;
  record.owner = object.owner;
  return record;
}

}  // namespace

EvalExpr read_eval_expr(const SubclassPairIndex& index) {
  EvalExpr e;
  // The id is the first 90; a 90 value of the expression is the last.
  e.node_id = i32_or_zero(index.nth_of(kEvalExpr, 90, 0));
  // The first of the three ints is fixed at -1, and the others come from 98 and 99.
  e.eval_ints = {-1, index.i32_of(kEvalExpr, 98), index.i32_of(kEvalExpr, 99)};
  const auto first_70 = index.nth_of(kEvalExpr, 70, 0);
  const auto value_type = first_70 ? parse_strict_i16(*first_70) : std::nullopt;
  // Without a first 70 that parses as a 16-bit integer, value_code becomes -9999 and the value
  // stays at its default.
  if (!value_type) {
    e.value_code = -9999;
    return e;
  }
  e.value_code = *value_type;
  switch (*value_type) {
    case 10:
    case 11:
      // Type 10 reads x from 10 and y from 20; type 11 reads x from 11 and y from 21.
      e.value.value = EvalValue::Point2Value{index.f64_of(kEvalExpr, *value_type),
                                             index.f64_of(kEvalExpr, *value_type + 10)};
      break;
    case 1:
      e.value.value = EvalValue::TextValue{index.text_of(kEvalExpr, 1)};
      break;
    case 40:
      e.value.value = EvalValue::RealValue{
          index.f64_of(kEvalExpr, index.has(kEvalExpr, 140) ? 140 : 40)};
      break;
    case 70: {
      // The second 70 holds the value, because the first is the type; with only one 70, the value
      // is 0.
      const auto second = index.nth_of(kEvalExpr, 70, 1);
      e.value.value =
          EvalValue::Int16Value{second ? parse_strict_i16(*second).value_or(0) : std::int16_t{0}};
      break;
    }
    case 90:
      e.value.value = EvalValue::Int32Value{index.i32_of(kEvalExpr, 90)};
      break;
    case 91:
      e.value.value = EvalValue::HandleValue{index.handle_of(kEvalExpr, 91)};
      break;
    default:
      break;
  }
  return e;
}

BlockElement read_block_element(const SubclassPairIndex& index) {
  BlockElement element;
  element.name = index.text_of(kBlockElement, 300);
  element.eval = read_eval_expr(index);
  element.element_ints = {index.i32_of(kBlockElement, 98), index.i32_of(kBlockElement, 99),
                          index.i32_of(kBlockElement, 1071)};
  return element;
}

BlockOnePointParameter read_block_1pt_parameter(const SubclassPairIndex& index) {
  BlockOnePointParameter p;
  p.parameter = read_block_parameter(index);
  p.point = index.point_of(kOnePoint, 1010);
  // The two connection lists pair ids 91 with names 301, and ids 92 with names 302.
  p.connections_1 = parallel_connections(index, kOnePoint, 91, 301);
  p.connections_2 = parallel_connections(index, kOnePoint, 92, 302);
  p.trailing_int = index.i32_of(kOnePoint, 93);
  return p;
}

bool is_dynamic_block_object_name(std::string_view name) noexcept {
  return find_builder(name).has_value() || is_solid_history_name(name);
}

std::optional<DynamicBlockData> build_dynamic_block_data(const GatheredObject& object, DxfVersion version,
                                                         const EmbeddedEntityDecoder& decoder) {
  // Solid-history names are checked before the table, and only they use the version and the
  // decoder.
  if (is_solid_history_name(object.name)) {
    return build_solid_history(object.name, object.pairs, version, decoder);
  }
  const auto builder = find_builder(object.name);
  // A name in neither set yields an empty payload rather than nullopt.
  if (!builder) return DynamicBlockData{};
  return build_parameters_grips_actions(*builder, object.pairs, object);
}

Result<DynamicBlockObject> read_dynamic_block_object(SectionReader& reader, std::string_view name,
                                                     DxfVersion version) {
  auto gathered = gather_record(reader, name, nullptr);
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  auto data = build_dynamic_block_data(*gathered, version, reader.embedded_decoder());
  // In this standalone path, a record with no payload is an error rather than an unknown object.
  if (!data) return std::unexpected(DxfError::not_implemented("DXF polar stretch extension data"));
  return as_record(std::move(*gathered), std::move(*data));
}

Result<ObjectType> read_dynamic_block_entry(SectionReader& reader, CadDocument& document,
                                            std::string_view name) {
  // Only the record that may end up kept raw pays for a copy of its pairs.
  RawPairs raw;
  // The name matches the polar stretch builder, the case in the builder switch that returns
  // nullopt.
  const bool may_stay_raw = name == "BLOCKPOLARSTRETCHACTION";
  auto gathered = gather_record(reader, name, may_stay_raw ? &raw : nullptr);
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  auto data = build_dynamic_block_data(*gathered, reader.version(), reader.embedded_decoder());
  if (!data) {
    // Extension data of a layout this reader does not know: keep the record whole rather than
    // give up the drawing.
    document.notifications.notify(
        NotificationType::NotSupported,
        DxfError::not_implemented("DXF polar stretch extension data").message());
    // The unknown object is built from the raw copy, not from the gathered index.
    return ObjectType(UnknownObject::from_dxf_pairs(std::string(name), raw));
  }
  if (auto* visibility = std::get_if<Db::VisibilityParameter>(&data->value)) {
    BlockVisibilityParameter parameter = std::move(visibility->parameter);
    // The parameter is also registered in the document by handle: a copy goes into the map and the
    // original into the box. A later parameter with the same handle replaces the earlier one.
    document.block_visibility_parameters.insert_or_assign(parameter.handle, parameter);
    return ObjectType(Box<BlockVisibilityParameter>(std::move(parameter)));
  }
  // Every other payload is wrapped with the gathered header fields.
  return ObjectType(Box<DynamicBlockObject>(as_record(std::move(*gathered), std::move(*data))));
}

}  // namespace draftkit::dxf
