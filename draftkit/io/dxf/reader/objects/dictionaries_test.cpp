/*
 * Tests the object readers for dictionaries, dictionaries with a default, XRECORD, dictionary
 * variables, sort-entities tables, handle/owner pairs and the data objects. Each test builds a
 * list of group-code/value pairs, renders it to DXF text with dxf_text, and hands a reader lambda
 * to read_one, which returns one parsed object. When asked, read_one also returns the value of the
 * 0 pair that stopped the read. The inputs mix malformed values, unclosed or empty groups and
 * repeated codes, and the expectations pin how each reader recovers from them instead of failing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// The lambda chooses the reader, so read_one stays generic across object kinds.
Dictionary dictionary_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_dictionary_object(r); });
}

// When next is given, it receives the value of the 0 pair that ended the record, as the
// XRecordObject test checks.
XRecord xrecord_from(const test::Pairs& pairs, std::string* next = nullptr) {
  return read_one(
      dxf_text(pairs), [](SectionReader& r) { return read_xrecord_object(r); }, next);
}

TEST(DictionaryObject, EntriesAndHardOwnerKeys) {
  const Dictionary d = dictionary_from({{5, "C"},
                                        {330, "0"},
                                        {102, "{ACAD_REACTORS"},
                                        {330, "1"},
                                        {330, "zz"},
                                        {102, "}"},
                                        {102, "{ACAD_XDICTIONARY"},
                                        {360, "2"},
                                        {102, "}"},
                                        {102, "{ACAD_XDICTIONARY"},
                                        {102, "}"},  // no 360: absent again
                                        {102, "{OTHER"},
                                        {3, "hidden"},
                                        {350, "9"},
                                        {102, "}"},
                                        {3, "acad_field"},
                                        {350, "10"},
                                        {350, "11"},  // no pending name
                                        {3, "BAD"},
                                        {350, "xyz"},  // not hexadecimal: the name is dropped
                                        {350, "12"},
                                        {3, "PLAIN"},
                                        {350, "13"},
                                        {3, "OWNED"},
                                        {360, "14"},
                                        {281, "2"},
                                        {280, "1"},
                                        {3, "PLAIN"},
                                        {350, "15"},
                                        {0, "DICTIONARY"}});
  // The 5 gives the handle; the 330 0 before any group gives owner 0.
  EXPECT_EQ(d.handle, Handle{0xC});
  EXPECT_EQ(d.owner, Handle{0});
  // The non-hexadecimal reactor zz is dropped rather than failing the whole read.
  EXPECT_EQ(d.reactors, std::vector<Handle>{Handle{1}});
  // The second, empty ACAD_XDICTIONARY group clears the handle that the first group set.
  EXPECT_FALSE(d.xdictionary.has_value());
  // The entries leave out the pair inside the {OTHER group and the 350 11 that has no pending
  // name. They also leave out BAD and the 12 after it, because a bad handle drops the pending
  // name. The repeated PLAIN stays as a second entry.
  EXPECT_EQ(d.entries, (std::vector<DictionaryEntry>{{"acad_field", Handle{0x10}},
                                                     {"PLAIN", Handle{0x13}},
                                                     {"OWNED", Handle{0x14}},
                                                     {"PLAIN", Handle{0x15}}}));
  // The 280 made the later PLAIN hard-owned; the name is listed once.
  EXPECT_EQ(d.hard_owner_keys, (std::vector<std::string>{"acad_field", "OWNED", "PLAIN"}));
  // The 281 2 gives the cloning flag, and the 280 1 turns on hard ownership.
  EXPECT_EQ(d.cloning_flag, 2);
  EXPECT_TRUE(d.hard_owner);
  // With no pairs at all, the cloning flag defaults to 1.
  EXPECT_EQ(dictionary_from({}).cloning_flag, 1);
}

TEST(DictionaryObject, WithDefaultKeepsTheFirstDefaultOutsideEntries) {
  const DictionaryWithDefault d =
      read_one(dxf_text({{5, "A"},
                         {102, "{ACAD_REACTORS"},
                         {330, "1"},
                         {330, "2"},
                         {102, "}"},
                         {3, "X"},
                         {340, "7"},
                         {350, "8"},
                         {340, "9"},
                         {340, "B"},
                         {280, "x"}}),
               [](SectionReader& r) { return read_dictionary_with_default_object(r); });
  EXPECT_EQ(d.owner, Handle{2});  // reactor groups are not told apart
  // The 340 7 arrives while the name X is pending and is not taken as the default. The 9 is the
  // first 340 outside an entry, and the later B is ignored.
  EXPECT_EQ(d.default_entry, Handle{9});
  EXPECT_EQ(d.entries, (std::vector<DictionaryEntry>{{"X", Handle{8}}}));
  // The 280 x is not a number, so hard ownership stays off; with no 281, the cloning flag stays at
  // 1.
  EXPECT_FALSE(d.hard_owner);
  EXPECT_EQ(d.cloning_flag, 1);
}

TEST(XRecordObject, ValuesByTheirCodes) {
  std::string next;
  const XRecord x = xrecord_from({{5, "3F"},
                                  {102, "{ACAD_REACTORS"},
                                  {330, "21"},
                                  {102, "}"},
                                  {102, "{ACAD_XDICTIONARY"},
                                  {360, "22"},
                                  {102, "}"},
                                  {330, "20"},
                                  {100, "AcDbXrecord"},
                                  {280, "9"},
                                  {10, "1"},
                                  {20, "2"},
                                  {30, "3"},
                                  {11, "4"},
                                  {40, "0.5"},
                                  {70, "abc"},
                                  {310, "0A1"},
                                  {280, "3"},
                                  {330, "2A"},
                                  {102, "}"},
                                  {290, "5000000000"},
                                  {1071, "7"},
                                  {1004, "FF00"},
                                  {480, "zz"},
                                  {200, "odd"},
                                  {0, "XRECORD"}},
                                 &next);
  // read_one reports the value of the 0 pair that ended the record.
  EXPECT_EQ(next, "XRECORD");
  EXPECT_EQ(x.handle, Handle{0x3F});
  // The 330 20 after the groups sets the owner, while the 330 2A after AcDbXrecord becomes an
  // entry instead.
  EXPECT_EQ(x.owner, Handle{0x20});
  EXPECT_EQ(x.reactors, std::vector<Handle>{Handle{0x21}});
  EXPECT_EQ(x.xdictionary, Handle{0x22});
  EXPECT_EQ(x.cloning_flag, 0);  // a first 280 outside 0..5
  // The 10/20/30 pairs merge into one point, and the lone 11 becomes (4,0,0) once the 40 arrives.
  // The 70 abc and 480 zz fail to parse for their codes and are kept as text. The 310 0A1 keeps
  // only its whole byte, 0A. The 102 } is a plain string entry, and the out-of-range 290 stays
  // text.
  const std::vector<XRecordEntry> expected{
      {XRecordValue(Vector3{1, 2, 3}), 10},
      {XRecordValue(Vector3{4, 0, 0}), 11},
      {XRecordValue(0.5), 40},
      {XRecordValue(std::string("abc")), 70},
      {XRecordValue(std::vector<std::uint8_t>{0x0A}), 310},
      {XRecordValue(std::uint8_t{3}), 280},
      {XRecordValue(Handle{0x2A}), 330},
      {XRecordValue(std::string("}")), 102},
      {XRecordValue(std::string("5000000000")), 290},
      {XRecordValue(std::int32_t{7}), 1071},
      {XRecordValue(std::vector<std::uint8_t>{0xFF, 0x00}), 1004},
      {XRecordValue(std::string("zz")), 480},
      {XRecordValue(std::string("odd")), 200},
  };
  EXPECT_EQ(x.entries, expected);
  // Only the 330 entry yields a reference, and it is marked as a soft pointer.
  EXPECT_EQ(
      x.references,
      (std::vector<ProxyObjectReference>{{Handle{0x2A}, ProxyObjectReference::kSoftPointer}}));
  // data joins the binary chunks of the 310 and 1004 entries in their order.
  EXPECT_EQ(x.data, (std::vector<std::uint8_t>{0x0A, 0xFF, 0x00}));
  // Some code in this record is outside the set the reader recognizes. The cut record below uses
  // only 1010 and 1020 and keeps codes_known true.
  EXPECT_FALSE(x.codes_known);

  // A point cut by the end of the input keeps its missing coordinates at 0.
  const XRecord cut = xrecord_from({{1010, "1"}, {1020, "2"}});
  ASSERT_EQ(cut.entries.size(), 1u);
  EXPECT_EQ(cut.entries[0].value, XRecordValue(Vector3{1, 2, 0}));
  EXPECT_TRUE(cut.codes_known);
}

TEST(SmallObjects, VariableSortTableAndPlaceholder) {
  const DictionaryVariable v =
      read_one(dxf_text({{1, "a"}, {1, " b "}, {5, "9"}, {330, "3"}, {330, ""}, {280, "2"}}),
               [](SectionReader& r) { return read_dictionary_variable(r); });
  // The last code 1 wins, and its surrounding spaces are kept.
  EXPECT_EQ(v.value, " b ");
  EXPECT_EQ(v.handle, Handle{9});
  // The empty 330 is skipped, so the earlier owner 3 remains.
  EXPECT_EQ(v.owner, Handle{3});
  // In this object the 280 gives the schema.
  EXPECT_EQ(v.schema, 2);

  const SortEntitiesTable t =
      read_one(dxf_text({{330, "1F"},
                         {100, "AcDbSortentsTable"},
                         {330, "2E"},
                         {331, "A"},
                         {5, "B"},
                         {331, "A"},
                         {5, "C"},
                         {5, "D"}}),
               [](SectionReader& r) {
                 // The version set on the reader is recorded into the table it reads.
                 r.set_version(DxfVersion::AC1024);
                 return read_sort_entities_table(r);
               });
  // The 330 before the subclass marker is the owner, and the one after it is the block.
  EXPECT_EQ(t.owner, Handle{0x1F});
  EXPECT_EQ(t.block, Handle{0x2E});
  // The first 5 becomes the object's handle even though it follows a 331.
  EXPECT_EQ(t.handle, Handle{0xB});
  // The next 331 A pairs with 5 C, and the trailing 5 D, which has no 331, is dropped.
  EXPECT_EQ(t.entries, (std::vector<SortEntsEntry>{{Handle{0xA}, Handle{0xC}}}));
  ASSERT_TRUE(t.raw_pairs.has_value());
  // All eight pairs are kept raw alongside the parsed fields.
  EXPECT_EQ(t.raw_pairs->size(), 8u);
  EXPECT_EQ(DxfVersion::from_byte(t.version), DxfVersion::AC1024);  // not left at 255

  const auto ids = read_one(dxf_text({{5, "7"}, {330, "1"}, {330, ""}, {330, "2"}}),
                            [](SectionReader& r) { return read_handle_and_owner(r); });
  // The empty 330 is skipped, and the last non-empty one, 2, is the owner.
  EXPECT_EQ(ids, (std::pair{Handle{7}, Handle{2}}));
}

// The name selects which data-object kind the reader builds.
DataObject data_from(std::string_view name, const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [name](SectionReader& r) { return read_data_object(r, name); });
}

TEST(DataObjects, KindsReadTheirOwnPairs) {
  const DataObject index = data_from("INDEX", {{5, "1"}, {330, "2"}, {40, "2451545.25"}});
  EXPECT_EQ(index.owner, Handle{2});
  // The 40 is a day count plus a fraction: 0.25 of a day is 0.25 × 86400000 = 21600000
  // milliseconds.
  EXPECT_EQ(std::get<DataObjectKind::Index>(index.kind.value).time_stamp,
            (DataTimeStamp{2451545, 21600000}));
  const DataObject huge = data_from("INDEX", {{40, "1e300"}});
  // A day count beyond 32 bits saturates at 2147483647 instead of wrapping.
  EXPECT_EQ(std::get<DataObjectKind::Index>(huge.kind.value).time_stamp.day, 2147483647);

  const DataObject layers = data_from("LAYER_INDEX", {{100, "AcDbLayerIndex"},
                                                      {40, "1.5"},
                                                      {8, "L1"},
                                                      {360, "H"},
                                                      {90, "5"},
                                                      {8, "L2"},
                                                      {360, "K"},
                                                      {90, "7"}});
  const auto& layer_index = std::get<DataObjectKind::LayerIndex>(layers.kind.value);
  // A value of 1.5 gives day 1 plus half a day, which is 43200000 ms.
  EXPECT_EQ(layer_index.time_stamp, (DataTimeStamp{1, 43200000}));
  // The non-hexadecimal 360 values leave handle 0. The first 90 does not reach L1, while the
  // second sets L2's count to 7.
  EXPECT_EQ(layer_index.entries,
            (std::vector<LayerIndexEntry>{{"L1", Handle{0}, 0}, {"L2", Handle{0}, 7}}));

  const DataObject buffer = data_from("IDBUFFER", {{102, "{ACAD_REACTORS"},
                                                   {330, "9"},
                                                   {102, "}"},
                                                   {330, "1"},
                                                   {330, "2"},
                                                   {330, "3"},
                                                   {102, "{ACAD_XDICTIONARY"},
                                                   {360, "4"}});
  EXPECT_EQ(buffer.reactors, std::vector<Handle>{Handle{9}});
  // The first 330 outside the reactor group is the owner, and the later ones fill the buffer's
  // handle list.
  EXPECT_EQ(buffer.owner, Handle{1});
  // The ACAD_XDICTIONARY group is never closed but still yields its handle.
  EXPECT_EQ(buffer.xdictionary, Handle{4});
  EXPECT_EQ(std::get<DataObjectKind::IdBuffer>(buffer.kind.value).handles,
            (std::vector<Handle>{Handle{2}, Handle{3}}));

  const DataObject geometry = data_from("TABLEGEOMETRY", {{10, "9"},
                                                          {90, "2"},
                                                          {91, "3"},
                                                          {93, "4"},
                                                          {40, "1.5"},
                                                          {10, "1"},
                                                          {21, "2"},
                                                          {45, "3"},
                                                          {95, "6"}});
  const auto& table = std::get<DataObjectKind::TableGeometry>(geometry.kind.value);
  // The 90 gives the row count and the 91 the column count.
  EXPECT_EQ(table.row_count, 2);
  EXPECT_EQ(table.column_count, 3);
  ASSERT_EQ(table.cells.size(), 1u);  // the 10 before the first 93 did nothing
  EXPECT_EQ(table.cells[0].first, 1.5);
  ASSERT_EQ(table.cells[0].contents.size(), 1u);
  // After the 93, the 10 and the 21 each set one coordinate of the content's two points, and the
  // 45 lands in the third slot of values.
  EXPECT_EQ(table.cells[0].contents[0].first_point, (Vector3{1, 0, 0}));
  EXPECT_EQ(table.cells[0].contents[0].second_point, (Vector3{0, 2, 0}));
  EXPECT_EQ(table.cells[0].contents[0].values[2], 3.0);
  EXPECT_EQ(table.cells[0].contents[0].value, 6);

  const DataObject breaks = data_from("BREAKDATA", {{100, "AcDbBreakData"},
                                                    {70, "3"},
                                                    {331, "5"},
                                                    {100, "AcDbBreakPointRef"},
                                                    {10, "1"},
                                                    {31, "2"},
                                                    {91, "4"}});
  const auto& break_data = std::get<DataObjectKind::BreakData>(breaks.kind.value);
  EXPECT_EQ(break_data.flags, 3);
  EXPECT_EQ(break_data.dimension, Handle{5});
  ASSERT_EQ(break_data.references.size(), 1u);
  // The 100 AcDbBreakPointRef starts a reference. Its 10 sets x of the first point and its 31 sets
  // z of the second.
  EXPECT_EQ(break_data.references[0].first_point, (Vector3{1, 0, 0}));
  EXPECT_EQ(break_data.references[0].second_point, (Vector3{0, 0, 2}));
  EXPECT_EQ(break_data.references[0].value_b, 4);
}

TEST(DataObjects, CellStyleMapBlocks) {
  const DataObject map = data_from("CELLSTYLEMAP", {{300, "CELLSTYLE"},
                                                    {1, "CELLSTYLE_BEGIN"},
                                                    {90, "3"},
                                                    {300, "Data"},
                                                    {1, "CONTENTFORMAT_BEGIN"},
                                                    {300, "%lu2"},
                                                    {62, "x"},
                                                    {94, "1"},
                                                    {309, "CONTENTFORMAT_END"},
                                                    {62, "1"},
                                                    {95, "4"},
                                                    {1, "GRIDFORMAT_BEGIN"},
                                                    {91, "2"},
                                                    {93, "0"},
                                                    {92, "-3"},
                                                    {309, "GRIDFORMAT_END"},
                                                    {1, "CELLMARGIN_BEGIN"},
                                                    {40, "1"},
                                                    {40, "2"},
                                                    {40, "3"},
                                                    {40, "4"},
                                                    {40, "5"},
                                                    {40, "6"},
                                                    {40, "7"},
                                                    {309, "CELLMARGIN_END"},
                                                    {309, "CELLSTYLE_END"},
                                                    {1, "GRIDFORMAT_BEGIN"},
                                                    {309, "GRIDFORMAT_END"},
                                                    {309, "GRIDFORMAT_END"}});
  const auto& styles = std::get<DataObjectKind::CellStyleMap>(map.kind.value).styles;
  ASSERT_EQ(styles.size(), 1u);
  const NamedTableCellStyle& style = styles[0];
  // The 300 before CELLSTYLE_BEGIN does not name the style; the 300 after the 90 does.
  EXPECT_EQ(style.name, "Data");
  EXPECT_EQ(style.id, 3u);
  EXPECT_EQ(style.value_format, "%lu2");
  // Inside the content format, 62 x fails to parse and gives ByLayer.
  EXPECT_EQ(style.content_color, Color::by_layer());
  EXPECT_EQ(style.cell_alignment, 1u);
  EXPECT_EQ(style.background_color,
            Color::index(1));  // back in the table format after CONTENTFORMAT_END
  EXPECT_EQ(style.margin_vertical, 1.0);
  EXPECT_EQ(style.margin_vertical_spacing, 7.0);  // the sixth and later margins land on the last
  ASSERT_EQ(style.borders.size(), 3u);
  // The 95 read before GRIDFORMAT_BEGIN becomes the edge flags of the next border. Within that
  // border, 93 0 marks it invisible and 92 -3 maps to the default line weight.
  EXPECT_EQ(style.borders[0].edge_flags, 4u);
  EXPECT_EQ(style.borders[0].border_type, 2);
  EXPECT_TRUE(style.borders[0].invisible);
  EXPECT_EQ(style.borders[0].line_weight, LineWeight::default_weight());
  EXPECT_EQ(style.borders[1].edge_flags, 0u);  // the pending 95 was spent
  EXPECT_EQ(style.borders[2].edge_flags, 0u);  // an END without a BEGIN adds a default
  // Fields that are never set keep their defaults of 0.18 and 1.0.
  EXPECT_EQ(style.text_height, 0.18);
  EXPECT_EQ(style.block_scale, 1.0);
}

}  // namespace
}  // namespace draftkit::dxf
