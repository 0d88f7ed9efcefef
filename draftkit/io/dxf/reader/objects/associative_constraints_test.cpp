/*
 * Tests the constraint-group reader end to end. constraint_group places the given pairs after a
 * fixed action subclass and group block, reads them as an ACDBASSOC2DCONSTRAINTGROUP object and
 * returns the group. The first test checks the group block and three node paths: named nodes, the
 * plain fallback with the 70 placed as before AC1027, and a single node. The second test uses
 * named_node to put one named node after the first node and checks the pairs each class layout
 * reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "draftkit/io/dxf/reader/associative_test_support.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf {
namespace {

using test::Pairs;
using NodeData = AssocConstraintNodeData;

// The action part sets owning network 1 and three zero counts. The group part sets group_value 2,
// flag 1, nine plane pairs, handle 3 and a one-entry list holding 4.
AssocConstraintGroupData constraint_group(const Pairs& group_pairs, DxfVersion version) {
  Pairs pairs{{100, "AcDbAssocAction"}, {90, "1"}, {90, "0"}, {330, "1"}, {360, "2"},
              {90, "0"},                {90, "0"}, {90, "0"}, {100, "AcDbAssoc2dConstraintGroup"},
              {90, "2"},                {70, "1"}};
  // Codes cycle through 10, 20, 30 with values i, so i = 3, 4, 5 give plane[1] = (3, 4, 5).
  for (int i = 0; i < 9; ++i) pairs.emplace_back(10 + 10 * (i % 3), std::to_string(i));
  pairs.insert(pairs.end(), {{360, "3"}, {90, "1"}, {360, "4"}});
  pairs.insert(pairs.end(), group_pairs.begin(), group_pairs.end());
  return test::assoc_kind_of<AssociativeData::ConstraintGroup>("ACDBASSOC2DCONSTRAINTGROUP",
                                                                pairs, version)
      .group;
}

// Node 0: id, one link, its 290.
const Pairs kFirstConstraintNodePairs{{90, "11"}, {90, "1"}, {90, "12"}, {290, "1"}};

TEST(AssociativeConstraints, GroupBlockAndLayouts) {
  // A node count of 3: the first node, then two more.
  Pairs named{{90, "3"}};
  named.insert(named.end(), kFirstConstraintNodePairs.begin(), kFirstConstraintNodePairs.end());
  // 90 2 names two nodes, each followed by its number; the node bodies follow the table in name
  // order.
  named.insert(named.end(), {{90, "2"}, {1, "AcParallelConstraint"}, {90, "21"},
                             {1, "AcConstrainedPoint"}, {90, "22"},
                             // node 1: own id 0 takes 21; 70 after its links (AC1032)
                             {90, "0"}, {90, "1"}, {90, "5"}, {70, "6"},
                             {90, "7"}, {290, "1"}, {290, "0"},
                             // node 2 keeps its own id; a point whose 330 is 0 has no point
                             {90, "30"}, {90, "0"}, {70, "0"}, {330, "0"}, {90, "8"},
                             {10, "1"}, {20, "2"}, {30, "3"}});
  const AssocConstraintGroupData group = constraint_group(named, DxfVersion::AC1032);
  EXPECT_EQ(group.group_value, 2);
  EXPECT_TRUE(group.group_flag);
  EXPECT_EQ(group.plane[1], (Vector3{3, 4, 5}));
  EXPECT_EQ(group.group_handle, Handle{3});
  EXPECT_EQ(group.group_handles, std::vector<Handle>{Handle{4}});
  EXPECT_EQ(group.action.owning_network, Handle{1});
  ASSERT_EQ(group.nodes.size(), 3u);
  EXPECT_EQ(group.nodes[0].node_id, 11);
  EXPECT_EQ(group.nodes[0].connections, std::vector<std::int32_t>{12});
  EXPECT_EQ(group.nodes[0].node_flags, 1);
  EXPECT_EQ(group.nodes[1].node_id, 21);
  EXPECT_EQ(group.nodes[1].class_name, "AcParallelConstraint");
  EXPECT_EQ(group.nodes[1].connections, std::vector<std::int32_t>{5});
  EXPECT_EQ(group.nodes[1].node_flags, 6);
  // The parallel header took 90 7, 290 1 and 290 0 with no extra, so node 2's 90 30 stayed for
  // node 2.
  const auto& parallel = std::get<NodeData::Orientation>(group.nodes[1].data.value);
  EXPECT_EQ(parallel.header.value, 7);
  EXPECT_FALSE(parallel.extra.has_value());
  EXPECT_EQ(group.nodes[2].node_id, 30);
  const auto& point = std::get<NodeData::Point>(group.nodes[2].data.value);
  EXPECT_EQ(point.value, 8);
  // The 330 is 0, so the trailing 10, 20, 30 are not read as a point.
  EXPECT_FALSE(point.point.has_value());

  // Without names after the count the group goes back and reads plain nodes; before AC1027 a
  // node's 70 follows its id.
  Pairs plain{{90, "3"}};
  plain.insert(plain.end(), kFirstConstraintNodePairs.begin(), kFirstConstraintNodePairs.end());
  // 90 2 is first taken as a name count, but a 70 follows, so the reader goes back. Node 1 is id
  // 2, 70 4, one link 9; node 2 is id 3, 70 5, no links.
  plain.insert(plain.end(), {{90, "2"}, {70, "4"}, {90, "1"}, {90, "9"},
                             {90, "3"}, {70, "5"}, {90, "0"}});
  // AC1024 is neither AC1027 nor AC1032, so each 70 is read right after the id.
  const AssocConstraintGroupData old = constraint_group(plain, DxfVersion::AC1024);
  ASSERT_EQ(old.nodes.size(), 3u);
  EXPECT_EQ(old.nodes[1].node_id, 2);
  EXPECT_EQ(old.nodes[1].node_flags, 4);
  EXPECT_EQ(old.nodes[1].connections, std::vector<std::int32_t>{9});
  EXPECT_EQ(old.nodes[2].node_id, 3);
  EXPECT_EQ(old.nodes[2].node_flags, 5);
  // Plain nodes get no class name and no constraint data.
  EXPECT_TRUE(old.nodes[2].class_name.empty());

  Pairs single{{90, "1"}};
  single.insert(single.end(), kFirstConstraintNodePairs.begin(), kFirstConstraintNodePairs.end());
  // A count of 1 ends after the first node.
  EXPECT_EQ(constraint_group(single, DxfVersion::AC1032).nodes.size(), 1u);
}

// One named node read in an AC1032 group; the node's own pairs come first.
NodeData named_node(std::string_view class_name, const Pairs& constraint) {
  // Two nodes and one name. The table number is 5, the node's own id is 5 with no links and a 70
  // of 0, and the constraint pairs follow.
  Pairs pairs{{90, "2"}};
  pairs.insert(pairs.end(), kFirstConstraintNodePairs.begin(), kFirstConstraintNodePairs.end());
  pairs.insert(pairs.end(), {{90, "1"}, {1, std::string(class_name)}, {90, "5"},
                             {90, "5"}, {90, "0"}, {70, "0"}});
  pairs.insert(pairs.end(), constraint.begin(), constraint.end());
  const AssocConstraintGroupData group = constraint_group(pairs, DxfVersion::AC1032);
  EXPECT_EQ(group.nodes.size(), 2u);
  return group.nodes.size() == 2 ? group.nodes[1].data : NodeData{};
}

TEST(AssociativeConstraints, ConstraintsByClassName) {
  // Header 1, false, true, then the vertical layout's extra 90 of 4.
  const NodeData vertical =
      named_node("AcVerticalConstraint", {{90, "1"}, {290, "0"}, {290, "1"}, {90, "4"}});
  EXPECT_EQ(std::get<NodeData::Orientation>(vertical.value).extra, 4);
  // A lowercase spelling matches the same row, and parallel leaves the 90 of 4 unread.
  const NodeData parallel =
      named_node("acparallelconstraint", {{90, "1"}, {290, "0"}, {290, "1"}, {90, "4"}});
  EXPECT_FALSE(std::get<NodeData::Orientation>(parallel.value).extra.has_value());

  // Shared explicit part: header 1, true, false, then the 340 handles A and B, read as
  // hexadecimal.
  const Pairs explicit_part{{90, "1"}, {290, "1"}, {290, "0"}, {340, "A"}, {340, "B"}};
  Pairs no_point = explicit_part;
  no_point.insert(no_point.end(), {{280, "0"}, {10, "1"}, {20, "2"}, {30, "3"}});
  // A 280 of 0 leaves the following point unread.
  const auto far = std::get<NodeData::Distance>(named_node("AcDistanceConstraint", no_point).value);
  EXPECT_TRUE(far.header.flag_1);
  EXPECT_EQ(far.geometry_2, Handle{0xB});
  EXPECT_FALSE(far.point.has_value());
  Pairs with_point = explicit_part;
  // A 280 of 1 makes the reader take the 10, 20, 30 point.
  with_point.insert(with_point.end(), {{280, "1"}, {10, "1"}, {20, "2"}, {30, "3"}});
  EXPECT_EQ(std::get<NodeData::Distance>(named_node("AcDistanceConstraint", with_point).value)
                .point,
            (Vector3{1, 2, 3}));

  // A non-null 330 followed by a 10 reads the point.
  const auto point = std::get<NodeData::Point>(
      named_node("AcConstrainedPoint", {{330, "C"}, {90, "2"}, {10, "1"}, {20, "2"}, {30, "3"}})
          .value);
  EXPECT_EQ(point.geometry, Handle{0xC});
  EXPECT_EQ(point.point, (Vector3{1, 2, 3}));

  // An all-caps name selects Arc: three points and four reals, then the 10 and 11 points.
  const auto arc = std::get<NodeData::Arc>(
      named_node("ACCONSTRAINEDARC",
                 {{330, "C"}, {90, "2"}, {10, "1"}, {20, "1"}, {30, "1"}, {10, "2"}, {20, "2"},
                  {30, "2"}, {10, "3"}, {20, "3"}, {30, "3"}, {40, "4"}, {40, "5"}, {40, "6"},
                  {40, "7"}, {10, "8"}, {20, "8"}, {30, "8"}, {11, "9"}, {21, "9"}, {31, "9"}})
          .value);
  EXPECT_EQ(arc.points[2], (Vector3{3, 3, 3}));
  EXPECT_EQ(arc.reals[3], 7.0);
  EXPECT_EQ(arc.point_5, (Vector3{9, 9, 9}));

  // The head comes first, then flags true and false, 90 3 and 40 0.5. reals_1 holds one value with
  // counts 4, 5, and reals_2 holds none with counts 6, 7. The list has one point with counts 8, 9,
  // followed by two links, 10 and 11.
  const auto spline = std::get<NodeData::Spline>(
      named_node("AcConstrainedSpline",
                 {{330, "C"}, {90, "2"}, {70, "1"}, {70, "0"}, {90, "3"}, {40, "0.5"},
                  {90, "1"}, {90, "4"}, {90, "5"}, {40, "1.5"},
                  {90, "0"}, {90, "6"}, {90, "7"},
                  {90, "1"}, {90, "8"}, {90, "9"}, {10, "1"}, {20, "2"}, {30, "3"},
                  {90, "2"}, {90, "10"}, {90, "11"}})
          .value);
  EXPECT_TRUE(spline.flag_1);
  EXPECT_EQ(spline.reals_1, std::vector<double>{1.5});
  EXPECT_EQ(spline.count_values_2, (std::array<std::int32_t, 2>{6, 7}));
  EXPECT_EQ(spline.points, std::vector<Vector3>{(Vector3{1, 2, 3})});
  EXPECT_EQ(spline.links, (std::vector<std::int32_t>{10, 11}));

  // An unknown class reads nothing, so the pairs stay for what follows.
  EXPECT_TRUE(std::holds_alternative<NodeData::None>(named_node("AcSomethingElse", {}).value));
}

}  // namespace
}  // namespace draftkit::dxf
