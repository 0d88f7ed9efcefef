/*
 * Tests the field and field-list readers on DXF text built from code/text pairs, and
 * `read_field_value` directly on already collected pairs. The object helpers close each record
 * with a 0 pair so the pair reader stops, and set the release before reading, since the release
 * picks the value layout. The cases check the bounded list walks, the skipping scans that run to
 * the end when a group is missing, and the data read for each value type.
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

// The 0 "NEXT" pair ends the record; the default release AC1032 takes the newer layout.
Field field_from(test::Pairs pairs, DxfVersion version = DxfVersion::AC1032) {
  pairs.emplace_back(0, "NEXT");
  return read_one(dxf_text(pairs), [version](SectionReader& r) {
    r.set_version(version);
    return read_field_object(r);
  });
}

FieldList field_list_from(test::Pairs pairs) {
  pairs.emplace_back(0, "NEXT");
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_field_list_object(r); });
}

// The groups of a field up to its error message: evaluator, code, no children or objects, flags.
test::Pairs field_head(const char* children) {
  // The 2 and 3 texts join into the field code; the 90 sits at index 3, so an insert at index 4
  // lands between it and the 97.
  return {{1, "AcVar"}, {2, "%<\\AcVar "}, {3, "Date>%"}, {90, children}, {97, "0"},
          {91, "1"},    {92, "2"},          {94, "3"},   {95, "4"},       {96, "5"},
          {300, "none"}};
}

TEST(FieldObject, ChildrenStopAtTheCountAndAtTheEnd) {
  test::Pairs two = field_head("2");
  // Three 360s after a count of 2: the child loop takes A1 and A2, and the 97 scan that follows
  // moves past A3.
  two.insert(two.begin() + 4, {{360, "A1"}, {360, "A2"}, {360, "A3"}});
  const Field field = field_from(two);
  EXPECT_EQ(field.evaluator_id, "AcVar");
  EXPECT_EQ(field.field_code, "%<\\AcVar Date>%");
  EXPECT_EQ(field.child_fields, (std::vector<Handle>{Handle{0xA1}, Handle{0xA2}}));
  // The third 360 was passed over by the next scans; the flags still read.
  EXPECT_EQ(field.evaluation_option, 1);
  EXPECT_EQ(field.filing_option, 2);
  EXPECT_EQ(field.state, 3);
  EXPECT_EQ(field.status, 4);
  EXPECT_EQ(field.error_code, 5);
  EXPECT_EQ(field.error_message, "none");

  // The declared 50000 is capped to 20000, and with 20005 entries present the loop stops at the
  // cap, not at the end.
  test::Pairs many{{1, "AcVar"}, {90, "50000"}};
  for (int i = 0; i < 20005; ++i) many.emplace_back(360, "B");
  EXPECT_EQ(field_from(many).child_fields.size(), 20000u);
}

TEST(FieldObject, ValueLayoutFollowsTheRelease) {
  test::Pairs pairs = field_head("0");
  // In the newer layout these read as value flags 0, data type 1 and number 42, then the value
  // string and its length.
  for (const auto& pair : test::Pairs{{93, "0"}, {90, "1"}, {91, "42"}, {301, "42"}, {98, "2"}}) {
    pairs.push_back(pair);
  }
  const Field newer = field_from(pairs, DxfVersion::AC1021);
  EXPECT_EQ(newer.value.raw_data_type, 1u);
  EXPECT_EQ(newer.value.data_type, 1u);
  EXPECT_EQ(newer.value.number, 42.0);
  EXPECT_EQ(newer.value_string, "42");
  EXPECT_EQ(newer.value_string_length, 2);
  // An unknown release reads as the newer layout.
  EXPECT_EQ(field_from(pairs, DxfVersion::Unknown).value.number, 42.0);

  // Before AC1021 the value must start with its 90, so the 93 here is a data count instead.
  const Field older = field_from(pairs, DxfVersion::AC1018);
  // The cursor sits on the 93, not a 90, so no value is read; the 93 is then taken as a
  // child-value count.
  EXPECT_EQ(older.value.raw_data_type, 0u);
  EXPECT_EQ(older.value.number, 0.0);
  EXPECT_TRUE(older.child_values.empty());  // a count of 0
}

TEST(FieldObject, WalkEndsWhereAGroupIsMissing) {
  test::Pairs pairs = field_head("0");
  // Index 8 is the 95, so the 95 scan runs to the end of the pairs and every later scan and check
  // finds nothing.
  pairs.erase(pairs.begin() + 8);  // no 95
  for (const auto& pair : test::Pairs{{93, "0"}, {90, "1"}, {91, "42"}, {301, "42"}}) {
    pairs.push_back(pair);
  }
  const Field field = field_from(pairs);
  EXPECT_EQ(field.state, 3);
  // Status keeps 0 while state, read before the gap, still reads.
  EXPECT_EQ(field.status, 0);
  EXPECT_EQ(field.value.number, 0.0);
  EXPECT_TRUE(field.value_string.empty());
}

// Calls the value reader directly, without the object reader, so texts keep their spaces and the
// walk starts at the first pair.
CellValue field_value_from(const test::Pairs& pairs, DxfVersion version = DxfVersion::AC1032) {
  std::vector<FieldPair> collected;
  for (const auto& [code, text] : pairs) collected.push_back(FieldPair{code, text});
  std::size_t cursor = 0;
  return read_field_value(collected, cursor, version);
}

TEST(FieldValueReader, DataByType) {
  // Flag bit 1 marks the value empty: the type is still read, but no 91 is looked for.
  const CellValue empty = field_value_from({{93, "1"}, {90, "1"}, {91, "42"}});
  EXPECT_EQ(empty.raw_data_type, 1u);
  EXPECT_EQ(empty.number, 0.0);  // flagged empty: no data groups

  // Type 16 reads only x and y, so the 31 is left and z stays 0; type 32 below also takes its 92
  // size and the 31.
  const CellValue point = field_value_from({{90, "16"}, {11, "1.5"}, {21, "2.5"}, {31, "9"}});
  EXPECT_EQ(point.point, (Vector3{1.5, 2.5, 0.0}));
  EXPECT_EQ(field_value_from({{90, "32"}, {92, "24"}, {11, "1"}, {21, "2"}, {31, "3"}}).point,
            (Vector3{1, 2, 3}));

  // The expectation holds that hex case does not matter and that an odd last digit and the pair
  // that is not hex add no bytes.
  const CellValue bytes = field_value_from({{90, "8"}, {92, "4"}, {310, "0A1b2"}, {310, "zz3C"}});
  EXPECT_EQ(bytes.size, 4u);
  EXPECT_EQ(bytes.bytes, (std::vector<std::uint8_t>{0x0A, 0x1B, 0x3C}));

  // The 94 of 2 is a single bit below bit 6, so it is kept as the unit type; the 304 is consumed.
  const CellValue text = field_value_from(
      {{90, "4"}, {1, " text "}, {94, "2"}, {300, "%lu2"}, {302, "shown"}, {304, "ACVALUE"}});
  EXPECT_EQ(text.text, " text ");
  EXPECT_EQ(text.unit_type, 2);
  EXPECT_EQ(text.format_string, "%lu2");
  EXPECT_EQ(text.value_string, "shown");

  // A raw unit type of 12 has two bits set, so the unit type is 0, and the 302 value string is not
  // read for that raw type.
  const CellValue mixed_units = field_value_from({{90, "2"}, {140, "0.5"}, {94, "12"}, {302, "s"}});
  EXPECT_EQ(mixed_units.number, 0.5);
  EXPECT_EQ(mixed_units.raw_unit_type, 12u);
  EXPECT_EQ(mixed_units.unit_type, 0);
  EXPECT_TRUE(mixed_units.value_string.empty());

  const CellValue handle = field_value_from({{90, "64"}, {330, "1F"}});
  EXPECT_EQ(handle.handle, Handle{0x1F});
  EXPECT_FALSE(field_value_from({{90, "64"}}).handle.has_value());
  // Raw type 3 matches no data case and has two bits, so the data type is 0 and no data is read.
  EXPECT_EQ(field_value_from({{90, "3"}, {91, "5"}}).data_type, 0u);  // two kinds at once
}

TEST(FieldObject, DataValuesExtendedDataAndOwner) {
  // The 330 "zz" is expected to leave the owner unset, so E1 still fills it; the 100 is dropped
  // before the walk.
  test::Pairs pairs{{5, "F1"}, {330, "zz"}, {330, "E1"}, {100, "AcDbField"}};
  for (const auto& pair : field_head("0")) pairs.push_back(pair);
  for (const auto& pair : test::Pairs{{93, "0"},
                                      {90, "4"},
                                      {1, "v"},
                                      {93, "5"},  // five entries claimed, two present
                                      {6, "ACFD_FIELDTEXT_CHECKSUM"},
                                      {93, "0"},
                                      {90, "1"},
                                      {91, "7"},
                                      {6, "Other"},
                                      {93, "0"},
                                      {90, "4"},
                                      {1, "x"},
                                      {1001, "APP"},
                                      {1000, "kept"}}) {
    pairs.push_back(pair);
  }
  // After the value, the 93 of 5 finds only two 6 keys; the third key scan reaches the end,
  // because the 1001 group goes to extended data and not to the collected pairs.
  const Field field = field_from(pairs);
  EXPECT_EQ(field.handle, Handle{0xF1});
  EXPECT_EQ(field.owner, Handle{0xE1});  // the first owner that reads
  EXPECT_EQ(field.value.text, "v");
  ASSERT_EQ(field.child_values.size(), 2u);
  EXPECT_EQ(field.child_values[0].key, "ACFD_FIELDTEXT_CHECKSUM");
  EXPECT_EQ(field.child_values[0].value.number, 7.0);
  EXPECT_EQ(field.child_values[1].value.text, "x");
  EXPECT_FALSE(field.extended_data.empty());
}

TEST(FieldListObject, OwnerThenFieldsUpToTheCount) {
  // The 102 groups are ignored, so the braces do not stop A2 from counting; A2 and A3 fill the
  // count of 2 and A4 is over it.
  const FieldList list = field_list_from({{5, "L1"},
                                          {330, "0"},  // no owner yet
                                          {330, "1F"},
                                          {330, "A1"},  // dropped: the count is still 0
                                          {90, " 2 "},
                                          {102, "{ACAD_REACTORS"},
                                          {330, "A2"},
                                          {102, "}"},
                                          {330, "A3"},
                                          {330, "A4"},
                                          {290, " 5 "}});
  EXPECT_EQ(list.owner, Handle{0x1F});
  EXPECT_EQ(list.fields, (std::vector<Handle>{Handle{0xA2}, Handle{0xA3}}));
  EXPECT_TRUE(list.flag);
  EXPECT_EQ(list.handle, Handle{0});  // "L1" is no handle
}

}  // namespace
}  // namespace draftkit::dxf
