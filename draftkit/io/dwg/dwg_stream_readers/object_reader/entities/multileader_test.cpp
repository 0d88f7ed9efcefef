#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

DwgMultiLeaderData multileader_round_trip(Release rel, const MultiLeaderShape& s) {
  return round_trip(
      rel, kTypeMultiLeader, [&](Body& b) { write_multileader(b, rel, s); },
      [&](DwgMergedReader& r) { return read_multileader(r, rel.family, rel.release); });
}

TEST(MultiLeaderReader, OlderLayoutHandsTheRecordStyleToEveryLine) {
  MultiLeaderShape shape;
  shape.context.lines = 2;
  const DwgMultiLeaderData d = multileader_round_trip(kAc1021, shape);
  EXPECT_EQ(d.class_version, 2);
  EXPECT_EQ(d.leader_type, 5);
  EXPECT_EQ(d.line_weight, 0x10032);
  ASSERT_EQ(d.context.leader_roots.size(), 1u);
  const LeaderRoot& root = d.context.leader_roots[0];
  EXPECT_EQ(root.attachment_direction, 0);
  ASSERT_EQ(root.leader_lines.size(), 2u);
  for (const LeaderLine& line : root.leader_lines) {
    EXPECT_EQ(line.leader_type, 1);
    EXPECT_EQ(line.line_color, d.line_color);
    EXPECT_NE(line.line_color, Color::by_block());
    EXPECT_EQ(line.line_type_handle, Handle(0x31));
    EXPECT_EQ(line.line_weight, LineWeight::width(50));
    EXPECT_EQ(line.arrowhead_handle, Handle(0x32));
    EXPECT_EQ(line.arrow_size, 0.3);
    EXPECT_EQ(line.override_flags, 0u);
  }
  ASSERT_EQ(d.arrowhead_overrides.size(), 3u);
  for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(d.arrowhead_overrides[k].index, k);
  EXPECT_TRUE(d.arrowhead_overrides[1].is_default);
  EXPECT_EQ(d.arrowhead_overrides[0].arrowhead_handle, Handle(0x60));
  EXPECT_FALSE(d.arrowhead_overrides[2].arrowhead_handle.has_value());
  ASSERT_EQ(d.block_attributes.size(), 1u);
  EXPECT_EQ(d.block_attributes[0].text, "A");
  EXPECT_EQ(d.block_attributes[0].width, 1.25);
  EXPECT_EQ(d.scale_factor, 2.0);
  EXPECT_EQ(d.text_attachment_direction, 0);
  EXPECT_EQ(d.top_attachment, 9);
  EXPECT_EQ(d.bottom_attachment, 9);
  EXPECT_EQ(d.context.top_attachment, 9);
  EXPECT_EQ(d.context.bottom_attachment, 9);
  EXPECT_FALSE(d.leader_extended_to_text);
  // Handles and BS values of the record itself stay as read.
  EXPECT_EQ(d.text_left_attachment, 15);
  EXPECT_EQ(d.line_type_handle, Handle(0x31));

  // A line type of 0 on the record gives lines without one; type 0 and 2 reach the lines.
  shape.line_type = 0;
  shape.leader_type = 2;
  const DwgMultiLeaderData plain = multileader_round_trip(kAc1021, shape);
  for (const LeaderLine& line : plain.context.leader_roots[0].leader_lines) {
    EXPECT_FALSE(line.line_type_handle.has_value());
    EXPECT_EQ(line.leader_type, 2);
  }
}

TEST(MultiLeaderReader, NewerLayoutsReadTheirOwnFields) {
  for (const Release rel : {kAc1024, kAc1027, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    const DwgMultiLeaderData d = multileader_round_trip(rel, MultiLeaderShape{});
    EXPECT_EQ(d.class_version, 3);
    EXPECT_TRUE(d.arrowhead_overrides.empty());
    EXPECT_EQ(d.block_attributes.size(), 1u);
    EXPECT_EQ(d.text_attachment_direction, 1);
    EXPECT_EQ(d.top_attachment, 6);
    EXPECT_EQ(d.bottom_attachment, 8);
    EXPECT_EQ(d.leader_extended_to_text, rel.release >= DxfVersion::AC1027);
    // The lines keep what their own record says; BS 3 reads as a straight line.
    const LeaderRoot& root = d.context.leader_roots.at(0);
    EXPECT_EQ(root.attachment_direction, 1);
    const LeaderLine& line = root.leader_lines.at(0);
    EXPECT_EQ(line.leader_type, 1);
    EXPECT_EQ(line.line_type_handle, Handle(0x51));
    EXPECT_EQ(line.arrowhead_handle, Handle(0x52));
    EXPECT_EQ(line.line_weight, LineWeight::width(25));
    EXPECT_EQ(line.arrow_size, 0.5);
    EXPECT_EQ(line.override_flags, 7u);
    // Context text attachments past 10 read as 2.
    EXPECT_EQ(d.context.top_attachment, 2);
    EXPECT_EQ(d.context.bottom_attachment, 4);
  }
}

TEST(MultiLeaderContextReader, StoredValuesComeIntoRange) {
  struct Case {
    std::uint16_t left, flow, align;
    std::uint16_t want_left, want_flow, want_align;
  };
  for (const Case c : {Case{15, 2, 0, 2, 1, 2}, Case{10, 5, 1, 10, 5, 1}, Case{0, 3, 3, 0, 3, 3}}) {
    ContextShape shape;
    shape.left = c.left;
    shape.flow = c.flow;
    shape.align = c.align;
    const MultiLeaderContextData ctx = round_trip(
        kAc1032, kTypeMultiLeader, [&](Body& b) { write_context(b, kAc1032, shape); },
        [](DwgMergedReader& r) { return read_multileader_context_data(r, DwgVersion::AC24, false); });
    EXPECT_EQ(ctx.text_left_attachment, c.want_left);
    EXPECT_EQ(ctx.text_right_attachment, 10);
    EXPECT_EQ(ctx.flow_direction, c.want_flow);
    EXPECT_EQ(ctx.text_alignment, c.want_align);
    EXPECT_EQ(ctx.text_align_type, 0);  // 5 is no known type
    EXPECT_EQ(ctx.attachment_type, 1);
  }
}

TEST(MultiLeaderContextReader, TextOrBlockContent) {
  // With text, the bit after the further-text flag already belongs to the base point: the round
  // trip's exact consumption shows no has-block bit was read.
  const MultiLeaderContextData text = round_trip(
      kAc1021, kTypeMultiLeader, [](Body& b) { write_context(b, kAc1021, ContextShape{}); },
      [](DwgMergedReader& r) { return read_multileader_context_data(r, DwgVersion::AC21, false); });
  EXPECT_TRUE(text.has_text_contents);
  EXPECT_FALSE(text.has_block_contents);
  EXPECT_EQ(text.text_label, "Note");
  EXPECT_EQ(text.text_style_handle, Handle(0x40));
  EXPECT_EQ(text.line_spacing_style, 2);
  EXPECT_EQ(text.column_sizes, (std::vector<double>{1, 2}));
  EXPECT_TRUE(text.word_break);
  EXPECT_EQ(text.base_point, (Vector3{9, 9, 0}));
  EXPECT_EQ(text.block_scale, (Vector3{1, 1, 1}));
  // The first line has two break infos; its own index and pairs are those of the first.
  const LeaderLine& line = text.leader_roots.at(0).leader_lines.at(0);
  ASSERT_EQ(line.break_infos.size(), 2u);
  EXPECT_EQ(line.break_info_count, 2);
  EXPECT_EQ(line.segment_index, 10);
  ASSERT_EQ(line.break_pairs.size(), 1u);
  EXPECT_EQ(line.break_pairs[0].end, (Vector3{0, 1, 0}));
  EXPECT_EQ(line.break_infos[1].segment_index, 11);

  ContextShape block_shape;
  block_shape.text = false;
  const MultiLeaderContextData block = round_trip(
      kAc1021, kTypeMultiLeader, [&](Body& b) { write_context(b, kAc1021, block_shape); },
      [](DwgMergedReader& r) { return read_multileader_context_data(r, DwgVersion::AC21, false); });
  EXPECT_TRUE(block.has_block_contents);
  EXPECT_EQ(block.block_content_handle, Handle(0x41));
  EXPECT_EQ(block.block_location, (Vector3{7, 7, 0}));
  EXPECT_EQ(block.block_transform[3], 4.0);
  EXPECT_EQ(block.block_transform[0], 0.0);
  EXPECT_EQ(block.line_spacing_style, 1);
  // Values of the absent text content keep the reader's defaults.
  EXPECT_EQ(block.text_alignment, 2);
  EXPECT_EQ(block.text_color, Color::by_layer());
  EXPECT_EQ(block.text_normal, (Vector3{0, 0, 0}));
}

// The part of a context after its roots, without text or block content.
void write_frame(Body& b) {
  b.bd(1.0).bd3({0, 0, 0}).bd(0.18).bd(0.18).bd(0.09).bs(1).bs(1).bs(0).bs(0);
  b.b(false).b(false);
  b.bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).b(false).bs(1).bs(1);
}

void write_empty_root(Body& b) {
  b.b(false).b(false).bd3({}).bd3({}).bl(0).bl(0).bd(0).bl(0).bs(0);
}

TEST(MultiLeaderContextReader, ObjectContextCountsRootsByFlagBits) {
  // After a root count of 0, seven bits: five flag bits (value 1 first), then two that give 2, 1
  // or no roots. An empty root is written for each root the bits announce.
  struct Case {
    std::uint8_t bits;
    std::size_t roots;
  };
  for (const Case c : {Case{0x40, 1}, Case{0x60, 2}, Case{0x20, 2}, Case{0x15, 0}}) {
    SCOPED_TRACE(int{c.bits});
    const MultiLeaderContextData ctx = round_trip(
        kAc1032, kTypeMultiLeader,
        [&](Body& b) {
          b.bl(0);
          for (int k = 0; k < 7; ++k) b.b(((c.bits >> k) & 1) != 0);
          for (std::size_t k = 0; k < c.roots; ++k) write_empty_root(b);
          write_frame(b);
        },
        [](DwgMergedReader& r) { return read_multileader_context_data(r, DwgVersion::AC24, true); });
    EXPECT_TRUE(ctx.object_context_mode);
    EXPECT_EQ(ctx.object_context_flags, c.bits & 0x1F);
    EXPECT_EQ(ctx.leader_roots.size(), c.roots);
  }
  // A counted root list needs no flag bits, in either path; from a MULTILEADER a count of 0
  // reads nothing more.
  for (const bool object_context : {false, true}) {
    for (const std::uint32_t roots : {0u, 1u}) {
      if (object_context && roots == 0) continue;
      const MultiLeaderContextData ctx = round_trip(
          kAc1032, kTypeMultiLeader,
          [&](Body& b) {
            b.bl(roots);
            for (std::uint32_t k = 0; k < roots; ++k) write_empty_root(b);
            write_frame(b);
          },
          [&](DwgMergedReader& r) {
            return read_multileader_context_data(r, DwgVersion::AC24, object_context);
          });
      EXPECT_FALSE(ctx.object_context_mode);
      EXPECT_EQ(ctx.object_context_flags, 0);
      EXPECT_EQ(ctx.leader_roots.size(), roots);
    }
  }
}

TEST(MultiLeaderReader, DamagedDataLatches) {
  for (const Release rel : {kAc1021, kAc1032}) {
    expect_every_cut_latches(
        rel, kTypeMultiLeader, [&](Body& b) { write_multileader(b, rel, MultiLeaderShape{}); },
        [&](DwgMergedReader& r) { read_multileader(r, rel.family, rel.release); });
  }
  // A root count beyond the record is rejected: no roots, and the message is latched.
  const BuiltRecord rec = entity_record(DwgVersion::AC24, DxfVersion::AC1032, kTypeMultiLeader,
                                        0x2A, {}, [](Body& b) {
                                          b.bl(9'000'000);
                                          write_frame(b);
                                        });
  OpenedEntity e = open_entity(rec, kAc1032);
  const MultiLeaderContextData ctx =
      read_multileader_context_data(e.record.reader, DwgVersion::AC24, false);
  EXPECT_TRUE(ctx.leader_roots.empty());
  EXPECT_TRUE(first_message(e.record.reader).find("Invalid DWG array count 9000000") !=
              std::string::npos);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
