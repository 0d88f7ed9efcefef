/*
 * Tests DynamicBlockData by building one instance per alternative of D::Value in which every
 * Handle gets a distinct number from 1 upward. The tests then check that visit_references reaches
 * each of those numbers exactly once, and that remapping a handle in a copy leaves the original
 * untouched. The fill overloads and fill_kind must draw every handle through the same Filler,
 * because the count of handles handed out becomes the expected result. Further tests cover deep
 * copies of nested solid-history and visibility data, default values, the EvalValue
 * code-to-alternative mapping, and the two name lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

#include "draftkit/entities/dynamic_block/dynamic_block_data.h"

namespace draftkit {
namespace {

using D = DynamicBlockData;

// ---------------------------------------------------------------------------------------------
// A fully populated instance of each kind: every handle (lists included) gets its own value.

struct Filler {
  // Numbering starts at 1, so after filling, next - 1 equals the number of handles handed out, and
  // 0 is never used.
  std::uint64_t next = 1;
  // Post-increment returns the current number and then advances the counter, so successive calls
  // give 1, 2, 3 and so on.
  Handle take() { return Handle{next++}; }
};

void fill(EvalExpr& e, Filler& f) {
  e.value_code = 91;
  // The handle stored inside the evaluated value is one of the references the visitor test expects
  // visit_references to reach.
  e.value.value = EvalValue::HandleValue{f.take()};
  e.eval_ints = {-1, 2, 3};
}
void fill(BlockElement& e, Filler& f) {
  fill(e.eval, f);
  e.name = "element";
}
void fill(BlockParameter& p, Filler& f) { fill(p.element, f); }
void fill(BlockOnePointParameter& p, Filler& f) {
  fill(p.parameter, f);
  // Connections hold only names and numbers, so this draws nothing from the Filler and the handle
  // count is unchanged.
  p.connections_1 = {{"a", 1}, {"b", 2}};
}
void fill(BlockTwoPointParameter& p, Filler& f) {
  fill(p.parameter, f);
  p.connections[3] = {{"c", 3}};
}
void fill(BlockConstraintParameter& p, Filler& f) {
  fill(p.two_point, f);
  p.constraint_handle = f.take();
}
void fill(BlockGrip& g, Filler& f) { fill(g.element, f); }
void fill(BlockAction& a, Filler& f) {
  fill(a.element, f);
  a.entity_handles = {f.take(), f.take()};
  a.action_ids = {7, 8};
}
void fill(BlockActionWithBasePoint& a, Filler& f) { fill(a.action, f); }
void fill(BlockVisibilityParameter& p, Filler& f) {
  fill(p.one_point, f);
  p.handle = f.take();
  p.owner = f.take();
  p.entity_handles = {f.take(), f.take()};
  // Braced lists evaluate left to right, so "On" takes the next three numbers in order, one
  // visible and two hidden, and "Off" takes one more.
  p.states = {{"On", {f.take()}, {f.take(), f.take()}}, {"Off", {}, {f.take()}}};
}
std::vector<BlockStretchHandle> stretch_handles(Filler& f) {
  // Each stretch handle draws one number; the trailing int lists are not handles.
  return {{f.take(), 5, {1, 2}}, {f.take(), 6, {}}};
}
void fill(SolidHistoryNode& n, Filler& f) {
  fill(n.eval, f);
  n.material_handle = f.take();
  AcisData acis;
  acis.sat = "400 0 1 0";
  // The second material has no handle, so it adds nothing to the expected count.
  acis.materials = {{f.take(), 1, 2}, {std::nullopt, 0, 0}};
  // Brep is chosen so that the material handles sit inside the node's kind variant and are reached
  // only through it.
  n.kind = SolidHistoryNode::Brep{acis, {1, 2}};
}

// Exact-type checks come before the member probes because several kinds share members.
// UserParameter has one_point but also its own handle and value, and StretchAction and
// PolarStretchAction have action but also extra handle lists. A generic branch taken first would
// skip those handles. An alternative that matches no branch gets no handles and a count of 0.
template <class T>
void fill_kind(T& v, Filler& f) {
  if constexpr (std::is_same_v<T, D::RepresentationData>) {
    v.block_handle = f.take();
  } else if constexpr (std::is_same_v<T, D::ProxyNode> || std::is_same_v<T, D::GripLocationComponent>) {
    fill(v.eval, f);
  } else if constexpr (requires { v.grip; }) {
    fill(v.grip, f);
  } else if constexpr (std::is_same_v<T, D::UserParameter>) {
    fill(v.one_point, f);
    v.handle = f.take();
    v.value_code = 91;
    v.value.value = EvalValue::HandleValue{f.take()};
  } else if constexpr (requires { v.one_point; }) {
    fill(v.one_point, f);
  } else if constexpr (requires { v.two_point; }) {
    fill(v.two_point, f);
  } else if constexpr (std::is_same_v<T, D::VisibilityParameter>) {
    fill(v.parameter, f);
  } else if constexpr (requires { v.constraint; }) {
    fill(v.constraint, f);
  } else if constexpr (std::is_same_v<T, D::StretchAction>) {
    fill(v.action, f);
    v.handles = stretch_handles(f);
    v.codes = {{1, {2, 3}}};
  } else if constexpr (std::is_same_v<T, D::PolarStretchAction>) {
    fill(v.action, f);
    v.entity_handles = {f.take()};
    v.handles = stretch_handles(f);
  } else if constexpr (requires { v.action; }) {
    fill(v.action, f);
  } else if constexpr (std::is_same_v<T, D::EvaluationGraph>) {
    // Each graph node draws one handle; the edge is left default and adds none.
    v.nodes = {{{1, 2, 3}, f.take(), {4, 5, 6, 7}, 2}, {{}, f.take(), {}, std::nullopt}};
    v.edges = {{}};
  } else if constexpr (std::is_same_v<T, SolidHistory>) {
    v.handle = f.take();
  } else if constexpr (std::is_same_v<T, SolidHistoryNode>) {
    fill(v, f);
  }
}

template <std::size_t I>
D populated(Filler& f) {
  D d{D::Value{std::in_place_index<I>}};
  fill_kind(std::get<I>(d.value), f);
  return d;
}

// The comma fold runs the lambda once per index, in order, each time with a fresh Filler, so every
// case numbers its handles from 1 and records f.next - 1 as its count.
template <std::size_t... I>
std::vector<std::pair<D, std::uint64_t>> all_populated(std::index_sequence<I...>) {
  std::vector<std::pair<D, std::uint64_t>> out;
  (
      [&] {
        Filler f;
        D d = populated<I>(f);
        out.emplace_back(std::move(d), f.next - 1);
      }(),
      ...);
  return out;
}

// A multiset keeps duplicates, so a handle visited twice shows up twice and fails the comparison
// against the expected set.
std::multiset<std::uint64_t> reached(D& d) {
  std::multiset<std::uint64_t> seen;
  visit_references(d, [&](Handle& h) { seen.insert(h.value); });
  return seen;
}

TEST(DynamicBlockData, VisitorReachesEveryHandleOfEveryKind) {
  // kDynamicBlockKindCount must not exceed the variant's alternative count, or std::get<I> in
  // populated fails to compile.
  auto cases = all_populated(std::make_index_sequence<kDynamicBlockKindCount>{});
  ASSERT_EQ(cases.size(), kDynamicBlockKindCount);
  for (auto& [data, count] : cases) {
    SCOPED_TRACE(static_cast<int>(data.kind()));
    std::multiset<std::uint64_t> expected;
    // Example for VisibilityParameter: the element's eval gives 1, handle 2, owner 3, entity
    // handles 4 and 5, and states 6 to 9, so the expected set is {1..9}.
    for (std::uint64_t v = 1; v <= count; ++v) expected.insert(v);
    EXPECT_EQ(reached(data), expected);
  }
}

TEST(DynamicBlockData, RemappingOneHandleInACopyLeavesTheOriginal) {
  auto cases = all_populated(std::make_index_sequence<kDynamicBlockKindCount>{});
  for (auto& [data, count] : cases) {
    // Kinds that drew no handles have nothing to remap.
    if (count == 0) continue;
    SCOPED_TRACE(static_cast<int>(data.kind()));
    // The last number drawn is the one set deepest in the nested lists, so the visitor must walk
    // all the way down to reach it.
    const std::uint64_t target = count;  // the last handle set, deepest in the lists
    D copy = data;
    visit_references(copy, [&](Handle& h) {
      // 0xABC differs from the small numbers handed out here, so its count after remapping is
      // unambiguous.
      if (h.value == target) h = Handle{0xABC};
    });
    const auto after = reached(copy);
    EXPECT_EQ(after.count(target), 0U);
    EXPECT_EQ(after.count(0xABC), 1U);
    // Remapping replaces a value in place; the total number of handles reached must stay at count.
    EXPECT_EQ(after.size(), count);
    // The original still holding target shows that the copy shares no handle storage with it.
    EXPECT_EQ(reached(data).count(target), 1U);
    EXPECT_EQ(copy.kind(), data.kind());
  }
}

TEST(DynamicBlockData, CopiedSolidHistoryNodeKeepsKindAndData) {
  SolidHistoryNode node;
  node.node_matrix.m[3] = 5.0;
  node.color = Color::rgb(255, 0, 0);
  SolidHistoryNode::Loft loft;
  // EmbeddedEntity::raw copies the two bytes and records 12 valid bits under type code 17.
  loft.cross_sections.push_back({1, true, EmbeddedEntity::raw(17, 12, std::vector<std::uint8_t>{0xAB, 0xC0})});
  loft.options = LoftOptions{};
  loft.options->ints_91 = {1, 2};
  node.kind = loft;
  D original{node};

  D copy = original;
  auto& copied = std::get<SolidHistoryNode>(copy.value);
  auto& copied_loft = std::get<SolidHistoryNode::Loft>(copied.kind);
  // Writing through the copy's optional EmbeddedEntity would show in the original if the copy
  // shared storage with it.
  std::get<EmbeddedEntity::Raw>(copied_loft.cross_sections[0].entity->value).bytes[0] = 0;
  copied_loft.options->ints_91.push_back(3);
  copied.node_matrix.m[3] = 0.0;

  const auto& kept = std::get<SolidHistoryNode>(original.value);
  ASSERT_TRUE(std::holds_alternative<SolidHistoryNode::Loft>(kept.kind));
  const auto& kept_loft = std::get<SolidHistoryNode::Loft>(kept.kind);
  EXPECT_EQ(std::get<EmbeddedEntity::Raw>(kept_loft.cross_sections[0].entity->value).bytes,
            (std::vector<std::uint8_t>{0xAB, 0xC0}));
  EXPECT_EQ(kept_loft.options->ints_91, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(kept.node_matrix.m[3], 5.0);
  EXPECT_EQ(kept.color, Color::rgb(255, 0, 0));
  // The copy must stay the Loft alternative after its fields are changed.
  EXPECT_EQ(std::get<SolidHistoryNode::Loft>(copied.kind).cross_sections[0].type_code, 1);
}

TEST(DynamicBlockData, CopiedVisibilityParameterIsIndependent) {
  BlockVisibilityParameter p;
  p.visibility_name = "Visibility1";
  p.one_point.connections_1 = {{"UpdatedX", 1}};
  p.one_point.parameter.element.eval.value.value = EvalValue::TextValue{"text"};
  p.states = {{"On", {Handle{1}}, {Handle{2}}}};
  D original{D::VisibilityParameter{p}};
  D copy = original;
  auto& c = std::get<D::VisibilityParameter>(copy.value).parameter;
  c.states[0].name = "Off";
  c.one_point.connections_1[0].name.clear();
  std::get<EvalValue::TextValue>(c.one_point.parameter.element.eval.value.value).value = "x";
  // Equality with p covers every field, so any edit leaking back through the copy fails here.
  EXPECT_EQ(std::get<D::VisibilityParameter>(original.value).parameter, p);
  EXPECT_NE(c, p);
}

// ---------------------------------------------------------------------------------------------
// Defaults and constructors.

TEST(DynamicBlockData, Defaults) {
  // A default D holds the Empty kind.
  const D data;
  EXPECT_EQ(data.kind(), DynamicBlockKind::Empty);

  const LoftOptions options;
  EXPECT_EQ(options.flags, (std::array<bool, 8>{false, true, true, true, false, true, false, true}));
  // Exact comparison holds because halving pi only lowers the exponent, so pi / 2 is exactly this
  // double.
  EXPECT_EQ(options.real_41, 1.5707963267948966);
  EXPECT_EQ(options.real_42, 1.5707963267948966);
  EXPECT_EQ(options.real_43, 0.0);
  EXPECT_EQ(options.real_44, 0.0);
  EXPECT_EQ(options.int_70, 0);

  const SolidHistoryNode node;
  EXPECT_TRUE(node.color.is_by_block());
  EXPECT_TRUE(std::holds_alternative<SolidHistoryNode::Unspecified>(node.kind));
  // Adding or removing a step kind must update this count.
  EXPECT_EQ(std::variant_size_v<SolidHistoryNode::Kind>, 16U);

  const SolidHistorySweep sweep;
  EXPECT_EQ(sweep.extra_reals, (std::array<double, 3>{1.0, 1.0, 1.0}));
  EXPECT_FALSE(sweep.entities[0].entity.has_value());

  const BlockEvaluationNode graph_node;
  EXPECT_FALSE(graph_node.mark.has_value());
  const BlockTwoPointParameter two_point;
  for (const auto& slot : two_point.reserved_slots) {
    EXPECT_FALSE(slot.has_value());
  }
}

TEST(EvalValue, KindFollowsTheValueCode) {
  struct Case {
    std::int16_t code;
    std::size_t index;
  };
  // Codes 10 and 11 both give alternative 2; codes outside the table (2, 0, 41, -1, 140) fall to
  // alternative 0.
  const Case cases[] = {{40, 1}, {10, 2}, {11, 2}, {1, 3},  {90, 4}, {91, 5},
                        {70, 6}, {2, 0},  {0, 0},  {41, 0}, {-1, 0}, {140, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(EvalValue::for_code(c.code).value.index(), c.index) << c.code;
  }
}

// ---------------------------------------------------------------------------------------------
// Names.

TEST(DynamicBlockData, EmptyEntityFromDxfName) {
  struct Case {
    std::string_view name;
    std::optional<DynamicBlockKind> kind;
  };
  // Matching ignores ASCII case but requires the full length: padding, extra or missing
  // characters, and an embedded NUL all give nullopt. Names of kinds outside this set give nullopt
  // as well.
  const Case cases[] = {
      {"ALIGNMENTPARAMETERENTITY", DynamicBlockKind::AlignmentParameterEntity},
      {"BASEPOINTPARAMETERENTITY", DynamicBlockKind::BasePointParameterEntity},  // same length
      {"FLIPPARAMETERENTITY", DynamicBlockKind::FlipParameterEntity},
      {"LINEARPARAMETERENTITY", DynamicBlockKind::LinearParameterEntity},
      {"POINTPARAMETERENTITY", DynamicBlockKind::PointParameterEntity},
      {"ROTATIONPARAMETERENTITY", DynamicBlockKind::RotationParameterEntity},
      {"VISIBILITYPARAMETERENTITY", DynamicBlockKind::VisibilityParameterEntity},
      {"XYPARAMETERENTITY", DynamicBlockKind::XyParameterEntity},
      {"FLIPGRIPENTITY", DynamicBlockKind::FlipGripEntity},
      {"LINEARGRIPENTITY", DynamicBlockKind::LinearGripEntity},
      {"POLARGRIPENTITY", DynamicBlockKind::PolarGripEntity},
      {"ROTATIONGRIPENTITY", DynamicBlockKind::RotationGripEntity},
      {"VISIBILITYGRIPENTITY", DynamicBlockKind::VisibilityGripEntity},
      {"XYGRIPENTITY", DynamicBlockKind::XyGripEntity},
      {"flipgripentity", DynamicBlockKind::FlipGripEntity},
      {"FlipGripEntity", DynamicBlockKind::FlipGripEntity},
      {"xyGRIPentity", DynamicBlockKind::XyGripEntity},
      {"", std::nullopt},
      {"FLIPGRIPENTITY ", std::nullopt},
      {"FLIPGRIPENTITYX", std::nullopt},
      {" FLIPGRIPENTITY", std::nullopt},
      {"FLIPGRIPENTIT", std::nullopt},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", std::nullopt},  // carries data
      {"BLOCKFLIPGRIP", std::nullopt},
      {"FLIPGRIPENTIT\xC3\xBF", std::nullopt},  // non-ASCII bytes are never folded
      {std::string_view("FLIPGRIPENTITY\0", 15), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = D::empty_entity_from_dxf_name(c.name);
    // ASSERT stops the test on a presence mismatch, so the *c.kind below is reached only when both
    // values are present.
    ASSERT_EQ(result.has_value(), c.kind.has_value()) << c.name;
    if (result) {
      EXPECT_EQ(result->kind(), *c.kind) << c.name;
    }
  }
}

TEST(DynamicBlockData, ClassNamesPairedWithDxfNames) {
  struct Case {
    std::string_view dxf_name;
    std::string_view class_name;
  };
  // The lookup is case-sensitive: the lowercase name, an unknown name and the empty name all fall
  // back to "AcDbObject". Two different DXF spellings map to the same class.
  const Case cases[] = {
      {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip"},
      {"BLOCKXYGRIP", "AcDbBlockXYGrip"},
      {"BLOCKXYPARAMETER", "AcDbBlockXYParameter"},
      {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter"},
      {"BLOCKROTATEACTION", "AcDbBlockRotationAction"},
      {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter"},
      {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr"},
      {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody"},
      {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody"},
      {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph"},
      {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode"},
      {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData"},
      {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer"},
      {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable"},
      {"ACSH_BOX_CLASS", "AcDbShBox"},
      {"ACSH_HISTORY_CLASS", "AcDbShHistory"},
      {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion"},
      {"blockflipgrip", "AcDbObject"},  // the reader passes names upper case as written
      {"BLOCKNOSUCHGRIP", "AcDbObject"},
      {"", "AcDbObject"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dynamic_block_class_name(c.dxf_name), c.class_name) << c.dxf_name;
  }
}

}  // namespace
}  // namespace draftkit
