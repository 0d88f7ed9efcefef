/*
 * Tests how dynamic block records are built from DXF code/value pairs. The helper `built_as` names
 * an object type and returns the built record as the requested data type. The tests pin down the
 * defaults, the way one group code picks which later pair carries a value, and how counts cut runs
 * of repeated pairs, including counts that share one cursor across several owners. The last test
 * reads a whole OBJECTS section. It checks that each record is stored by kind and that an
 * unsupported polar stretch stays raw, with a notification, while the read goes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dynamic_block_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using Dyn = DynamicBlockData;
using test::built_as;
using test::Pairs;

// Returns the alternative `T` held in `value`. If another alternative is held, the expectation
// fails and a reference to a static default `T` comes back instead, so the test goes on without
// dereferencing null.
template <class T>
const T& value_as(const EvalValue& value) {
  static const T empty{};
  const T* v = std::get_if<T>(&value.value);
  EXPECT_NE(v, nullptr);
  return v != nullptr ? *v : empty;
}

// With only a handle (5) and an owner (330), every field keeps its default. The value code is the
// -9999 sentinel with no value, and `eval_ints` starts at -1 in slot 0.
TEST(DynamicBlockObjects, GripWithOnlyCommonDataHasTheDefaults) {
  const auto grip = built_as<Dyn::XyGrip>("BLOCKXYGRIP", {{5, "1A"}, {330, "2"}});
  const BlockElement& element = grip.grip.element;
  EXPECT_EQ(element.name, "");
  EXPECT_EQ(element.eval.value_code, -9999);
  EXPECT_TRUE(std::holds_alternative<EvalValue::NoValue>(element.eval.value.value));
  EXPECT_EQ(element.eval.eval_ints, (std::array<std::int32_t, 3>{-1, 0, 0}));
  EXPECT_EQ(element.eval.node_id, 0);
  EXPECT_EQ(element.element_ints, (std::array<std::int32_t, 3>{}));
  EXPECT_EQ(grip.grip.grip_ints, (std::array<std::int32_t, 2>{}));
  EXPECT_EQ(grip.grip.location, Vector3{});
}

// `eval_of` puts the AcDbEvalExpr subclass marker first. The first 70 is then read as the value's
// type code, and it decides which later pair fills the value.
TEST(DynamicBlockObjects, EvaluationExpressionValueFollowsItsType) {
  const auto eval_of = [](Pairs pairs) {
    pairs.insert(pairs.begin(), {100, "AcDbEvalExpr"});
    return built_as<Dyn::ProxyNode>("ACDB_DYNAMICBLOCKPROXYNODE", pairs).eval;
  };
  // With type 70, a second 70 carries the 16-bit value, here 5. If it is missing, the value stays
  // 0.
  EXPECT_EQ(value_as<EvalValue::Int16Value>(eval_of({{70, "70"}, {70, "5"}}).value).value, 5);
  EXPECT_EQ(value_as<EvalValue::Int16Value>(eval_of({{70, "70"}}).value).value, 0);
  // With type 40, the 140 pair supplies the value (2.5), not the 40 pair (1.5).
  EXPECT_EQ(
      value_as<EvalValue::RealValue>(eval_of({{70, "40"}, {40, "1.5"}, {140, "2.5"}}).value).value,
      2.5);
  // A 90 that comes before the type sets `node_id` (3). After type 90, the next 90 is the value
  // (8). Codes 98 and 99 fill slots 1 and 2 of `eval_ints`, and slot 0 keeps -1.
  const EvalExpr ints = eval_of({{90, "3"}, {70, "90"}, {90, "8"}, {98, "33"}, {99, "44"}});
  EXPECT_EQ(ints.node_id, 3);
  EXPECT_EQ(value_as<EvalValue::Int32Value>(ints.value).value, 8);
  EXPECT_EQ(ints.eval_ints, (std::array<std::int32_t, 3>{-1, 33, 44}));
  const EvalExpr point = eval_of({{70, "11"}, {11, "1"}, {21, "2"}});
  EXPECT_EQ(value_as<EvalValue::Point2Value>(point.value), (EvalValue::Point2Value{1, 2}));
  // A handle value is parsed as hexadecimal, so "2F" gives 0x2F.
  EXPECT_EQ(value_as<EvalValue::HandleValue>(eval_of({{70, "91"}, {91, "2F"}}).value).value,
            Handle{0x2F});
  // Text values keep their surrounding spaces.
  EXPECT_EQ(value_as<EvalValue::TextValue>(eval_of({{70, "1"}, {1, " t "}}).value).value, " t ");
  // A type code that cannot be read leaves the -9999 sentinel in place.
  const EvalExpr unreadable = eval_of({{70, "x"}});
  EXPECT_EQ(unreadable.value_code, -9999);
  EXPECT_TRUE(std::holds_alternative<EvalValue::NoValue>(unreadable.value.value));
  // A readable but unhandled type such as 12 is recorded as the code but gets no value.
  const EvalExpr other = eval_of({{70, "12"}});
  EXPECT_EQ(other.value_code, 12);
  EXPECT_TRUE(std::holds_alternative<EvalValue::NoValue>(other.value.value));
}

TEST(DynamicBlockObjects, ActionsParametersAndConnections) {
  const auto move = built_as<Dyn::MoveAction>(
      "BLOCKMOVEACTION", {{100, "AcDbBlockElement"}, {300, "Move"}, {100, "AcDbBlockAction"},
                          {330, "A1"}, {330, "zz"}, {91, "4"}, {91, "x"}, {91, "6"},
                          {100, "AcDbBlockMoveAction"}, {92, "7"}, {301, "X"}, {93, "8"},
                          {302, "Y"}, {140, "0.5"}, {280, "300"}});
  // The unreadable 91 "x" is dropped from `action_ids`, but the unreadable 330 "zz" is kept as
  // handle 0. Ids and handles handle bad input differently.
  EXPECT_EQ(move.action.element.name, "Move");
  EXPECT_EQ(move.action.action_ids, (std::vector<std::int32_t>{4, 6}));
  EXPECT_EQ(move.action.entity_handles, (std::vector<Handle>{Handle{0xA1}, Handle{0}}));
  // Each numeric code is paired with its name code: 92 with 301 and 93 with 302.
  EXPECT_EQ(move.connections[0], (BlockConnection{"X", 7}));
  EXPECT_EQ(move.connections[1], (BlockConnection{"Y", 8}));
  EXPECT_EQ(move.offsets[0], 0.5);
  // Only the low byte of 280 is kept: 300 & 0xFF is 44.
  EXPECT_EQ(move.offset_byte, 300 & 0xFF);

  Pairs two_point{{100, "AcDbBlock2PtParameter"}};
  for (const char* v : {"1", "2", "3", "4", "5", "6"}) two_point.push_back({91, v});
  two_point.push_back({177, "65537"});
  const auto linear = built_as<Dyn::LinearParameter>("BLOCKLINEARPARAMETER", two_point);
  // Six 91 pairs are given, but only the first four fill `state_ints`.
  EXPECT_EQ(linear.two_point.state_ints, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  // 177 keeps its low 16 bits: 65537 is 0x10001, which gives 1.
  EXPECT_EQ(linear.two_point.base_location, 1);

  const auto point = built_as<Dyn::PointParameter>(
      "BLOCKPOINTPARAMETER",
      {{100, "AcDbBlock1PtParameter"}, {91, "1"}, {91, "2"}, {91, "3"}, {301, "A"}});
  // Three 91 ids and one 301 name give three connections. They pair by position, so ids without a
  // name get an empty name.
  ASSERT_EQ(point.one_point.connections_1.size(), 3u);
  EXPECT_EQ(point.one_point.connections_1[0], (BlockConnection{"A", 1}));
  EXPECT_EQ(point.one_point.connections_1[2], (BlockConnection{"", 3}));

  const auto rotate = built_as<Dyn::RotateAction>(
      "BLOCKROTATEACTION", {{100, "AcDbBlockActionWithBasePt"}, {1011, "2"}, {92, "5"},
                            {301, "B"}, {100, "AcDbBlockRotationAction"}, {94, "9"}, {303, "R"}});
  // The base point's x comes from 1011. The base-point subclass's 92/301 pair lands in
  // `action.connections`, while the rotation subclass's 94/303 pair fills the record's own
  // `connections`.
  EXPECT_EQ(rotate.action.base_point.x, 2.0);
  EXPECT_EQ(rotate.action.connections[0], (BlockConnection{"B", 5}));
  EXPECT_EQ(rotate.connections, (std::vector<BlockConnection>{{"R", 9}}));

  const auto linear_constraint = built_as<Dyn::HorizontalConstraintParameter>(
      "BLOCKHORIZONTALCONSTRAINTPARAMETER",
      {{100, "AcDbBlockConstraintParameter"}, {330, "3E"},
       {100, "AcDbBlockLinearConstraintParameter"}, {305, "d1"}, {140, "4"}, {128, "1"},
       {129, "9"}, {131, "2"}, {131, "q"}, {131, "3"}});
  // Here 330 is read as the constraint handle. 305 is the first text, 140 the value, 128 and 129
  // the minimum and maximum, and the 131 pairs the value list, with "q" dropped.
  EXPECT_EQ(linear_constraint.constraint.constraint_handle, Handle{0x3E});
  EXPECT_EQ(linear_constraint.texts[0], "d1");
  EXPECT_EQ(linear_constraint.value, 4.0);
  EXPECT_EQ(linear_constraint.value_set.minimum, 1.0);
  EXPECT_EQ(linear_constraint.value_set.maximum, 9.0);
  EXPECT_EQ(linear_constraint.value_set.values, (std::vector<double>{2, 3}));
}

// As in an evaluation expression, a type code of 70 makes the next 70 the value, and the value is
// 0 when there is none.
TEST(DynamicBlockObjects, UserParameterOfType70TakesTheSecond70) {
  const auto with_second = built_as<Dyn::UserParameter>(
      "BLOCKUSERPARAMETER", {{100, "AcDbBlockUserParameter"}, {70, "70"}, {70, "12"}});
  EXPECT_EQ(with_second.value_code, 70);
  EXPECT_EQ(value_as<EvalValue::Int16Value>(with_second.value).value, 12);
  const auto alone =
      built_as<Dyn::UserParameter>("BLOCKUSERPARAMETER", {{100, "AcDbBlockUserParameter"}, {70, "70"}});
  EXPECT_EQ(value_as<EvalValue::Int16Value>(alone.value).value, 0);
}

TEST(DynamicBlockObjects, LookupActionCutsCellsAndColumns) {
  // Builds a lookup action with `rows` in 92 and `columns` in 93, then `cells` 302 texts, then
  // `names` pairs of 305 and 282. Only the first 282 is readable ("1").
  const auto lookup = [](std::string rows, std::string columns, int cells, int names) {
    Pairs pairs{{100, "AcDbBlockLookupAction"}, {92, rows}, {93, columns}};
    for (int i = 0; i < cells; ++i) pairs.push_back({302, "c" + std::to_string(i)});
    for (int i = 0; i < names; ++i) {
      pairs.push_back({305, "n" + std::to_string(i)});
      pairs.push_back({282, i == 0 ? "1" : "x"});
    }
    return built_as<Dyn::LookupAction>("BLOCKLOOKUPACTION", pairs);
  };
  // 2 rows × 3 columns cut the ten cells to six. The three 305/282 pairs become three columns.
  const auto table = lookup("2", "3", 10, 3);
  EXPECT_EQ(table.texts.size(), 6u);
  EXPECT_EQ(table.texts[5], "c5");
  ASSERT_EQ(table.columns.size(), 3u);
  EXPECT_EQ(table.columns[1].text_1, "n1");
  // An 282 of "1" sets `flag_1`, and an unreadable 282 leaves it false.
  EXPECT_TRUE(table.columns[0].flag_1);
  EXPECT_FALSE(table.columns[1].flag_1);
  // A negative row count yields no cell texts, and a negative column count yields no columns.
  EXPECT_TRUE(lookup("-1", "3", 10, 3).texts.empty());
  EXPECT_TRUE(lookup("2", "-2", 10, 3).columns.empty());
  // A huge column count is cut to the values present; the product saturates instead of wrapping.
  const auto huge = lookup("2147483647", "2147483647", 4, 2);
  EXPECT_EQ(huge.columns.size(), 2u);
  EXPECT_EQ(huge.texts.size(), 4u);
}

TEST(DynamicBlockObjects, StretchRunsShareOneCursor) {
  // 1011/1021 pairs make frame points. 94 values form a pool that each 331 handle draws from
  // through its 74 count, and each 95 id draws from through its 76 count, all sharing one cursor.
  const auto stretch = built_as<Dyn::StretchAction>(
      "BLOCKSTRETCHACTION",
      {{100, "AcDbBlockStretchAction"}, {1011, "1"}, {1021, "2"}, {1011, "3"},
       {94, "1"}, {94, "2"}, {94, "3"}, {331, "A"}, {74, "2"}, {331, "B"}, {74, "2"},
       {95, "7"}, {76, "1"}, {95, "8"}, {76, "18446744073709551615"}, {95, "9"}, {76, "1"}});
  // The trailing 1011 "3" has no 1021, so the frame holds only (1, 2).
  EXPECT_EQ(stretch.frame, (std::vector<Vector2>{{1, 2}}));
  ASSERT_EQ(stretch.handles.size(), 2u);
  // The first handle takes two pool values, {1, 2}, and the cursor moves to 2. The second asks for
  // two more, but only one is left, so it takes nothing while the cursor still moves on.
  EXPECT_EQ(stretch.handles[0].handle, Handle{0xA});
  EXPECT_EQ(stretch.handles[0].codes, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(stretch.handles[1].codes.empty());
  // The cursor stands at 4 now, past the end, and saturates rather than wraps.
  ASSERT_EQ(stretch.codes.size(), 3u);
  EXPECT_EQ(stretch.codes[0].id, 7);
  for (const BlockStretchCode& code : stretch.codes) EXPECT_TRUE(code.codes.empty());
}

TEST(DynamicBlockObjects, PolarStretchWithExtensionDataIsNotBuilt) {
  // A 77 of 1 marks extension data, which this reader refuses to build.
  XDataRecorder stream{DxfTextReader(
      test::dxf_text({{5, "1A"}, {100, "AcDbBlockPolarStretchAction"}, {77, "1"}}))};
  SectionReader reader(stream);
  const auto read = read_dynamic_block_object(reader, "BLOCKPOLARSTRETCHACTION", DxfVersion::AC1032);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message(), "Not implemented: DXF polar stretch extension data");

  // With 77 of 0 the record is built. 76 values form the pool, 332 handles draw from it through
  // their 75 counts, and 98 ids with 79 counts draw next.
  const auto polar = built_as<Dyn::PolarStretchAction>(
      "BLOCKPOLARSTRETCHACTION", {{100, "AcDbBlockPolarStretchAction"}, {77, "0"}, {76, "5"},
                                  {76, "6"}, {332, "C"}, {75, "2"}, {332, "D"}, {98, "3"},
                                  {79, "1"}, {331, "E"}, {92, "1"}, {301, "a"}, {97, "6"},
                                  {306, "f"}});
  ASSERT_EQ(polar.handles.size(), 1u);  // 332 and 75 paired by position
  // Handle C takes both pool values, so the 98 code that follows, with count 1, finds the cursor
  // at the end and gets none.
  EXPECT_EQ(polar.handles[0].codes, (std::vector<std::int32_t>{5, 6}));
  ASSERT_EQ(polar.codes.size(), 1u);
  EXPECT_TRUE(polar.codes[0].codes.empty());
  EXPECT_EQ(polar.entity_handles, (std::vector<Handle>{Handle{0xE}}));
  // Codes 92 to 97 pair with names 301 to 306 by position, giving six connections.
  EXPECT_EQ(polar.connections[0], (BlockConnection{"a", 1}));
  EXPECT_EQ(polar.connections[5], (BlockConnection{"f", 6}));
}

TEST(DynamicBlockGraphs, NodesAndEdgesAreCutFromRunsOfPairs) {
  // Every graph starts with the AcDbEvalGraph marker and a 96 of 4, which ends up in `ints[0]`.
  const auto graph_of = [](const Pairs& body) {
    Pairs pairs{{100, "AcDbEvalGraph"}, {96, "4"}};
    pairs.insert(pairs.end(), body.begin(), body.end());
    return built_as<Dyn::EvaluationGraph>("ACAD_EVALUATION_GRAPH", pairs);
  };
  // A node is eight pairs: three leading ints (91, 93, 95), a 360 handle and four 92 trailing
  // ints.
  const Pairs node{{91, "1"}, {93, "2"}, {95, "3"}, {360, "4A"},
                   {92, "5"}, {92, "6"}, {92, "7"}, {92, "8"}};
  // An edge is ten pairs.
  const Pairs edge{{92, "1"}, {93, "2"}, {94, "3"}, {91, "4"}, {91, "5"},
                   {92, "6"}, {92, "7"}, {92, "8"}, {92, "9"}, {92, "10"}};
  // The leading 96 is the stray pair the walk steps over.
  Pairs both = node;
  both.insert(both.end(), edge.begin(), edge.end());
  const auto graph = graph_of(both);
  ASSERT_EQ(graph.nodes.size(), 1u);
  EXPECT_EQ(graph.nodes[0].leading_ints, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(graph.nodes[0].handle, Handle{0x4A});
  EXPECT_EQ(graph.nodes[0].trailing_ints, (std::array<std::int32_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(graph.nodes[0].mark, std::uint8_t{2});
  ASSERT_EQ(graph.edges.size(), 1u);
  EXPECT_EQ(graph.edges[0].ints[9], 10);
  EXPECT_EQ(graph.ints[0], 4);
  // Dropping the last pair leaves seven, too few for a node, so nothing is built.
  const Pairs short_node(node.begin(), node.end() - 1);
  EXPECT_TRUE(graph_of(short_node).nodes.empty());
  // Without the subclass marker, neither nodes nor edges are read.
  const auto none = built_as<Dyn::EvaluationGraph>("ACAD_EVALUATION_GRAPH", {{5, "1"}});
  EXPECT_TRUE(none.nodes.empty() && none.edges.empty());
}

TEST(DynamicBlockGraphs, VisibilityStatesTakeTheirHandlesFromSharedCursors) {
  // Each 303 begins a state. Its 94 count takes handles from the shared run of 332 values, and its
  // 95 count takes handles from the 333 values. `first_count` sets the first state's 94.
  const auto states_of = [](const std::string& first_count) {
    return built_as<Dyn::VisibilityParameter>(
               "BLOCKVISIBILITYPARAMETER",
               {{5, "2F"}, {330, "1"}, {100, "AcDbBlockVisibilityParameter"}, {301, "Visibility"},
                {91, "1"}, {331, "10"}, {303, "s1"}, {94, first_count}, {332, "A"}, {332, "B"},
                {332, "C"}, {95, "0"}, {303, "s2"}, {94, "5"}, {95, "1"}, {333, "D"}})
        .parameter;
  };
  const BlockVisibilityParameter p = states_of("2");
  EXPECT_EQ(p.handle, Handle{0x2F});
  EXPECT_EQ(p.owner, Handle{0x1});
  EXPECT_EQ(p.visibility_name, "Visibility");
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.entity_handles, (std::vector<Handle>{Handle{0x10}}));
  // State s1 takes A and B. State s2 asks for 5 but only C is left, so it gets just C; here a
  // count past the end takes what remains. Its 95 of 1 takes D.
  ASSERT_EQ(p.states.size(), 2u);
  EXPECT_EQ(p.states[0].name, "s1");
  EXPECT_EQ(p.states[0].entity_handles, (std::vector<Handle>{Handle{0xA}, Handle{0xB}}));
  EXPECT_EQ(p.states[1].entity_handles, (std::vector<Handle>{Handle{0xC}}));
  EXPECT_EQ(p.states[1].parameter_handles, (std::vector<Handle>{Handle{0xD}}));
  // An unreadable count takes nothing and leaves the cursor where it was.
  const BlockVisibilityParameter unreadable = states_of("x");
  EXPECT_TRUE(unreadable.states[0].entity_handles.empty());
  // With s1 taking nothing, s2's count of 5 takes all three of A, B and C.
  EXPECT_EQ(unreadable.states[1].entity_handles.size(), 3u);
}

TEST(DynamicBlockGraphs, SmallRecordsReadTheirOwnSubclass) {
  const auto representation = built_as<Dyn::RepresentationData>(
      "ACDB_BLOCKREPRESENTATION_DATA",
      {{100, "AcDbBlockRepresentationData"}, {70, "65536"}, {340, "1F"}});
  // The 70 version keeps its low 16 bits: 65536 gives 0.
  EXPECT_EQ(representation.version, 0);
  EXPECT_EQ(representation.block_handle, Handle{0x1F});
  // The purge preventer builds the same record type. The 70 in its own subclass (1) replaces the
  // one from the representation subclass (3).
  const auto preventer = built_as<Dyn::RepresentationData>(
      "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
      {{100, "AcDbBlockRepresentationData"}, {70, "3"}, {100, "AcDbDynamicBlockPurgePreventer"},
       {70, "1"}});
  EXPECT_EQ(preventer.version, 1);
  // One 90 is read per subclass. The first keeps its low 16 bits (65537 gives 1), and the text
  // keeps its spaces.
  const Pairs body{{100, "AcDbAssocDependencyBody"}, {90, "65537"},
                   {100, "AcDbImpAssocDimDependencyBodyBase"}, {90, "2"}, {1, " d "},
                   {100, "AcDbBlockParameterDependencyBody"}, {90, "3"}};
  const auto a = built_as<Dyn::ParamDependencyBody>("BLOCKPARAMDEPENDENCYBODY", body);
  // Both object names produce the same record.
  const auto b = built_as<Dyn::ParamDependencyBody>("ACDBBLOCKPARAMDEPENDENCYBODY", body);
  EXPECT_EQ(a.first, 1);
  EXPECT_EQ(a.second, 2);
  EXPECT_EQ(a.text, " d ");
  EXPECT_EQ(a.third, 3);
  EXPECT_EQ(b.third, a.third);
  const auto grip = built_as<Dyn::GripLocationComponent>(
      "BLOCKGRIPLOCATIONCOMPONENT", {{100, "AcDbBlockGripExpr"}, {91, "4"}, {300, "UpdatedX"}});
  EXPECT_EQ(grip.value, 4);
  EXPECT_EQ(grip.text, "UpdatedX");
}

// Reads one OBJECTS section (the text after its name) into `document`.
void read_dynamic_section(CadDocument& document, const Pairs& pairs) {
  // Feeds the pairs as DXF text through the extension-data recorder into a section reader.
  XDataRecorder stream{DxfTextReader(test::dxf_text(pairs))};
  SectionReader reader(stream);
  const auto read = read_objects_section(reader, document);
  // A failed read stops the test and shows the reader's message.
  ASSERT_TRUE(read.has_value()) << read.error().message();
}

TEST(DynamicBlockSection, RecordsAreStoredByKind) {
  CadDocument document = CadDocument::create();
  // Three records: a visibility parameter, a rotate action owned by it, and a polar stretch with
  // extension data (77 of 1), followed by ENDSEC.
  read_dynamic_section(
      document, {{0, "BLOCKVISIBILITYPARAMETER"}, {5, "20"}, {100, "AcDbBlockVisibilityParameter"},
                 {303, "s"}, {0, "BLOCKROTATEACTION"}, {5, "21"}, {330, "20"},
                 {0, "BLOCKPOLARSTRETCHACTION"}, {5, "22"}, {330, "20"},
                 {100, "AcDbBlockPolarStretchAction"}, {77, "1"}, {0, "ENDSEC"}});
  const auto& objects = document.objects;
  ASSERT_TRUE(objects.contains(Handle{0x20}));
  const auto* visibility = object_as<BlockVisibilityParameter>(objects.at(Handle{0x20}));
  ASSERT_NE(visibility, nullptr);
  EXPECT_EQ(visibility->states.size(), 1u);
  // A visibility parameter is stored both in the general object map and in the document's own map,
  // and the two copies compare equal.
  ASSERT_TRUE(document.block_visibility_parameters.contains(Handle{0x20}));
  EXPECT_EQ(document.block_visibility_parameters.at(Handle{0x20}), *visibility);

  // A rotate action is stored as a generic dynamic block object. It records its DXF name, its
  // class name, its owner and a kind tag.
  const auto* rotate = object_as<DynamicBlockObject>(objects.at(Handle{0x21}));
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->dxf_name, "BLOCKROTATEACTION");
  EXPECT_EQ(rotate->class_name, "AcDbBlockRotationAction");
  EXPECT_EQ(rotate->owner, Handle{0x20});
  EXPECT_EQ(rotate->data.kind(), DynamicBlockKind::RotateAction);

  // The polar stretch with extension data stays raw, and the read goes on.
  const auto* polar = object_as<UnknownObject>(objects.at(Handle{0x22}));
  ASSERT_NE(polar, nullptr);
  EXPECT_EQ(polar->name, "BLOCKPOLARSTRETCHACTION");
  EXPECT_EQ(polar->owner, Handle{0x20});
  ASSERT_TRUE(polar->raw_pairs.has_value());
  EXPECT_EQ(polar->raw_pairs->back(), (RawPair{77, "1"}));
  bool notified = false;
  // The refusal is also reported as a NotSupported notification with the reader's message.
  for (const Notification& n : document.notifications) {
    if (n.kind == NotificationType::NotSupported &&
        n.message == "Not implemented: DXF polar stretch extension data") {
      notified = true;
    }
  }
  EXPECT_TRUE(notified);
}

}  // namespace
}  // namespace draftkit::dxf
