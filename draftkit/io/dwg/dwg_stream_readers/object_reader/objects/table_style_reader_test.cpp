/*
 * Round-trip tests that write a body with the Body builder and read it back through the table
 * style readers. The row-style tests cover the layout up to R2007 and how the suppression bits
 * merge with the flags. The R2010 tests check a named cell style with and without data, the cap of
 * six borders, and how the table's own style and the special names reach the three rows. The last
 * test checks the cap of 64 named styles.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/table_style_reader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

constexpr std::uint32_t kByLayer = 0xC0000000;
constexpr std::uint32_t kByBlock = 0xC1000000;
constexpr std::uint32_t kNone = 0xC8000000;
constexpr std::uint32_t kRed = 0xC1000001;
constexpr std::uint32_t kGreen = 0xC1000003;

// Runs the readers on a TABLESTYLE body written for the given release.
template <class Read>
auto read_body(Release rel, const BodyWriter& write, Read read) {
  return object_round_trip(rel, kTypeTableStyle, write, read);
}

// A row style of the layout up to R2007; the borders' line weights are 10 + k, the third one by
// block and the last one 256.
void write_row_style(Body& b, std::uint16_t alignment, bool r2007) {
  // Fields in stored order: text style handle, height, alignment, text and fill colours, then the
  // fill bit.
  b.h(0x31).bd(0.2).bs(alignment).cmc(0, kRed).cmc(0, kGreen).b(true);
  for (int k = 0; k < 6; ++k) {
    // The third weight is written as -2 in 16 bits, which the test expects back as by block.
    const std::uint16_t weight = k == 2 ? static_cast<std::uint16_t>(-2) : k == 5 ? 256 : 10 + k;
    // The hidden bit is set only for the second border, so borders[1] reads back invisible.
    b.bs(weight).b(k == 1).cmc(0, kRed);
  }
  if (r2007) b.bl(4).bl(2).t("%d");
}

TEST(TableStyleReader, RowStylesUpToR2007) {
  for (const Release rel : {kAc1018, kAc1021}) {
    SCOPED_TRACE(rel.release.name());
    const bool r2007 = rel.family == DwgVersion::AC21;
    const TableStyle s = read_body(
        rel,
        [&](Body& b) {
          // Name, flow direction 1, flags 2, both margins, and both suppression bits false.
          b.t("Grid").bs(1).bs(2).bd(0.1).bd(0.2).b(false).b(false);
          write_row_style(b, 0, r2007);    // data
          write_row_style(b, 9, r2007);    // title
          write_row_style(b, 256, r2007);  // header
        },
        [&](DwgMergedReader& r) { return read_table_style(r, rel.family); });
    EXPECT_EQ(s.name, "Grid");
    EXPECT_TRUE(s.flow_direction);
    // Flags 2 alone make the header suppressed, since the reader derives the bit from the flags.
    EXPECT_EQ(s.flags, 2);
    EXPECT_TRUE(s.header_suppressed);
    EXPECT_FALSE(s.title_suppressed);
    EXPECT_EQ(s.horizontal_margin, 0.1);
    const auto& [data, header, title] = s.row_styles;
    // Alignments 0 and 256 both read back as 5, while 9 is kept.
    EXPECT_EQ(data.alignment, 5);
    EXPECT_EQ(title.alignment, 9);
    EXPECT_EQ(header.alignment, 5);
    EXPECT_EQ(data.text_style, Handle(0x31));
    EXPECT_EQ(data.text_style_name, "Standard");
    EXPECT_EQ(data.text_color, Color::index(1));
    EXPECT_EQ(data.fill_color, Color::index(3));
    EXPECT_TRUE(data.fill_enabled);
    EXPECT_EQ(data.borders[0].line_weight, LineWeight::width(10));
    EXPECT_FALSE(data.borders[1].visible);
    EXPECT_EQ(data.borders[2].line_weight, LineWeight::by_block());
    EXPECT_EQ(data.borders[5].line_weight, LineWeight::width(256));
    // R2004 gets the reader's defaults of 512, 0 and an empty format.
    EXPECT_EQ(data.data_type, r2007 ? 4 : 512);
    EXPECT_EQ(data.unit_type, r2007 ? 2 : 0);
    EXPECT_EQ(data.format, r2007 ? "%d" : "");
  }
}

TEST(TableStyleReader, SuppressionMergesWithTheFlags) {
  const TableStyle s = read_body(
      kAc1018,
      [](Body& b) {
        // Flags 0 with the title bit set: the merged flags become 1.
        b.t("").bs(0).bs(0).bd(0).bd(0).b(true).b(false);
        for (int k = 0; k < 3; ++k) write_row_style(b, 5, false);
      },
      [](DwgMergedReader& r) { return read_table_style(r, kAc1018.family); });
  EXPECT_EQ(s.flags, 1);
  EXPECT_TRUE(s.title_suppressed);
  EXPECT_FALSE(s.header_suppressed);
  EXPECT_FALSE(s.flow_direction);
}

// A named cell style of the R2010 form with its data, or only its type, id, class and name when
// `borders` is empty and `with_data` false.
struct NamedStyle {
  std::string name;
  std::uint32_t background = kByBlock;
  std::uint32_t alignment = 7;
  std::vector<std::uint32_t> border_edges = {};
  bool with_data = true;
};

void write_named_style(Body& b, const NamedStyle& n) {
  // Style type 2, then data flags 1 or 0, which decide whether the data block follows.
  b.bl(2).bs(n.with_data ? 1 : 0);
  if (n.with_data) {
    // Values in stored order: overrides 1 and 2, background, layout 3, content flags 4 and 5,
    // value type 8, unit 1, format "%f", rotation 0.5, scale 2, alignment, colour, text style 0x77
    // and height 0.3.
    b.bl(1).bl(2).cmc(0, n.background).bl(3);
    b.bl(4).bl(5).bl(8).bl(1).t("%f").bd(0.5).bd(2).bl(n.alignment).cmc(0, kGreen).h(0x77).bd(0.3);
    // Margin override 1 followed by six margins, vertical 1 and horizontal 2 through vertical
    // spacing 6.
    b.bs(1).bd(1).bd(2).bd(3).bd(4).bd(5).bd(6);
    b.bl(static_cast<std::uint32_t>(n.border_edges.size()));
    for (const std::uint32_t edge : n.border_edges) {
      b.bl(edge);
      // A zero edge is written without a body, matching the reader's early return. A nonzero one
      // gets property overrides 9, type 2, red, weight 65535, line type 0x78, visibility 0 and
      // spacing 0.1.
      if (edge != 0) b.bl(9).bl(2).cmc(0, kRed).bl(static_cast<std::uint16_t>(-1)).h(0x78).bl(0).bd(0.1);
    }
  }
  // Id 11 and class 12 close every style, with or without data.
  b.bl(11).bl(12).t(n.name);
}

TEST(TableStyleReader, NamedCellStyle) {
  // Data flags 0: BL, BS, BL, BL and the name; the defaults of a style without data.
  const NamedTableCellStyle bare = read_body(
      kAc1032, [](Body& b) { write_named_style(b, {.name = "bare", .with_data = false}); },
      [](DwgMergedReader& r) { return read_named_cell_style(r); });
  EXPECT_EQ(bare.data_flags, 0);
  EXPECT_EQ(bare.cell_alignment, 5u);
  EXPECT_EQ(bare.text_height, 0.18);
  EXPECT_EQ(bare.value_data_type, 512);
  EXPECT_EQ(bare.background_color, Color::by_layer());
  EXPECT_EQ(bare.id, 11u);
  EXPECT_EQ(bare.style_class, 12u);
  EXPECT_EQ(bare.name, "bare");

  // Eight borders: six are kept, the other two are read past so the id and name stay in place.
  const NamedTableCellStyle full = read_body(
      kAc1032,
      [](Body& b) { write_named_style(b, {.name = "full", .border_edges = {1, 0, 4, 8, 16, 32, 2, 5}}); },
      [](DwgMergedReader& r) { return read_named_cell_style(r); });
  EXPECT_EQ(full.content_layout, 3u);
  EXPECT_EQ(full.value_data_type, 8);
  EXPECT_EQ(full.value_format, "%f");
  EXPECT_EQ(full.text_style, Handle(0x77));
  EXPECT_EQ(full.margin_horizontal, 2.0);
  EXPECT_EQ(full.margin_vertical_spacing, 6.0);
  ASSERT_EQ(full.borders.size(), 6u);
  // Weight 65535 reads as by layer, visibility 0 as invisible and type 2 as 2.
  EXPECT_EQ(full.borders[0].line_weight, LineWeight::by_layer());
  EXPECT_TRUE(full.borders[0].invisible);
  EXPECT_EQ(full.borders[0].border_type, 2);
  EXPECT_EQ(full.borders[1].edge_flags, 0u);
  // The zero-edge entry keeps its defaults, the by-block weight included.
  EXPECT_EQ(full.borders[1].line_weight, LineWeight::by_block());
  EXPECT_EQ(full.borders[5].edge_flags, 32u);
  EXPECT_EQ(full.id, 11u);
  EXPECT_EQ(full.name, "full");
}

TEST(TableStyleReader, R2010StylesAppliedToTheRows) {
  const TableStyle s = read_body(
      kAc1032,
      [](Body& b) {
        // Leading byte 3, name, flags 2, second value 6 and style handle 0x88, then the table's
        // own style.
        b.rc(3).t("Modern").bl(2).bl(6).h(0x88);
        write_named_style(b, {.name = "table", .background = kNone, .alignment = 10});
        // Four keyed styles follow, with keys 21 to 24.
        b.bl(4);
        b.bl(21);
        write_named_style(b, {.name = "_HEADER", .border_edges = {5, 4}});
        b.bl(22);
        write_named_style(b, {.name = "_data", .alignment = 1});
        b.bl(23);
        write_named_style(b, {.name = "_TITLE", .background = kByLayer});
        b.bl(24);
        write_named_style(b, {.name = "extra", .with_data = false});
      },
      [](DwgMergedReader& r) { return read_table_style(r, kAc1032.family); });
  EXPECT_EQ(s.leading_byte, 3);
  EXPECT_EQ(s.name, "Modern");
  EXPECT_EQ(s.flags_as_read, 2);
  EXPECT_TRUE(s.header_suppressed);
  EXPECT_EQ(s.second_value, 6);
  EXPECT_EQ(s.style_handle, Handle(0x88));
  ASSERT_TRUE(s.table_cell_style.has_value());
  EXPECT_EQ(s.horizontal_margin, 2.0);
  // The margins come from the table's own style: horizontal 2, vertical 1.
  EXPECT_EQ(s.vertical_margin, 1.0);
  ASSERT_EQ(s.cell_styles.size(), 4u);
  EXPECT_EQ(s.cell_styles[1].map_key, 22);
  const auto& [data, header, title] = s.row_styles;
  // The table's own style (background none, alignment 10) went to the data row; "_data" did not.
  EXPECT_FALSE(data.fill_enabled);
  // Alignment 10 of the table's style reads back as 5.
  EXPECT_EQ(data.alignment, 5);
  EXPECT_EQ(data.data_type, 8);
  EXPECT_EQ(data.text_color, Color::index(3));
  EXPECT_EQ(data.text_style, Handle(0x77));
  // "_HEADER": the two-bit edge 5 changes nothing, edge 4 the bottom border.
  EXPECT_EQ(header.alignment, 7);
  EXPECT_TRUE(header.fill_enabled);
  EXPECT_EQ(header.fill_color, Color::by_block());
  EXPECT_EQ(header.borders[0], TableCellBorder{});
  EXPECT_EQ(header.borders[2].line_weight, LineWeight::by_layer());
  EXPECT_FALSE(header.borders[2].visible);
  EXPECT_EQ(header.borders[2].property_overrides, 9u);
  EXPECT_TRUE(title.fill_enabled);
  EXPECT_EQ(title.fill_color, Color::by_layer());
}

TEST(TableStyleReader, NamedStylesStopAtSixtyFour) {
  const auto [s, message] = object_read_with_message(
      kAc1032, kTypeTableStyle,
      [](Body& b) {
        // An R2010 body with its own style and 70 keyed styles, all without data.
        b.rc(0).t("Many").bl(0).bl(0).h(0);
        write_named_style(b, {.name = "own", .with_data = false});
        b.bl(70);
        for (int k = 0; k < 70; ++k) {
          b.bl(static_cast<std::uint32_t>(k));
          write_named_style(b, {.name = "s" + std::to_string(k), .with_data = false});
        }
      },
      [](DwgMergedReader& r) { return read_table_style(r, kAc1032.family); });
  // Stopping after 64 of the 70 styles still ends with the message "(sound)".
  EXPECT_EQ(message, "(sound)");
  ASSERT_EQ(s.cell_styles.size(), 64u);
  EXPECT_EQ(s.cell_styles[63].name, "s63");
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
