/*
 * Builds dynamic-block record bodies field by field with the test Body writer, reads them back
 * through read_dynamic_block_data under one object type, and checks the decoded DynamicBlockData
 * alternative. The write_ helpers stack the record layers: element, then grip or parameter, then
 * one- or two-point parameter; actions and value sets are written as their own layers. read_named
 * expects a clean read, while read_with_message returns the first message so tests can check
 * rejected counts. The last test covers read_dynamic_block_record, which must leave the reader as
 * it was when a body does not fit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"

namespace draftkit::dwg::object_reader::dynamic_block {
namespace {

using namespace dwg::test;  // NOLINT
using Db = DynamicBlockData;

// Object type the records are built and opened under; the readers under test choose the layout
// from the name passed to them.
constexpr std::uint16_t kDynblockTestType = 500;

// Expression with a real value (code 40), then the element's name and numbers.
void write_element(Body& b) {
  // Expression ints 1, 2, 3, value code 40 followed by its real 2.5, then node id 4; the grip test
  // checks each of these back in eval.
  b.bl(1).bl(2).bl(3).bs(40).bd(2.5).bl(4);
  b.t("Element").bl(5).bl(6).bl(7);
}

// Grip layer on top of the element: ints 8 and 9, location (1, 2, 3), the insert-cycling bit and
// cycling weight 10.
void write_grip(Body& b) {
  write_element(b);
  b.bl(8).bl(9).bd3({1, 2, 3}).b(true).bl(10);
}

// Parameter layer: the element followed by two bits.
void write_parameter(Body& b) {
  write_element(b);
  b.b(true).b(false);
}

void write_one_point(Body& b) {
  write_parameter(b);
  // Point (4, 5, 6), then a first connection list of one entry written as id 11 and name "Pos", an
  // empty second list and trailing int 12; the user-parameter test reads these back through
  // one_point.
  b.bd3({4, 5, 6}).bl(1).bl(11).t("Pos").bl(0).bl(12);
}

void write_two_point(Body& b) {
  write_parameter(b);
  b.bd3({1, 0, 0}).bd3({2, 0, 0});
  // Four counted connection lists: one entry (21, "UpdatedBase"), two empty lists, then two
  // entries (22, "A") and (23, "B"), which the constraint test finds in connections[3].
  b.bl(1).bl(21).t("UpdatedBase").bl(0).bl(0).bl(2).bl(22).t("A").bl(23).t("B");
  // Four state ints, then base_location 2 as a BS.
  b.bl(31).bl(32).bl(33).bl(34).bs(2);
}

void write_value_set(Body& b) {
  // Flags 1, the reals 0.5 and 9.5, increment 0.25, then a BS count of 2 and the values 1.0 and
  // 2.0.
  b.bl(1).bd(0.5).bd(9.5).bd(0.25).bs(2).bd(1.0).bd(2.0);
}

void write_action(Body& b) {
  write_element(b);
  // Action layer: a point, a BL count of two entity handles, then a BL count of one action id, 77.
  b.bd3({7, 8, 9}).bl(2).h(0xA1).h(0xA2).bl(1).bl(77);
}

// Reads `name` over the body `write`; the record must be consumed exactly, without a message.
Db read_named(std::string_view name, const std::function<void(Body&)>& write,
              Release rel = kAc1018) {
  // The release defaults to kAc1018, so the grip test can pass each release and run the same body
  // through all of them.
  auto out = object_round_trip(rel, kDynblockTestType, write, [&](DwgMergedReader& r) {
    return read_dynamic_block_data(r, name);
  });
  // A failed read marks the test failed but still hands back a default record, so the caller has a
  // value to run its own checks on.
  if (!out) ADD_FAILURE() << name << " gave none";
  return out.value_or(Db{});
}

// The record read over `write` and the first message its streams hold.
std::pair<std::optional<Db>, std::string> read_with_message(
    std::string_view name, const std::function<void(Body&)>& write) {
  // Unlike read_named, the read may end in an error; the pair gives the optional record and the
  // message so rejected counts can be checked.
  return object_read_with_message(kAc1018, kDynblockTestType, write, [&](DwgMergedReader& r) {
    return read_dynamic_block_data(r, name);
  });
}

// Each release gives the same grip fields, so this record's layout does not depend on the release.
TEST(DynamicBlockRecords, GripReadsEveryLayerInEveryRelease) {
  for (const Release& rel : kAllReleases) {
    const Db data = read_named("BLOCKFLIPGRIP", [](Body& b) {
      write_grip(b);
      // FlipGrip's own fields after the grip layer: a signed BL, here -3, and a point.
      b.bl(-3).bd3({0, 1, 0});
    }, rel);
    const auto* g = std::get_if<Db::FlipGrip>(&data.value);
    ASSERT_NE(g, nullptr) << rel.release.name();
    const BlockElement& e = g->grip.element;
    EXPECT_EQ(e.eval.eval_ints, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(e.eval.value_code, 40);
    EXPECT_EQ(e.eval.value, (EvalValue{EvalValue::RealValue{2.5}}));
    EXPECT_EQ(e.eval.node_id, 4);
    EXPECT_EQ(e.name, "Element");
    EXPECT_EQ(e.element_ints, (std::array<std::int32_t, 3>{5, 6, 7}));
    EXPECT_EQ(g->grip.grip_ints, (std::array<std::int32_t, 2>{8, 9}));
    EXPECT_EQ(g->grip.location, (Vector3{1, 2, 3}));
    EXPECT_TRUE(g->grip.insert_cycling);
    EXPECT_EQ(g->grip.cycling_weight, 10);
    EXPECT_EQ(g->value, -3);
    EXPECT_EQ(g->point, (Vector3{0, 1, 0}));
  }
}

TEST(DynamicBlockRecords, NamesFoldAsciiOnlyAndUnknownNamesReadNothing) {
  // ASCII letters match in any case: all three spellings pick the XY grip reader.
  for (const std::string_view name : {"blockxygrip", "BlockXyGrip", "BLOCKXYGRIP"}) {
    const Db data = read_named(name, write_grip);
    EXPECT_EQ(data.kind(), DynamicBlockKind::XyGrip) << name;
  }
  // A non-ASCII letter, names of other readers, a length the table lacks, the empty name.
  for (const std::string_view name :
       {std::string_view("BLOCKXYGR\xC3\x8DP"), std::string_view("BLOCKVISIBILITYPARAMETER"),
        std::string_view("BLOCKPROPERTIESTABLE"), std::string_view("BLOCKXYGRIPS"),
        std::string_view("")}) {
    // A fresh record is built and opened for each name, so every check starts from an untouched
    // reader at the same position.
    const BuiltRecord rec = object_record(kAc1018.family, kAc1018.release, kDynblockTestType,
                                          0x2A, {}, write_grip);
    OpenedObject o = open_object(rec, kAc1018);
    const std::int64_t at = o.record.reader.main().position_in_bits();
    EXPECT_FALSE(read_dynamic_block_data(o.record.reader, name).has_value()) << name;
    // Besides answering none, an unknown name must leave the main stream where it was: nothing is
    // read before the name is matched.
    EXPECT_EQ(o.record.reader.main().position_in_bits(), at) << name;
  }
}

// Field-wise equality of the small records the aliases name.
bool same_small_record(const Db& a, const Db& b) {
  // Kinds are compared first, and the std::get calls on b below rely on that match.
  if (a.kind() != b.kind()) return false;
  if (const auto* x = std::get_if<Db::EvaluationGraph>(&a.value)) {
    const auto& y = std::get<Db::EvaluationGraph>(b.value);
    return x->ints == y.ints && x->nodes == y.nodes && x->edges == y.edges;
  }
  if (const auto* x = std::get_if<Db::ProxyNode>(&a.value)) {
    return x->eval == std::get<Db::ProxyNode>(b.value).eval;
  }
  if (const auto* x = std::get_if<Db::ParamDependencyBody>(&a.value)) {
    const auto& y = std::get<Db::ParamDependencyBody>(b.value);
    return std::tie(x->first, x->second, x->text, x->third) ==
           std::tie(y.first, y.second, y.text, y.third);
  }
  if (const auto* x = std::get_if<Db::RepresentationData>(&a.value)) {
    const auto& y = std::get<Db::RepresentationData>(b.value);
    return x->version == y.version && x->block_handle == y.block_handle;
  }
  // Any other alternative counts as unequal, so this helper only suits the four record types it
  // lists.
  return false;
}

TEST(DynamicBlockRecords, AliasesGiveTheSameKindAndValue) {
  // Graph ints 1 and 2, then zero nodes and zero edges.
  const auto graph = [](Body& b) { b.bl(1).bl(2).bl(0).bl(0); };
  // Expression ints 1, 2, 3, value code 70 carrying the BS 5, then node id 4.
  const auto node = [](Body& b) { b.bl(1).bl(2).bl(3).bs(70).bs(5).bl(4); };
  // Version 3 as a BS, then block handle 0x55.
  const auto representation = [](Body& b) { b.bs(3).h(0x55); };
  const auto dependency = [](Body& b) { b.bs(1).bs(2).t("Dep").bs(3); };
  // Each row pairs a name with an alias that must select the same reader; BLOCKREPRESENTATION
  // appears with three aliases.
  const std::tuple<std::string_view, std::string_view, std::function<void(Body&)>> cases[] = {
      {"EVALUATION_GRAPH", "ACAD_EVALUATION_GRAPH", graph},
      {"DYNAMICBLOCKPROXYNODE", "ACDB_DYNAMICBLOCKPROXYNODE", node},
      {"BLOCKPARAMDEPENDENCYBODY", "ACDBBLOCKPARAMDEPENDENCYBODY", dependency},
      {"BLOCKREPRESENTATION", "ACDB_BLOCKREPRESENTATION_DATA", representation},
      {"BLOCKREPRESENTATION", "DYNAMICBLOCKPURGEPREVENTER", representation},
      {"BLOCKREPRESENTATION", "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", representation},
  };
  for (const auto& [name, alias, write] : cases) {
    const Db a = read_named(name, write);
    const Db b = read_named(alias, write);
    EXPECT_EQ(a.kind(), b.kind()) << alias;
    EXPECT_TRUE(same_small_record(a, b)) << alias;
  }
  // The decoded values are checked as well, because equal kinds and equal fields would also hold
  // if both reads went wrong in the same way.
  const Db rep = read_named("DYNAMICBLOCKPURGEPREVENTER", representation);
  const auto* r = std::get_if<Db::RepresentationData>(&rep.value);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->version, 3);
  EXPECT_EQ(r->block_handle, Handle(0x55));
  // The dependency body has no expression layer: its first field is the BS.
  const Db dep = read_named("BLOCKPARAMDEPENDENCYBODY", dependency);
  const auto* d = std::get_if<Db::ParamDependencyBody>(&dep.value);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::tie(d->first, d->second, d->text, d->third),
            std::tuple(std::int16_t{1}, std::int16_t{2}, std::string("Dep"), std::int16_t{3}));
}

TEST(DynamicBlockRecords, ExpressionAndUserValueCodesWithoutValue) {
  // Code 41 carries no value: the trailing BL follows the code at once.
  const Db node = read_named("DYNAMICBLOCKPROXYNODE",
                             [](Body& b) { b.bl(1).bl(2).bl(3).bs(41).bl(99); });
  // With code 41 the value stays the empty EvalValue, and 99 lands in node_id because no value
  // bytes sit between them.
  const auto& eval = std::get<Db::ProxyNode>(node.value).eval;
  EXPECT_EQ(eval.value_code, 41);
  EXPECT_EQ(eval.value, EvalValue{});
  EXPECT_EQ(eval.node_id, 99);
  // A user parameter of value code 0 reads its last BS straight after the code.
  const Db user = read_named("BLOCKUSERPARAMETER", [](Body& b) {
    write_one_point(b);
    // User fields: BS 7, handle 0x66, text "User", value code 0 with no value, then the last BS 9.
    b.bs(7).h(0x66).t("User").bs(0).bs(9);
  });
  const auto& u = std::get<Db::UserParameter>(user.value);
  EXPECT_EQ(u.one_point.point, (Vector3{4, 5, 6}));
  EXPECT_EQ(u.one_point.connections_1, (std::vector<BlockConnection>{{"Pos", 11}}));
  EXPECT_EQ(u.one_point.trailing_int, 12);
  EXPECT_EQ(u.first_short, 7);
  EXPECT_EQ(u.handle, Handle(0x66));
  EXPECT_EQ(u.text, "User");
  EXPECT_EQ(u.value, EvalValue{});
  EXPECT_EQ(u.last_short, 9);
}

TEST(DynamicBlockRecords, RejectedCountsGiveEmptyListsAndTheArrayMessage) {
  // A connection count of -1 in the first list of a point parameter.
  auto [point, message] = read_with_message("BLOCKPOINTPARAMETER", [](Body& b) {
    write_parameter(b);
    b.bd3({4, 5, 6}).bl(0xFFFFFFFF).bl(1).bl(2).t("X").bl(3).t("A").t("B").bd3({1, 1, 1});
  });
  ASSERT_TRUE(point.has_value());
  const auto& p = std::get<Db::PointParameter>(point->value);
  // The record is still returned, but every field after the rejected count comes out empty or
  // default, even though the body still supplies them.
  EXPECT_TRUE(p.one_point.connections_1.empty());
  EXPECT_TRUE(p.one_point.connections_2.empty());
  EXPECT_EQ(p.one_point.point, (Vector3{4, 5, 6}));
  EXPECT_EQ(p.point, Vector3{});
  EXPECT_TRUE(p.texts[0].empty());
  EXPECT_NE(message.find("Invalid DWG array count -1"), std::string::npos) << message;
  // A value-set count BS 0x8000 is -32768.
  auto [linear, linear_message] = read_with_message("BLOCKLINEARPARAMETER", [](Body& b) {
    write_two_point(b);
    // Two texts and a real, then the value set: flags 1, 0.5, 9.5, increment 0.25 and the BS count
    // 0x8000.
    b.t("L").t("D").bd(3.0).bl(1).bd(0.5).bd(9.5).bd(0.25).bs(0x8000).bd(1.0);
  });
  ASSERT_TRUE(linear.has_value());
  const auto& l = std::get<Db::LinearParameter>(linear->value);
  // Fields read before the bad count keep their values; only the list stays empty.
  EXPECT_EQ(l.value_set.flags, 1);
  EXPECT_DOUBLE_EQ(l.value_set.increment, 0.25);
  EXPECT_TRUE(l.value_set.values.empty());
  EXPECT_NE(linear_message.find("Invalid DWG array count -32768"), std::string::npos);
}

TEST(DynamicBlockRecords, ConstraintParametersShareTheirRecordAcrossKinds) {
  // Two-point layer, constraint handle 0x71, two texts, a real and a value set; the same bytes
  // serve both the linear and the horizontal constraint names.
  const auto constraint = [](Body& b) {
    write_two_point(b);
    b.h(0x71).t("d1").t("Distance").bd(4.0);
    write_value_set(b);
  };
  const Db linear = read_named("BLOCKLINEARCONSTRAINTPARAMETER", constraint);
  const Db horizontal = read_named("BLOCKHORIZONTALCONSTRAINTPARAMETER", constraint);
  EXPECT_EQ(linear.kind(), DynamicBlockKind::LinearConstraintParameter);
  EXPECT_EQ(horizontal.kind(), DynamicBlockKind::HorizontalConstraintParameter);
  const BlockDimensionConstraint& a = std::get<Db::LinearConstraintParameter>(linear.value);
  const BlockDimensionConstraint& b = std::get<Db::HorizontalConstraintParameter>(horizontal.value);
  // The kinds differ, yet both alternatives are read as a BlockDimensionConstraint and compare
  // equal field by field.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.constraint.constraint_handle, Handle(0x71));
  EXPECT_EQ(a.constraint.two_point.end_point, (Vector3{2, 0, 0}));
  EXPECT_EQ(a.constraint.two_point.connections[3],
            (std::vector<BlockConnection>{{"A", 22}, {"B", 23}}));
  EXPECT_EQ(a.constraint.two_point.state_ints, (std::array<std::int32_t, 4>{31, 32, 33, 34}));
  EXPECT_EQ(a.constraint.two_point.base_location, 2);
  EXPECT_EQ(a.texts, (std::array<std::string, 2>{"d1", "Distance"}));
  EXPECT_EQ(a.value_set.values, (std::vector<double>{1.0, 2.0}));

  const auto angular = [](Body& b) {
    write_two_point(b);
    // The angular layout adds two points, two texts, a real and a flag bit between the handle and
    // the value set.
    b.h(0x72).bd3({1, 1, 0}).bd3({2, 2, 0}).t("ang").t("Angle").bd(0.5).b(true);
    write_value_set(b);
  };
  const Db object = read_named("BLOCKANGULARCONSTRAINTPARAMETER", angular);
  const Db entity = read_named("BLOCKANGULARCONSTRAINTPARAMETERENTITY", angular);
  const auto& o = std::get<Db::AngularConstraintParameter>(object.value);
  const Db::AngularConstraintParameter& e =
      std::get<Db::AngularConstraintParameterEntity>(entity.value);
  // The object and entity names give different alternatives that hold the same fields.
  EXPECT_EQ(o.constraint, e.constraint);
  EXPECT_EQ(std::tie(o.point_1, o.point_2, o.texts, o.value, o.flag, o.value_set),
            std::tie(e.point_1, e.point_2, e.texts, e.value, e.flag, e.value_set));
  EXPECT_EQ(o.point_2, (Vector3{2, 2, 0}));
  EXPECT_TRUE(o.flag);
}

TEST(DynamicBlockRecords, LookupActionCellCounts) {
  // rows and columns are written as BL; texts and records set how many cell texts and column
  // records follow, and these must match what the reader derives from rows and columns.
  const auto lookup = [](std::uint32_t rows, std::uint32_t columns, int texts, int records) {
    return [=](Body& b) {
      write_action(b);
      b.bl(rows).bl(columns);
      for (int k = 0; k < texts; ++k) b.t("c" + std::to_string(k));
      // A column record: three ints, a bit, a text, a bit and a text, in BlockLookupColumn order.
      for (int k = 0; k < records; ++k) b.bl(1).bl(2).bl(3).b(true).t("In").b(false).t("Out");
      b.b(true);
    };
  };
  // 3 rows by 2 columns gives 6 texts and 2 column records, one per column.
  const Db ok = read_named("BLOCKLOOKUPACTION", lookup(3, 2, 6, 2));
  const auto& a = std::get<Db::LookupAction>(ok.value);
  EXPECT_EQ(a.action.entity_handles, (std::vector<Handle>{Handle(0xA1), Handle(0xA2)}));
  EXPECT_EQ(a.action.action_ids, (std::vector<std::int32_t>{77}));
  ASSERT_EQ(a.texts.size(), 6u);
  EXPECT_EQ(a.texts[5], "c5");
  ASSERT_EQ(a.columns.size(), 2u);
  EXPECT_EQ(a.columns[1], (BlockLookupColumn{{1, 2, 3}, true, "In", false, "Out"}));
  EXPECT_TRUE(a.closing_flag);

  // 0x40000000 x 4 saturates to 0x7FFFFFFF: rejected, and the columns are then taken as 0.
  auto [big, big_message] = read_with_message("BLOCKLOOKUPACTION", lookup(0x40000000, 4, 0, 0));
  // The record is still returned; texts, columns and the closing bit after the rejected count are
  // all empty or false.
  const auto& s = std::get<Db::LookupAction>(big->value);
  EXPECT_TRUE(s.texts.empty());
  EXPECT_TRUE(s.columns.empty());
  EXPECT_FALSE(s.closing_flag);
  EXPECT_NE(big_message.find("Invalid DWG array count 2147483647"), std::string::npos);

  // -2 x -3 is +6: six texts, then the column count -3 is rejected.
  auto [negative, negative_message] = read_with_message("BLOCKLOOKUPACTION", [](Body& b) {
    write_action(b);
    b.bl(static_cast<std::uint32_t>(-2)).bl(static_cast<std::uint32_t>(-3));
    for (int k = 0; k < 6; ++k) b.t("n");
    b.b(true);
  });
  EXPECT_EQ(std::get<Db::LookupAction>(negative->value).texts.size(), 6u);
  EXPECT_NE(negative_message.find("Invalid DWG array count -3: "), std::string::npos)
      << negative_message;
}

TEST(DynamicBlockRecords, ActionsKeepTheirConnections) {
  // The base layer after the action: a point, two connections written as id then name, the
  // flag_280 bit and a second point, then a chosen number of extra connections with no count
  // before them.
  const auto with_base = [](int connections) {
    return [=](Body& b) {
      write_action(b);
      b.bd3({1, 1, 1}).bl(1).t("X").bl(2).t("Y").b(true).bd3({2, 2, 2});
      for (int k = 0; k < connections; ++k) b.bl(10 + k).t("C");
    };
  };
  // No count precedes the extra connections, so their number comes from the record name: three for
  // the scale action and one for the rotate action.
  const Db scale = read_named("BLOCKSCALEACTION", with_base(3));
  const auto& s = std::get<Db::ScaleAction>(scale.value);
  EXPECT_EQ(s.connections.size(), 3u);
  EXPECT_EQ(s.connections[2], (BlockConnection{"C", 12}));
  EXPECT_EQ(s.action.connections[1], (BlockConnection{"Y", 2}));
  EXPECT_TRUE(s.action.flag_280);
  EXPECT_EQ(s.action.second_point, (Vector3{2, 2, 2}));
  const Db rotate = read_named("BLOCKROTATEACTION", with_base(1));
  EXPECT_EQ(std::get<Db::RotateAction>(rotate.value).connections.size(), 1u);

  const Db stretch = read_named("BLOCKSTRETCHACTION", [](Body& b) {
    write_action(b);
    b.bl(1).t("X").bl(2).t("Y");
    // Frame: a BL count of 2, then two RD points.
    b.bl(2).rd2({0, 0}).rd2({1, 1});
    // One handle entry: handle 0xB1 with a BS count of 2 codes, 5 and 6.
    b.bl(1).h(0xB1).bs(2).bl(5).bl(6);
    // One code entry: code 8 with a BS count of one value, 9.
    b.bl(1).bl(8).bs(1).bl(9);
    b.bd(0.5).bd(1.5).rc(7);
  });
  const auto& st = std::get<Db::StretchAction>(stretch.value);
  EXPECT_EQ(st.frame, (std::vector<Vector2>{{0, 0}, {1, 1}}));
  ASSERT_EQ(st.handles.size(), 1u);
  EXPECT_EQ(st.handles[0].handle, Handle(0xB1));
  EXPECT_EQ(st.handles[0].codes, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(st.codes, (std::vector<BlockStretchCode>{{8, {9}}}));
  EXPECT_EQ(st.offsets, (std::array<double, 2>{0.5, 1.5}));
  EXPECT_EQ(st.offset_byte, 7);

  const Db polar = read_named("BLOCKPOLARSTRETCHACTION", [](Body& b) {
    write_action(b);
    // Six connections, id k and name "P", with no count before them.
    for (int k = 0; k < 6; ++k) b.bl(k).t("P");
    b.bl(1).rd2({3, 4});
    b.bl(1).h(0xC1);
    // A second handle list, handle 0xC2 with one code 5, which this test does not inspect.
    b.bl(1).h(0xC2).bl(1).bl(5);
    // Unlike the plain stretch action, the value count of a code entry is a BL here: code 8 with
    // values 9 and 10.
    b.bl(1).bl(8).bl(2).bl(9).bl(10);
    b.bd(1.0).bd(2.0);
    b.bl(2).bl(11).bl(12);
  });
  const auto& ps = std::get<Db::PolarStretchAction>(polar.value);
  EXPECT_EQ(ps.connections[5], (BlockConnection{"P", 5}));
  EXPECT_EQ(ps.entity_handles, (std::vector<Handle>{Handle(0xC1)}));
  EXPECT_EQ(ps.codes, (std::vector<BlockStretchCode>{{8, {9, 10}}}));
  EXPECT_EQ(ps.reals, (std::array<double, 2>{1.0, 2.0}));
  EXPECT_EQ(ps.values, (std::vector<std::int32_t>{11, 12}));
}

TEST(DynamicBlockRecords, GraphWithEdgesOnly) {
  const Db graph = read_named("ACAD_EVALUATION_GRAPH", [](Body& b) {
    // Ints 96 and 97, a node count of 0 and an edge count of 2; each edge is ten BL, so edge 1
    // holds 10 through 19.
    b.bl(96).bl(97).bl(0).bl(2);
    for (int e = 0; e < 2; ++e) {
      for (int k = 0; k < 10; ++k) b.bl(static_cast<std::uint32_t>(e * 10 + k));
    }
  });
  const auto& g = std::get<Db::EvaluationGraph>(graph.value);
  EXPECT_EQ(g.ints, (std::array<std::int32_t, 2>{96, 97}));
  EXPECT_TRUE(g.nodes.empty());
  ASSERT_EQ(g.edges.size(), 2u);
  EXPECT_EQ(g.edges[1].ints[0], 10);
  EXPECT_EQ(g.edges[1].ints[9], 19);
  const Db with_node = read_named("EVALUATION_GRAPH", [](Body& b) {
    // One node: three ints, handle 0xD1 and four trailing ints 6 to 9, then a final BL of 0.
    b.bl(1).bl(2).bl(1).bl(3).bl(4).bl(5).h(0xD1).bl(6).bl(7).bl(8).bl(9).bl(0);
  });
  const auto& n = std::get<Db::EvaluationGraph>(with_node.value);
  ASSERT_EQ(n.nodes.size(), 1u);
  EXPECT_EQ(n.nodes[0].handle, Handle(0xD1));
  EXPECT_EQ(n.nodes[0].trailing_ints, (std::array<std::int32_t, 4>{6, 7, 8, 9}));
  EXPECT_FALSE(n.nodes[0].mark.has_value());
}

TEST(DynamicBlockRecords, RecordDecoderKeepsTheReaderWhenABodyDoesNotFit) {
  // A grip cut short: the probing entry point answers none and leaves the reader untouched.
  const BuiltRecord rec = object_record(kAc1018.family, kAc1018.release, kDynblockTestType, 0x2A,
                                        {}, [](Body& b) { b.bl(1).bl(2); });
  OpenedObject o = open_object(rec, kAc1018);
  const std::int64_t at = o.record.reader.main().position_in_bits();
  // The probing reader answers none without setting an error and without moving the stream.
  EXPECT_FALSE(read_dynamic_block_record(o.record.reader, "BLOCKXYGRIP").has_value());
  EXPECT_FALSE(o.record.reader.has_error());
  EXPECT_EQ(o.record.reader.main().position_in_bits(), at);
  // A body that fits is read through.
  const BuiltRecord good = object_record(kAc1018.family, kAc1018.release, kDynblockTestType, 0x2A,
                                         {}, write_grip);
  OpenedObject g = open_object(good, kAc1018);
  EXPECT_TRUE(read_dynamic_block_record(g.record.reader, "BLOCKXYGRIP").has_value());
  // A full read ends exactly at the end of the built record's main stream.
  EXPECT_EQ(g.record.reader.main().position_in_bits(), good.main_end);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::dynamic_block
