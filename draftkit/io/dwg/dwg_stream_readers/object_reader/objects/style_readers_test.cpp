/*
 * Round-trips MLINESTYLE, VISUALSTYLE and MLEADERSTYLE bodies through test records across
 * releases. Each writer follows the reader's field order and branches on the same family or
 * release checks, so a mismatch shows up as a wrong value or count. Visual styles are checked in
 * both layouts. A further test uses a record too short for its property list, and all its
 * positions must still be filled.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/style_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// Pairs the AC24 family with the AC1027 release, so release-keyed branches (the extended visual
// style kinds and the multileader extra bit) run while family-keyed branches take the AC24 path.
constexpr Release kStyleAc1027{DwgVersion::AC24, DxfVersion::AC1027};

TEST(StyleReaders, MultilineStyleIndexesAndHandles) {
  const auto write = [](Body& b) {
    // Flags 0x0113, fill colour index 1, angles 1.5 and 1.25, then an RC count of 2 elements.
    b.t("Double").t("two lines").bs(0x0113).cmc(1, 0xC3000001u).bd(1.5).bd(1.25).rc(2);
    // First element: offset 0.5, colour 256, then line type 0x7FFF before AC1032 or handle 0x14
    // from AC1032.
    b.bd(0.5).cmc(256, 0xC0000000u);
    if (b.release() >= DxfVersion::AC1032) {
      b.h(0x14);
    } else {
      b.bs(0x7FFF);
    }
    // Second element: offset -0.5 and colour index 0, which reads as by-block, then 0x8000 or
    // handle 0x15.
    b.bd(-0.5).cmc(0, 0xC1000000u);
    if (b.release() >= DxfVersion::AC1032) {
      b.h(0x15);
    } else {
      b.bb(0).rs(0x8000);  // BS code 00: the raw 16 bits 0x8000
    }
  };
  // kStyleAc1027 is still below AC1032, so like kAc1015 and kAc1018 it takes the BS line type, and
  // only kAc1032 reads handles.
  for (const Release rel : {kAc1015, kAc1018, kStyleAc1027, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    const DwgMLineStyleData d =
        object_round_trip(rel, kTypeMlinestyle, write, [&](DwgMergedReader& r) {
          return read_mlinestyle(r, rel.release);
        });
    EXPECT_EQ(d.name, "Double");
    EXPECT_EQ(d.flags, 0x0113);
    EXPECT_EQ(d.fill_color, Color::index(1));
    EXPECT_EQ(d.end_angle, 1.25);
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_EQ(d.elements[0].offset, 0.5);
    EXPECT_EQ(d.elements[1].color, Color::by_block());
    if (rel.release >= DxfVersion::AC1032) {
      EXPECT_EQ(d.elements[0].line_type, 0x14u);
      EXPECT_EQ(d.elements[1].line_type, 0x15u);
    } else {
      EXPECT_EQ(d.elements[0].line_type, 0x7FFFu);
      // 0x8000 sign-extends to -32768, so the unsigned field is compared after casting it back to
      // int64.
      EXPECT_EQ(static_cast<std::int64_t>(d.elements[1].line_type), -32768);
    }
  }
  // A count of 0 leaves the elements empty.
  const DwgMLineStyleData empty = object_round_trip(
      kAc1018, kTypeMlinestyle,
      [](Body& b) { b.t("").t("").bs(0).cmc(0, 0xC1000000u).bd(0).bd(0).rc(0); },
      [](DwgMergedReader& r) { return read_mlinestyle(r, DxfVersion::AC1018); });
  EXPECT_TRUE(empty.elements.empty());
}

void write_legacy_visual_style(Body& b) {
  // Style type 70000 and face lighting model 70001 exceed 16 bits to check truncation; the values
  // 2 and 3 follow.
  b.t("Realistic").bl(70000).bl(70001).bl(2).bl(3);
  b.bd(0.5).bd(0.25).cmc(1, 0xC3000001u);
  b.bl(4).bl(5).bl(6);
  b.cmc(2, 0xC3000002u).cmc(3, 0xC3000003u).bl(7).bd(1.0).bl(8).cmc(4, 0xC3000004u).bd(2.0);
  // rc(200) is P15, read as a raw char, and the bit at P17 is true.
  b.bs(10).bs(11).bl(12).cmc(5, 0xC3000005u).bs(14).rc(200).bs(16).b(true).bs(18).bs(19);
  b.bl(20).bl(21).bl(22);
  // Only AC21 writes P23; AC1018 reads 0.0 in its place.
  if (b.family() == DwgVersion::AC21) b.bd(23.0);
  b.b(true);
}

TEST(StyleReaders, VisualStyleLegacyLayout) {
  for (const Release rel : {kAc1018, kAc1021}) {
    SCOPED_TRACE(rel.release.name());
    const VisualStyle s =
        object_round_trip(rel, kTypeVisualStyle, write_legacy_visual_style,
                          [&](DwgMergedReader& r) {
                            return read_visual_style(r, rel.family, rel.release);
                          });
    EXPECT_EQ(s.description, "Realistic");
    EXPECT_EQ(s.style_type, 4464);           // 70000 keeps its low 16 bits
    EXPECT_EQ(s.face_lighting_model, 4465);  // legacy A likewise
    EXPECT_EQ(s.face_color_mode, 3);
    EXPECT_EQ(s.face_modifiers, 4);
    EXPECT_EQ(s.edge_style, 6);
    EXPECT_EQ(s.value_177, 2);
    EXPECT_TRUE(s.internal_flag);
    // Both families give 24 entries, each with operation 1.
    ASSERT_EQ(s.properties.size(), VisualStyle::kLegacyCount);
    for (const auto& p : s.properties) EXPECT_EQ(p.operation, 1);
    EXPECT_EQ(s.properties[2].value, VisualStyleValue(Color::index(1)));
    EXPECT_EQ(s.properties[10].value, VisualStyleValue(std::int16_t{10}));
    EXPECT_EQ(s.properties[15].value, VisualStyleValue(std::int32_t{200}));
    EXPECT_EQ(s.properties[17].value, VisualStyleValue(true));
    EXPECT_EQ(s.properties[23].value,
              VisualStyleValue(rel.family == DwgVersion::AC21 ? 23.0 : 0.0));
  }
}

void write_flagged(Body& b, std::string_view kinds, int& n) {
  for (const char kind : kinds) {
    switch (kind) {
      case 'I': b.bl(static_cast<std::uint32_t>(n)); break;
      case 'D': b.bd(n); break;
      case 'C': b.cmc(1, 0xC3000001u); break;
      case 'B': b.b(true); break;
      default: b.t("text"); break;
    }
    b.bs(static_cast<std::uint16_t>(n++ % 3));
  }
}

TEST(StyleReaders, VisualStyleFlaggedLayout) {
  for (const Release rel : {kAc1024, kStyleAc1027}) {
    SCOPED_TRACE(rel.release.name());
    const VisualStyle s = object_round_trip(
        rel, kTypeVisualStyle,
        [](Body& b) {
          int n = 0;
          b.t("Shaded").bl(3).bs(5).b(true);
          // These letters match kCoreKinds, and the extended string below matches kExtendedKinds.
          write_flagged(b, "IIIIDDCIICCIIDICDIIICIIIBIDI", n);
          if (b.release() >= DxfVersion::AC1027) {
            write_flagged(b, "BBBBBBBBBIDDICIICBIIIBICDITBDD", n);
          }
        },
        [&](DwgMergedReader& r) { return read_visual_style(r, rel.family, rel.release); });
    EXPECT_EQ(s.value_177, 5);
    EXPECT_TRUE(s.internal_flag);
    const bool full = rel.release >= DxfVersion::AC1027;
    ASSERT_EQ(s.properties.size(), full ? VisualStyle::kFullCount : VisualStyle::kCoreCount);
    EXPECT_EQ(s.properties[4].value, VisualStyleValue(4.0));
    EXPECT_EQ(s.properties[4].operation, 1);
    // Position 24 is the 'B' in kCoreKinds.
    EXPECT_EQ(s.properties[24].value, VisualStyleValue(true));
    // face_lighting_quality comes from position 1, face_modifiers from 3, edge_model from 7 and
    // edge_style from 8, and each holds its own index as written.
    EXPECT_EQ(s.face_lighting_quality, 1);
    EXPECT_EQ(s.face_modifiers, 3);
    EXPECT_EQ(s.edge_model, 7);
    EXPECT_EQ(s.edge_style, 8);
    if (full) {
      // Position 54 is index 26 of the extended kinds, a 'T', so it holds text.
      EXPECT_EQ(s.properties[54].value, VisualStyleValue(std::string("text")));
    }
  }
}

TEST(StyleReaders, VisualStyleShortRecordKeepsEveryPosition) {
  const auto [s, message] = object_read_with_message(
      kAc1024, kTypeVisualStyle, [](Body& b) { b.t("").bl(0).bs(2).b(false); },
      [](DwgMergedReader& r) { return read_visual_style(r, DwgVersion::AC24, DxfVersion::AC1024); });
  EXPECT_EQ(s.properties.size(), VisualStyle::kCoreCount);
  // The message is not "(sound)", so a read error has been recorded.
  EXPECT_NE(message, "(sound)");
  // Position 0 read as zero, so face_lighting_model is 0.
  EXPECT_EQ(s.face_lighting_model, 0);
}

void write_mleader_style(Body& b) {
  // The version BS is written only from AC24, matching the field the reader discards.
  if (b.family() >= DwgVersion::AC24) b.bs(2);
  b.bs(7).bs(1).bs(2).bl(3).bd(0.5).bd(0.25);
  // -2 written as an unsigned BL reads back as a leader line weight of -2.
  b.bs(5).cmc(1, 0xC3000001u).h(0x31).bl(static_cast<std::uint32_t>(-2));
  b.b(true).bd(0.1).b(false).bd(0.2);
  b.t("desc").h(0x32).bd(0.3).t("default");
  b.h(0x33).bs(11).bs(3).bs(0).bs(5).cmc(2, 0xC3000002u).bd(0.4).b(true).b(false).bd(0.6);
  b.h(0).cmc(3, 0xC3000003u).bd(1).bd(2).bd(3).b(true).bd(0.7).b(false).bs(1);
  b.bd(2.0).b(true).b(false).bd(0.125);
  // AC24 and later append three attachment codes: direction 1, bottom 9 and top 12.
  if (b.family() >= DwgVersion::AC24) b.bs(1).bs(9).bs(12);
  if (b.release() >= DxfVersion::AC1027) b.b(true);
}

TEST(StyleReaders, MultileaderStyleByRelease) {
  // kAc1021 writes neither the version BS nor the tail, kAc1024 writes both, and kStyleAc1027 also
  // writes the extra bit.
  for (const Release rel : {kAc1021, kAc1024, kStyleAc1027}) {
    SCOPED_TRACE(rel.release.name());
    const DwgMultiLeaderStyleData d = object_round_trip(
        rel, kTypeMleaderStyle, write_mleader_style,
        [&](DwgMergedReader& r) { return read_multileader_style(r, rel.family, rel.release); });
    EXPECT_EQ(d.content_type, 7);
    EXPECT_EQ(d.leader_draw_order, 2);
    EXPECT_EQ(d.max_leader_points, 3);
    EXPECT_EQ(d.leader_line_type_handle, Handle(0x31));
    EXPECT_EQ(d.leader_line_weight, -2);
    EXPECT_EQ(d.description, "desc");
    EXPECT_EQ(d.arrowhead, Handle(0x32));
    EXPECT_EQ(d.default_text, "default");
    EXPECT_EQ(d.text_style, Handle(0x33));
    EXPECT_EQ(d.text_left_attachment, 11);
    EXPECT_EQ(d.text_alignment_type, 5);
    EXPECT_EQ(d.block_content, Handle(0));
    EXPECT_EQ(d.block_content_scale, (Vector3{1, 2, 3}));
    EXPECT_EQ(d.block_connection_type, 1);
    EXPECT_EQ(d.break_gap, 0.125);
    const bool r2010 = rel.family >= DwgVersion::AC24;
    EXPECT_EQ(d.text_attachment_direction, r2010 ? 1 : 0);
    EXPECT_EQ(d.top_text_attachment, r2010 ? 12 : 0);
    EXPECT_EQ(d.extra_bit, rel.release >= DxfVersion::AC1027);
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
