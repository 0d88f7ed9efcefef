/*
 * Tests for the TABLECONTENT readers, built on DXF text assembled with dxf_text. read_block hands
 * a stream-level block reader the body of one block and can report the text of the pair left after
 * it, which shows whether a closing marker was consumed or a code 0 given back. read_content runs
 * the whole object reader on the pairs that follow a record's (0, name) pair. The tests go from
 * single cell values up to whole tables, then bounded counts and a scan of every TABLECONTENT
 * record in the corpus.
 */
#include "draftkit/io/dxf/reader/tables/content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// read_one supplies a SectionReader while the block readers take its XDataRecorder, so the lambda
// passes r.stream(); capturing by reference is fine because read_one calls it before returning.
template <class Read>
auto read_block(std::string text, Read read, std::string* next_name = nullptr) {
  return test::read_one(
      std::move(text), [&](SectionReader& r) { return read(r.stream()); }, next_name);
}

// The text is the record body only; no (0, "TABLECONTENT") pair precedes it.
Table read_content(std::string text) {
  return test::read_one(std::move(text), [](SectionReader& r) { return read_table_content_object(r); });
}

TEST(TableValue, CellValueCodes) {
  struct Case {
    const char* name;
    std::string text;
    void (*check)(const CellValue&);
  };
  // Texts from codes 1 and 2 join in order. A 94 of 12 read before a 302 keeps that value string
  // out, but one read after does not remove it. A later number code that cannot be read, or a 91
  // past 32 bits, leaves number at 0 rather than the earlier value. Hex across 310 and 311 forms
  // one byte list with the odd trailing digit and the ZZ pair dropped, and handle 0 reads as none.
  const Case cases[] = {
      {"texts append", dxf_text({{1, "ab"}, {2, "cd"}}),
       [](const CellValue& v) { EXPECT_EQ(v.text, "abcd"); }},
      {"unit type 12 keeps the value string out", dxf_text({{94, "12"}, {302, "s"}}),
       [](const CellValue& v) { EXPECT_EQ(v.value_string, ""); }},
      {"value string before the unit type", dxf_text({{302, "s"}, {94, "12"}}),
       [](const CellValue& v) { EXPECT_EQ(v.value_string, "s"); }},
      {"integer number", dxf_text({{91, "7"}}), [](const CellValue& v) { EXPECT_EQ(v.number, 7.0); }},
      {"integer past 32 bits", dxf_text({{140, "2"}, {91, "3000000000"}}),
       [](const CellValue& v) { EXPECT_EQ(v.number, 0.0); }},
      {"unreadable real", dxf_text({{91, "2"}, {140, "abc"}}),
       [](const CellValue& v) { EXPECT_EQ(v.number, 0.0); }},
      {"types outside the one-bit values", dxf_text({{90, "3"}, {94, "64"}}),
       [](const CellValue& v) {
         // The raw codes are kept as read; 3 has two bits set and 64 is past the unit range, so
         // both checked types fall to 0.
         EXPECT_EQ(v.raw_data_type, 3u);
         EXPECT_EQ(v.data_type, 0u);
         EXPECT_EQ(v.raw_unit_type, 64u);
         EXPECT_EQ(v.unit_type, 0);
       }},
      {"one-bit types", dxf_text({{90, "512"}, {94, "32"}}),
       [](const CellValue& v) {
         // 512 and 32 are the largest one-bit values each helper accepts.
         EXPECT_EQ(v.data_type, 512u);
         EXPECT_EQ(v.unit_type, 32);
       }},
      {"bytes, odd digit dropped", dxf_text({{310, "0A0B0"}, {311, "ZZff"}}),
       [](const CellValue& v) { EXPECT_EQ(v.bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF})); }},
      {"handle zero is none", dxf_text({{330, "0"}}),
       [](const CellValue& v) { EXPECT_FALSE(v.handle.has_value()); }},
      {"data codes apply whatever the flags", dxf_text({{93, "1"}, {140, "2.5"}, {11, "4"}}),
       [](const CellValue& v) {
         // A 93 of 1 does not keep the number or point codes from being applied.
         EXPECT_EQ(v.number, 2.5);
         EXPECT_EQ(v.point.x, 4.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string next;
    // Every case ends in the same 304 and (1, "after") so that next shows the 304 was consumed and
    // nothing past it.
    const CellValue value =
        read_block(c.text + dxf_text({{304, "x"}, {1, "after"}}), read_table_cell_value, &next);
    c.check(value);
    EXPECT_EQ(next, "after");  // the 304 is consumed and ends the value
  }
}

TEST(TableValue, DataMapAndContentFormat) {
  const auto map = read_block(dxf_text({{300, "K1"},
                                        {301, "DATAMAP_VALUE"},
                                        {91, "5"},
                                        {304, "x"},
                                        {301, "DATAMAP_VALUE"},
                                        {304, "x"},
                                        {309, "DATAMAP_END"}}),
                              read_table_data_map);
  // The second entry has no 300 before its value, so its name stays empty.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].name, "K1");
  EXPECT_EQ(map[0].value.number, 5.0);
  EXPECT_EQ(map[1].name, "");

  struct Case {
    std::string text;
    double block_scale;
    double text_height;
    Color color;
  };
  // Unreadable 140 and 144 keep block scale 1.0 and text height 0.18; a 62 of 300 is expected to
  // read as index 7, -5 as index 5, and a non-number as by-block.
  const Case cases[] = {
      {dxf_text({{140, "abc"}, {144, "abc"}, {62, "300"}}), 1.0, 0.18, Color::index(7)},
      {dxf_text({{140, "2"}, {144, "0.5"}, {62, "-5"}}), 2.0, 0.5, Color::index(5)},
      {dxf_text({{62, "x"}}), 1.0, 0.18, Color::by_block()},
  };
  for (const Case& c : cases) {
    std::string next;
    const CellContent content = read_block(
        c.text + dxf_text({{309, "CONTENTFORMAT_END"}, {1, "after"}}), read_table_content_format, &next);
    EXPECT_EQ(content.format.block_scale, c.block_scale) << c.text;
    EXPECT_EQ(content.format.text_height, c.text_height) << c.text;
    EXPECT_EQ(content.format.content_color, c.color) << c.text;
    EXPECT_EQ(next, "after");
  }
}

// The closing TABLEFORMAT_END is added here so each body lists only its fields.
std::optional<CellStyle> read_format(std::string body) {
  return read_block(body + dxf_text({{309, "TABLEFORMAT_END"}}), read_table_format);
}

TEST(TableValue, TableFormat) {
  // Without a 170, or with a 170 of 0, the block yields no style even though it set a colour.
  EXPECT_FALSE(read_format(dxf_text({{62, "1"}, {90, "2"}})).has_value());
  EXPECT_FALSE(read_format(dxf_text({{170, "0"}, {62, "1"}})).has_value());

  // The first GRIDFORMAT is expected to fill borders[1], keeping line weight by-layer when its 92
  // does not read. The one with edge 3 lands in extra_borders with a 92 of -2 as by-block and a 93
  // of 1 as hidden. The edge mask reads 3 after edges 2 and 3, and the seventh margin 40 is not
  // kept.
  const auto style = read_format(dxf_text({
      {170, "1"},         {62, "1"},          {90, "258"},       {93, "0"},
      {95, "2"},          {302, "GRIDFORMAT"}, {62, "1"},        {92, "abc"},
      {91, "65538"},      {309, "GRIDFORMAT_END"},
      {95, "3"},          {302, "GRIDFORMAT"}, {92, "-2"},       {93, "1"},
      {309, "GRIDFORMAT_END"},
      {301, "MARGIN"},    {40, "1"},          {40, "2"},         {40, "3"},
      {40, "4"},          {40, "5"},          {40, "6"},         {40, "7"},
      {309, "CELLMARGIN_END"},
      {300, "CONTENTFORMAT"}, {144, "0.3"},   {309, "CONTENTFORMAT_END"},
  }));
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->background_color, Color::index(1));
  EXPECT_TRUE(style->background_filled);
  EXPECT_EQ(style->style_type, 2u);
  EXPECT_EQ(style->content_layout, 0u);
  EXPECT_EQ(style->borders[1].color, Color::index(1));
  EXPECT_EQ(style->borders[1].line_weight, LineWeight::by_layer());
  EXPECT_EQ(style->borders[1].line_style, 2);
  EXPECT_EQ(style->border_edge_mask, 3u);
  ASSERT_EQ(style->extra_borders.size(), 1u);
  EXPECT_EQ(style->extra_borders[0].edge, 3u);
  EXPECT_EQ(style->extra_borders[0].border.line_weight, LineWeight::by_block());
  EXPECT_TRUE(style->extra_borders[0].border.hidden);
  EXPECT_EQ(style->margins, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(style->format.text_height, 0.3);

  // With two margins given, the rest keep their defaults 0.06, 0.06, 0 and 0; a 62 of 257 is
  // expected to leave the background unfilled and style type 1.
  const auto two = read_format(dxf_text({{170, "1"}, {301, "MARGIN"}, {40, "1"}, {40, "2"},
                                         {309, "CELLMARGIN_END"}, {62, "257"}}));
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->margins, (std::array<double, 6>{1, 2, 0.06, 0.06, 0, 0}));
  EXPECT_FALSE(two->background_filled);
  EXPECT_EQ(two->style_type, 1u);
}

// A code 0 inside nested blocks ends every one of them and is left for the next record.
TEST(TableValue, CodeZeroEndsEveryOpenBlock) {
  std::string next;
  // The 62 after the code 0 must not reach the style, and the 144 read before it must survive the
  // early end.
  const auto style = read_block(
      dxf_text({{170, "1"}, {300, "CONTENTFORMAT"}, {144, "0.3"}, {0, "NEXT"}, {62, "1"}}),
      read_table_format, &next);
  ASSERT_TRUE(style.has_value());
  EXPECT_EQ(style->format.text_height, 0.3);
  EXPECT_EQ(next, "NEXT");
}

// Wraps a column body in its opening pairs and TABLECOLUMN_END, as the object reader expects.
std::string column(std::string body) {
  return dxf_text({{300, "COLUMN"}, {1, "TABLECOLUMN_BEGIN"}}) + body +
         dxf_text({{309, "TABLECOLUMN_END"}});
}

TEST(TableContentObject, DeclaredCountsAndHandles) {
  const std::string linked = dxf_text({{100, "AcDbLinkedTableData"}, {90, "2"}});
  // One of the two declared columns read: the row count is not taken, so neither is the 92.
  const Table one_column =
      read_content(linked + column("") + dxf_text({{91, "0"}, {92, "1"}, {360, "1A"}}));
  EXPECT_EQ(one_column.columns.size(), 1u);
  EXPECT_TRUE(one_column.reference_handles.empty());

  // The 330 after AcDbLinkedData does not replace the owner 2F read first. The second column has
  // no 40 and is expected at width 2.5. The reference count 2 is used up by 1A and the handle 0,
  // which is dropped, so 1B is not kept.
  const Table table = read_content(
      dxf_text({{5, "10"}, {330, "2F"}, {100, "AcDbLinkedData"}, {330, "3F"}, {1, "N"}, {300, "D"}}) +
      linked + column(dxf_text({{40, "3.5"}, {90, "4"}})) + dxf_text({{91, "5"}}) + column("") +
      dxf_text({{91, "0"}, {90, "7"}, {92, "2"}, {360, "1A"}, {360, "0"}, {360, "1B"},
                {100, "AcDbTableContent"}, {340, "3C"}}));
  EXPECT_EQ(table.common.handle, Handle(0x10));
  EXPECT_EQ(table.common.owner_handle, Handle(0x2F));
  EXPECT_EQ(table.name, "N");
  EXPECT_EQ(table.description, "D");
  ASSERT_EQ(table.columns.size(), 2u);
  EXPECT_EQ(table.columns[0].width, 3.5);
  EXPECT_EQ(table.columns[0].cell_style_id, 4u);
  EXPECT_EQ(table.columns[1].width, 2.5);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.reference_handles, std::vector<Handle>{Handle(0x1A)});
  EXPECT_EQ(table.table_style_handle, Handle(0x3C));
}

// Wraps a row body in (301, "ROW") and TABLEROW_END.
std::string row(std::string body) {
  return dxf_text({{301, "ROW"}}) + body + dxf_text({{309, "TABLEROW_END"}});
}

TEST(TableContentObject, RowsCellsAndContents) {
  // Content type 258 is expected to read as 2, the 340 of 0 gives no field handle, and of the two
  // 301 values after the 330 only the later, V2, stays on the one attribute.
  const std::string content = dxf_text({
      {302, "CONTENT"},        {1, "CELLCONTENT_BEGIN"}, {90, "258"},   {340, "0"},
      {330, "1A"},             {301, "V1"},              {301, "V2"},   {92, "5"},
      {300, "VALUE"},          {1, "ab"},                {304, "x"},    {309, "CELLCONTENT_END"},
      {1, "FORMATTEDCELLCONTENT_BEGIN"}, {300, "CONTENTFORMAT"}, {62, "3"},
      {309, "CONTENTFORMAT_END"},        {309, "FORMATTEDCELLCONTENT_END"},
  });
  // The block content closes FORMATTEDCELLCONTENT without a begin pair, so the cell reader must
  // accept that marker alone.
  const std::string block_content = dxf_text({{302, "CONTENT"},
                                              {1, "CELLCONTENT_BEGIN"},
                                              {90, "4"},
                                              {340, "2B"},
                                              {309, "CELLCONTENT_END"},
                                              {309, "FORMATTEDCELLCONTENT_END"}});
  // The cell's 92 of 0 does not stop its geometries: each 10 starts one, so two are read, the 20
  // and 44 filling the current one.
  const std::string first_cell =
      dxf_text({{300, "CELL"}, {1, "LINKEDTABLEDATACELL_BEGIN"}, {90, "6"}, {300, "tip"}}) + content +
      dxf_text({{309, "LINKEDTABLEDATACELL_END"}, {1, "TABLECELL_BEGIN"}, {91, "8"}, {91, "9"},
                {92, "0"}, {10, "1"}, {20, "5"}, {10, "2"}, {44, "7"}, {309, "TABLECELL_END"}});
  const std::string second_cell =
      dxf_text({{300, "CELL"}, {1, "LINKEDTABLEDATACELL_BEGIN"}, {92, "1"}, {93, "3"}}) +
      block_content +
      dxf_text({{309, "LINKEDTABLEDATACELL_END"}, {1, "TABLEFORMAT_BEGIN"}, {170, "1"},
                {309, "TABLEFORMAT_END"}, {309, "TABLECELL_END"}});
  // The 40 of 9 in the linked part is replaced by the 0.5 in TABLEROW_BEGIN, and a row format
  // without 170 gives no row style.
  const std::string linked_row =
      dxf_text({{1, "LINKEDTABLEDATAROW_BEGIN"}, {40, "9"}}) + first_cell + second_cell +
      dxf_text({{309, "LINKEDTABLEDATAROW_END"}, {1, "TABLEROW_BEGIN"}, {40, "0.5"},
                {1, "TABLEFORMAT_BEGIN"}, {62, "1"}, {309, "TABLEFORMAT_END"}});
  const Table table = read_content(dxf_text({{100, "AcDbLinkedTableData"}, {90, "0"}, {91, "1"}}) +
                                   row(linked_row));
  ASSERT_EQ(table.rows.size(), 1u);
  const TableRow& r = table.rows[0];
  EXPECT_EQ(r.height, 0.5);
  EXPECT_FALSE(r.cell_style.has_value());  // its table format said it holds no data
  ASSERT_EQ(r.cells.size(), 2u);

  const TableCell& cell = r.cells[0];
  // The 300 read in the linked cell part is its tooltip; the text content makes it cell type 1.
  EXPECT_EQ(cell.cell_flags, 6u);
  EXPECT_EQ(cell.tooltip, "tip");
  EXPECT_EQ(cell.cell_type, 1);
  ASSERT_EQ(cell.contents.size(), 1u);
  const CellContent& c = cell.contents[0];
  EXPECT_EQ(c.content_type, 2);
  EXPECT_FALSE(c.field_handle.has_value());
  ASSERT_EQ(c.attributes.size(), 1u);
  EXPECT_EQ(c.attributes[0].attribute_definition_handle, Handle(0x1A));
  EXPECT_EQ(c.attributes[0].value, "V2");
  EXPECT_EQ(c.attributes[0].index, 5u);
  EXPECT_EQ(c.value.text, "ab");
  EXPECT_EQ(c.format.content_color, Color::index(3));
  EXPECT_EQ(cell.geometry_flags, 9u);  // the first 91 says nothing kept
  EXPECT_EQ(cell.geometries.size(), 2u);
  EXPECT_EQ(cell.geometry_count, 2u);
  ASSERT_TRUE(cell.geometry.has_value());
  EXPECT_EQ(cell.geometry->first_point, (Vector3{1, 5, 0}));
  EXPECT_EQ(cell.geometries[1].extents[1], 7.0);

  const TableCell& block_cell = r.cells[1];
  // A block content makes cell type 2 and carries its 340 as the block record handle; the cell's
  // 170 of 1 gives it a style.
  EXPECT_EQ(block_cell.cell_type, 2);
  EXPECT_EQ(block_cell.linked_row_count, 3u);
  EXPECT_EQ(block_cell.contents.at(0).block_record_handle, Handle(0x2B));
  EXPECT_TRUE(block_cell.cell_style.has_value());
}

TEST(TableContentObject, MergedRangesAreNormalisedAndMarked) {
  const std::string cells_row =
      row(dxf_text({{1, "LINKEDTABLEDATAROW_BEGIN"}, {300, "CELL"}, {309, "TABLECELL_END"},
                    {300, "CELL"}, {309, "TABLECELL_END"}, {309, "LINKEDTABLEDATAROW_END"}}));
  // Two columns and two rows of two empty cells give a 2 by 2 grid for the merge to mark.
  const Table table = read_content(
      dxf_text({{100, "AcDbLinkedTableData"}, {90, "2"}}) + column("") + column("") +
      dxf_text({{91, "2"}}) + cells_row + cells_row +
      dxf_text({{100, "AcDbFormattedTableData"}, {90, "2"}, {91, "0"}, {92, "0"}, {93, "1"}, {94, "1"},
                {91, "1"}, {92, "1"}, {93, "1"}, {94, "1"},  // one cell: dropped
                {91, "0"}, {92, "0"}, {93, "0"}, {94, "1"}}));  // count used up
  // Only the range over four cells survives; it sets spans of 2 on its top-left cell and marks the
  // others merged, the top-left itself excluded.
  EXPECT_EQ(table.merged_ranges, (std::vector<CellRange>{{0, 0, 1, 1}}));
  const TableCell& top_left = table.rows[0].cells[0];
  EXPECT_EQ(top_left.column_span, 2u);
  EXPECT_EQ(top_left.row_span, 2u);
  EXPECT_FALSE(top_left.is_merged);
  EXPECT_TRUE(table.rows[1].cells[1].is_merged);
}

// A count in the file reserves no more than a bound: a few hundred bytes stay a few hundred bytes.
TEST(TableContentObject, HugeGeometryCountStaysBounded) {
  // Every count is 2000000000, yet only one geometry pair exists; the declared count is kept as
  // read while the storage reserved stays within 1024 entries.
  const Table table = read_content(
      dxf_text({{100, "AcDbLinkedTableData"}, {90, "2000000000"}, {91, "2000000000"}}) +
      row(dxf_text({{1, "LINKEDTABLEDATAROW_BEGIN"}, {300, "CELL"}, {1, "TABLECELL_BEGIN"},
                    {92, "2000000000"}, {10, "1"}, {309, "TABLECELL_END"}})) +
      dxf_text({{100, "AcDbFormattedTableData"}, {90, "2000000000"}, {91, "0"}, {92, "0"},
                {93, "2000000000"}, {94, "2000000000"}}));
  const TableCell& cell = table.rows.at(0).cells.at(0);
  EXPECT_EQ(cell.geometry_count, 2000000000u);
  EXPECT_EQ(cell.geometries.size(), 1u);
  EXPECT_LE(cell.geometries.capacity(), 1024u);
}

TEST(TableContentObject, EveryCorpusRecordReads) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  std::size_t records = 0;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    std::ifstream in(path, std::ios::binary);
    // Files the stream layer does not open are skipped, not counted as failures.
    auto stream = open_dxf_stream(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!stream) continue;
    // The SectionReader shares the stream, so each record read through it is followed by scanning
    // from wherever that read stopped.
    SectionReader reader(*stream);
    for (;;) {
      auto next = stream->read_pair();
      // The scan ends at a read error or at the end of the input.
      if (!next || !*next) break;
      if ((*next)->raw_code() != 0 || (*next)->text() != "TABLECONTENT") continue;
      auto table = read_table_content_object(reader);
      ASSERT_TRUE(table.has_value()) << path << ": " << table.error().message();
      ++records;
    }
  }
  // Passing requires at least one TABLECONTENT record somewhere in the corpus.
  EXPECT_GT(records, 0u);
}

}  // namespace
}  // namespace draftkit::dxf
