/*
 * Checks how the DXF reader decodes the bodies of associative objects: dependencies, geometry
 * dependencies, edge and ASM body action parameters, array parameters, annotation, centre-mark and
 * surface action bodies. Each test builds a list of group-code/text pairs, often by joining shared
 * subclass blocks, hands it to assoc_kind_of with an object name, and inspects the decoded variant
 * member. The shared blocks rebuild the subclass chain a derived object reads, so a change in a
 * base subclass reader shows up in every test that reuses its block.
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

using test::assoc_kind_of;
using test::Pairs;
using Data = AssociativeData;

// Concatenates the blocks in the given order, so the reader sees the subclass sections exactly as
// listed; an empty list yields no pairs.
Pairs assoc_pairs_joined(std::initializer_list<Pairs> parts) {
  Pairs all;
  for (const Pairs& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Base dependency block reused by the geometry dependency test. Index 9 is the 290 that gates the
// following group 1 text, and the test below edits that entry by position, so inserting pairs
// before it breaks that test.
const Pairs kDependencyNoText{{100, "AcDbAssocDependency"}, {90, "2"}, {90, "3"}, {290, "1"},
                              {290, "0"}, {290, "1"}, {290, "0"}, {90, "7"}, {330, "A"},
                              {290, "0"}, {1, "never"}, {330, "B"}, {330, "C"}, {360, "D"},
                              {90, "9"}};

// Handles are written as hex text, so "A" decodes to Handle{0xA}. The four 290s land in
// flags[0..3] in order, and the handles after the skipped text still reach handle_a, handle_b and
// handle_c.
TEST(AssociativeBodies, DependencyTextOnlyAfterANonZero290) {
  const AssocDependencyData dependency =
      assoc_kind_of<Data::Dependency>("ASSOCDEPENDENCY", kDependencyNoText).dependency;
  EXPECT_EQ(dependency.class_version, 2);
  EXPECT_EQ(dependency.status, 3);
  EXPECT_TRUE(dependency.flags[0]);
  EXPECT_TRUE(dependency.flags[2]);
  EXPECT_EQ(dependency.order, 7);
  EXPECT_EQ(dependency.dependent_on, Handle{0xA});
  EXPECT_FALSE(dependency.name.has_value());
  EXPECT_EQ(dependency.handle_a, Handle{0xB});
  EXPECT_EQ(dependency.handle_b, Handle{0xC});
  EXPECT_EQ(dependency.handle_c, Handle{0xD});
  EXPECT_EQ(dependency.trailing_value, 9);

  Pairs with_text = kDependencyNoText;
  // Index 9 is {290, "0"}; setting it to "1" makes the reader keep "never" as the name.
  with_text[9].second = "1";
  EXPECT_EQ(assoc_kind_of<Data::Dependency>("ASSOCDEPENDENCY", with_text).dependency.name,
            "never");
}

TEST(AssociativeBodies, GeomDependencySubentIdentity) {
  struct Case {
    std::string subent_class;
    std::string flag;
    std::int32_t kind;
    bool subent_flag;
  };
  // Each case pairs a subent class name with the kind and flag it must produce, covering an
  // upper-case class name and flag text with leading zeros or surrounding spaces.
  for (const Case& c : std::vector<Case>{{"ACDBASSOCSINGLEEDGEPERSSUBENTID", "00", 1, true},
                                         {"AcDbAssocAsmBasedEntityPersSubentId", " 0 ", 5, false},
                                         {"AcDbAssocIndexPersSubentId", "1", 0, true}}) {
    const auto geom = assoc_kind_of<Data::GeomDependency>(
        "ASSOCGEOMDEPENDENCY",
        assoc_pairs_joined({kDependencyNoText,
                {{100, "AcDbAssocGeomDependency"}, {90, "65539"}, {290, "1"}},
                {{100, "AcDbAssocPersSubentId"}, {1, c.subent_class}, {90, "4"}, {90, "5"},
                 {70, "0"}, {90, "6"}, {290, c.flag}}}));
    // The class name is streamed into the failure message so a failing case can be identified.
    EXPECT_EQ(geom.subent_kind, c.kind) << c.subent_class;
    EXPECT_EQ(geom.second_flag, c.subent_flag) << c.subent_class;
    EXPECT_EQ(geom.subent_class, c.subent_class);
    // Only the two 90s before the 70 are expected here; the 90 "6" after it is not part of this
    // list.
    EXPECT_EQ(geom.subent_values, (std::vector<std::int32_t>{4, 5}));
    // The source value 65539 is 0x10003, and the expected version 3 equals its low 16 bits.
    EXPECT_EQ(geom.geom_version, 3);
    EXPECT_TRUE(geom.geom_flag);
    EXPECT_EQ(geom.dependency.dependent_on, Handle{0xA});
  }
}

const Pairs kAssocParamPairs{{100, "AcDbAssocActionParam"}, {90, "0"}, {1, "Edge"}};
const Pairs kAssocSingleDependencyPairs{{100, "AcDbAssocSingleDependencyActionParam"}, {90, "0"}, {330, "5D"}};

// The three blocks form the chain action param, single dependency param and edge param. The edge
// block then supplies a handle, a flag, a 90 and a run of typed values.
TEST(AssociativeBodies, EdgeParameterCurve) {
  const auto edge = assoc_kind_of<Data::EdgeActionParam>(
      "ASSOCEDGEACTIONPARAM",
      assoc_pairs_joined({kAssocParamPairs, kAssocSingleDependencyPairs,
              {{100, "AcDbAssocEdgeActionParam"}, {90, "0"}, {330, "E"}, {290, "1"},
               {90, "42"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4.5"}, {70, "0.0"},
               {10, "7"}, {70, "2"}, {90, "8"}, {1, "skipped"}}}));
  EXPECT_EQ(edge.single.param.name, "Edge");
  EXPECT_EQ(edge.single.dependency_handle, Handle{0x5D});
  EXPECT_EQ(edge.subent.curve_kind, 42);
  EXPECT_EQ(edge.subent.curve_type, 5);
  EXPECT_EQ(edge.edge_handle, Handle{0xE});
  EXPECT_TRUE(edge.edge_flag);
  // Six values come from the tagged pairs. The 10/20/30 triple forms one point, 40 a double, and
  // each 70 a bool ("0.0" reads false and "2" true). The trailing group 1 text adds no value.
  ASSERT_EQ(edge.subent.values.size(), 6u);
  EXPECT_EQ(std::get<Vector3>(edge.subent.values[0].value), (Vector3{1, 2, 3}));
  EXPECT_EQ(std::get<double>(edge.subent.values[1].value), 4.5);
  EXPECT_EQ(std::get<bool>(edge.subent.values[2].value), false);
  // A lone 10 with no 20 or 30 still yields a point, with y and z left at zero.
  EXPECT_EQ(std::get<Vector3>(edge.subent.values[3].value), (Vector3{7, 0, 0}));
  EXPECT_EQ(std::get<bool>(edge.subent.values[4].value), true);
  EXPECT_EQ(std::get<std::int32_t>(edge.subent.values[5].value), 8);

  // An edge block with no handle, flag or values leaves curve_type at zero and the value list
  // empty.
  const auto line = assoc_kind_of<Data::EdgeActionParam>(
      "ASSOCEDGEACTIONPARAM", {{100, "AcDbAssocEdgeActionParam"}, {90, "0"}, {90, "12"}});
  EXPECT_EQ(line.subent.curve_type, 0);
  EXPECT_TRUE(line.subent.values.empty());
}

// Items with five 90s, then an offset or a matrix, a second matrix and handles.
Pairs assoc_array_item_pairs(std::string_view flags, bool offset, int handles) {
  Pairs item{{90, "1"}, {90, "2"}, {90, "3"}, {90, "4"}, {90, std::string(flags)}};
  if (offset) {
    item.insert(item.end(), {{11, "1"}, {21, "2"}, {31, "3"}});
  } else {
    // Matrix entries are 0 to 15 in order, so matrix[15] reads 15.0 and matrix[0] reads 0.0.
    for (int i = 0; i < 16; ++i) item.emplace_back(40, std::to_string(i));
  }
  // Handle text "10", "11" is parsed as hex, giving Handle{0x10} and Handle{0x11}.
  for (int i = 0; i < handles; ++i) item.emplace_back(330, std::to_string(10 + i));
  return item;
}

// The common block's second 90, 3, matches the three items that follow. The final 40 and three 90s
// form the tail.
TEST(AssociativeBodies, ArrayItemsAndParameters) {
  const auto parameters = assoc_kind_of<Data::ArrayParameters>(
      "ASSOCARRAYRECTANGULARPARAMETERS",
      assoc_pairs_joined({{{100, "AcDbAssocArrayCommonParameters"}, {90, "2"}, {90, "3"}, {1, "grid"}},
              assoc_array_item_pairs("16", false, 1), assoc_array_item_pairs("16", true, 2), assoc_array_item_pairs("0", false, 1),
              {{40, "99"}, {90, "7"}, {90, "8"}, {90, "9"}}}));
  EXPECT_EQ(parameters.parameters.array_value, 2);
  EXPECT_EQ(parameters.parameters.array_name, "grid");
  ASSERT_EQ(parameters.parameters.items.size(), 3u);
  const AssocArrayItem& single = parameters.parameters.items[0];
  // With flags "16" and one handle, that handle goes to second_handle and item_handle stays empty.
  // With flags "0" and one handle it becomes item_handle instead.
  EXPECT_FALSE(single.item_handle.has_value());
  EXPECT_EQ(single.second_handle, Handle{0x10});
  EXPECT_EQ(single.matrix[15], 15.0);
  const AssocArrayItem& shifted = parameters.parameters.items[1];
  EXPECT_TRUE(shifted.has_offset);
  EXPECT_EQ(shifted.offset_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(shifted.matrix[0], 0.0);
  EXPECT_EQ(shifted.item_handle, Handle{0x10});
  EXPECT_EQ(shifted.second_handle, Handle{0x11});
  EXPECT_EQ(parameters.parameters.items[2].item_handle, Handle{0x10});
  EXPECT_FALSE(parameters.parameters.items[2].second_handle.has_value());
  EXPECT_EQ(parameters.parameters.tail_values, (std::array<std::int32_t, 3>{7, 8, 9}));

  // Without items the body's matrix comes from its own subclass.
  Pairs body{{100, "AcDbAssocArrayActionBody"}, {90, "1"}, {1, "a"}, {2, "b"}};
  // Entries are 1 to 16 here, so matrix[15] reads 16.0, which tells them apart from the item
  // matrices above.
  for (int i = 0; i < 16; ++i) body.emplace_back(40, std::to_string(i + 1));
  const auto array = assoc_kind_of<Data::ArrayActionBody>("ASSOCARRAYACTIONBODY", body);
  EXPECT_EQ(array.body.array_name, "a");
  EXPECT_TRUE(array.body.items.empty());
  EXPECT_EQ(array.body.matrix[15], 16.0);
}

TEST(AssociativeBodies, ParamBasedBodiesAndAnnotations) {
  // Shared action-body base block; its second 90 and its 330 are expected as annotation_version
  // and assoc_handle.
  const Pairs body_base{{100, "AcDbAssocActionBody"}, {90, "1"}, {90, "6"}, {330, "B0"}};
  const auto leader = assoc_kind_of<Data::AnnotationActionBody>(
      "ACDBASSOCMLEADERACTIONBODY",
      assoc_pairs_joined({body_base,
              {{100, "AcDbAssocParamBasedActionBody"}, {90, "0"}, {90, "0"}, {90, "1"},
               {360, "F"}, {90, "0"}, {90, "0"}, {90, "4"}, {330, "5C"}},
              {{100, "AcDbAssocMLeaderActionBody"}, {90, "1"}, {90, "2"}, {90, "7"},
               {330, "A1"}, {90, "8"}, {330, "A2"}}}));
  EXPECT_EQ(leader.body.annotation_kind, 1);
  EXPECT_EQ(leader.body.body_value, 1);
  EXPECT_EQ(leader.body.annotation_version, 6);
  EXPECT_EQ(leader.body.assoc_handle, Handle{0xB0});
  EXPECT_EQ(leader.body.class_version, 1);
  // After the count 90 "2" in the MLeader block, each dependency is read as an index 90 followed
  // by its 330 handle.
  ASSERT_EQ(leader.body.leader_dependencies.size(), 2u);
  EXPECT_EQ(leader.body.leader_dependencies[0].handle, Handle{0xA1});
  EXPECT_EQ(leader.body.leader_dependencies[0].index, 7);
  EXPECT_EQ(leader.body.leader_dependencies[1].handle, Handle{0xA2});
  EXPECT_EQ(leader.body.leader_dependencies[1].index, 8);

  // A parameter-based body without value parameters reads one more 90 and the next 330; with
  // two it reads them instead.
  const Pairs no_values{{100, "AcDbAssocParamBasedActionBody"}, {90, "0"}, {90, "0"}, {90, "1"},
                        {360, "F"}, {90, "0"}, {90, "0"}, {90, "4"}, {330, "5C"}};
  const auto center =
      assoc_kind_of<Data::CenterMarkActionBody>("ACDBCENTERLINEACTIONBODY", no_values);
  // The 90 "1" before the 360 leads to a single dependency handle, F.
  EXPECT_EQ(center.param_body.dependency_handles, std::vector<Handle>{Handle{0xF}});
  EXPECT_EQ(center.param_body.fourth_value, 4);
  EXPECT_EQ(center.param_body.dependency_handle, Handle{0x5C});
  const Pairs two_values{{100, "AcDbAssocParamBasedActionBody"}, {90, "0"}, {90, "0"},
                         {90, "0"}, {90, "0"}, {90, "2"}, {90, "0"}, {1, "a"}, {90, "0"},
                         {90, "0"}, {330, "1"}, {90, "0"}, {1, "b"}, {90, "0"}, {90, "0"},
                         {330, "2"}};
  const auto two = assoc_kind_of<Data::CenterMarkActionBody>("ACDBCENTERMARKACTIONBODY",
                                                             two_values);
  ASSERT_EQ(two.param_body.value_params.size(), 2u);
  EXPECT_EQ(two.param_body.value_params[1].name, "b");
  EXPECT_EQ(two.param_body.value_params[1].object, Handle{2});
  // With two value parameters, no 330 follows them, so dependency_handle stays at its default of
  // Handle{0}.
  EXPECT_EQ(two.param_body.dependency_handle, Handle{0});
}

TEST(AssociativeBodies, SurfaceBodiesReadTheirKindsExtras) {
  // Shared surface block. In order it supplies second_value, surface_handle, first_flag,
  // third_value, an unchecked 290 and surface_version.
  const Pairs surface{{100, "AcDbAssocSurfaceActionBody"}, {90, "1"}, {330, "5"}, {290, "1"},
                      {90, "2"}, {290, "0"}, {70, "3"}};
  const auto blend = assoc_kind_of<Data::SurfaceActionBody>(
      "ASSOCBLENDSURFACEACTIONBODY",
      assoc_pairs_joined({surface,
              {{100, "AcDbAssocBlendSurfaceActionBody"}, {90, "4"}, {290, "1"}, {291, "0"},
               {292, "1"}, {293, "1"}, {294, "0"}, {72, "5"}, {73, "6"}}}));
  // No pair carries 8, so surface_kind follows from the object name alone; the plane surface below
  // gets 0.
  EXPECT_EQ(blend.body.surface_kind, 8);
  EXPECT_EQ(blend.body.second_value, 1);
  EXPECT_EQ(blend.body.surface_handle, Handle{5});
  EXPECT_TRUE(blend.body.first_flag);
  EXPECT_EQ(blend.body.third_value, 2);
  EXPECT_EQ(blend.body.surface_version, 3);
  EXPECT_EQ(blend.body.fourth_value, 4);
  EXPECT_EQ(blend.body.blend_flags, (std::array<bool, 5>{true, false, true, true, false}));
  EXPECT_EQ(blend.body.blend_values, (std::array<std::int16_t, 2>{5, 6}));

  const auto plane = assoc_kind_of<Data::SurfaceActionBody>(
      "ASSOCPLANESURFACEACTIONBODY",
      assoc_pairs_joined({surface, {{100, "AcDbAssocPlaneSurfaceActionBody"}, {90, "4"}, {290, "1"},
                        {72, "5"}}}));
  EXPECT_EQ(plane.body.surface_kind, 0);
  // The plane block also holds a 290 and a 72, yet the blend fields stay zero-initialised, so
  // those pairs are not read into them.
  EXPECT_EQ(plane.body.blend_flags, (std::array<bool, 5>{}));
  EXPECT_EQ(plane.body.blend_values, (std::array<std::int16_t, 2>{}));
}

// ASM body text is rebuilt from group 1 and group 3 pieces.
TEST(AssociativeBodies, AsmBodyTextInReadingOrder) {
  const auto body = assoc_kind_of<Data::AsmBodyActionParam>(
      "ASSOCASMBODYACTIONPARAM",
      assoc_pairs_joined({kAssocParamPairs, kAssocSingleDependencyPairs,
              {{100, "AcDbAssocAsmbodyActionParam"}, {90, "3"}},
              {{100, "AcDbModelerGeometry"}, {70, "2"}, {1, "a"}, {1, "b"}, {3, "c"}}}));
  EXPECT_EQ(body.single.trailing_value, 3);
  // "a" ends a line on its own; the group 3 "c" joins the preceding "b" before that line's
  // newline, giving "a\nbc\n".
  EXPECT_EQ(body.body.sat, "a\nbc\n");
  EXPECT_FALSE(body.body.is_binary);
}

}  // namespace
}  // namespace draftkit::dxf
