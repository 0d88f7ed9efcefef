/*
 * Writes text entity bodies by hand, reads them back for each release and checks every decoded
 * field. The writers emit fields in the same order and under the same version gates as the
 * readers. A gate that differs on either side shifts later fields and shows up as wrong values.
 * Separate cases cover the absence flags of TEXT, AC1032 multi-line attributes, MTEXT columns, the
 * decimal-text parser and truncated bodies.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/text.h"

#include <cmath>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// TEXT body with every optional field present (data flags 0 from AC1015).
void write_text_body(Body& b) {
  // Up to AC12 every field is written in full; later families write a data-flags byte 0, so all
  // fields are present, and dd(3, 1), dd(4, 2) give the alignment relative to insertion x 1 and y
  // 2.
  if (b.family() <= DwgVersion::AC12) {
    b.bd(5).rd2({1, 2}).rd2({3, 4}).bd3({0, 0, 1}).bd(0.5).bd(0.1).bd(0.2).bd(2.5).bd(0.8);
    b.t("Hello").bs(2).bs(1).bs(3);
    return;
  }
  b.rc(0x00).rd(5).rd2({1, 2}).dd(3, 1).dd(4, 2).be({0, 0, 1}).bt(0.5).rd(0.1).rd(0.2).rd(2.5);
  b.rd(0.8).t("Hello").bs(2).bs(1).bs(3);
}

// This is what write_text_body decodes to: the elevation 5 becomes the z of both points, and each
// test fills in the style handle itself.
const DwgTextEntityData kText{"Hello", {1, 2, 5}, {3, 4, 5}, {0, 0, 1}, 0.5, 0.1, 0.2,
                              2.5,     0.8,       Handle(),  2,         1,   3};

// The MTEXT body after its style handle: what `read_mtext` reads for the given layout.
struct MTextTail {
  // Kept apart from background_fields so that a test can write flags that do or do not carry
  // fields.
  std::uint32_t background_flags = 0;
  bool background_fields = false;
  bool not_annotative = false;
  std::uint16_t column_type = 0;
  // Written as the count long only when column_type is nonzero.
  std::uint32_t column_count = 0;
  bool auto_height = false;
  // Written after the two column bits exactly as given; each test pairs them with a type and
  // auto-height setting under which the reader reads them.
  std::vector<double> heights = {};
};

// Mirrors read_mtext_body field by field; each bool turns on the same group as the matching
// MTextLayout member.
void write_mtext_body(Body& b, bool rect_height, bool line_spacing, bool background,
                      bool annotation, const MTextTail& tail, std::string_view contents = "Lines") {
  b.bd3({1, 2, 0}).bd3({0, 0, 1}).bd3({1, 0, 0}).bd(10);
  if (rect_height) b.bd(4);
  b.bd(0.5).bs(1).bs(5).bd(3).bd(9).t(contents).h(0x31);
  if (line_spacing) b.bs(2).bd(1.25).b(true);
  if (background) {
    b.bl(tail.background_flags);
    // Scale 1.75, colour index 3 and transparency 0x02000040 differ from the reader's defaults, so
    // a skipped group is visible.
    if (tail.background_fields) b.bd(1.75).cmc(3, 0xC3000003).bl(0x02000040);
  }
  if (annotation) {
    b.b(tail.not_annotative);
    if (tail.not_annotative) {
      // Filler for the skipped annotation block: one BS, B, H and BL, two 3BD and four BD, in the
      // reader's order.
      b.bs(4).b(true).h(0x32).bl(1).bd3({1, 1, 1}).bd3({2, 2, 2}).bd(1).bd(2).bd(3).bd(4);
      b.bs(tail.column_type);
      if (tail.column_type != 0) {
        b.bl(tail.column_count).bd(6).bd(0.5).b(tail.auto_height).b(true);
        for (double h : tail.heights) b.bd(h);
      }
    }
  }
}

void write_mtext(Body& b, const MTextTail& tail) {
  // Uses the same family and release gates as read_mtext, so writer and reader agree on which
  // groups exist.
  write_mtext_body(b, b.family() >= DwgVersion::AC21, b.family() >= DwgVersion::AC15,
                   b.family() >= DwgVersion::AC18, b.release() == DxfVersion::AC1032, tail);
}

// An embedded MTEXT: its own entity prefix, then the AC1032 body.
void write_embedded_mtext(Body& b, std::string_view contents) {
  b.bb(0).h(0x51, 4);     // entity mode 0 and its owner
  b.bl(1).h(0x52, 4);     // one reactor
  b.b(false).h(0x53, 3);  // xdictionary present
  b.b(false);
  b.bs(0x4005).h(0x54);  // colour 5 from a book
  b.bd(1).h(0x55);       // linetype scale, layer
  // Three 2-bit codes of 3 each bring a handle, with a byte between the second and third.
  b.bb(3).h(0x56).bb(3).h(0x57).rc(0).bb(3).h(0x58);
  // Of the three flag bits the first and third are set, so two handles follow.
  b.b(true).h(0x59).b(false).b(true).h(0x5A);
  b.bs(0).rc(0x1D);
  // Default tail: background flags 0 bring no fields, and a clear not-annotative bit makes the
  // MTEXT annotative.
  write_mtext_body(b, true, true, true, true, {}, contents);
}

TEST(TextEntityReaders, TextOfEveryFamily) {
  for (const Release rel : kAllReleases) {
    auto t = round_trip(
        rel, kTypeText,
        [](Body& b) {
          write_text_body(b);
          b.h(0x44);
        },
        [&](DwgMergedReader& r) { return read_text(r, rel.family); });
    DwgTextEntityData expected = kText;
    expected.style_handle = Handle(0x44);
    EXPECT_EQ(t, expected) << rel.release.name();
  }
}

TEST(TextEntityReaders, TextDataFlagsDropFields) {
  for (const Release rel : {kAc1015, kAc1021, kAc1032}) {
    // All flags set: insertion point, extrusion, thickness, height and text only.
    auto t = round_trip(
        rel, kTypeText,
        [](Body& b) {
          // Flags 0xFF: only insertion, extrusion, thickness, height and text are written; the
          // reader supplies elevation 0, zero angles and width factor 1.0.
          b.rc(0xFF).rd2({1, 2}).be({0, 0, 1}).bt(0).rd(2.5).t("X");
        },
        [&](DwgMergedReader& r) { return read_text_entity_data(r, rel.family); });
    EXPECT_EQ(t, (DwgTextEntityData{
                     "X", {1, 2, 0}, {0, 0, 0}, {0, 0, 1}, 0, 0, 0, 2.5, 1.0, Handle(), 0, 0, 0}))
        << rel.release.name();
    // Alignment DD codes 00: the alignment point is the insertion point.
    t = round_trip(
        rel, kTypeText,
        [](Body& b) {
          // 0xFD clears only bit 0x02, so the alignment is read as two DD equal to their defaults
          // 1 and 2.
          b.rc(0xFD).rd2({1, 2}).dd(1, 1).dd(2, 2).be({0, 0, 1}).bt(0).rd(2.5).t("Y");
        },
        [&](DwgMergedReader& r) { return read_text_entity_data(r, rel.family); });
    EXPECT_EQ(t.alignment_point, (Vector3{1, 2, 0})) << rel.release.name();
  }
}

TEST(TextEntityReaders, AttributesPerRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const auto write = [](Body& b, bool definition) {
      write_text_body(b);
      b.h(0x44);
      // A version byte from AC24 and, in AC1032, attribute type 1, which brings no embedded MTEXT.
      if (b.family() >= DwgVersion::AC24) b.rc(1);
      if (b.release() == DxfVersion::AC1032) b.rc(1);
      b.t("TAG").bs(12).rc(8);
      if (b.family() >= DwgVersion::AC21) b.b(true);
      if (definition) {
        if (b.family() >= DwgVersion::AC24) b.rc(9);
        b.t("Prompt?");
      }
    };
    DwgAttributeEntityData expected;
    expected.text = kText;
    expected.text.style_handle = Handle(0x44);
    expected.tag = "TAG";
    expected.field_length = 12;
    expected.flags = 8;
    expected.lock_position = rel.family >= DwgVersion::AC21;
    expected.version = rel.family >= DwgVersion::AC24 ? 1 : 0;
    // The default 1 holds in every release: it is read in AC1032 and left untouched elsewhere.
    expected.attribute_type = 1;
    EXPECT_EQ(
        round_trip(
            rel, kTypeAttrib, [&](Body& b) { write(b, false); },
            [&](DwgMergedReader& r) { return read_attribute_entity(r, rel.family, rel.release); }),
        expected);
    expected.prompt = "Prompt?";
    EXPECT_EQ(round_trip(
                  rel, kTypeAttdef, [&](Body& b) { write(b, true); },
                  [&](DwgMergedReader& r) {
                    return read_attribute_definition(r, rel.family, rel.release);
                  }),
              expected);
  }
}

TEST(TextEntityReaders, Ac1032MultiLineAttribute) {
  for (const std::string_view contents : {"Two\\Plines", ""}) {
    auto a = round_trip(
        kAc1032, kTypeAttrib,
        [&](Body& b) {
          write_text_body(b);
          // Version byte 1, then attribute type 2, which makes the reader expect an embedded
          // MTEXT.
          b.h(0x44).rc(1).rc(2);
          write_embedded_mtext(b, contents);
          b.bs(3).rc(0xAA).rc(0xBB).rc(0xCC).h(0x61).bs(1);  // annotative data, dropped
          b.t("TAG").bs(0).rc(0).b(false);
        },
        [](DwgMergedReader& r) {
          return read_attribute_entity(r, DwgVersion::AC24, DxfVersion::AC1032);
        });
    ASSERT_TRUE(a.mtext.has_value());
    EXPECT_EQ(a.attribute_type, 2);
    EXPECT_EQ(a.mtext->contents, contents);
    EXPECT_EQ(a.mtext->style_handle, Handle(0x31));
    // Empty contents keep the TEXT value "Hello"; non-empty ones replace it.
    EXPECT_EQ(a.text.text_value, contents.empty() ? "Hello" : contents);
    EXPECT_EQ(a.tag, "TAG");
  }
}

TEST(TextEntityReaders, MTextPerRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool from15 = rel.family >= DwgVersion::AC15;
    const bool ac1032 = rel.release == DxfVersion::AC1032;
    auto m = round_trip(
        rel, kTypeMtext,
        [&](Body& b) { write_mtext(b, {.background_flags = 0x10, .background_fields = ac1032}); },
        [&](DwgMergedReader& r) { return read_mtext(r, rel.family, rel.release); });
    EXPECT_EQ(m.contents, "Lines");
    EXPECT_EQ(m.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(m.rectangle_width, 10);
    EXPECT_EQ(m.rectangle_height, rel.family >= DwgVersion::AC21 ? 4 : 0);
    EXPECT_EQ(m.text_height, 0.5);
    EXPECT_EQ(m.attachment, 1);
    EXPECT_EQ(m.drawing_direction, 5);
    EXPECT_EQ(m.extents_height, 3);
    EXPECT_EQ(m.extents_width, 9);
    EXPECT_EQ(m.style_handle, Handle(0x31));
    EXPECT_EQ(m.line_spacing_style, from15 ? 2 : 1);
    EXPECT_EQ(m.line_spacing_factor, from15 ? 1.25 : 1.0);
    EXPECT_EQ(m.extra_flag, from15);
    // Flag 0x10 alone carries background fields only in AC1032.
    EXPECT_EQ(m.background_flags, ac1032 ? 0x10u : 0u);
    EXPECT_EQ(m.background_scale_factor, ac1032 ? 1.75 : 1.5);
    EXPECT_EQ(m.background_color, ac1032 ? Color::index(3) : Color::by_layer());
    // The clear not-annotative bit is read only in AC1032; elsewhere the default false stays.
    EXPECT_EQ(m.is_annotative, rel.release == DxfVersion::AC1032);
    // The second case needs the background group, which starts at AC18.
    if (rel.family < DwgVersion::AC18) continue;

    m = round_trip(
        rel, kTypeMtext,
        [](Body& b) {
          // Flag 0x01 brings fields in every release with the group; the not-annotative bit is
          // written only for AC1032, and is_annotative is false either way.
          write_mtext(
              b, {.background_flags = 0x01, .background_fields = true, .not_annotative = true});
        },
        [&](DwgMergedReader& r) { return read_mtext(r, rel.family, rel.release); });
    EXPECT_EQ(m.background_flags, 0x01u);
    EXPECT_EQ(m.background_scale_factor, 1.75);
    EXPECT_EQ(m.background_color, Color::index(3));
    EXPECT_EQ(m.background_transparency, 0x02000040u);
    EXPECT_FALSE(m.is_annotative);
  }
}

TEST(TextEntityReaders, Ac1032MTextColumns) {
  struct Case {
    MTextTail tail;
    std::vector<double> heights = {};
  };
  // Type 2 with auto height off reads three heights; auto height on, type 1 and type 0 read none,
  // and type 0 reads no count, so column_count stays 0.
  const Case cases[] = {
      {{.background_flags = 0x10,
        .background_fields = true,
        .not_annotative = true,
        .column_type = 2,
        .column_count = 3,
        .heights = {1, 2, 3}},
       {1, 2, 3}},
      {{.not_annotative = true, .column_type = 2, .column_count = 3, .auto_height = true}, {}},
      {{.not_annotative = true, .column_type = 1, .column_count = 3}, {}},
      {{.not_annotative = true, .column_type = 0}, {}},
  };
  for (const Case& c : cases) {
    auto m = round_trip(
        kAc1032, kTypeMtext, [&](Body& b) { write_mtext(b, c.tail); },
        [](DwgMergedReader& r) { return read_mtext(r, DwgVersion::AC24, DxfVersion::AC1032); });
    EXPECT_EQ(m.column_heights, c.heights);
    EXPECT_EQ(m.column_type, c.tail.column_type);
    EXPECT_EQ(m.column_count, c.tail.column_type != 0 ? 3 : 0);
    EXPECT_EQ(m.columns_auto_height, c.tail.auto_height);
  }
}

TEST(TextEntityReaders, ToleranceRemoteTextArcTextAndMarker) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool r14 = rel.family <= DwgVersion::AC12;
    auto tol = round_trip(
        rel, kTypeTolerance,
        [](Body& b) {
          // Families up to AC12 write the extra short, height and gap; later ones rely on the
          // reader's 0.18 and 0.09.
          if (b.family() <= DwgVersion::AC12) b.bs(7).bd(0.25).bd(0.125);
          b.bd3({1, 2, 3}).bd3({1, 0, 0}).bd3({0, 0, 1}).t("{\\Fgdt;j}").h(0x66);
        },
        [&](DwgMergedReader& r) { return read_tolerance(r, rel.family); });
    EXPECT_EQ(tol, (DwgToleranceData{"{\\Fgdt;j}",
                                     {1, 2, 3},
                                     {1, 0, 0},
                                     {0, 0, 1},
                                     Handle(0x66),
                                     r14 ? 0.25 : 0.18,
                                     r14 ? 0.125 : 0.09,
                                     static_cast<std::uint16_t>(r14 ? 7 : 0)}));

    auto rt = round_trip(
        rel, 0xFFE9,
        [](Body& b) {
          b.bd3({1, 2, 0}).bd3({0, 0, 1}).bd(0.5).bd(2).bs(3).t("$(date)").h(0x67);
        },
        [](DwgMergedReader& r) { return read_remote_text(r); });
    EXPECT_EQ(rt, (DwgRemoteTextData{"$(date)", {1, 2, 0}, {0, 0, 1}, 0.5, 2, Handle(0x67), 3}));

    auto at = round_trip(
        rel, 0xFFEA,
        [](Body& b) {
          // Texts 1 to 3 parse to 2.5, -100 and 0; texts 8 to 10, "+.5", "2,5" and "inf", give
          // 0.5, 0 and 0.
          b.t("2.5").t("-1e2").t("").t("ARC").t("Arial").t("").t("x");
          b.t("+.5").t("2,5").t("inf");
          b.bd3({1, 1, 0}).bd(5).bd(0.25).bd(3).bd3({0, 0, 1}).bl(0x00FF00);
          // Short k is written as k unless k is a multiple of 3, so positions 3, 4, 5, 6, 8 and 9
          // carry 0, 4, 5, 0, 8 and 0, and flags read false, true, true, false, true, false.
          for (std::uint16_t k = 1; k <= 11; ++k) b.bs(k % 3 == 0 ? 0 : k);
          b.h(0x68);
        },
        [](DwgMergedReader& r) { return read_arc_aligned_text(r); });
    EXPECT_EQ(at.numbers, (std::array<double, 6>{2.5, -100, 0, 0.5, 0, 0}));
    EXPECT_EQ(at.texts, (std::array<std::string, 4>{"ARC", "Arial", "", "x"}));
    EXPECT_EQ(at.radius, 5);
    EXPECT_EQ(at.values, (std::array<double, 2>{0.25, 3}));
    EXPECT_EQ(at.color_value, 0x00FF00u);
    EXPECT_EQ(at.settings, (std::array<std::uint16_t, 5>{1, 2, 7, 10, 11}));
    EXPECT_EQ(at.flags, (std::array<bool, 6>{false, true, true, false, true, false}));
    EXPECT_EQ(at.handle, Handle(0x68));

    auto gm = round_trip(
        rel, 0xFFE8,
        [](Body& b) {
          // The final bit false means no embedded MTEXT follows.
          b.bl(1).bd3({1, 2, 3}).bd(4).t("notes").bd(5).b(true).rc(6).b(false);
        },
        [&](DwgMergedReader& r) { return read_geo_position_marker(r, rel.family, rel.release); });
    EXPECT_EQ(gm, (DwgGeoPositionMarkerData{1, {1, 2, 3}, 4, "notes", 5, true, 6, false, {}}));
  }
  // AC1032 marker with has_mtext set; the embedded body's clear not-annotative bit makes its MTEXT
  // annotative.
  auto gm = round_trip(
      kAc1032, 0xFFE8,
      [](Body& b) {
        b.bl(1).bd3({1, 2, 3}).bd(4).t("").bd(5).b(false).rc(0).b(true);
        write_embedded_mtext(b, "marker");
      },
      [](DwgMergedReader& r) {
        return read_geo_position_marker(r, DwgVersion::AC24, DxfVersion::AC1032);
      });
  ASSERT_TRUE(gm.mtext.has_value());
  EXPECT_EQ(gm.mtext->contents, "marker");
  EXPECT_TRUE(gm.mtext->is_annotative);
}

TEST(TextEntityReaders, DecimalTexts) {
  struct Case {
    const char* text;
    double value;
  };
  // Spaces, a comma, a doubled sign and special values give 0; a sign, a bare fraction, an
  // exponent and a trailing point are accepted.
  const Case cases[] = {{"2.5", 2.5}, {"-3", -3}, {"+4", 4},  {"1e3", 1000}, {".25", 0.25},
                        {"2,5", 0},   {"", 0},    {"abc", 0}, {"nan", 0},    {"inf", 0},
                        {" 1", 0},    {"1 ", 0},  {"--1", 0}, {"+-1", 0},    {"5.", 5}};
  for (const Case& c : cases) EXPECT_EQ(parse_decimal_text(c.text), c.value) << c.text;
}

TEST(TextEntityReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1014, kAc1018, kAc1032}) {
    expect_every_cut_latches(
        rel, kTypeText, [](Body& b) { write_text_body(b); },
        [&](DwgMergedReader& r) { return read_text_entity_data(r, rel.family); });
    expect_every_cut_latches(
        rel, kTypeMtext,
        [](Body& b) {
          // This tail turns on every MTEXT group the release has, including background fields, the
          // annotation block and two column heights.
          write_mtext(b, {.background_flags = 1,
                          .background_fields = true,
                          .not_annotative = true,
                          .column_type = 2,
                          .column_count = 2,
                          .heights = {1, 2}});
        },
        [&](DwgMergedReader& r) { return read_mtext(r, rel.family, rel.release); });
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
