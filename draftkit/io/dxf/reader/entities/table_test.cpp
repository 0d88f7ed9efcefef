/*
 * Tests the table entity reader by feeding it DXF pair text, either through test::read_one or
 * through a SectionReader built by hand, and checking the Table it returns. The helpers build runs
 * of cells that each carry their own number in group 172, which is read back as edge_flags, so
 * each assertion can trace which cell landed in which row. The cases cover where cells are placed,
 * where the table-level fields stop, table and border overrides, cell values, contents and styles,
 * proxy graphics, reactor brace groups and merged ranges. They also check the cap on huge declared
 * counts, which is shared across the records of one section.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// Reads exactly one table record through the shared test helper. When next_name is given, it lets
// a test see the name of the 0-code pair that ended the record, as the first-cell test does with
// "LINE".
Table read_table(std::string text, std::string* next_name = nullptr) {
  return test::read_one(
      std::move(text), [](SectionReader& r) { return read_table_entity(r); }, next_name);
}

// Each cell of row `row` tagged by its 172 value, so the test sees which cell went where.
std::vector<int> cell_tags(const Table& table, std::size_t row) {
  // table.rows.at checks the index, so a row the reader failed to create makes the test fail
  // instead of reading past the end of the vector.
  std::vector<int> tags;
  for (const TableCell& cell : table.rows.at(row).cells) tags.push_back(cell.edge_flags);
  return tags;
}

// `count` cells, each tagged with its number.
std::string cells(int count) {
  std::string text;
  // Each cell opens with a 171 pair and carries its number in 172; for example, cells(2) yields
  // "171\n1\n172\n0\n171\n1\n172\n1\n".
  for (int n = 0; n < count; ++n) text += "171\n1\n172\n" + std::to_string(n) + "\n";
  return text;
}

// In these cases 91 gives the row count, 92 the column count, 141 the row heights and 142 the
// column widths. In the first case 91=2 and 92=2, so cells 0 and 1 fill row 0, cells 2 and 3 fill
// row 1, and cell 4 has no slot and is dropped. Its single 141 sets the first row to 3.0 and the
// second row stays at 0.
TEST(TableEntity, CellsArePlacedByTheDeclaredColumnCount) {
  struct Case {
    const char* name;
    std::string head;
    int cell_count;
    std::vector<double> widths;
    std::vector<std::vector<int>> rows;  // each row's cell tags
    std::vector<double> heights;
  };
  // The cases show the following. Columns appear only from 142 widths. Without 92, the number of
  // widths sets the column count. Without 91, no rows exist and every cell is dropped. Extra 141
  // heights add rows beyond the declared count. With no column count at all, every cell stays in
  // one row.
  const Case cases[] = {
      {"two by two, fifth dropped", "91\n2\n92\n2\n141\n3.0\n142\n4.0\n142\n5.0\n", 5, {4.0, 5.0},
       {{0, 1}, {2, 3}}, {3.0, 0.0}},
      {"declared columns only", "91\n2\n92\n3\n", 4, {}, {{0, 1, 2}, {3}}, {0.0, 0.0}},
      {"no columns at all", "91\n1\n", 3, {}, {{0, 1, 2}}, {0.0}},
      {"no rows", "92\n2\n142\n1.0\n142\n1.0\n", 3, {1.0, 1.0}, {}, {}},
      {"widths stand in for the column count", "91\n2\n142\n1.0\n142\n1.0\n", 3, {1.0, 1.0},
       {{0, 1}, {2}}, {0.0, 0.0}},
      {"more heights than declared rows", "91\n1\n92\n1\n141\n1.0\n141\n2.0\n", 2, {}, {{0}, {1}},
       {1.0, 2.0}},
  };
  // c.heights is indexed by r, so every case lists one height per expected row; the row-count
  // assertion runs first so that indexing stays in bounds.
  for (const Case& c : cases) {
    const Table table = read_table(c.head + cells(c.cell_count));
    std::vector<double> widths;
    for (const TableColumn& column : table.columns) widths.push_back(column.width);
    EXPECT_EQ(widths, c.widths) << c.name;
    ASSERT_EQ(table.rows.size(), c.rows.size()) << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(cell_tags(table, r), c.rows[r]) << c.name << " row " << r;
      EXPECT_EQ(table.rows[r].height, c.heights[r]) << c.name << " row " << r;
    }
  }
}

// The pairs after the first 171 are read as cell fields. The 62 and 5 that follow a cell leave the
// entity's colour and handle alone, but the 8 after it still replaces the layer with "B". Each 171
// value becomes that cell's cell_type.
TEST(TableEntity, TableLevelEndsAtTheFirstCell) {
  std::string next;
  const Table table = read_table(dxf_text({{5, "2A"},
                                           {8, "A"},
                                           {62, "1"},
                                           {2, "*T1"},
                                           {10, "1"},
                                           {20, "2"},
                                           {11, "0"},
                                           {31, "1"},
                                           {342, "3C"},
                                           {343, "3D"},
                                           {280, "4"},
                                           {91, "1"},
                                           {92, "4"},
                                           {171, "2"},
                                           {62, "3"},
                                           {5, "FF"},
                                           {8, "B"},
                                           {171, "1"},
                                           {171, "3"},
                                           {171, "0"},
                                           {0, "LINE"}}),
                                 &next);
  // The 0 pair that ended the record is reported back rather than read as part of the table.
  EXPECT_EQ(next, "LINE");
  EXPECT_EQ(table.common.handle, Handle(0x2A));
  EXPECT_EQ(table.common.layer, "B");
  EXPECT_EQ(table.common.color, Color::index(1));
  EXPECT_EQ(table.block_name, "*T1");
  EXPECT_EQ(table.insertion_point, (Vector3{1, 2, 0}));
  // Only 11 was given, with no 21, so the direction keeps its unit-X default even though 31 is
  // present.
  EXPECT_EQ(table.horizontal_direction, Vector3::unit_x());  // no Y given
  EXPECT_EQ(table.table_style_handle, Handle(0x3C));
  EXPECT_EQ(table.block_record_handle, Handle(0x3D));
  EXPECT_EQ(table.data_version, 4);
  ASSERT_EQ(table.rows.size(), 1u);
  std::vector<int> types;
  for (const TableCell& cell : table.rows[0].cells) types.push_back(cell.cell_type);
  // 92=4 makes room for all four cells in row 0, so they appear in the order read: 2, 1, 1, 1.
  EXPECT_EQ(types, (std::vector<int>{2, 1, 1, 1}));
}

// A 93 of 0 after a non-zero 93 leaves no table override, even though a margin 40 follows. In the
// second record, 94, 95 and 96 start the border colour, line weight and visibility overrides in
// that order.
TEST(TableEntity, TableOverrideAndBorderOverrides) {
  const Table removed = read_table(dxf_text({{93, "5"}, {93, "0"}, {40, "0.1"}}));
  EXPECT_FALSE(removed.table_override.has_value());

  const Table table = read_table(dxf_text({{93, "2048"},
                                           {40, "0.1"},
                                           {7, "Standard"},
                                           {280, "9"},
                                           {65, "1"},  // before any border colour override
                                           {94, "1"},
                                           {63, "1"},
                                           {63, "2"},
                                           {63, "3"},
                                           {64, "4"},
                                           {65, "5"},
                                           {95, "1"},
                                           {274, "-2"},
                                           {96, "1"},
                                           {284, "0"},
                                           {289, "3"}}));
  ASSERT_TRUE(table.table_override.has_value());
  const TableOverride& over = *table.table_override;
  EXPECT_EQ(over.flags, 2048u);
  EXPECT_EQ(over.horizontal_margin, 0.1);
  EXPECT_EQ(over.text_style_names, std::vector<std::string>{"Standard"});
  EXPECT_EQ(over.background_colors, std::vector<Color>{Color::index(1)});
  EXPECT_TRUE(over.content_colors.empty());  // none of bits 5 to 7 set
  EXPECT_EQ(table.data_version, 0);           // 280 after an override is ignored
  ASSERT_TRUE(table.border_color_override.has_value());
  // Only the colours 2 to 5 reach the border colour list; the 63 of 1 straight after 94 is not
  // among them.
  EXPECT_EQ(table.border_color_override->colors,
            (std::vector<Color>{Color::index(2), Color::index(3), Color::index(4), Color::index(5)}));
  ASSERT_TRUE(table.border_line_weight_override.has_value());
  EXPECT_EQ(table.border_line_weight_override->line_weights.size(), 1u);
  EXPECT_EQ(table.border_line_weight_override->line_weights[0].kind, LineWeightKind::ByBlock);
  ASSERT_TRUE(table.border_visibility_override.has_value());
  // The 284 of 0 and the 289 of 3 read as hidden and visible.
  EXPECT_EQ(table.border_visibility_override->visible, (std::vector<bool>{false, true}));
}

// One record whose cells each show one rule; all of them land in the single row.
TEST(TableEntity, CellValuesContentsAndStyles) {
  // All these cells carry 91=1 and 92=20, so twenty columns keep every cell in row 0.
  const Table table = read_table(dxf_text({
      {91, "1"},     {92, "20"},
      // 0: a value block, then the cell's own 91.
      {171, "1"},    {301, ""},     {90, "2"},     {140, "1.5"},  {304, ""},  {91, "7"},
      // 1: an empty value keeps its data but takes the kind.
      {171, "1"},    {301, ""},     {93, "1"},     {1, "x"},      {140, "2.0"}, {91, "3"},
      // 2: texts outside a value block.
      {171, "1"},    {1, "ab"},     {2, "cd"},
      // 3, 4: field and block contents.
      {171, "1"},    {344, "0"},
      {171, "1"},    {340, "2F"},
      // 5: an attribute and its text.
      {171, "1"},    {331, "2A"},   {300, "v"},
      // 6: types outside the one-bit values.
      {171, "1"},    {301, ""},     {90, "3"},     {94, "64"},    {11, "1"},  {21, "2"},
      // 7: an unreadable attribute handle; the 300 is then the format string.
      {171, "1"},    {331, "ZZ"},   {300, "f"},
      // 8: value strings.
      {171, "1"},    {302, "out"},  {301, ""},     {94, "12"},    {302, "s"},
      {171, "1"},    {301, ""},     {302, "s"},    {310, "0A0B"}, {330, "1F"},
      // 10: a cell-style code, then one whose value is unusable.
      {171, "1"},    {63, "1"},     {140, "abc"},  {275, "-2"},   {289, "0"},
      // 11: cell fields.
      {171, "1"},    {173, "3"},    {175, "2"},    {174, "1"},    {144, "0.5"},
  }));
  ASSERT_EQ(table.rows.size(), 1u);
  const auto& cells = table.rows[0].cells;
  ASSERT_EQ(cells.size(), 12u);
  // contents.at(0) checks the index, so a cell that produced no content fails the test rather than
  // reading an element that does not exist.
  auto value = [&](std::size_t n) -> const CellValue& { return cells[n].contents.at(0).value; };

  // The 91 of 7 after the value block ends up in the cell's override_flags; it does not change the
  // table's row count.
  EXPECT_EQ(value(0).raw_data_type, 2u);
  EXPECT_EQ(value(0).data_type, 2u);
  EXPECT_EQ(value(0).number, 1.5);
  EXPECT_EQ(cells[0].override_flags, 7u);

  EXPECT_EQ(cells[1].contents[0].content_type, 1);
  EXPECT_EQ(value(1).text, "");
  // The 1 "x" and 140 "2.0" that follow the 93 leave the value's text and number empty.
  EXPECT_EQ(value(1).number, 0.0);

  EXPECT_EQ(value(2).text, "abcd");
  // The 1 and 2 texts are joined in the order read, and the value is typed as 4.
  EXPECT_EQ(value(2).raw_data_type, 4u);
  EXPECT_EQ(value(2).data_type, 4u);

  EXPECT_EQ(cells[3].contents[0].content_type, 2);
  // A 344 handle of 0 still makes a field content (type 2) but leaves field_handle empty.
  EXPECT_FALSE(cells[3].contents[0].field_handle.has_value());
  EXPECT_EQ(cells[4].contents[0].content_type, 4);
  EXPECT_EQ(cells[4].contents[0].block_record_handle, Handle(0x2F));

  ASSERT_EQ(cells[5].contents[0].attributes.size(), 1u);
  const TableAttribute& attribute = cells[5].contents[0].attributes[0];
  EXPECT_EQ(attribute.attribute_definition_handle, Handle(0x2A));
  EXPECT_EQ(attribute.index, 0u);
  EXPECT_EQ(attribute.value, "v");

  EXPECT_EQ(value(6).raw_data_type, 3u);
  // The raw fields keep the 3 and 64 that were read, while data_type and unit_type fall back to 0.
  EXPECT_EQ(value(6).data_type, 0u);
  EXPECT_EQ(value(6).raw_unit_type, 64u);
  EXPECT_EQ(value(6).unit_type, 0);
  EXPECT_EQ(value(6).point, (Vector3{1, 2, 0}));

  EXPECT_TRUE(cells[7].contents[0].attributes.empty());
  EXPECT_EQ(value(7).format_string, "f");

  // Neither the 302 given before the value block nor the one after its 94 becomes this value's
  // string.
  EXPECT_EQ(value(8).value_string, "");
  EXPECT_EQ(value(9).value_string, "s");
  EXPECT_EQ(value(9).bytes, (std::vector<std::uint8_t>{0x0A, 0x0B}));
  EXPECT_EQ(value(9).handle, Handle(0x1F));

  ASSERT_TRUE(cells[10].cell_style.has_value());
  const CellStyle& style = *cells[10].cell_style;
  EXPECT_EQ(style.background_color, Color::index(1));
  // 140 "abc" cannot be read as a number, so the text height keeps its 0.18 default.
  EXPECT_EQ(style.format.text_height, 0.18);
  EXPECT_EQ(style.borders[1].line_weight.kind, LineWeightKind::ByBlock);  // top
  EXPECT_TRUE(style.borders[0].hidden);                                   // left
  // Each style code read sets its own override bit, and the mask gains bits 9 and 7.
  EXPECT_EQ(style.property_override_flags, 4u | 32u | 2048u | 1024u);
  EXPECT_EQ(style.property_mask, (1u << 9) | (1u << 7));
  EXPECT_EQ(style.legacy_marker, 1);

  // 173 is the merged flag as read; the merge mark stays for the ranges to set.
  EXPECT_EQ(cells[11].merge_state, 3u);
  EXPECT_FALSE(cells[11].is_merged);
  EXPECT_EQ(cells[11].column_span, 2u);
  EXPECT_TRUE(cells[11].auto_fit);
  EXPECT_EQ(cells[11].block_scale, 0.5);
  EXPECT_TRUE(cells[11].contents.empty());
}

// 92 gives the proxy byte count. "0102030405" with 92=4 keeps only the first four bytes. Without
// 92 the bytes read as empty. A count of 6 larger than the two bytes given keeps both bytes.
// Without the 100 AcDbEntity marker, graphics_data stays absent.
TEST(TableEntity, ProxyGraphicsBraceGroupsAndMergedRanges) {
  struct Proxy {
    std::string pairs;
    std::optional<std::vector<std::uint8_t>> bytes;
  };
  const Proxy proxies[] = {
      {"100\nAcDbEntity\n92\n4\n310\n0102030405\n", std::vector<std::uint8_t>{1, 2, 3, 4}},
      {"100\nAcDbEntity\n310\n0102\n", std::vector<std::uint8_t>{}},
      {"100\nAcDbEntity\n92\n6\n310\n0102\n", std::vector<std::uint8_t>{1, 2}},
      {"310\n0102\n", std::nullopt},
  };
  for (const Proxy& p : proxies) {
    EXPECT_EQ(read_table(p.pairs).common.extras().graphics_data, p.bytes) << p.pairs;
  }

  // The pair {0, "inside"} within the brace group does not end the record. The unreadable handle
  // "zz" is dropped, and the reactor group after the first cell does not add 2F to the entity's
  // reactors.
  const Table table = read_table(dxf_text({{102, "{ACAD_REACTORS"},
                                           {330, "1F"},
                                           {330, "zz"},
                                           {0, "inside"},
                                           {102, "}"},
                                           {91, "2"},
                                           {92, "2"},
                                           {142, "1"},
                                           {142, "1"},
                                           {171, "1"},
                                           {175, "2"},
                                           {102, "{ACAD_REACTORS"},
                                           {330, "2F"},
                                           {102, "}"},
                                           {171, "1"},
                                           {171, "1"},
                                           {171, "1"}}));
  EXPECT_EQ(table.common.extras().reactors, std::vector<Handle>{Handle(0x1F)});
  // The first cell's 175 column span of 2 becomes the single merged range in row 0.
  EXPECT_EQ(table.merged_ranges, (std::vector<CellRange>{{0, 0, 0, 1}}));
}

// A declared row count pads the rows only to a bound, not to what a single number asks for, and
// the records of one section share one budget of empty rows.
TEST(TableEntity, HugeDeclaredCountsStayBounded) {
  // Each record declares two billion rows and columns but holds only one cell.
  const std::string record = dxf_text({{91, "2000000000"}, {92, "2000000000"}, {171, "1"}});
  XDataRecorder stream{DxfTextReader(record + dxf_text({{0, "ACAD_TABLE"}}) + record)};
  SectionReader reader(stream);
  auto first = read_table_entity(reader);
  ASSERT_TRUE(first.has_value());
  // The row count is cut to 65536 rows: row 0 holds the cell and 65535 rows are empty. No 142 was
  // given, so no columns exist.
  EXPECT_EQ(first->rows.size(), 65536u);
  EXPECT_EQ(first->rows[0].cells.size(), 1u);
  EXPECT_TRUE(first->columns.empty());
  // The (0, ACAD_TABLE) pair between the two records must be consumed before the second read can
  // start.
  ASSERT_TRUE(stream.read_pair().has_value());  // (0, ACAD_TABLE)
  // The budget spans the whole section: the first record used 65535 empty rows, so the second gets
  // only its filled row and one empty row, for 65536 empty rows in all.
  auto second = read_table_entity(reader);
  ASSERT_TRUE(second.has_value());
  // The row its cell fills, and the one empty row the first record left of the budget.
  EXPECT_EQ(second->rows.size(), 2u);
}

}  // namespace
}  // namespace draftkit::dxf
