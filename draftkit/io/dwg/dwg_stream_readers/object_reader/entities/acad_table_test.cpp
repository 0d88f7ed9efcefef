/*
 * Round-trip tests for the ACAD_TABLE body readers: each case writes a body with the Body writer,
 * reads it back through one reader and checks the parsed fields. Typed values, content formats and
 * cell styles are checked on their own. Table content is checked both empty and as a full column,
 * row and cell tree under three families. ACAD_TABLE is checked in its older layout (grid, cell
 * overrides, table-wide overrides) and in its newer layout, which embeds a table content. Counts
 * too large for the record must give empty lists and latch a message naming the count.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acad_table.h"

#include <functional>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Colour words written with cmc; the checks below expect kByBlock to read back as
// Color::by_block() and kRed as Color::index(1).
constexpr std::uint32_t kByBlock = 0xC1000000;
constexpr std::uint32_t kRed = 0xC1000001;

template <class Read>
auto read_piece(Release rel, const BodyWriter& write, Read read) {
  // Every piece in this file is written and read inside a record of type kTypeAcadTable, whichever
  // reader it exercises.
  return round_trip(rel, kTypeAcadTable, write, read);
}

// ---- Typed values

// A long value, with the flags, unit type and strings that AC1021 and later add.
void write_long_value(Body& b, std::uint32_t number) {
  // Mirrors read_cell_value's layouts: AC1021 and later add a leading flags BL and, after the
  // value, a unit type and two strings. Data type 1 is the long layout, so the value itself is a
  // single BL.
  const bool flagged = b.family() >= DwgVersion::AC21;
  if (flagged) b.bl(0);
  b.bl(1).bl(number);
  if (flagged) b.bl(0).t("").t("");
}

// One table-driven case: the release supplies the family passed to read_cell_value, keep_0x200 is
// passed through unchanged, write builds the body and check inspects the first value read.
struct ValueCase {
  const char* name;
  Release rel;
  bool keep_0x200;
  BodyWriter write;
  std::function<void(const CellValue&)> check;
};

TEST(TableCellValue, LayoutsByTypeAndRelease) {
  const std::vector<ValueCase> cases = {
      {"before AC1021 a double is a BL and a BD", kAc1018, true,
       [](Body& b) { b.bl(2).bd(2.5); },
       [](const CellValue& v) {
         EXPECT_EQ(v.data_type, 2u);
         EXPECT_EQ(v.number, 2.5);
         EXPECT_EQ(v.flags, 0u);
       }},
      {"an empty string still reads unit type and both strings", kAc1021, true,
       [](Body& b) { b.bl(1).bl(4).bl(2).t("%lu2").t("shown"); },
       [](const CellValue& v) {
         // Compared with the AC1021 string case below, only the flags differ (1 instead of 0), and
         // here no counted text is read: the BL 2 after data type 4 is already the unit type.
         EXPECT_EQ(v.flags, 1u);
         EXPECT_EQ(v.data_type, 4u);
         EXPECT_EQ(v.text, "");
         EXPECT_EQ(v.unit_type, 2);
         EXPECT_EQ(v.format_string, "%lu2");
         EXPECT_EQ(v.value_string, "shown");
       }},
      {"type 128 reads no value bits", kAc1021, true,
       [](Body& b) { b.bl(0).bl(128).bl(4).t("").t("v"); },
       [](const CellValue& v) {
         // Type 128 has no value bits, so the BL 4 right after the data type is the unit type.
         EXPECT_EQ(v.data_type, 128u);
         EXPECT_EQ(v.unit_type, 4);
         EXPECT_EQ(v.value_string, "v");
       }},
      {"type 256 reads no value bits", kAc1018, true, [](Body& b) { b.bl(256); },
       [](const CellValue& v) { EXPECT_EQ(v.data_type, 256u); }},
      {"0x201 without the 0x200 bit is a long", kAc1018, false,
       [](Body& b) { b.bl(0x201).bl(static_cast<std::uint32_t>(-7)); },
       [](const CellValue& v) {
         // With keep_0x200 false, 0x201 has its 0x200 bit cleared and selects the long layout (1),
         // while raw_data_type keeps the word as read; the BL written from -7 reads back as the
         // signed number -7.0.
         EXPECT_EQ(v.raw_data_type, 0x201u);
         EXPECT_EQ(v.data_type, 1u);
         EXPECT_EQ(v.number, -7.0);
       }},
      {"0x200 kept is a counted string", kAc1021, true,
       [](Body& b) { b.bl(0).bl(0x200).bl(4).rc('x').rc(0).rc(0).rc(0).bl(0).t("").t(""); },
       [](const CellValue& v) {
         // Kept, 0x200 is its own counted layout: a BL count of 4, then the bytes 'x', 0, 0, 0,
         // giving the text "x" without the zeros; the unit type and both strings still follow.
         EXPECT_EQ(v.data_type, 512u);
         EXPECT_EQ(v.text, "x");
       }},
      {"several type bits give data type 0 and read nothing", kAc1018, true,
       [](Body& b) { b.bl(6); },
       [](const CellValue& v) {
         // Data type 6 has two type bits set at once, so no single layout matches: data_type
         // becomes 0, raw_data_type keeps 6 and no value bits are read after it.
         EXPECT_EQ(v.raw_data_type, 6u);
         EXPECT_EQ(v.data_type, 0u);
       }},
      {"unit type 12 reads no value string", kAc1021, true,
       [](Body& b) { b.bl(0).bl(1).bl(5).bl(12).t("f"); },
       [](const CellValue& v) {
         // Unit type 12 gives unit_type 0 with the raw word kept, and only the format string is
         // read; the body ends before any value string.
         EXPECT_EQ(v.raw_unit_type, 12u);
         EXPECT_EQ(v.unit_type, 0);
         EXPECT_EQ(v.format_string, "f");
         EXPECT_EQ(v.value_string, "");
       }},
      {"a handle of 0 is present", kAc1018, true, [](Body& b) { b.bl(64).h(0, 0); },
       [](const CellValue& v) { EXPECT_EQ(v.handle, Handle(0)); }},
      {"AC1018 string drops its zero byte", kAc1018, true,
       [](Body& b) {
         // Before AC1021 a string is a BL byte count then code-page bytes; the count 6 covers
         // "abcde" and its zero byte, which the text drops.
         b.bl(4).bl(6);
         for (char c : std::string("abcde")) b.rc(static_cast<std::uint8_t>(c));
         b.rc(0);
       },
       [](const CellValue& v) { EXPECT_EQ(v.text, "abcde"); }},
      {"AC1021 string drops its terminator", kAc1021, true,
       [](Body& b) {
         // From AC1021 the count 8 is in bytes of UTF-16: three characters plus a two-byte
         // terminator, which the text drops.
         b.bl(0).bl(4).bl(8).rc('a').rc(0).rc('b').rc(0).rc('c').rc(0).rc(0).rc(0);
         b.bl(0).t("").t("");
       },
       [](const CellValue& v) { EXPECT_EQ(v.text, "abc"); }},
      {"date bytes", kAc1018, true, [](Body& b) { b.bl(8).bl(3).rc(1).rc(2).rc(3); },
       [](const CellValue& v) {
         // Data type 8 reads a BL size and then that many raw bytes.
         EXPECT_EQ(v.size, 3u);
         EXPECT_EQ(v.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
       }},
      {"2-D and 3-D points", kAc1018, true,
       [](Body& b) { b.bl(16).bl(2).rd(1).rd(2).bl(32).bl(0); },
       [](const CellValue& v) {
         // Type 16 is a 2-D point: a BL count of 2, then two raw doubles, with z left at 0.
         EXPECT_EQ(v.size, 2u);
         EXPECT_EQ(v.point, (Vector3{1, 2, 0}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // read_piece hands the record's reader to this lambda and returns its result, so each case's
    // check sees only the first value.
    const auto v = read_piece(c.rel, c.write, [&](DwgMergedReader& r) {
      CellValue first = read_cell_value(r, c.rel.family, c.keep_0x200);
      // The point case carries a second value: a 3-D point whose count of 0 reads no coordinate.
      if (first.data_type == 16) {
        const CellValue second = read_cell_value(r, c.rel.family, c.keep_0x200);
        EXPECT_EQ(second.data_type, 32u);
        EXPECT_EQ(second.point, Vector3{});
      }
      return first;
    });
    c.check(v);
  }
}

// A string count of 40000 bytes far exceeds the single byte that follows, so no text is read and
// the reader latches a message naming the count instead of reading past the data.
TEST(TableCellValue, ValueStringCountBeyondTheDataReadsNothing) {
  // Built and opened by hand rather than through read_piece so that the reader is still available
  // to first_message after the read.
  const BuiltRecord rec = entity_record(kAc1018.family, kAc1018.release, kTypeAcadTable, 0x2A, {},
                                        [](Body& b) { b.bl(4).bl(40000).rc('a'); });
  OpenedEntity e = open_entity(rec, kAc1018);
  const CellValue v = read_cell_value(e.record.reader, kAc1018.family, true);
  EXPECT_EQ(v.text, "");
  EXPECT_TRUE(first_message(e.record.reader).find("Invalid DWG array count 40000") !=
              std::string::npos)
      << first_message(e.record.reader);
}

// ---- Content formats and cell styles

void write_content_format(Body& b, double height) {
  // Fields in the order read_content_format takes them: override flags, property flags, value data
  // type, unit type, format string, rotation, block scale, alignment, colour, text style handle
  // and text height. Only the height varies between calls.
  b.bl(1).bl(2).bl(4).bl(0).t("%.2f").bd(0.5).bd(2).bl(5).cmc(0, kRed).h(0x33).bd(height);
}

void write_border(Body& b, std::uint32_t edge, std::int16_t weight, std::uint32_t visible) {
  // One border entry of a cell style: edge bits, flags 3, line style 2, a colour, the line weight
  // as a BL, line type handle 0x44, visibility and a double-line spacing of 0.25.
  b.bl(edge).bl(3).bl(2).cmc(0, kRed).bl(static_cast<std::uint16_t>(weight)).h(0x44).bl(visible);
  b.bd(0.25);
}

// The head of a present cell style up to the margin flags: type, data flags, the two flag words,
// background, layout and content format.
void write_style_head(Body& b, std::uint32_t type, std::uint32_t background) {
  // Type, data flags BS 1 (nonzero, so the style is present), override flags 7, merge flags 8,
  // background colour and content layout 2.
  b.bl(type).bs(1).bl(7).bl(8).cmc(0, background).bl(2);
  write_content_format(b, 0.3);
}

TEST(TableCellStyle, DataFlagsZeroReadsTwoFieldsAndGivesNone) {
  // Data flags 0 end the style right after the type BL and the data-flags BS, and the result is
  // none.
  const auto style =
      read_piece(kAc1018, [](Body& b) { b.bl(3).bs(0); },
                 [](DwgMergedReader& r) { return read_table_cell_style(r); });
  EXPECT_FALSE(style.has_value());
}

TEST(TableCellStyle, FieldsMarginsAndBorders) {
  for (const Release rel : {kAc1018, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    // Margin flags 0: the defaults stay. Borders: edge 3 and 64 are only their edge; edge 4 twice
    // (the second wins); edge 16 twice (both kept); edge 1.
    const auto style = read_piece(
        rel,
        [](Body& b) {
          write_style_head(b, 9, kByBlock);
          // Margin flags 0, then a count of 7 border entries: the first two carry only an edge
          // word, the other five are full entries.
          b.bs(0).bl(7);
          b.bl(3).bl(64);
          write_border(b, 4, 30, 1);
          write_border(b, 4, -2, 0);
          write_border(b, 16, 13, 1);
          write_border(b, 16, 18, 1);
          write_border(b, 1, -1, 1);
        },
        [](DwgMergedReader& r) { return read_table_cell_style(r); });
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(style->style_type, 1u);  // 9 is out of range
    EXPECT_EQ(style->property_override_flags, 7u);
    EXPECT_EQ(style->merge_flags, 8u);
    // Every head field matches the second read below except the background colour, so by-block
    // here leaves background_filled false where index 1 sets it.
    EXPECT_FALSE(style->background_filled);
    EXPECT_EQ(style->content_layout, 2u);
    EXPECT_EQ(style->format.value_format_string, "%.2f");
    EXPECT_EQ(style->format.text_style_handle, Handle(0x33));
    EXPECT_EQ(style->format.text_height, 0.3);
    EXPECT_EQ(style->format.content_color, Color::index(1));
    EXPECT_EQ(style->format.alignment, 5u);
    // With margin flags 0 the first four margins keep 0.06 and the last two stay 0.
    EXPECT_EQ(style->margins, (std::array<double, 6>{0.06, 0.06, 0.06, 0.06, 0.0, 0.0}));
    // Only edges 1, 4 and 16 reach the mask; edges 3 and 64 were read as bare edge words and add
    // nothing.
    EXPECT_EQ(style->border_edge_mask, 1u | 4u | 16u);
    // Edge 4 lands in borders[2]; its second entry (weight -2, visibility 0) overwrites the first,
    // and weight -2 reads as by-block.
    const CellBorder& bottom = style->borders[2];
    EXPECT_EQ(bottom.line_weight, LineWeight::by_block());
    EXPECT_FALSE(bottom.visible);
    EXPECT_EQ(bottom.line_style, 2);
    EXPECT_EQ(bottom.flags, 3u);
    EXPECT_EQ(bottom.line_type_handle, Handle(0x44));
    EXPECT_EQ(bottom.double_line_spacing, 0.25);
    // Edge 1 lands in borders[0]; borders[1] was never written and keeps its default.
    EXPECT_TRUE(style->borders[0].visible);
    EXPECT_FALSE(style->borders[1].visible);  // untouched default
    // Each edge-16 entry is appended to extra_borders instead of overwriting, so both stay and the
    // second carries weight 18.
    ASSERT_EQ(style->extra_borders.size(), 2u);
    EXPECT_EQ(style->extra_borders[1].edge, 16u);
    EXPECT_EQ(style->extra_borders[1].border.line_weight, LineWeight::width(18));
  }
  // Margin flags with bit 0 read six margins; a filled background.
  const auto style = read_piece(
      kAc1018,
      [](Body& b) {
        write_style_head(b, 3, kRed);
        // Margin flags with bit 0 set read six BD margins in order, then a border count of 0.
        b.bs(1).bd(1).bd(2).bd(3).bd(4).bd(5).bd(6).bl(0);
      },
      [](DwgMergedReader& r) { return read_table_cell_style(r); });
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->style_type, 3u);
  EXPECT_TRUE(style->background_filled);
  EXPECT_EQ(style->margins, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
}

// ---- Table content

void write_no_style(Body& b) { b.bl(1).bs(0); }

void write_geometry(Body& b, double first) {
  // Ten doubles and a BL of flags; the checks expect the first three as first_point and extents[3]
  // to be the tenth double (first + 9).
  for (int k = 0; k < 10; ++k) b.bd(first + k);
  b.bl(9);
}

// One column and one row of two cells. The first cell: two contents (a value with a content
// format, a type-3 content with one attribute) and three geometries; the second: linked data and
// no contents.
void write_content(Body& b) {
  b.t("T").t("about");
  b.bl(1);  // columns
  // Column: name "A", custom data value 11, one custom data item named "key" holding a long value,
  // then no style, style id 12 and width 3.5.
  b.t("A").bl(11).bl(1).t("key");
  write_long_value(b, 5);
  write_no_style(b);
  b.bl(12).bd(3.5);
  b.bl(1);  // rows
  b.bl(2);  // cells
  b.bl(0x21).t("tip").bl(0).bl(0).bl(2);  // has-linked-data 2: nothing follows
  // Two contents follow for the first cell.
  b.bl(2);
  b.bl(1);
  // First content: type 1 and a long value, then a BL 0 and a BS 256, after which a content format
  // with height 0.4 is read.
  write_long_value(b, 42);
  b.bl(0).bs(256);
  write_content_format(b, 0.4);
  // Second content: type 3, which reads back as content_type 0, with one attribute (handle 0x61,
  // text "attr", index 2), then a BS 0 after which no content format is read, so the format keeps
  // its default height of 0.18.
  b.bl(3).bl(1).h(0x61).t("attr").bl(2).bs(0);
  write_no_style(b);
  // Cell style id 13, a BL 5 the checks leave alone, geometry flags 6, two doubles (width 1.5),
  // geometry handle 0x70 and a geometry count of 3.
  b.bl(13).bl(5).bl(6).bd(1.5).bd(2.5).h(0x70).bl(3);
  // Three geometries starting at 0, 100 and 200; the checks expect the first content and the cell
  // to point at the first and the second content at the second.
  write_geometry(b, 0);
  write_geometry(b, 100);
  write_geometry(b, 200);
  // Second cell: flags 0, empty tooltip, two BLs, has-linked-data 1 with data link handle 0x80,
  // linked row count 7, a BL 8, linked value 9 and a content count of 0.
  b.bl(0).t("").bl(0).bl(0).bl(1).h(0x80).bl(7).bl(8).bl(9).bl(0);
  write_no_style(b);
  b.bl(0).bl(0);
  // The row's custom data value 14 with zero items, then no style, style id 15 and height 0.75.
  b.bl(14).bl(0);  // row custom data value, no items
  write_no_style(b);
  b.bl(15).bd(0.75);
  b.bl(1).h(0x90);  // field references
  write_no_style(b);
  // One merged range of four BLs; the negative bounds -1 and -7 read as 0, giving {0, 2, 5, 0}.
  b.bl(1).bl(static_cast<std::uint32_t>(-1)).bl(2).bl(5).bl(static_cast<std::uint32_t>(-7));
  b.h(0x99);
}

TEST(TableContent, EmptyContentReadsExactlyItsFixedFields) {
  const auto d = read_piece(
      kAc1018,
      [](Body& b) {
        // Name, description, then zero counts for columns, rows and field references, no style,
        // zero merged ranges and the style handle.
        b.t("name").t("desc").bl(0).bl(0).bl(0);
        write_no_style(b);
        b.bl(0).h(0x55);
      },
      [](DwgMergedReader& r) { return read_table_content(r, kAc1018.family); });
  EXPECT_EQ(d.name, "name");
  EXPECT_EQ(d.description, "desc");
  EXPECT_TRUE(d.columns.empty() && d.rows.empty() && d.merged_ranges.empty());
  EXPECT_FALSE(d.table_cell_style.has_value());
  EXPECT_EQ(d.table_style_handle, Handle(0x55));
}

TEST(TableContent, ColumnsRowsCellsContentsAndRanges) {
  for (const Release rel : {kAc1018, kAc1021, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    // The same body under three families works because write_long_value adapts each value to
    // AC1021 and later.
    const auto d = read_piece(rel, write_content,
                              [&](DwgMergedReader& r) { return read_table_content(r, rel.family); });
    ASSERT_EQ(d.columns.size(), 1u);
    const TableColumn& column = d.columns[0];
    EXPECT_EQ(column.name, "A");
    EXPECT_EQ(column.custom_data_value, 11u);
    ASSERT_EQ(column.custom_data.size(), 1u);
    EXPECT_EQ(column.custom_data[0].name, "key");
    EXPECT_EQ(column.custom_data[0].value.number, 5.0);
    EXPECT_EQ(column.cell_style_id, 12u);
    EXPECT_EQ(column.width, 3.5);
    ASSERT_EQ(d.rows.size(), 1u);
    const TableRow& row = d.rows[0];
    EXPECT_EQ(row.custom_data_value, 14u);
    EXPECT_EQ(row.cell_style_id, 15u);
    EXPECT_EQ(row.height, 0.75);
    ASSERT_EQ(row.cells.size(), 2u);

    const TableCell& cell = row.cells[0];
    EXPECT_EQ(cell.cell_flags, 0x21u);
    EXPECT_EQ(cell.tooltip, "tip");
    // Has-linked-data 2 counts as false, and no data link handle is read.
    EXPECT_FALSE(cell.has_linked_data);
    EXPECT_FALSE(cell.data_link_handle.has_value());
    ASSERT_EQ(cell.contents.size(), 2u);
    const CellContent& value = cell.contents[0];
    EXPECT_EQ(value.content_type, 1);
    EXPECT_EQ(value.value.number, 42.0);
    EXPECT_EQ(value.format.text_height, 0.4);
    EXPECT_EQ(value.format.text_style_handle, Handle(0x33));
    const CellContent& other = cell.contents[1];
    EXPECT_EQ(other.content_type, 0);
    ASSERT_EQ(other.attributes.size(), 1u);
    EXPECT_EQ(other.attributes[0].attribute_definition_handle, Handle(0x61));
    EXPECT_EQ(other.attributes[0].value, "attr");
    EXPECT_EQ(other.attributes[0].index, 2u);
    EXPECT_EQ(other.format.text_height, 0.18);  // no content format
    EXPECT_EQ(cell.cell_style_id, 13u);
    EXPECT_EQ(cell.geometry_flags, 6u);
    EXPECT_EQ(cell.geometry_width, 1.5);
    EXPECT_EQ(cell.geometry_handle, Handle(0x70));
    EXPECT_EQ(cell.geometry_count, 3u);
    ASSERT_EQ(cell.geometries.size(), 3u);
    EXPECT_EQ(cell.geometries[2].first_point, (Vector3{200, 201, 202}));
    EXPECT_EQ(cell.geometries[2].extents[3], 209.0);
    EXPECT_EQ(cell.geometries[2].flags, 9u);
    ASSERT_TRUE(value.geometry && other.geometry && cell.geometry);
    EXPECT_EQ(value.geometry->first_point.x, 0.0);
    EXPECT_EQ(other.geometry->first_point.x, 100.0);
    EXPECT_EQ(cell.geometry->first_point.x, 0.0);

    const TableCell& linked = row.cells[1];
    EXPECT_TRUE(linked.has_linked_data);
    EXPECT_EQ(linked.data_link_handle, Handle(0x80));
    EXPECT_EQ(linked.linked_row_count, 7u);
    EXPECT_EQ(linked.linked_value, 9u);
    EXPECT_TRUE(linked.contents.empty());
    EXPECT_FALSE(linked.geometry.has_value());

    EXPECT_EQ(d.field_references, std::vector<Handle>{Handle(0x90)});
    EXPECT_EQ(d.merged_ranges, (std::vector<CellRange>{{0, 2, 5, 0}}));
    EXPECT_EQ(d.table_style_handle, Handle(0x99));
  }
}

TEST(TableContent, EveryCutLatches) {
  // Hands the full table-content body and its reader to expect_every_cut_latches for AC1018.
  expect_every_cut_latches(kAc1018, kTypeAcadTable, write_content,
                           [](DwgMergedReader& r) { return read_table_content(r, kAc1018.family); });
}

// ---- ACAD_TABLE

void write_insert(Body& b) {
  // The insert head differs by family: AC15 and later write the scale as BB code 3 with no
  // doubles, older families three BD scale factors. Both end with rotation, extrusion, a false bit
  // and block header handle 0x20.
  if (b.family() >= DwgVersion::AC15) {
    b.bd3({1, 2, 0}).bb(3).bd(0).bd3({0, 0, 1}).b(false).h(0x20);
  } else {
    b.bd3({1, 2, 0}).bd(1).bd(1).bd(1).bd(0).bd3({0, 0, 1}).b(false).h(0x20);
  }
}

// Four false bits: no table overrides and none of the three border override groups, so all four
// optionals stay empty.
void write_no_overrides(Body& b) { b.b(false).b(false).b(false).b(false); }

template <class Write>
DwgTableData read_table_record(Release rel, Write write) {
  return read_piece(
      rel,
      [&](Body& b) {
        // Prepends the insert head so each case writes only the table part after it.
        write_insert(b);
        write(b);
      },
      [&](DwgMergedReader& r) { return read_table(r, rel.family, rel.release); });
}

TEST(AcadTable, OlderLayoutWithoutColumnsHasRowsAndNoCells) {
  for (const Release rel : {kAc1014, kAc1015, kAc1018, kAc1021}) {
    SCOPED_TRACE(rel.release.name());
    const auto d = read_table_record(rel, [](Body& b) {
      // Value flags 0xFFFF read as a signed -1, then direction, zero columns, five rows and five
      // row heights; with no columns no cell is read, yet the five rows still exist.
      b.bs(0xFFFF).bd3({1, 0, 0}).bl(0).bl(5);
      for (int k = 0; k < 5; ++k) b.bd(k + 1);
      b.h(0x30);
      write_no_overrides(b);
    });
    EXPECT_EQ(d.block_reference.block_header_handle, Handle(0x20));
    EXPECT_EQ(d.table_value_flags, -1);
    EXPECT_TRUE(d.content.columns.empty());
    ASSERT_EQ(d.content.rows.size(), 5u);
    EXPECT_EQ(d.content.rows[4].height, 5.0);
    EXPECT_TRUE(d.content.rows[4].cells.empty());
    EXPECT_EQ(d.content.table_style_handle, Handle(0x30));
    EXPECT_FALSE(d.table_overrides || d.border_colors || d.border_line_weights ||
                 d.border_visibility);
  }
}

TEST(AcadTable, CellProductBeyondTheRecordReadsNoGrid) {
  const BuiltRecord rec =
      entity_record(kAc1018.family, kAc1018.release, kTypeAcadTable, 0x2A, {}, [](Body& b) {
        write_insert(b);
        // 3000 columns by 3000 rows give 9000000 cells, far more than the 600 bytes that follow,
        // so no columns or rows are kept, no overrides are read and the message names that
        // product.
        b.bs(0).bd3({1, 0, 0}).bl(3000).bl(3000);
        for (int k = 0; k < 600; ++k) b.rc(0xFF);
      });
  OpenedEntity e = open_entity(rec, kAc1018);
  const DwgTableData d = read_table(e.record.reader, kAc1018.family, kAc1018.release);
  EXPECT_TRUE(d.content.columns.empty() && d.content.rows.empty());
  EXPECT_FALSE(d.table_overrides.has_value());
  EXPECT_TRUE(first_message(e.record.reader)
                  .starts_with("Parse error: Invalid DWG array count 9000000"))
      << first_message(e.record.reader);
}

// Two columns, one row: a text cell with a border override, then a block cell with an attribute.
void write_two_cells(Body& b, bool text_handle, bool ac1021) {
  // Flags 0, direction, two columns, one row, column widths 4 and 6, row height 0.5 and style
  // handle 0x30.
  b.bs(0).bd3({1, 0, 0}).bl(2).bl(1).bd(4).bd(6).bd(0.5).h(0x30);
  // Text cell.
  b.bs(1).rc(3).b(true).b(false).bl(2).bl(1).bd(0.1).h(text_handle ? 0x40 : 0);
  // A text cell with a zero handle carries its text inline only before AC1021; from AC1021 its
  // content arrives as a value after the override instead.
  if (!text_handle && !ac1021) b.t("hello");
  // Override present with flags 0x4400, virtual edge 9, then line weight 25 and visibility BS 0,
  // which the checks expect in borders[0] as visible.
  b.b(true).bl(0x4400).rc(9).bs(25).bs(0);
  if (ac1021) {
    // From AC1021 every cell ends with a BL (legacy_extra) and a value.
    b.bl(77);
    write_long_value(b, 8);
  }
  // Block cell.
  b.bs(2).rc(0).b(false).b(true).bl(0).bl(0).bd(0).h(0x50).bd(2).b(true).bs(1).h(0x51).bs(3);
  b.t("attr");
  b.b(false);
  if (ac1021) {
    b.bl(0);
    write_long_value(b, 9);
  }
}

TEST(AcadTable, OlderLayoutCells) {
  for (const Release rel : {kAc1015, kAc1018, kAc1021}) {
    SCOPED_TRACE(rel.release.name());
    const bool ac1021 = rel.family == DwgVersion::AC21;
    const auto d = read_table_record(rel, [&](Body& b) {
      write_two_cells(b, false, ac1021);
      write_no_overrides(b);
    });
    ASSERT_EQ(d.content.columns.size(), 2u);
    EXPECT_EQ(d.content.columns[1].width, 6.0);
    ASSERT_EQ(d.content.rows.size(), 1u);
    ASSERT_EQ(d.content.rows[0].cells.size(), 2u);
    const TableCell& text = d.content.rows[0].cells[0];
    EXPECT_EQ(text.cell_type, 1);
    EXPECT_EQ(text.edge_flags, 3);
    EXPECT_TRUE(text.merged_value);
    EXPECT_EQ(text.merged_width, 2);
    EXPECT_EQ(text.merged_height, 1);
    EXPECT_FALSE(text.cell_handle.has_value());
    EXPECT_EQ(text.virtual_edge, 9);
    ASSERT_TRUE(text.cell_style.has_value());
    EXPECT_EQ(text.cell_style->legacy_marker, 1);
    EXPECT_EQ(text.cell_style->property_override_flags, 0x4400u);
    EXPECT_EQ(text.cell_style->merge_flags, 0u);
    EXPECT_EQ(text.cell_style->borders[0].line_weight, LineWeight::width(25));
    EXPECT_TRUE(text.cell_style->borders[0].visible);
    const TableCell& block = d.content.rows[0].cells[1];
    EXPECT_EQ(block.cell_type, 2);
    EXPECT_EQ(block.block_scale, 2.0);
    EXPECT_FALSE(block.cell_style.has_value());
    ASSERT_FALSE(block.contents.empty());
    const CellContent& content = block.contents[0];
    EXPECT_EQ(content.content_type, 4);
    EXPECT_EQ(content.block_record_handle, Handle(0x50));
    ASSERT_EQ(content.attributes.size(), 1u);
    EXPECT_EQ(content.attributes[0].attribute_definition_handle, Handle(0x51));
    EXPECT_EQ(content.attributes[0].index, 3u);
    EXPECT_EQ(content.attributes[0].value, "attr");
    if (ac1021) {
      // No text before the override; a BL and a value after it.
      ASSERT_EQ(text.contents.size(), 1u);
      EXPECT_EQ(text.legacy_extra, 77);
      EXPECT_EQ(text.contents[0].value.number, 8.0);
      ASSERT_EQ(block.contents.size(), 2u);
      EXPECT_EQ(block.contents[1].value.number, 9.0);
    } else {
      ASSERT_EQ(text.contents.size(), 1u);
      EXPECT_EQ(text.contents[0].content_type, 1);
      EXPECT_EQ(text.contents[0].value.data_type, 4u);
      EXPECT_EQ(text.contents[0].value.text, "hello");
      EXPECT_EQ(text.contents[0].value.value_string, "hello");
      EXPECT_EQ(block.contents.size(), 1u);
    }
  }
  // A text cell with a handle carries no text.
  const auto d = read_table_record(kAc1018, [](Body& b) {
    write_two_cells(b, true, false);
    write_no_overrides(b);
  });
  const TableCell& text = d.content.rows.at(0).cells.at(0);
  EXPECT_EQ(text.cell_handle, Handle(0x40));
  EXPECT_TRUE(text.contents.empty());
}

TEST(AcadTable, CellOverrideFieldsInFlagOrder) {
  const auto d = read_table_record(kAc1018, [](Body& b) {
    // A one-by-one grid; the single cell is type 0, so it reads no text before its override.
    b.bs(0).bd3({1, 0, 0}).bl(1).bl(1).bd(1).bd(1).h(0x30);
    b.bs(0).rc(0).b(false).b(false).bl(0).bl(0).bd(0).h(0);
    // Alignment, fill none, background, content colour, text style, height, top colour, right
    // line weight and visibility.
    b.b(true).bl(0x3F | 0x40 | 0x800).rc(0).bs(7).b(true).cmc(1, kRed).cmc(2, kByBlock).h(0x33);
    // Right border weight -3 reads as the default weight, and visibility BS 1 reads as not
    // visible.
    b.bd(0.4).cmc(3, kRed).bs(static_cast<std::uint16_t>(-3)).bs(1);
    write_no_overrides(b);
  });
  const TableCell& cell = d.content.rows.at(0).cells.at(0);
  ASSERT_TRUE(cell.cell_style.has_value());
  const CellStyle& s = *cell.cell_style;
  EXPECT_TRUE(cell.contents.empty());  // type 0 reads no text
  EXPECT_EQ(s.merge_flags, 0x10u | 0x20u | 0x40u | 0x80u | 0x200u);
  EXPECT_EQ(s.format.alignment, 7u);
  // The fill-none bit is true, so background_filled stays false even though a background colour
  // follows it.
  EXPECT_FALSE(s.background_filled);
  EXPECT_EQ(s.background_color, Color::index(1));
  EXPECT_EQ(s.format.content_color, Color::by_block());
  EXPECT_EQ(s.format.text_style_handle, Handle(0x33));
  EXPECT_EQ(s.format.text_height, 0.4);
  EXPECT_EQ(s.borders[0].color, Color::index(1));
  EXPECT_EQ(s.borders[1].line_weight, LineWeight::default_weight());
  EXPECT_FALSE(s.borders[1].visible);
}

TEST(AcadTable, TableLevelOverrides) {
  const auto d = read_table_record(kAc1018, [](Body& b) {
    b.bs(0).bd3({1, 0, 0}).bl(0).bl(0).h(0x30);
    // Header suppressed, flow direction, vertical margin, two row text colours (title, data),
    // the data row's fill none, a text style and a text height.
    const std::uint32_t mask = 2 | 4 | 16 | (1u << 5) | (1u << 7) | (1u << 10) | (1u << 18) |
                               (1u << 22);
    // Each set mask bit reads its field in order; the row-colour, fill and text groups give one
    // entry per set bit among title, header and data row.
    b.b(true).bl(mask).b(true).bs(2).bd(0.3).cmc(1, kRed).cmc(2, kByBlock).b(true).h(0x33);
    b.bd(0.2);
    // Border colour group: mask 0x5 has two set bits, so two colours follow.
    b.b(true).bl(0x5).cmc(1, kRed).cmc(1, kByBlock);
    // Line weight group: one set bit, one BS weight of 50.
    b.b(true).bl(0x20000).bs(50);
    // Visibility group: two set bits, BS 0 then BS 1.
    b.b(true).bl(0x3).bs(0).bs(1);
  });
  ASSERT_TRUE(d.table_overrides.has_value());
  const DwgTableOverrides& o = *d.table_overrides;
  EXPECT_FALSE(o.title_suppressed.has_value());
  EXPECT_EQ(o.header_suppressed, true);
  EXPECT_EQ(o.flow_direction, 2);
  EXPECT_FALSE(o.horizontal_cell_margin.has_value());
  EXPECT_EQ(o.vertical_cell_margin, 0.3);
  EXPECT_EQ(o.row_text_colors, (std::vector<Color>{Color::index(1), Color::by_block()}));
  EXPECT_EQ(o.fill_none, std::vector<bool>{true});
  EXPECT_EQ(o.text_style_handles, std::vector<Handle>{Handle(0x33)});
  EXPECT_EQ(o.text_heights, std::vector<double>{0.2});
  ASSERT_TRUE(d.border_colors && d.border_line_weights && d.border_visibility);
  EXPECT_EQ(d.border_colors->values.size(), 2u);
  EXPECT_EQ(d.border_line_weights->values, std::vector<LineWeight>{LineWeight::width(50)});
  // Visible when nonzero, unlike a cell's border override.
  EXPECT_EQ(d.border_visibility->values, (std::vector<bool>{false, true}));
}

void write_empty_content(Body& b) {
  // Empty name and description, zero counts, no style, no merged ranges and style handle 0x55.
  b.t("").t("").bl(0).bl(0).bl(0);
  write_no_style(b);
  b.bl(0).h(0x55);
}

TEST(AcadTable, NewerLayout) {
  struct Case {
    Release rel;
    std::uint32_t has_break;
  };
  for (const Case c : {Case{kAc1024, 1}, Case{kAc1032, 2}}) {
    SCOPED_TRACE(c.rel.release.name());
    const auto d = read_table_record(c.rel, [&](Body& b) {
      // Leading byte, handle and long, kept as read; a layout flag written as a bit reads back as
      // 1, written as a BL as 300.
      b.rc(4).h(0x66).bl(9);
      if (c.rel.release < DxfVersion::AC1027) {
        b.b(true);
      } else {
        b.bl(300);
      }
      write_empty_content(b);
      // Trailing short, horizontal direction, then the has-break word: 1 reads the break block,
      // while 2 reads nothing and leaves the break fields at their defaults.
      b.bs(12).bd3({0, 1, 0}).bl(c.has_break);
      if (c.has_break == 1) {
        // Break options 3, flow direction 2, spacing 0.5, two BLs, one break height with its
        // position and height 7, then a BL.
        b.bl(3).bl(2).bd(0.5).bl(0).bl(0).bl(1).bd3({1, 1, 0}).bd(7).bl(1);
      }
      // Row ranges follow either way: one range with a position, first row 0 and last row 4.
      b.bl(1).bd3({2, 2, 0}).bl(0).bl(4);
    });
    EXPECT_EQ(d.leading_byte, 4);
    EXPECT_EQ(d.leading_handle, Handle(0x66));
    EXPECT_EQ(d.leading_long, 9);
    EXPECT_EQ(d.layout_flag, c.has_break == 1 ? 1 : 300);
    EXPECT_EQ(d.content.table_style_handle, Handle(0x55));
    EXPECT_EQ(d.trailing_short, 12);
    EXPECT_EQ(d.horizontal_direction, (Vector3{0, 1, 0}));
    if (c.has_break == 1) {
      EXPECT_EQ(d.break_options, 3);
      EXPECT_EQ(d.break_flow_direction, 2);
      EXPECT_EQ(d.break_spacing, 0.5);
      ASSERT_EQ(d.break_heights.size(), 1u);
      EXPECT_EQ(d.break_heights[0].height, 7.0);
    } else {
      EXPECT_EQ(d.break_flow_direction, 0);
      EXPECT_TRUE(d.break_heights.empty());
    }
    ASSERT_EQ(d.break_row_ranges.size(), 1u);
    EXPECT_EQ(d.break_row_ranges[0].last_row, 4);
  }
}

TEST(AcadTable, EveryCutLatches) {
  for (const Release rel : {kAc1018, kAc1021}) {
    expect_every_cut_latches(
        rel, kTypeAcadTable,
        [&](Body& b) {
          write_insert(b);
          write_two_cells(b, false, rel.family == DwgVersion::AC21);
          // Table overrides with mask 0x7: title and header suppression bits and a flow direction
          // of 1.
          b.b(true).bl(0x7).b(true).b(false).bs(1);
          // No border colour, line weight or visibility groups.
          b.b(false).b(false).b(false);
        },
        [&](DwgMergedReader& r) { return read_table(r, rel.family, rel.release); });
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
