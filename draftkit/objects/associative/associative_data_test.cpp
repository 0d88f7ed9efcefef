/*
 * Checks that visit_references on AssociativeData reaches every handle of every kind exactly once,
 * that copies are deep, and that a default record is unset. Filler numbers handles 1, 2, 3 and so
 * on as the fill helpers take them, so after one kind is filled the handles it holds are exactly 1
 * through next minus 1. fill_kind chooses, for each alternative type, which members to populate.
 * all_populated builds one filled record per variant index, each with a fresh Filler, and pairs it
 * with the number of handles taken. The tests compare that number against the multiset of values
 * the visitor reports.
 */
#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <utility>

#include "draftkit/objects/associative/associative_data.h"

namespace draftkit {
namespace {

using A = AssociativeData;

// Gives out distinct handle values in increasing order starting at 1; next is one past the last
// value given, so next minus 1 is how many were taken.
struct Filler {
  std::uint64_t next = 1;
  Handle take() { return Handle{next++}; }
};

// Puts one fresh handle inside the value's variant, so the visitor has to look inside evaluated
// values and not only at handles stored beside them.
AssocEvalValue handle_value(Filler& f) {
  AssocEvalValue v;
  v.group_code = 330;
  v.value = AssocEvalValue::HandleValue{f.take()};
  return v;
}
// Takes two handles: the variable's own handle first, then the one inside its value.
AssocValueParamVariable variable(Filler& f) {
  AssocValueParamVariable v;
  v.handle = f.take();
  v.value = handle_value(f);
  v.text = "x";
  return v;
}
// One parameter with two variables (two handles each), plus object and second handle, for six
// handles in all.
std::vector<AssocValueParam> value_params(Filler& f) {
  AssocValueParam p;
  p.name = "d1";
  p.variables = {variable(f), variable(f)};
  p.object = f.take();
  p.second_handle = f.take();
  return {p};
}
void fill(AssocActionData& a, Filler& f) {
  a.class_version = 2;
  a.owning_network = f.take();
  a.action_body = f.take();
  // Two dependency entries with opposite flags; both handles count, so the visitor must reach each
  // one whatever its flag.
  a.dependencies = {{true, f.take()}, {false, f.take()}};
  a.owned_params = {f.take()};
  a.value_params = value_params(f);
}
void fill(AssocDependencyData& d, Filler& f) {
  d.dependent_on = f.take();
  d.name = "dep";
  d.handle_a = f.take();
  d.handle_b = f.take();
  d.handle_c = f.take();
}
void fill(AssocCompoundParamData& c, Filler& f) {
  c.param.name = "compound";
  c.params = {f.take(), f.take()};
  // Setting the optional child adds its three handles to the count; DefaultsToUnset shows that a
  // default child is disengaged.
  c.child = AssocCompoundParamChild{1, 2, f.take(), f.take(), 3, f.take()};
}
void fill(AssocSingleParamData& s, Filler& f) { s.dependency_handle = f.take(); }
void fill(AssocActionBodyData& b, Filler& f) {
  b.dependency_handles = {f.take()};
  b.dependency_handle = f.take();
  b.entries = {{1, f.take()}};
  b.value_params = value_params(f);
}
std::vector<AssocArrayItem> items(Filler& f) {
  // Only the first item is given handles; the second relies on its defaults and adds nothing to
  // the count.
  AssocArrayItem a;
  a.item_handle = f.take();
  a.second_handle = f.take();
  a.second_matrix = std::array<double, 16>{};
  AssocArrayItem b;  // no handles
  return {a, b};
}
void fill(AssocArrayBodyData& b, Filler& f) {
  fill(b.param_body, f);
  b.handle_1 = f.take();
  b.handle_2 = f.take();
  b.texts = {"a", "b"};
  b.items = items(f);
  b.array_name = "array";
}

// Branches are tried in order, so types that also have a single or compound member
// (EdgeActionParam, AsmBodyActionParam, ViewRepHatchManager) are caught before or inside the
// generic branch and also get their extra handles. A kind that matches no branch gets no handles
// and a count of 0.
template <class T>
void fill_kind(T& v, Filler& f) {
  // Any kind with a dependency member takes this branch; ValueDependency also carries a variable.
  if constexpr (requires { v.dependency; }) {
    fill(v.dependency, f);
    if constexpr (std::is_same_v<T, A::ValueDependency>) v.variable = variable(f);
  } else if constexpr (std::is_same_v<T, A::SurfaceActionBody>) {
    fill(v.body.param_body, f);
    v.body.surface_handle = f.take();
  } else if constexpr (std::is_same_v<T, A::Action>) {
    fill(v.action, f);
  } else if constexpr (std::is_same_v<T, A::Network>) {
    fill(v.action, f);
    v.actions = {{false, f.take()}};
    v.owned_actions = {f.take(), f.take()};
  } else if constexpr (std::is_same_v<T, A::AnnotationActionBody>) {
    fill(v.body.param_body, f);
    v.body.assoc_handle = f.take();
    v.body.leader_dependencies = {{0, f.take()}, {1, f.take()}};
    v.body.node_handles = {f.take(), f.take(), f.take()};
    v.body.state_handle = f.take();
  } else if constexpr (std::is_same_v<T, A::EdgeActionParam>) {
    fill(v.single, f);
    v.edge_handle = f.take();
    v.subent.values = {{true}, {Vector3{1, 2, 3}}};
    v.subent.children = {AssocPersSubentIdData{47, 0, {{2.5}}, {}}};
  } else if constexpr (std::is_same_v<T, A::ConstraintGroup>) {
    fill(v.group.action, f);
    v.group.group_handle = f.take();
    v.group.group_handles = {f.take()};
    // Four nodes: a default root, then nodes holding distance, line and spline data, which add 2,
    // 1 and 1 handles.
    AssocConstraintNode root;
    AssocConstraintNode distance;
    distance.class_name = "AcDistanceConstraint";
    distance.data.value = AssocConstraintNodeData::Distance{{}, f.take(), f.take(), 1, Vector3{}};
    AssocConstraintNode line;
    line.data.value = AssocConstraintNodeData::Line{f.take(), 0, {}, {}};
    AssocConstraintNode spline;
    AssocConstraintNodeData::Spline s;
    s.geometry = f.take();
    s.points = {Vector3{1, 1, 1}};
    spline.data.value = s;
    v.group.nodes = {root, distance, line, spline};
  } else if constexpr (std::is_same_v<T, A::Variable>) {
    fill(v.action, f);
    v.variable = variable(f);
    v.texts[0] = "d1";
  } else if constexpr (requires { v.compound; }) {
    fill(v.compound, f);
    if constexpr (std::is_same_v<T, A::ViewRepHatchManager>) {
      v.items = {{1, 2, f.take(), 3}};
      v.handle = f.take();
    }
  } else if constexpr (std::is_same_v<T, A::AsmBodyActionParam>) {
    fill(v.single, f);
    v.body.sat = "body";
    v.body.materials = {{f.take(), 0, 0}};
    v.body_handle = f.take();
  } else if constexpr (requires { v.single; }) {
    fill(v.single, f);
  } else if constexpr (std::is_same_v<T, A::ArrayParameters>) {
    v.parameters.handle = f.take();
    v.parameters.items = items(f);
  } else if constexpr (std::is_same_v<T, A::ArrayActionBody> ||
                       std::is_same_v<T, A::ArrayModifyActionBody>) {
    fill(v.body, f);
  } else if constexpr (std::is_same_v<T, A::DimAssoc>) {
    v.data.dimension_handle = f.take();
    AssocDimensionReference r;
    r.main_handles = {f.take()};
    r.intersect_handles = {f.take(), f.take()};
    r.main_paths = {"path"};
    // Only slot 2 is filled: one reference with three handles and one empty reference. The other
    // slots stay empty.
    v.data.slots[2] = {r, AssocDimensionReference{}};
  } else if constexpr (std::is_same_v<T, A::ViewRepActionBody>) {
    v.view_handle = f.take();
  } else if constexpr (std::is_same_v<T, A::CenterMarkActionBody>) {
    fill(v.param_body, f);
  } else if constexpr (std::is_same_v<T, A::AssocPersSubentManager> ||
                       std::is_same_v<T, A::PersSubentManager>) {
    // These kinds get no handles here; values is set only when the type has that member, so their
    // count stays 0.
    if constexpr (requires { v.values; }) v.values = {1, 2, 3};
  }
}

// A comma fold of immediately invoked lambdas runs once per variant index, in index order. Each
// case has its own Filler, so numbering restarts at 1 for each kind.
template <std::size_t... I>
std::vector<std::pair<A, std::uint64_t>> all_populated(std::index_sequence<I...>) {
  std::vector<std::pair<A, std::uint64_t>> out;
  (
      [&] {
        Filler f;
        A a{A::Value{std::in_place_index<I>}};
        fill_kind(std::get<I>(a.value), f);
        // f.next minus 1 is the number of handles this kind was given, for example 0 when no
        // branch of fill_kind applied.
        out.emplace_back(std::move(a), f.next - 1);
      }(),
      ...);
  return out;
}

// A multiset keeps duplicates, so a handle visited twice appears twice and fails the comparison
// with the expected set.
std::multiset<std::uint64_t> reached(A& a) {
  std::multiset<std::uint64_t> seen;
  visit_references(a, [&](Handle& h) { seen.insert(h.value); });
  return seen;
}

// For a kind filled with three handles the expected multiset is {1, 2, 3}. A handle that is
// missed, visited twice, or visited beyond those filled makes the two differ.
TEST(AssociativeData, VisitorReachesEveryHandleOfEveryKind) {
  auto cases = all_populated(std::make_index_sequence<kAssociativeKindCount>{});
  ASSERT_EQ(cases.size(), kAssociativeKindCount);
  for (auto& [data, count] : cases) {
    SCOPED_TRACE(static_cast<int>(data.kind()));
    std::multiset<std::uint64_t> expected;
    for (std::uint64_t v = 1; v <= count; ++v) expected.insert(v);
    EXPECT_EQ(reached(data), expected);
  }
}

TEST(AssociativeData, RemappingOneHandleInACopyLeavesTheOriginal) {
  auto cases = all_populated(std::make_index_sequence<kAssociativeKindCount>{});
  for (auto& [data, count] : cases) {
    // A kind given no handle has nothing to remap.
    if (count == 0) continue;
    SCOPED_TRACE(static_cast<int>(data.kind()));
    // Targets the highest value taken, which occurs exactly once in the original.
    const std::uint64_t target = count;
    A copy = data;
    visit_references(copy, [&](Handle& h) {
      // The replacement has to turn up exactly once afterwards, so it must differ from every value
      // 1 through count.
      if (h.value == target) h = Handle{0xABC};
    });
    const auto after = reached(copy);
    EXPECT_EQ(after.count(target), 0U);
    EXPECT_EQ(after.count(0xABC), 1U);
    // The original still holds the target, which shows that the copy's handles are separate from
    // the original's.
    EXPECT_EQ(reached(data).count(target), 1U);
  }
}

// Each original has nested storage: a vector inside a child record, a string, and a string inside
// a slot array. The loop changes only the copies, and the originals are read back after it.
TEST(AssociativeData, CopiesNestedRecordsDeeply) {
  A::EdgeActionParam edge;
  edge.subent.curve_kind = 47;
  edge.subent.children = {AssocPersSubentIdData{11, 1, {{Vector3{1, 2, 3}}}, {}}};
  A::AsmBodyActionParam body;
  body.body.sat = "solid";
  A::DimAssoc dim;
  dim.data.slots[0] = {AssocDimensionReference{}};
  dim.data.slots[0][0].main_paths = {"a"};

  const A originals[] = {A{edge}, A{body}, A{dim}};
  for (const A& original : originals) {
    A copy = original;
    std::visit(
        [](auto& v) {
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, A::EdgeActionParam>) {
            v.subent.children[0].values.clear();
          } else if constexpr (std::is_same_v<T, A::AsmBodyActionParam>) {
            v.body.sat.clear();
          } else if constexpr (std::is_same_v<T, A::DimAssoc>) {
            v.data.slots[0][0].main_paths[0] = "b";
          }
        },
        copy.value);
  }
  EXPECT_EQ(std::get<A::EdgeActionParam>(originals[0].value).subent.children[0].values.size(), 1U);
  EXPECT_EQ(std::get<A::AsmBodyActionParam>(originals[1].value).body.sat, "solid");
  EXPECT_EQ(std::get<A::DimAssoc>(originals[2].value).data.slots[0][0].main_paths[0], "a");
}

// Default construction leaves the variant unset, the evaluated value empty with group code 0, and
// the optional members disengaged.
TEST(AssociativeData, DefaultsToUnset) {
  const A data;
  EXPECT_EQ(data.kind(), AssociativeKind::Unset);
  const AssocEvalValue value;
  EXPECT_EQ(value.group_code, 0);
  EXPECT_TRUE(std::holds_alternative<AssocEvalValue::None>(value.value));
  const AssocCompoundParamData compound;
  EXPECT_FALSE(compound.child.has_value());
  const AssocDependencyData dependency;
  EXPECT_FALSE(dependency.name.has_value());
}

}  // namespace
}  // namespace draftkit
