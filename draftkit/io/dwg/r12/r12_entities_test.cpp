/*
 * Tests the R12 entity reader by building a section file around hand-written records, then
 * comparing the pairs produced, the errors reported and the section checks. Records come from the
 * support helpers entity and Writer. read_records concatenates them, wraps them in the entities
 * sentinels after a two-byte prelude, and reads the content at offset 18. Table indexes resolve
 * against the small lists from names().
 */
#include "draftkit/io/dwg/r12/r12_entities.h"

#include <limits>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/r12/r12_file_test_support.h"

namespace draftkit::dwg::r12 {
namespace {

using test::Bytes;
using test::entity;
using test::Writer;
using Pairs = std::vector<std::pair<std::int32_t, std::string>>;

// pi/2 in radians, which angle fields write as 90.
constexpr double kHalfPi = 1.5707963267948966;

// Index 1 is the highest valid index for layers and line types, and 0 for the other lists, so an
// index of 1 or 2 in a failure case is out of range.
R12NameLists names() {
  R12NameLists n;
  n.layers = {"0", "WALLS"};
  n.line_types = {"CONTINUOUS", "DASHED"};
  n.text_styles = {"STANDARD"};
  n.blocks = {"B"};
  n.dim_styles = {"STANDARD"};
  n.app_ids = {"ACAD"};
  return n;
}

// Two bytes of prelude, the start sentinel, the records and the end sentinel: content at 18.
Bytes section_file(const Bytes& content, const SectionSentinels& s = kEntitiesSentinels) {
  Bytes file(2, 0);
  file.insert(file.end(), s.start.begin(), s.start.end());
  file.insert(file.end(), content.begin(), content.end());
  file.insert(file.end(), s.end.begin(), s.end.end());
  return file;
}

// start and prelude are both 18: the two prelude bytes plus the 16-byte start sentinel.
Result<std::vector<EntityRecord>> read_records(const std::vector<Bytes>& records) {
  Bytes content;
  for (const Bytes& r : records) content.insert(content.end(), r.begin(), r.end());
  return read_entity_section(section_file(content), 18, static_cast<std::uint32_t>(content.size()),
                             18, kEntitiesSentinels, names(), "ANSI_1252");
}

TEST(R12Entities, RecordsBecomeTheirDxfPairs) {
  // Each case holds one record and the exact pairs expected, in order; every record except JUMP
  // begins with its layer pair.
  struct Case {
    const char* what;
    Bytes record;
    const char* name;
    Pairs pairs;
  };
  // The flat line has flag 4, so no elevation is read and z is 0. The circle also has flag 4 but
  // is not flat, so its first double, 5, is the elevation and becomes 30. The polyline's flags
  // 0x84 give 66=1 and elevation 2. The type-1 dimension reads elevation 9 into 31, gives its flat
  // point 10 z 0, writes 70=33 and reads no angle 52.
  const Case cases[] = {
      {"flat line", entity(1, 4, 1, 0, Writer().f64(1).f64(2).f64(3).f64(4).bytes), "LINE",
       {{8, "WALLS"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"}}},
      {"3d line", entity(1, 0, 0, 0, Writer().f64(1).f64(2).f64(-0.0).f64(3).f64(4).f64(0.1).bytes),
       "LINE", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "-0"}, {11, "3"}, {21, "4"}, {31, "0.1"}}},
      {"circle with elevation", entity(3, 4, 0, 0, Writer().f64(5).f64(1).f64(2).f64(3).bytes),
       "CIRCLE", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "5"}, {40, "3"}}},
      {"arc", entity(8, 0, 0, 0, Writer().f64(0).f64(0).f64(1).f64(kHalfPi).f64(0).bytes), "ARC",
       {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "90"}, {51, "0"}}},
      {"shape", entity(4, 0, 0, 0, Writer().f64(0).f64(0).f64(1).u8(7).bytes), "SHAPE",
       {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {70, "7"}, {2, "7"}}},
      {"text with style and alignment",
       entity(7, 0, 0, (1u << 3) | (1u << 5), Writer().f64(1).f64(2).f64(0.5).text("Hi").u8(0).u8(2).bytes),
       "TEXT",
       {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "0.5"}, {1, "Hi"}, {7, "STANDARD"},
        {72, "2"}}},
      {"text trailing zeros dropped", entity(7, 0, 0, 0, Writer().f64(0).f64(0).f64(1).u16(3).raw(std::string("ab\0", 3)).bytes),
       "TEXT", {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "ab"}}},
      {"polyline with vertices", entity(19, 0x84, 0, 1, Writer().f64(2).u8(1).bytes), "POLYLINE",
       {{8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "2"}, {70, "1"}}},
      {"vertex without location", entity(20, 0, 0, 1u << 14, {}), "VERTEX",
       {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}}},
      {"vertex with bulge", entity(20, 0, 0, 1u << 2, Writer().f64(1).f64(2).f64(0.5).bytes),
       "VERTEX", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {42, "0.5"}}},
      {"insert", entity(14, 0x80, 0, 1u << 2, Writer().i16(0).f64(3).f64(4).f64(kHalfPi).bytes),
       "INSERT", {{8, "0"}, {66, "1"}, {2, "B"}, {10, "3"}, {20, "4"}, {30, "0"}, {50, "90"}}},
      {"dimension type default",
       entity(23, 0, 0, 0, Writer().i16(0).f64(1).f64(2).f64(3).f64(4).f64(5).bytes), "DIMENSION",
       {{8, "0"}, {2, "B"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "0"},
        {70, "32"}}},
      {"dimension of type 1 skips the angle of bit 9",
       entity(23, 4, 0, (1u << 1) | (1u << 9) | (1u << 10) | (1u << 15),
              Writer().f64(9).i16(0).f64(1).f64(2).f64(0).f64(0).u8(1).f64(kHalfPi).i16(0).bytes),
       "DIMENSION",
       {{8, "0"}, {2, "B"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "0"}, {21, "0"}, {31, "9"},
        {70, "33"}, {53, "90"}, {3, "STANDARD"}}},
      {"viewport", entity(24, 0, 0, 0, Writer().f64(1).f64(2).f64(3).f64(4).f64(5).i16(2).bytes),
       "VIEWPORT",
       {{8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}, {41, "5"}, {69, "2"}, {68, "1"}}},
      {"seqend", entity(17, 0, 0, 0, Writer().u32(7).bytes), "SEQEND", {{8, "0"}}},
      {"jump", [] {
         // JUMP is built by hand: type 18, flags 0, length 10 (4 header bytes, 4 target bytes and
         // 2 CRC bytes), then the target -20 stored as unsigned.
         Writer w;
         w.u8(18).u8(0).u16(10).u32(static_cast<std::uint32_t>(-20));
         test::append_crc(w.bytes);
         return w.bytes;
       }(),
       "JUMP", {{90, "-20"}}},
      {"common fields in order",
       entity(2, 0x40 | 1 | 2 | 8 | 32, 0, 0,
              Writer().u8(0x07).u16(6).u8(2).u8(1).u8(4).u8(2).u8(0x0A).u8(0xFF)  // extras, xdata
                  .u8(0xFF).i16(32767).f64(0.5).u8(2).u8(0x01).u8(0x0A).u16(9)  // colour, type,
                  .f64(1).f64(2).f64(3).bytes),                                  // handle, point
       "POINT",
       {{8, "0"}, {67, "1"}, {1002, "}"}, {1004, "0AFF"}, {62, "-1"}, {6, "BYLAYER"}, {39, "0.5"},
        {5, "10A"}, {10, "1"}, {20, "2"}, {30, "3"}}},
      {"empty handle and by-block line type",
       entity(2, 2 | 32, 0, 0, Writer().i16(32766).u8(0).f64(1).f64(2).f64(3).bytes), "POINT",
       {{8, "0"}, {6, "BYBLOCK"}, {5, "0"}, {10, "1"}, {20, "2"}, {30, "3"}}},
      {"line type by index", entity(2, 2, 0, 0, Writer().i16(1).f64(1).f64(2).f64(3).bytes),
       "POINT", {{8, "0"}, {6, "DASHED"}, {10, "1"}, {20, "2"}, {30, "3"}}},
      {"non-finite numbers are written, not rejected",
       entity(2, 0, 0, 0,
              Writer().f64(std::numeric_limits<double>::quiet_NaN())
                  .f64(std::numeric_limits<double>::infinity())
                  .f64(-std::numeric_limits<double>::infinity()).bytes),
       "POINT", {{8, "0"}, {10, "nan"}, {20, "inf"}, {30, "-inf"}}},
  };
  // Each record is read on its own, so a failure names its case.
  for (const Case& c : cases) {
    auto records = read_records({c.record});
    ASSERT_TRUE(records) << c.what << ": " << records.error().message();
    ASSERT_EQ(records->size(), 1u) << c.what;
    EXPECT_EQ((*records)[0].name, c.name) << c.what;
    EXPECT_EQ((*records)[0].pairs, c.pairs) << c.what;
  }
}

// Items are listed in stream order and must come out in that order. The empty binary chunk at the
// end checks that a zero length gives an empty value.
TEST(R12Entities, ExtendedDataItems) {
  const Bytes data = Writer()
                         .u8(1).i16(0)                       // application
                         .u8(0).u8(3).raw("abc")             // text
                         .u8(3).i16(1)                       // layer
                         .u8(5).raw(Bytes{0, 0, 0, 0, 0, 0, 0x01, 0x2C})
                         .u8(10).f64(1).f64(2).f64(3)
                         .u8(41).f64(0.5)
                         .u8(70).i16(-4)
                         .u8(71).u32(100000)
                         .u8(4).u8(0)
                         .bytes;
  EntityRecord record;
  ASSERT_TRUE(read_extended_data(data, names(), dxf::LegacyEncoding(), record));
  // 1005 comes from eight bytes ending in 01 2C read big-endian, and kind 10 spreads x, y and z
  // over 1010, 1020 and 1030.
  EXPECT_EQ(record.pairs, (Pairs{{1001, "ACAD"},
                                 {1000, "abc"},
                                 {1003, "WALLS"},
                                 {1005, "12C"},
                                 {1010, "1"},
                                 {1020, "2"},
                                 {1030, "3"},
                                 {1041, "0.5"},
                                 {1070, "-4"},
                                 {1071, "100000"},
                                 {1004, ""}}));
}

// The first record's type 0x81 has the high bit set, so it is skipped even though its body would
// fill a LINE; only ENDBLK is returned.
TEST(R12Entities, SkippedRecordsAndEmptySections) {
  Bytes skipped = entity(0x81, 0, 0, 0, Writer().f64(0).f64(0).f64(0).f64(0).f64(0).f64(0).bytes);
  auto records = read_records({skipped, entity(13, 0, 0, 0, {})});
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].name, "ENDBLK");
  // A section without content is not looked at, whatever its start holds.
  auto empty = read_entity_section(Bytes(4, 0), 0xFFFFFFF0, 0, 18, kEntitiesSentinels, names(), "");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Every message is prefixed with "Invalid file format: ", which the check below adds.
TEST(R12Entities, FailuresNameTheirCause) {
  Bytes bad_crc = entity(13, 0, 0, 0, {});
  bad_crc.back() ^= 1;
  Bytes skipped_bad_crc = entity(0x81, 0, 0, 0, {});
  skipped_bad_crc.back() ^= 1;
  Bytes line9 = Writer().u8(1).u8(0).u16(9).i16(0).u8(0).bytes;
  test::append_crc(line9);
  Bytes length5 = Writer().u8(1).u8(0).u16(5).u8(0).bytes;
  struct Case {
    const char* what;
    std::vector<Bytes> records;
    const char* message;
  };
  // "header cut" leaves 3 bytes after a 10-byte ENDBLK, fewer than the 4 a header needs. "crc"
  // fails at offset 10 because the good ENDBLK before it is 10 bytes. line9 has a 7-byte body, one
  // byte short of the type flags. The layer cases use indexes 2 and -1 against a two-entry list.
  const Case cases[] = {
      {"header cut", {entity(13, 0, 0, 0, {}), Bytes{1, 0, 6}}, "Truncated R12 entity header"},
      {"length 5", {length5}, "Invalid R12 entity length"},
      {"past the section", {Writer().u8(13).u8(0).u16(40).u16(0).u16(0).bytes},
       "R12 entity exceeds section bounds"},
      {"crc", {entity(13, 0, 0, 0, {}), bad_crc}, "R12 entity CRC mismatch at section offset 10"},
      {"crc of a skipped record", {skipped_bad_crc}, "R12 entity CRC mismatch at section offset 0"},
      {"type 0", {entity(0, 0, 0, 0, {})}, "Unknown R12 entity type 0"},
      {"type 25", {entity(25, 0, 0, 0, {})}, "Unknown R12 entity type 25"},
      {"line of 9 bytes", {line9}, "Truncated R12 entity"},
      {"line without its end", {entity(1, 0, 0, 0, Writer().f64(1).f64(2).f64(3).bytes)},
       "Truncated R12 entity"},
      {"layer", {entity(13, 0, 2, 0, {})}, "Invalid R12 table index 2"},
      {"negative layer", {entity(13, 0, -1, 0, {})}, "Invalid R12 table index -1"},
      {"line type", {entity(13, 2, 0, 0, Writer().i16(2).bytes)}, "Invalid R12 table index 2"},
      {"handle", {entity(13, 32, 0, 0, Writer().u8(9).raw(Bytes(9, 1)).bytes)},
       "R12 handle exceeds 8 bytes"},
      {"xdata kind", {entity(13, 0x40, 0, 0, Writer().u8(2).u16(1).u8(99).bytes)},
       "Unknown R12 XDATA item 99"},
      {"xdata payload", {entity(13, 0x40, 0, 0, Writer().u8(2).u16(2).u8(70).u8(1).bytes)},
       "Truncated R12 entity"},
      {"xdata application", {entity(13, 0x40, 0, 0, Writer().u8(2).u16(3).u8(1).i16(1).bytes)},
       "Invalid R12 table index 1"},
      {"text style", {entity(7, 0, 0, 1u << 3, Writer().f64(0).f64(0).f64(1).text("x").u8(1).bytes)},
       "Invalid R12 table index 1"},
      {"insert block", {entity(14, 0, 0, 0, Writer().i16(1).f64(0).f64(0).bytes)},
       "Invalid R12 table index 1"},
  };
  for (const Case& c : cases) {
    auto records = read_records(c.records);
    ASSERT_FALSE(records) << c.what;
    EXPECT_EQ(records.error().message(), std::string("Invalid file format: ") + c.message) << c.what;
  }
}

// Checks a prelude past start, a file one byte too short for the end sentinel, an end sentinel
// replaced by the start one, and another section's sentinels.
TEST(R12Entities, SectionBoundsAndSentinels) {
  const Bytes record = entity(13, 0, 0, 0, {});
  const Bytes good = section_file(record);
  const auto size = static_cast<std::uint32_t>(record.size());
  auto read = [&](const Bytes& file, std::uint32_t start, std::uint32_t prelude) {
    return read_entity_section(file, start, size, prelude, kEntitiesSentinels, names(), "");
  };
  ASSERT_TRUE(read(good, 18, 18));
  // Prelude 19 is greater than start 18, so the read stops before any sentinel is compared.
  auto early = read(good, 18, 19);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message(), "Invalid file format: AC1009 section starts before file");
  // Dropping the last byte makes start + size + 16 one more than the file size.
  Bytes short_file(good.begin(), good.end() - 1);
  auto past = read(short_file, 18, 18);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "Invalid file format: AC1009 section exceeds file bounds");
  // The start sentinel repeated at the end is not the end sentinel.
  Bytes repeated = good;
  // Overwrites the last 16 bytes, where the end sentinel sits, with the start sentinel.
  std::copy(kEntitiesStart.begin(), kEntitiesStart.end(), repeated.end() - 16);
  auto wrong = read(repeated, 18, 18);
  ASSERT_FALSE(wrong);
  // 0x12 is start 18, 0xa is size 10, and section_len is 18 + 10 + 16 = 44.
  EXPECT_EQ(wrong.error().message(),
            "Invalid file format: Invalid AC1009 section sentinels at field_start=0x12, "
            "content_size=0xa, prelude=18, section_len=44");
  // Another section's sentinels do not match either.
  auto blocks = read_entity_section(good, 18, size, 16, kBlocksSentinels, names(), "");
  ASSERT_FALSE(blocks);
}

}  // namespace
}  // namespace draftkit::dwg::r12
