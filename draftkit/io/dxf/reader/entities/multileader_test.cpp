/*
 * Tests of the MULTILEADER reader and of its context-block reader. Each test builds a code/value
 * list with dxf_text and parses it through test::read_one, which returns the parsed value and can
 * also report the name of the pair left for the next record. The entity tests check how the last
 * subclass marker changes where a code lands, how each handle code trims, how colours and settings
 * are clamped, proxy graphics and brace groups, and that the context block is read in place. The
 * context tests cover the defaults of roots and leader lines, break pairs and segments, and how
 * closing pairs and a code 0 end each level.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/entities/placed.h"
#include "draftkit/io/dxf/reader/multileader_context.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// When `next_name` is given, it receives the name of the pair that ended the record.
MultiLeader read_multileader(std::string text, std::string* next_name = nullptr) {
  return test::read_one(
      std::move(text), [](SectionReader& r) { return read_multileader_entity(r); }, next_name);
}

// Runs read_mleader_context_data on a fresh context, so context pairs can be tested without an
// enclosing record. A read error becomes a failed Result.
MultiLeaderContextData read_context(std::string text, std::string* next_name = nullptr) {
  return test::read_one(
      std::move(text),
      [](SectionReader& r) -> Result<MultiLeaderContextData> {
        MultiLeaderContextData context;
        if (auto read = read_mleader_context_data(r, context); !read) return std::unexpected(read.error());
        return context;
      },
      next_name);
}

// In the first record the 44 arrives while the attribute is open, so it sets the width and
// secondary_size keeps its 0.18 default.
TEST(MultiLeaderEntity, BlockAttributesOpenAfterTheLeaderSubclass) {
  const MultiLeader one = read_multileader(
      dxf_text({{100, "AcDbMLeader"}, {330, "1A"}, {177, "2"}, {44, "1.5"}, {302, "TAG"}, {0, "LINE"}}));
  ASSERT_EQ(one.block_attributes.size(), 1u);
  EXPECT_EQ(one.block_attributes[0].attribute_definition_handle, Handle(0x1A));
  EXPECT_EQ(one.block_attributes[0].index, 2);
  EXPECT_EQ(one.block_attributes[0].width, 1.5);
  EXPECT_EQ(one.block_attributes[0].text, "TAG");
  EXPECT_EQ(one.secondary_size, 0.18);

  // The first is appended when the second opens, the second at the end of the record.
  const MultiLeader two = read_multileader(dxf_text({{100, "AcDbMLeader"}, {330, "1A"}, {330, " 1B "}}));
  ASSERT_EQ(two.block_attributes.size(), 2u);
  EXPECT_EQ(two.block_attributes[1].attribute_definition_handle, Handle(0x1B));
  EXPECT_EQ(two.block_attributes[1].text, "");

  // Before the marker 330 is the owner; (330, 0) opens an attribute without a handle; 177 and 44
  // after a 302 reach no attribute.
  const MultiLeader mixed = read_multileader(dxf_text({{330, "1A"},
                                                       {100, "AcDbMLeader"},
                                                       {44, "2.0"},
                                                       {330, "0"},
                                                       {302, "A"},
                                                       {177, "5"},
                                                       {44, "3.0"}}));
  EXPECT_EQ(mixed.common.owner_handle, Handle(0x1A));
  ASSERT_EQ(mixed.block_attributes.size(), 1u);
  EXPECT_FALSE(mixed.block_attributes[0].attribute_definition_handle);
  EXPECT_EQ(mixed.block_attributes[0].index, 0);
  EXPECT_EQ(mixed.block_attributes[0].width, 0.0);
  // Both 44 values go to secondary_size: "2.0" because no attribute is open yet, and "3.0" because
  // the 302 has closed it. The last one wins.
  EXPECT_EQ(mixed.secondary_size, 3.0);
}

// Checks that each handle code keeps its own trim and zero rule, and that a 345 attaches to the
// newest 94 override.
TEST(MultiLeaderEntity, HandlesFollowTheirCodesTrimRule) {
  const MultiLeader m = read_multileader(dxf_text({{342, "1C"},
                                                   {342, "0"},
                                                   {340, "0"},
                                                   {341, " 1F"},
                                                   {343, "+2d"},
                                                   {344, "-1"},
                                                   {345, "2B"},  // no override yet: ignored
                                                   {94, "0"},
                                                   {345, " 2B "},
                                                   {94, "3"},
                                                   {345, "2C"},
                                                   {345, "0"}}));
  EXPECT_EQ(m.arrowhead_handle, Handle(0x1C));
  // A 340 of "0" is stored as Handle(0), while the 342 of "0" was skipped and left 0x1C in place.
  EXPECT_EQ(m.style_handle, Handle(0));
  // A leading space leaves 341 with no handle, while 345 accepted " 2B " earlier.
  EXPECT_FALSE(m.line_type_handle);
  EXPECT_EQ(m.text_style_handle, Handle(0x2D));
  EXPECT_FALSE(m.block_content_handle);
  ASSERT_EQ(m.arrowhead_overrides.size(), 2u);
  EXPECT_EQ(m.arrowhead_overrides[0].index, 0u);
  EXPECT_TRUE(m.arrowhead_overrides[0].is_default);
  EXPECT_EQ(m.arrowhead_overrides[0].arrowhead_handle, Handle(0x2B));
  EXPECT_EQ(m.arrowhead_overrides[1].index, 3u);
  EXPECT_FALSE(m.arrowhead_overrides[1].is_default);
  // The last 345 of "0" cleared the handle that "2C" had set on the second override.
  EXPECT_FALSE(m.arrowhead_overrides[1].arrowhead_handle);
}

// Each case reads a record made of a single pair and checks one field.
TEST(MultiLeaderEntity, ColoursAndClampedSettings) {
  struct Case {
    int code;
    const char* value;
    std::function<bool(const MultiLeader&)> holds;
  };
  const Case cases[] = {
      {91, "-1056964608", [](const MultiLeader& m) { return m.line_color == Color::by_block(); }},
      {91, "3221225473", [](const MultiLeader& m) { return m.line_color == Color::by_layer(); }},
      {91, "16711680", [](const MultiLeader& m) { return m.line_color == Color::rgb(255, 0, 0); }},
      {91, "7", [](const MultiLeader& m) { return m.line_color == Color::index(7); }},
      {91, "3355443200", [](const MultiLeader& m) { return m.line_color == Color::from_index(257); }},
      {93, "3271557120", [](const MultiLeader& m) { return m.block_color == Color::by_block(); }},
      {93, "3271557125", [](const MultiLeader& m) { return m.block_color == Color::index(5); }},
      {93, "256", [](const MultiLeader& m) { return m.block_color == Color::by_layer(); }},
      {92, "1", [](const MultiLeader& m) { return m.text_color == Color::index(1); }},
      {95, "12", [](const MultiLeader& m) { return m.text_right_attachment == 2; }},
      {95, "10", [](const MultiLeader& m) { return m.text_right_attachment == 10; }},
      {95, "65537", [](const MultiLeader& m) { return m.text_right_attachment == 1; }},
      {95, "-1", [](const MultiLeader& m) { return m.text_right_attachment == 2; }},
      {173, "-1", [](const MultiLeader& m) { return m.text_left_attachment == 2; }},
      {170, "5", [](const MultiLeader& m) { return m.leader_line_type == 1; }},
      {170, "0", [](const MultiLeader& m) { return m.leader_line_type == 0; }},
      {172, "5", [](const MultiLeader& m) { return m.content_type == 0; }},
      {179, "0", [](const MultiLeader& m) { return m.justification == 2; }},
      {179, "3", [](const MultiLeader& m) { return m.justification == 3; }},
      {171, "-2", [](const MultiLeader& m) { return m.line_weight == LineWeight::by_block(); }},
      {10, "2.0", [](const MultiLeader& m) { return m.block_scale == Vector3{1, 1, 1}; }},
      {290, "0", [](const MultiLeader& m) { return !m.landing_enabled; }},
  };
  for (const Case& c : cases) {
    const MultiLeader m = read_multileader(dxf_text({{c.code, c.value}}));
    EXPECT_TRUE(c.holds(m)) << c.code << " = " << c.value;
  }
  EXPECT_EQ(read_multileader(dxf_text({{10, "2.0"}, {20, "3.0"}})).block_scale, (Vector3{2, 3, 0}));
}

// The reactor group takes every pair up to its "}", including the code 0 inside it. The 92 under
// AcDbEntity declares 4 proxy bytes, so only four of the five hex bytes are kept. The 92 under
// AcDbMLeader is the text colour.
TEST(MultiLeaderEntity, ProxyGraphicsAndBraceGroups) {
  const MultiLeader m = read_multileader(dxf_text({{102, "{ACAD_REACTORS"},
                                                   {330, "1F"},
                                                   {0, "INSIDE"},  // consumed with the group
                                                   {102, "}"},
                                                   {100, "AcDbEntity"},
                                                   {92, "4"},
                                                   {310, "0102030405"},
                                                   {100, "AcDbMLeader"},
                                                   {92, "7"}}));
  ASSERT_EQ(m.common.extras().reactors.size(), 1u);
  EXPECT_EQ(m.common.extras().reactors[0], Handle(0x1F));
  EXPECT_EQ(m.common.extras().graphics_data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(m.text_color, Color::index(7));

  // A declared size far beyond the bytes only keeps the bytes that came.
  const MultiLeader large =
      read_multileader(dxf_text({{100, "AcDbEntity"}, {160, "4000000000"}, {310, "0A"}}));
  EXPECT_EQ(large.common.extras().graphics_data, (std::vector<std::uint8_t>{0x0A}));
}

// The short "CONTEXT" falls to the common codes. The unclosed block ends at the code 0, which is
// left for the next record, and the leader line still keeps its vertex {1, 1, 0}.
TEST(MultiLeaderEntity, ContextBlockIsReadInPlace) {
  std::string next;
  const MultiLeader m = read_multileader(dxf_text({{100, "AcDbMLeader"},
                                                   {300, "CONTEXT"},  // too short: a common code
                                                   {300, "CONTEXT_DATA{"},
                                                   {40, "2.5"},
                                                   {302, "LEADER{"},
                                                   {304, "LEADER_LINE{"},
                                                   {10, "1"},
                                                   {20, "1"},
                                                   {0, "LINE"}}),
                                         &next);
  EXPECT_EQ(next, "LINE");
  EXPECT_EQ(m.context.scale, 2.5);
  ASSERT_EQ(m.context.leader_roots.size(), 1u);
  ASSERT_EQ(m.context.leader_roots[0].leader_lines.size(), 1u);
  EXPECT_EQ(m.context.leader_roots[0].leader_lines[0].points, (std::vector<Vector3>{{1, 1, 0}}));
}

TEST(MultiLeaderEntity, StreamErrorInsideTheContextFailsTheRecord) {
  // The trailing "x" cannot be read as a group code, so the stream fails inside the context block
  // and the record fails with it.
  XDataRecorder stream{DxfTextReader(dxf_text({{300, "CONTEXT_DATA{"}, {302, "LEADER{"}}) + "x\n1\n")};
  SectionReader reader(stream);
  EXPECT_FALSE(read_multileader_entity(reader));
}

// A root with no direction, landing distance or flags gets {1, 0, 0}, 0.36 and both flags true.
// Lines are numbered 0 and 1 in order of appearance. In the second line, the 20 before any vertex
// is dropped, a 340 of "0" gives no handle, and 341 sets the arrowhead.
TEST(MultiLeaderContext, RootsAndLinesTakeTheirDefaults) {
  const MultiLeaderContextData c = read_context(dxf_text({{302, "LEADER{"},
                                                          {10, "1"},
                                                          {20, "2"},
                                                          {304, "LEADER_LINE{"},
                                                          {10, "0"},
                                                          {20, "0"},
                                                          {10, "5"},
                                                          {20, "5"},
                                                          {305, "}"},
                                                          {304, "LEADER_LINE{"},
                                                          {20, "3"},  // before any vertex
                                                          {340, "0"},
                                                          {341, "1D"},
                                                          {305, "}"},
                                                          {303, "}"},
                                                          {301, "}"},
                                                          {0, "NEXT"}}));
  ASSERT_EQ(c.leader_roots.size(), 1u);
  const LeaderRoot& root = c.leader_roots[0];
  EXPECT_EQ(root.connection_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(root.direction, (Vector3{1, 0, 0}));
  EXPECT_EQ(root.landing_distance, 0.36);
  EXPECT_TRUE(root.has_set_last_leader_line_point);
  EXPECT_TRUE(root.has_set_dogleg_vector);
  ASSERT_EQ(root.leader_lines.size(), 2u);
  EXPECT_EQ(root.leader_lines[0].points, (std::vector<Vector3>{{0, 0, 0}, {5, 5, 0}}));
  EXPECT_EQ(root.leader_lines[0].leader_line_index, 0);
  EXPECT_EQ(root.leader_lines[0].leader_type, 1);
  EXPECT_EQ(root.leader_lines[0].arrow_size, 0.18);
  EXPECT_EQ(root.leader_lines[1].leader_line_index, 1);
  EXPECT_TRUE(root.leader_lines[1].points.empty());
  EXPECT_FALSE(root.leader_lines[1].line_type_handle);
  EXPECT_EQ(root.leader_lines[1].arrowhead_handle, Handle(0x1D));
}

// At root level a 12 start and a 13 end form one break pair, and the third pair is dropped because
// its end lacks a Y. In the first line, each 90 opens a break info and the 11/12 pair goes to the
// first one; the line's segment_index is the first 90. A line with no 90 gets one break info and
// segment 0, and its 32 sets the end Z to 9.
TEST(MultiLeaderContext, BreakPairsAndSegments) {
  const MultiLeaderContextData c = read_context(dxf_text({{302, "LEADER{"},
                                                          {12, "1"},
                                                          {22, "1"},
                                                          {13, "2"},
                                                          {23, "2"},
                                                          {12, "3"},
                                                          {22, "3"},
                                                          {13, "4"},  // no end Y: dropped
                                                          {304, "LEADER_LINE{"},
                                                          {90, "2"},
                                                          {11, "1"},
                                                          {21, "1"},
                                                          {12, "2"},
                                                          {22, "2"},
                                                          {90, "5"},
                                                          {305, "}"},
                                                          {304, "LEADER_LINE{"},
                                                          {11, "7"},
                                                          {21, "7"},
                                                          {12, "8"},
                                                          {22, "8"},
                                                          {32, "9"},
                                                          {305, "}"},
                                                          {303, "}"}}));
  ASSERT_EQ(c.leader_roots.size(), 1u);
  const LeaderRoot& root = c.leader_roots[0];
  ASSERT_EQ(root.break_pairs.size(), 1u);
  EXPECT_EQ(root.break_pairs[0].start, (Vector3{1, 1, 0}));
  EXPECT_EQ(root.break_pairs[0].end, (Vector3{2, 2, 0}));
  ASSERT_EQ(root.leader_lines.size(), 2u);

  const LeaderLine& segmented = root.leader_lines[0];
  ASSERT_EQ(segmented.break_infos.size(), 2u);
  EXPECT_EQ(segmented.break_infos[0].segment_index, 2);
  EXPECT_EQ(segmented.break_infos[0].pairs.size(), 1u);
  EXPECT_EQ(segmented.break_infos[1].segment_index, 5);
  EXPECT_TRUE(segmented.break_infos[1].pairs.empty());
  EXPECT_EQ(segmented.break_info_count, 2);
  EXPECT_EQ(segmented.segment_index, 2);
  ASSERT_EQ(segmented.break_pairs.size(), 1u);
  EXPECT_EQ(segmented.break_pairs[0].end, (Vector3{2, 2, 0}));

  const LeaderLine& plain = root.leader_lines[1];
  ASSERT_EQ(plain.break_infos.size(), 1u);
  EXPECT_EQ(plain.segment_index, 0);
  ASSERT_EQ(plain.break_pairs.size(), 1u);
  EXPECT_EQ(plain.break_pairs[0].end, (Vector3{8, 8, 9}));
}

// "LEAD" is too short to open a root, so the 17 values of 47 fill the transform; the check at [15]
// shows that 16 are stored. "LEADER" is too short to open a line, so 10/20 set the root's
// connection point. A 301 inside the root is dropped; the 303 then closes the root, 272 of 11 is
// clamped to 2, and the next 301 ends the block. Because the 40 comes after that, the scale stays
// at 1.0.
TEST(MultiLeaderContext, ContextFieldsMarkersAndEnds) {
  std::vector<std::pair<int, std::string>> pairs{{11, "1"}, {21, "2"}, {340, "0"}, {302, "LEAD"}};
  for (int n = 1; n <= 17; ++n) pairs.emplace_back(47, std::to_string(n));
  pairs.insert(pairs.end(), {{302, "LEADER{"},
                             {304, "LEADER"},  // too short for a line
                             {10, "4"},
                             {20, "4"},
                             {301, "}"},  // inside a root: dropped
                             {303, "}"},
                             {171, "3"},
                             {272, "11"},
                             {301, "}"},
                             {40, "9"}});
  std::string next;
  const MultiLeaderContextData c = read_context(test::dxf_text(pairs), &next);
  EXPECT_EQ(next, "9");  // the pair after the closing 301
  EXPECT_EQ(c.text_normal, (Vector3{1, 2, 0}));
  // Here a 340 of "0" is kept as Handle(0) rather than dropped.
  EXPECT_EQ(c.text_style_handle, Handle(0));
  EXPECT_EQ(c.block_transform[0], 1.0);
  EXPECT_EQ(c.block_transform[15], 16.0);
  EXPECT_EQ(c.text_attachment, 3);
  EXPECT_EQ(c.bottom_attachment, 2);
  EXPECT_EQ(c.scale, 1.0);
  ASSERT_EQ(c.leader_roots.size(), 1u);
  EXPECT_TRUE(c.leader_roots[0].leader_lines.empty());
  EXPECT_EQ(c.leader_roots[0].connection_point, (Vector3{4, 4, 0}));

  // A code 0 inside a line ends the line, the root and the block, and is left for the record.
  const MultiLeaderContextData cut =
      read_context(dxf_text({{302, "LEADER{"}, {304, "LEADER_LINE{"}, {10, "1"}, {0, "LINE"}, {302, "LEADER{"}}), &next);
  EXPECT_EQ(next, "LINE");
  ASSERT_EQ(cut.leader_roots.size(), 1u);
  ASSERT_EQ(cut.leader_roots[0].leader_lines.size(), 1u);
}

}  // namespace
}  // namespace draftkit::dxf
