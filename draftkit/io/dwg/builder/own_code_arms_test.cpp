#include "draftkit/io/dwg/builder/own_code_arms.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

#include "draftkit/io/dwg/builder/builder_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/multileader_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {
namespace {

// A MULTILEADER record decoded through the chunk decoder into its entity.
MultiLeader decoded_multileader(test::Release rel, const test::MultiLeaderShape& shape) {
  test::Section section;
  section.release = rel.release;
  section.add(0x2A, test::entity_record(rel.family, rel.release, kTypeMultiLeader, 0x2A, {},
                                        [&](test::Body& b) { test::write_multileader(b, rel, shape); }));
  test::ChunkFixture f(std::move(section));
  const std::vector<CatalogEntry> entries = {f.entry(0x2A, kTypeMultiLeader)};
  const DecodedChunk chunk = decode_chunk(entries, f.context);
  EXPECT_TRUE(chunk.failures.empty()) << chunk.failures[0].message;
  if (chunk.entities.size() != 1) {
    ADD_FAILURE() << chunk.entities.size() << " entities";
    return {};
  }
  const auto* leader = chunk.entities[0]->get_if<MultiLeader>();
  if (leader == nullptr) {
    ADD_FAILURE() << "not a multileader";
    return {};
  }
  return *leader;
}

TEST(MultiLeaderArm, StoredValuesComeIntoTheEntityRanges) {
  struct Case {
    test::Release rel;
    std::uint16_t leader_type, left;
    std::uint16_t want_type, want_left;
  };
  for (const Case c : {Case{test::kAc1021, 3, 11, 1, 2}, Case{test::kAc1032, 0, 10, 0, 10},
                       Case{test::kAc1024, 2, 15, 2, 2}}) {
    SCOPED_TRACE(fmt::format("{} type {} left {}", c.rel.release.name(), c.leader_type, c.left));
    test::MultiLeaderShape shape;
    shape.leader_type = c.leader_type;
    shape.left_attachment = c.left;
    shape.line_type = 0;
    const MultiLeader m = decoded_multileader(c.rel, shape);
    EXPECT_EQ(m.common.layer, "Walls");
    EXPECT_EQ(m.leader_line_type, c.want_type);
    EXPECT_EQ(m.text_left_attachment, c.want_left);
    EXPECT_EQ(m.text_right_attachment, 1);
    EXPECT_EQ(m.text_angle_type, 1);  // 7 is no known angle type
    EXPECT_EQ(m.text_alignment, 0);   // nor is 4 an alignment
    EXPECT_EQ(m.text_attachment_point, 3);
    EXPECT_EQ(m.content_type, 2);
    EXPECT_EQ(m.block_connection_type, 1);
    EXPECT_EQ(m.line_weight, LineWeight::width(50));
    EXPECT_EQ(m.dogleg_length, 0.4);
    EXPECT_EQ(m.style_handle, Handle(0x30));
    EXPECT_FALSE(m.line_type_handle.has_value());
    EXPECT_EQ(m.block_content_handle, Handle(0x34));
    EXPECT_EQ(m.context.leader_roots.size(), 1u);
    EXPECT_EQ(m.block_attributes.size(), 1u);
    const bool newer = c.rel.family >= DwgVersion::AC24;
    EXPECT_EQ(m.version, newer ? 3 : 2);
    EXPECT_EQ(m.arrowhead_overrides.size(), newer ? 0u : 3u);
    EXPECT_EQ(m.text_attachment_direction, newer ? 1 : 0);
    EXPECT_EQ(m.top_attachment, newer ? 6 : 9);
    EXPECT_EQ(m.extend_to_text, c.rel.release >= DxfVersion::AC1027);
  }
}

TEST(MultiLeaderArm, OutOfRangeValuesAndAbsentHandles) {
  object_reader::entities::DwgMultiLeaderData in;
  in.content_type = 4;
  in.text_left_attachment = 11;
  in.top_attachment = 12;
  in.bottom_attachment = 10;
  in.text_angle_type = 2;
  in.text_alignment_type = 2;
  in.text_attachment_point = 0;
  in.block_connection_type = 2;
  in.text_attachment_direction = 1;
  in.line_weight = -2;
  in.arrowhead_handle = Handle(0x99);
  const MultiLeader m = multileader_from(std::move(in));
  EXPECT_EQ(m.content_type, 0);
  EXPECT_EQ(m.text_left_attachment, 2);
  EXPECT_EQ(m.top_attachment, 2);
  EXPECT_EQ(m.bottom_attachment, 10);
  EXPECT_EQ(m.text_angle_type, 2);
  EXPECT_EQ(m.text_alignment, 2);
  EXPECT_EQ(m.text_attachment_point, 2);
  EXPECT_EQ(m.block_connection_type, 0);
  EXPECT_EQ(m.text_attachment_direction, 1);
  EXPECT_EQ(m.line_weight, LineWeight::by_block());
  EXPECT_EQ(m.arrowhead_handle, Handle(0x99));
  EXPECT_FALSE(m.style_handle.has_value());
  EXPECT_FALSE(m.text_style_handle.has_value());
  EXPECT_FALSE(m.block_content_handle.has_value());
}

}  // namespace
}  // namespace draftkit::dwg
