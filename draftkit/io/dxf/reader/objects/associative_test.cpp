/*
 * Tests the associative object reader across its kinds. read_assoc_pairs and assoc_kind_of read a
 * whole object from pairs. AssocCursorFixture instead opens a cursor on one marked subclass for
 * readers that take a cursor directly, and action_pairs supplies the action subclass prefix most
 * kinds start with. The tests cover name-to-kind mapping and the common header, action lists by
 * version and count clamp, evaluation values typed by group code, the value-parameter handle
 * budget and linear cost, networks, variables, dimension associations and subentity managers.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/io/dxf/reader/associative_test_support.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf {
namespace {

using test::assoc_kind_of;
using test::Pairs;
using test::read_assoc_pairs;
using Data = AssociativeData;

// A cursor over the pairs of one subclass, for the readers that take one.
struct AssocCursorFixture {
  // Holds the gathered pairs the cursor reads, so it lives exactly as long as the cursor.
  GatheredObject gathered;
  PairCursor cursor;
  explicit AssocCursorFixture(const Pairs& pairs) {
    // The pairs go under a 100 "S" marker, and the cursor opens on that subclass; gather is given
    // the object name "X".
    Pairs with_marker{{100, "S"}};
    with_marker.insert(with_marker.end(), pairs.begin(), pairs.end());
    XDataRecorder stream{DxfTextReader(test::dxf_text(with_marker))};
    gathered = *SubclassPairIndex::gather(stream, "X", "");
    cursor = PairCursor::open(gathered.pairs, "S");
  }
};

Pairs action_pairs(std::string_view version, const Pairs& rest) {
  // Going by the expectations below, the first 90 is the class version, the 330 becomes
  // owning_network 0x1A, the 360 becomes action_body 0x1B, and 4 and 5 are the action index and
  // the max dependency index.
  Pairs pairs{{100, "AcDbAssocAction"}, {90, std::string(version)}, {90, "0"}, {330, "1A"},
              {360, "1B"},              {90, "4"},                   {90, "5"}};
  pairs.insert(pairs.end(), rest.begin(), rest.end());
  return pairs;
}

TEST(AssociativeObjects, NamesSelectKindsAndKeepTheirSpelling) {
  // The spelling without the AcDb prefix and the all-caps spelling also select Network. dxf_name
  // keeps the given spelling, while class_name is the same for all three.
  for (const std::string_view name : {"AcDbAssocNetwork", "ACDBASSOCNETWORK", "ASSOCNETWORK"}) {
    const AssociativeObject object = read_assoc_pairs(name, {{5, "2F"}});
    EXPECT_EQ(object.data.kind(), AssociativeKind::Network) << name;
    EXPECT_EQ(object.dxf_name, name);
    EXPECT_EQ(object.class_name, "AcDbAssocNetwork");
    EXPECT_EQ(object.version, 255);
    // The code-5 text "2F" is read as hexadecimal.
    EXPECT_EQ(object.handle, Handle{0x2F});
  }
  EXPECT_EQ(read_assoc_pairs("ACDBPERSSUBENTMANAGER", {}).data.kind(),
            AssociativeKind::PersSubentManager);
  EXPECT_EQ(read_assoc_pairs("ACDBASSOCPERSSUBENTMANAGER", {}).data.kind(),
            AssociativeKind::AssocPersSubentManager);
  EXPECT_EQ(assoc_kind_of<Data::AnnotationActionBody>("ASSOCALIGNEDIMACTIONBODY", {})
                .body.annotation_kind,
            2);
}

TEST(AssociativeObjects, OwnerIsTheFirst330OutsideAnyGroup) {
  // The 330 inside the reactor group and the 360 inside the extension dictionary group go to
  // reactors and xdictionary. The first 330 after them, A, is the owner, and B is ignored.
  const AssociativeObject object = read_assoc_pairs(
      "ASSOCDEPENDENCY", {{102, "{ACAD_XDICTIONARY"}, {330, "7"}, {360, "8"}, {102, "}"},
                          {102, "{ACAD_REACTORS"}, {330, "9"}, {102, "}"}, {330, "A"},
                          {330, "B"}, {100, "AcDbAssocDependency"}});
  EXPECT_EQ(object.owner, Handle{0xA});
  EXPECT_EQ(object.xdictionary, Handle{0x8});
  EXPECT_EQ(object.reactors, std::vector<Handle>{Handle{0x9}});
  // The stream ended without a code 0: the record is still built.
  EXPECT_EQ(object.data.kind(), AssociativeKind::Dependency);
}

TEST(AssociativeObjects, ActionListsFollowTheVersionAndTheClampedCounts) {
  // A claim of three dependencies with only one 330, followed by the lists for owned and value
  // parameters.
  const Pairs lists{{90, "3"}, {330, "C"}, {90, "0"}, {90, "1"}, {360, "D"}, {90, "0"},
                    {90, "0"}};
  // Version 1 keeps no owned or value parameters, whatever follows.
  const auto v1 = assoc_kind_of<Data::Action>("ASSOCACTION", action_pairs("1", lists)).action;
  EXPECT_EQ(v1.class_version, 1);
  EXPECT_EQ(v1.owning_network, Handle{0x1A});
  EXPECT_EQ(v1.action_body, Handle{0x1B});
  EXPECT_EQ(v1.action_index, 4);
  EXPECT_EQ(v1.max_dependency_index, 5);
  EXPECT_TRUE(v1.owned_params.empty());
  EXPECT_TRUE(v1.value_params.empty());
  // Three dependencies with one 330: the rest are (0, not owned).
  ASSERT_EQ(v1.dependencies.size(), 3u);
  EXPECT_EQ(v1.dependencies[0].handle, Handle{0xC});
  EXPECT_FALSE(v1.dependencies[0].is_owned);
  EXPECT_EQ(v1.dependencies[2].handle, Handle{0});

  // Version 2 with one dependency given by a 360, which marks it owned, then one owned parameter
  // D.
  const Pairs owned{{90, "1"}, {360, "C"}, {90, "0"}, {90, "1"}, {360, "D"}, {90, "0"},
                    {90, "0"}};
  const auto v2 = assoc_kind_of<Data::Action>("ASSOCACTION", action_pairs("2", owned)).action;
  ASSERT_EQ(v2.dependencies.size(), 1u);
  EXPECT_TRUE(v2.dependencies[0].is_owned);
  EXPECT_EQ(v2.owned_params, std::vector<Handle>{Handle{0xD}});

  const auto huge =
      assoc_kind_of<Data::Action>("ASSOCACTION", action_pairs("1", {{90, "200000"}})).action;
  EXPECT_EQ(huge.dependencies.size(), 100000u);
}

TEST(AssociativeObjects, EvalValuesTakeTheirKindFromTheCode) {
  struct Case {
    Pairs pairs;
    std::size_t variant;
    std::int16_t code;
    std::size_t position_after;
  };
  // variant is the index of the expected AssocEvalValue alternative, and position_after is the
  // number of pairs consumed. The empty case reads nothing and reports code 0.
  const std::vector<Case> cases{
      {{{70, "1071"}, {1071, "7"}}, 2, 1071, 2},  // announced: int32
      {{{70, "1070"}, {1071, "7"}}, 3, 70, 1},    // not the next code: an int16 itself
      {{{10, "1.5"}}, 0, 10, 0},                  // no value kind: nothing consumed
      {{{40, "2.5"}}, 1, 40, 1},
      {{{1, " x "}}, 6, 1, 1},
      {{{280, "300"}}, 4, 280, 1},
      {{{330, "AB"}}, 5, 330, 1},  // an ordinary handle without a budget
      {{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AssocCursorFixture fixture(c.pairs);
    // nullptr passes no handle budget, so a 330 is read as an ordinary handle.
    const AssocEvalValue value = read_assoc_eval_value(fixture.cursor, nullptr);
    EXPECT_EQ(value.value.index(), c.variant) << c.code;
    EXPECT_EQ(value.group_code, c.code);
    EXPECT_EQ(fixture.cursor.position(), c.position_after) << c.code;
  }
  AssocCursorFixture byte({{280, "300"}});
  // 300 does not fit in a byte: 300 - 256 = 44.
  EXPECT_EQ(
      std::get<AssocEvalValue::Byte>(read_assoc_eval_value(byte.cursor, nullptr).value).value,
      44);
  AssocCursorFixture text({{1, " x "}});
  // Text keeps its surrounding spaces.
  EXPECT_EQ(
      std::get<AssocEvalValue::Text>(read_assoc_eval_value(text.cursor, nullptr).value).value,
      " x ");
}

TEST(AssociativeObjects, ValueParameterHandleBudget) {
  ReadPadding read;
  ObjectPadding padding(read);
  AssociativeReadContext context{padding};
  // One value whose own pair is a handle: three handle pairs, budget 1, the first is the value.
  AssocCursorFixture handle_value({{90, "2"}, {1, "Width"}, {90, "3"}, {90, "1"}, {330, "A"},
                              {330, "B"}, {330, "C"}});
  const AssocValueParam param = read_assoc_value_param(handle_value.cursor, context);
  EXPECT_EQ(param.class_version, 2);
  EXPECT_EQ(param.name, "Width");
  EXPECT_EQ(param.kind, 3);
  ASSERT_EQ(param.variables.size(), 1u);
  EXPECT_EQ(std::get<AssocEvalValue::HandleValue>(param.variables[0].value.value).value,
            Handle{0xA});
  EXPECT_EQ(param.variables[0].handle, Handle{0xB});
  EXPECT_EQ(param.object, Handle{0xC});

  // Two handle pairs only: the 330 belongs to the entry, the value is none.
  AssocCursorFixture entry_only({{90, "2"}, {1, "W"}, {90, "3"}, {90, "1"}, {330, "B"}, {330, "C"},
                            {90, "0"}, {1, "Next"}, {330, "D"}});
  const AssocValueParam first = read_assoc_value_param(entry_only.cursor, context);
  ASSERT_EQ(first.variables.size(), 1u);
  EXPECT_EQ(first.variables[0].value.group_code, 0);
  EXPECT_EQ(first.variables[0].handle, Handle{0xB});
  EXPECT_EQ(first.object, Handle{0xC});
  // The second read starts at the next parameter's 90 0, which shows the first read stopped right
  // after its own 330s.
  EXPECT_EQ(read_assoc_value_param(entry_only.cursor, context).name, "Next");
}

TEST(AssociativeObjects, ManyValueParametersStayLinear) {
  // Short parameters whose windows never close (no 90 directly before a 1): each window is
  // measured without walking the rest of the record again.
  Pairs rest{{90, "0"}, {90, "0"}, {90, "0"}, {90, "0"}, {90, "100000"}};
  // 60000 short parameters against a claim of 100000: the first 60000 carry name p and object 1,
  // and the rest are built from no pairs.
  constexpr std::size_t kParams = 60000;
  for (std::size_t i = 0; i < kParams; ++i) {
    rest.insert(rest.end(), {{90, "1"}, {40, "0"}, {1, "p"}, {90, "0"}, {90, "0"}, {330, "1"}});
  }
  const auto action = assoc_kind_of<Data::Action>("ASSOCACTION", action_pairs("2", rest)).action;
  ASSERT_EQ(action.value_params.size(), 100000u);
  EXPECT_EQ(action.value_params[kParams - 1].name, "p");
  EXPECT_EQ(action.value_params[kParams - 1].object, Handle{1});
  // Index 60000 is past the real parameters, so its name is empty.
  EXPECT_EQ(action.value_params[kParams].name, "");

  // Parameters times values cannot multiply past the padding budget.
  const Pairs claims{{90, "0"}, {90, "0"}, {90, "0"}, {90, "0"},      {90, "100000"},
                     {90, "0"}, {1, "p"},  {90, "0"}, {90, "100000"}};
  const auto padded = assoc_kind_of<Data::Action>("ASSOCACTION", action_pairs("2", claims)).action;
  std::size_t values = 0;
  for (const AssocValueParam& param : padded.value_params) values += param.variables.size();
  // 100000 parameters each claiming 100000 values would give far more entries, but the total stays
  // at or below 200000.
  EXPECT_LE(padded.value_params.size() + values, 200000u);
}

TEST(AssociativeObjects, NetworkAndVariable) {
  // Action version 1 with no dependencies, then the network subclass.
  Pairs network_pairs = action_pairs("1", {{90, "0"}});
  network_pairs.insert(network_pairs.end(),
                       {{100, "AcDbAssocNetwork"}, {90, "65538"}, {90, "3"}, {90, "2"},
                        {360, "10"}, {330, "11"}, {90, "1"}, {330, "12"}});
  const auto network = assoc_kind_of<Data::Network>("ACDBASSOCNETWORK", network_pairs);
  // The test expects network_version 2 from the 90 of 65538 (65536 + 2), and network_value 3 from
  // the next 90.
  EXPECT_EQ(network.network_version, 2);
  EXPECT_EQ(network.network_value, 3);
  ASSERT_EQ(network.actions.size(), 2u);
  // Of the two actions, the 360 entry is owned and the 330 entry is not; the one-entry owned list
  // holds 0x12.
  EXPECT_TRUE(network.actions[0].is_owned);
  EXPECT_FALSE(network.actions[1].is_owned);
  EXPECT_EQ(network.owned_actions, std::vector<Handle>{Handle{0x12}});
  EXPECT_EQ(network.action.owning_network, Handle{0x1A});

  Pairs variable_pairs = action_pairs("1", {{90, "0"}});
  // Four code-1 texts including an empty one, then a 330 read as a handle value, a 290 announcing
  // the extra text, the text itself, a second 290 and a trailing 90.
  variable_pairs.insert(variable_pairs.end(),
                        {{100, "AcDbAssocVariable"}, {90, "2"}, {1, "d1"}, {1, "12.5"},
                         {1, ""}, {1, "desc"}, {330, "5E"}, {290, "1"}, {1, "extra"},
                         {290, "0"}, {90, "9"}});
  const auto variable = assoc_kind_of<Data::Variable>("ASSOCVARIABLE", variable_pairs);
  EXPECT_EQ(variable.variable_value, 2);
  EXPECT_EQ(variable.texts[0], "d1");
  EXPECT_EQ(variable.texts[3], "desc");
  EXPECT_EQ(std::get<AssocEvalValue::HandleValue>(variable.variable.value.value).value,
            Handle{0x5E});
  EXPECT_TRUE(variable.has_extra_text);
  EXPECT_EQ(variable.extra_text, "extra");
  EXPECT_FALSE(variable.second_flag);
  EXPECT_EQ(variable.trailing_value, 9);
}

Pairs dim_reference(std::string_view type, std::string_view kind, bool next) {
  // One reference: class name, kind in 72, two 331 main handles, 73 and 91 values, a 301 path, a
  // 40 parameter and a point. Then comes the intersection part (332, 74, 92, 302) and a 75 for
  // has_next.
  return {{1, std::string(type)}, {72, std::string(kind)}, {331, "A1"}, {331, "A2"},
          {73, "3"},  {91, "4"},   {301, "p"},   {40, "0.5"}, {10, "1"},  {20, "2"},
          {30, "3"},  {332, "B1"}, {74, "5"},   {92, "6"},  {302, "q"}, {75, next ? "1" : "0"}};
}

TEST(AssociativeObjects, DimAssocReferencesFollowTheMask) {
  // Mask 5 is binary 101, so references land in slots 0 and 2 and slot 1 stays empty. The first
  // reference's has_next keeps slot 0 open for the second, whose 0 ends it, so the third goes to
  // slot 2.
  Pairs pairs{{100, "AcDbDimAssoc"}, {330, "D1"}, {90, "5"}, {70, "1"}, {71, "2"}};
  for (const Pairs& reference :
       {dim_reference("AcDbOsnapPointRef", "6", true), dim_reference("Ref", "0", false),
        dim_reference("Ref", "11", false)}) {
    pairs.insert(pairs.end(), reference.begin(), reference.end());
  }
  const DimAssocData dim = assoc_kind_of<Data::DimAssoc>("DIMASSOC", pairs).data;
  EXPECT_EQ(dim.dimension_handle, Handle{0xD1});
  EXPECT_EQ(dim.slot_mask, 5);
  EXPECT_TRUE(dim.header_flag);
  EXPECT_EQ(dim.header_byte, 2);
  ASSERT_EQ(dim.slots[0].size(), 2u);
  ASSERT_EQ(dim.slots[2].size(), 1u);
  EXPECT_TRUE(dim.slots[1].empty());
  const AssocDimensionReference& first = dim.slots[0][0];
  EXPECT_EQ(first.class_name, "AcDbOsnapPointRef");
  EXPECT_EQ(first.main_handles, (std::vector<Handle>{Handle{0xA1}, Handle{0xA2}}));
  EXPECT_EQ(first.main_values, (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(first.point, (Vector3{1, 2, 3}));
  EXPECT_EQ(first.intersect_handles, std::vector<Handle>{Handle{0xB1}});
  EXPECT_EQ(first.intersect_paths, std::vector<std::string>{"q"});
  // Kind 0: no 73/91/301 and no intersection part; the pairs it does not take are passed over.
  const AssocDimensionReference& second = dim.slots[0][1];
  EXPECT_TRUE(second.main_paths.empty());
  EXPECT_TRUE(second.intersect_handles.empty());
  EXPECT_EQ(second.parameter, 0.5);

  // Six references in all, then reading stops even with has_next set.
  Pairs chain{{100, "AcDbDimAssoc"}, {90, "1"}, {70, "0"}, {71, "0"}};
  for (int i = 0; i < 8; ++i) {
    const Pairs reference = dim_reference("R", "0", true);
    chain.insert(chain.end(), reference.begin(), reference.end());
  }
  EXPECT_EQ(assoc_kind_of<Data::DimAssoc>("ACDBDIMASSOC", chain).data.slots[0].size(), 6u);
  // A pair that is not code 1 ends the reading.
  const Pairs stopped{{100, "AcDbDimAssoc"}, {90, "3"}, {70, "0"}, {71, "0"}, {2, "x"},
                      {1, "R"}};
  const DimAssocData none = assoc_kind_of<Data::DimAssoc>("DIMASSOC", stopped).data;
  EXPECT_TRUE(none.slots[0].empty());
  EXPECT_TRUE(none.slots[1].empty());
}

TEST(AssociativeObjects, SubentManagers) {
  const auto manager = assoc_kind_of<Data::PersSubentManager>(
      "PERSUBENTMGR", {{100, "AcDbPersSubentManager"}, {90, "1"}, {90, "2"}, {90, "3"},
                       {90, "4"}, {90, "5"}, {90, "6"}, {90, "7"}, {70, "0"}, {90, "8"}});
  EXPECT_EQ(manager.data.header_values[4], 5);
  EXPECT_EQ(manager.data.values, (std::vector<std::int32_t>{6, 7}));

  const auto assoc = assoc_kind_of<Data::AssocPersSubentManager>(
      "ASSOCPERSSUBENTMANAGER", {{100, "AcDbAssocPersSubentManager"}, {90, "1"}, {90, "x"},
                                 {90, "3"}, {90, "4"}, {290, "1"}, {90, "5"}, {90, "6"}});
  EXPECT_EQ(assoc.header_values, (std::array<std::int32_t, 5>{1, 0, 3, 4, 0}));
  EXPECT_EQ(assoc.values, (std::vector<std::int32_t>{5, 6}));
  EXPECT_TRUE(assoc.trailing_flag);
}

}  // namespace
}  // namespace draftkit::dxf
