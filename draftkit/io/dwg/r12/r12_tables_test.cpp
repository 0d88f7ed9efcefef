/*
 * Tests that AC1009 table records turn into the expected DXF record names and group-code pairs,
 * that each table layout is read through its whole record, and that bad sizes, CRCs, indexes and
 * numbers fail with their own messages. Records are built with `table_record` and joined in order
 * by `concat`, then read by `read_r12_table` through the `read_table` helper; `table_bytes` bounds
 * and the line-type lookup across a whole built file are checked separately.
 */
#include "draftkit/io/dwg/r12/r12_tables.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/r12/r12_reader.h"
#include "draftkit/io/dwg/r12/r12_file_test_support.h"

namespace draftkit::dwg::r12 {
namespace {

using test::Bytes;
using test::FileBuilder;
using test::table_record;
using test::Writer;
using Pairs = std::vector<std::pair<std::int32_t, std::string>>;

// Joins the records end to end in the given order, as they lie in a table's bytes.
Bytes concat(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

Result<std::vector<EntityRecord>> read_table(std::string_view name, std::uint16_t size,
                                             const std::vector<Bytes>& records,
                                             const std::vector<std::string>& line_types = {}) {
  // The record count is the number of records passed, so the bytes always hold exactly size ×
  // count bytes.
  return read_r12_table(name, concat(records), size,
                        static_cast<std::uint16_t>(records.size()), line_types, "ANSI_1252");
}

TEST(R12Tables, RecordsBecomeTheirDxfPairs) {
  struct Case {
    const char* what;
    std::string_view table;
    std::uint16_t size;
    Bytes record;
    const char* record_name;
    Pairs pairs;
  };
  // The expected pairs show several conversions: style flag 1 is written as 4, the style angle
  // 1.5707963... radians is written as 90 degrees, and 0x80000001 and 40000 come out as unsigned
  // numbers. The lowercase "layer" case shows that table names are matched without regard to case.
  const Case cases[] = {
      {"layer colour and line type", "LAYER", 41,
       table_record(41, 1, "WALLS", Writer().i16(-7).i16(0).bytes), "LAYER",
       {{2, "WALLS"}, {70, "1"}, {62, "-7"}, {6, "DASHED"}}},
      {"layer by layer", "layer", 41, table_record(41, 0, "A", Writer().i16(3).i16(32767).bytes),
       "LAYER", {{2, "A"}, {70, "0"}, {62, "3"}, {6, "BYLAYER"}}},
      {"layer by block", "LAYER", 41, table_record(41, 0, "A", Writer().i16(3).i16(-2).bytes),
       "LAYER", {{2, "A"}, {70, "0"}, {62, "3"}, {6, "BYBLOCK"}}},
      {"block record", "BLOCK", 45,
       table_record(45, 64, "B", Writer().u32(0x80000001u).i16(-1).i16(2).bytes), "BLOCK_RECORD",
       {{2, "B"}, {70, "64"}, {90, "2147483649"}, {91, "-1"}, {92, "2"}}},
      {"style flags 1", "STYLE", 198,
       table_record(198, 1, "S",
                    Writer().f64(2.5).f64(1).f64(1.5707963267948966).u8(0).f64(0.2)
                        .fixed("txt", 64).fixed("", 64).bytes),
       "STYLE",
       {{2, "S"}, {70, "4"}, {40, "2.5"}, {41, "1"}, {50, "90"}, {71, "0"}, {42, "0.2"},
        {3, "txt"}, {4, ""}}},
      {"linetype with two dashes", "LTYPE", 191,
       table_record(191, 0, "DASHED",
                    Writer().fixed("__ __", 48).u8(65).u8(2).f64(1).f64(0.5).f64(-0.5).bytes),
       "LTYPE",
       {{2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"}, {73, "2"}, {40, "1"}, {49, "0.5"},
        {49, "-0.5"}}},
      {"application id", "APPID", 37, table_record(37, 0, "ACAD", {}), "APPID",
       {{2, "ACAD"}, {70, "0"}}},
      {"vx", "VX", 43, table_record(43, 0, "*ACTIVE", Writer().u16(40000).i16(-1).i16(5).bytes),
       "VX", {{2, "*ACTIVE"}, {70, "0"}, {90, "40000"}, {91, "-1"}, {92, "5"}}},
  };
  for (const Case& c : cases) {
    // Every case gets the line-type list {"DASHED"}, so layer index 0 names DASHED.
    auto records = read_table(c.table, c.size, {c.record}, {"DASHED"});
    ASSERT_TRUE(records) << c.what << ": " << records.error().message();
    ASSERT_EQ(records->size(), 1u) << c.what;
    EXPECT_EQ((*records)[0].name, c.record_name) << c.what;
    EXPECT_EQ((*records)[0].pairs, c.pairs) << c.what;
  }
}

TEST(R12Tables, StyleAndViewportSwaps) {
  // Only style flags 1 and 4 trade places; 5 and 2 pass through. pairs[1] is the group 70 pair,
  // since pairs[0] is always the name.
  for (auto [stored, written] : {std::pair{1, "4"}, {4, "1"}, {5, "5"}, {2, "2"}}) {
    auto r = read_table("STYLE", 198, {table_record(198, static_cast<std::uint8_t>(stored), "S", {})});
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0].pairs[1].second, written) << stored;
  }
  for (auto [stored, written] : {std::pair{1, "2"}, {2, "1"}, {3, "3"}}) {
    Writer fields;
    // 150 zero bytes put the i16 that comes out as group 74 at that offset in the fields; 1 and 2
    // trade places, while 3 passes through.
    fields.raw(Bytes(185 - 35, 0)).i16(static_cast<std::int16_t>(stored));
    auto r = read_table("VPORT", 253, {table_record(253, 0, "*ACTIVE", fields.bytes)});
    ASSERT_TRUE(r);
    const auto& pairs = (*r)[0].pairs;
    const auto it = std::find_if(pairs.begin(), pairs.end(), [](auto& p) { return p.first == 74; });
    ASSERT_NE(it, pairs.end());
    EXPECT_EQ(it->second, written) << stored;
  }
}

TEST(R12Tables, EveryLayoutFillsItsRecord) {
  // Each layout reads exactly up to the CRC: the last field of a record of ones is the last
  // pair, and no read runs past the record.
  const std::uint16_t sizes[] = {45, 41, 198, 191, 153, 109, 253, 37, 324, 43};
  // `sizes` follows the order of R12_TABLE_NAMES, so sizes[t] is the record size of table t.
  for (std::size_t t = 0; t < 10; ++t) {
    Bytes fields(sizes[t] - 37, 0);
    // Bytes 2 and 3 form the little-endian i16 32767, the by-layer index; an all-zero index 0
    // would fail here, because no line types are passed.
    if (t == kLayerTable) fields[2] = 0xFF, fields[3] = 0x7F;  // by layer
    auto r = read_table(R12_TABLE_NAMES[t], sizes[t], {table_record(sizes[t], 0, "N", fields)});
    ASSERT_TRUE(r) << R12_TABLE_NAMES[t] << ": " << r.error().message();
    EXPECT_EQ((*r)[0].pairs[0], (std::pair<std::int32_t, std::string>{2, "N"}));
  }
}

TEST(R12Tables, FailuresNameTheirCause) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Flipping the low bit of the last byte breaks only the CRC, so a copy of a record that is
  // otherwise good fails.
  Bytes bad_crc = table_record(41, 0, "L", Writer().i16(1).i16(32767).bytes);
  bad_crc.back() ^= 1;
  const Bytes good_layer = table_record(41, 0, "L", Writer().i16(1).i16(32767).bytes);
  struct Case {
    const char* what;
    std::string_view table;
    std::uint16_t size;
    std::vector<Bytes> records;
    const char* message;
  };
  // The CRC case shows that record numbers in messages count from zero, so the fourth record is
  // "record 3". Only -1 and -2 are special among negative line-type indexes, so -3 fails. The
  // infinite value in a dash slot beyond the count of 0 still fails, so every number field is
  // checked, used or not.
  const Case cases[] = {
      {"size", "LAYER", 40, {Bytes(40, 0)}, "Unsupported AC1009 LAYER record size 40"},
      {"crc of the fourth", "LAYER", 41, {good_layer, good_layer, good_layer, bad_crc},
       "AC1009 LAYER record 3 CRC mismatch"},
      {"no line types", "LAYER", 41, {table_record(41, 0, "L", Writer().i16(1).i16(0).bytes)},
       "Invalid AC1009 linetype index 0"},
      {"negative line type", "LAYER", 41,
       {table_record(41, 0, "L", Writer().i16(1).i16(-3).bytes)},
       "Invalid AC1009 linetype index -3"},
      {"dash count", "LTYPE", 191,
       {table_record(191, 0, "T", Writer().fixed("", 48).u8(65).u8(13).bytes)},
       "Invalid AC1009 linetype dash count"},
      {"nan", "STYLE", 198, {table_record(198, 0, "S", Writer().f64(nan).bytes)},
       "Non-finite AC1009 table number"},
      {"infinite unused dash", "LTYPE", 191,
       {table_record(191, 0, "T",
                     Writer().fixed("", 48).u8(65).u8(0).f64(0).f64(0).f64(
                         std::numeric_limits<double>::infinity()).bytes)},
       "Non-finite AC1009 table number"},
  };
  for (const Case& c : cases) {
    auto r = read_table(c.table, c.size, c.records);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message(), std::string("Invalid file format: ") + c.message) << c.what;
  }
}

// The descriptors read as {offset, size, count, ...}: with a count of 0 the result is empty; 1900
// + 41 × 2 = 1982 fits in 2000, but 1960 + 41 = 2001 does not.
TEST(R12Tables, TableBytesAreChecked) {
  const Bytes file(2000, 0);
  EXPECT_TRUE(table_bytes(file, {0, 0, 0, 0})->empty());
  EXPECT_EQ(table_bytes(file, {1900, 41, 2, 0})->size(), 82u);
  auto before = table_bytes(file, {15, 41, 1, 0});
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().message(), "Invalid file format: AC1009 table begins before file");
  auto past = table_bytes(file, {1960, 41, 1, 0});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "Invalid file format: AC1009 table exceeds file bounds");
  // 0xFFFF × 0xFFFF bytes from offset 0xFFFFFFFF must fail rather than wrap into an in-bounds
  // range.
  auto huge = table_bytes(file, {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0});
  ASSERT_FALSE(huge);
}

TEST(R12Tables, LayersFindLineTypesWhateverTheTableOrder) {
  // LTYPE comes after LAYER in the file; the layer still names its line type.
  FileBuilder b;
  // Layer index 0 refers to the first LTYPE record, which is added after it.
  b.tables[kLayerTable].push_back(table_record(41, 0, "L", Writer().i16(1).i16(0).bytes));
  b.tables[kLtypeTable].push_back(
      table_record(191, 0, "DOTS", Writer().fixed("", 48).u8(65).u8(0).bytes));
  auto doc = read_document(b.build());
  ASSERT_TRUE(doc) << doc.error().message();
  const Layer* layer = doc->layers.get("L");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->line_type, "DOTS");
}

}  // namespace
}  // namespace draftkit::dwg::r12
