/*
 * Tests the AC1012–AC1015 header reader on files built in memory. ac15_file lays out the 25 fixed
 * bytes and the 9-byte locator records, and read runs the reader and collects the reader's
 * notification texts. The tests check the parsed fields, how the objects section is derived from
 * the records, the six-record cap, duplicate names, failures on short files, and fetching located
 * bytes through the reader's get_section_buffer.
 */
#include "draftkit/io/dwg/file_header_ac15.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_files_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bytes;

struct Record {
  std::uint8_t number;
  std::int32_t offset;
  std::int32_t size;
};

// The release text fills offsets 0–5, maintenance version 7 sits at offset 11, the preview address
// at 13, the code page at 19 and the record count at 21, which gives 25 bytes before the records.
// Each record is a number byte followed by two 32-bit values. `total` pads the file with 0xAB
// bytes so that located offsets can point inside it.
Bytes ac15_file(std::int32_t count, const std::vector<Record>& records, std::size_t total = 0) {
  Bytes b = {'A', 'C', '1', '0', '1', '5', 0, 0, 0, 0, 0, 7, 0};
  test::put_u32(b, 0x345);  // preview address
  b.push_back(0);
  b.push_back(0);
  test::put_u16(b, 30);
  // The count is written separately from `records`, so a test can claim more records than the
  // bytes hold.
  test::put_u32(b, static_cast<std::uint32_t>(count));
  for (const auto& r : records) {
    b.push_back(r.number);
    test::put_u32(b, static_cast<std::uint32_t>(r.offset));
    test::put_u32(b, static_cast<std::uint32_t>(r.size));
  }
  if (b.size() < total) b.resize(total, 0xAB);
  return b;
}

struct Read {
  DwgFileHeader header;
  std::vector<std::string> messages;
  Result<void> result;
};

Read read(Bytes bytes) {
  DwgReader reader(std::move(bytes));
  Read r;
  r.result = read_ac15_file_header(reader, r.header);
  for (const auto& n : reader.notifications) r.messages.push_back(n.message);
  return r;
}

TEST(Ac15FileHeader, ReadsFieldsAndDerivesTheObjectsSection) {
  // The objects section starts where record 1 ends (0xBC + 50 = 0xEE = 238) and runs up to record
  // 2's offset, so its size is 0x5000 - 238 = 20242.
  auto r = read(ac15_file(3, {{0, 0x58, 100}, {1, 0xBC, 50}, {2, 0x5000, 40}}));
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(r.header.maintenance_version, 7);
  EXPECT_EQ(r.header.preview_address, 0x345u);
  EXPECT_EQ(r.header.code_page, 30);
  EXPECT_EQ(r.header.section_locators.at("AcDb:Header"), (SectionLocator{0x58, 100}));
  EXPECT_EQ(r.header.section_locators.at("AcDb:AcDbObjects"),
            (SectionLocator{0xEE, 0x5000 - 0xEE}));
  EXPECT_EQ(r.header.object_section_base, 0xEE);
  EXPECT_EQ(r.messages,
            std::vector<std::string>{
                "AC15 file header: 3 locator records, objects at offset 238, size 20242"});
}

TEST(Ac15FileHeader, ObjectsStartFallbacks) {
  // After the auxiliary header when there is no classes record.
  auto aux = read(ac15_file(2, {{5, 0x200, 0x80}, {2, 0x1000, 10}}));
  EXPECT_EQ(aux.header.section_locators.at("AcDb:AcDbObjects"),
            (SectionLocator{0x280, 0x1000 - 0x280}));

  // No records: 97 plus nothing, negative size, no objects section.
  auto none = read(ac15_file(0, {}));
  ASSERT_TRUE(none.result.has_value());
  EXPECT_FALSE(none.header.section_locators.contains("AcDb:AcDbObjects"));
  EXPECT_EQ(none.header.object_section_base, 0);
  EXPECT_EQ(none.messages,
            std::vector<std::string>{
                "AC15 file header: 0 locator records, objects at offset 97, size -97"});

  // 97 plus the located sizes when neither classes nor auxiliary header place it.
  auto sum = read(ac15_file(3, {{0, 0x58, 100}, {4, 0x300, 50}, {2, 0x1000, 10}}));
  EXPECT_EQ(sum.header.section_locators.at("AcDb:AcDbObjects"),
            (SectionLocator{247, 0x1000 - 247}));
}

TEST(Ac15FileHeader, RecordCountsAndNames) {
  // Nine claimed, six read; the message keeps the stored count.
  std::vector<Record> recs;
  // The record numbers are 0 to 4 and then 7, and 7 has no name of its own, so it maps to
  // "Unknown".
  for (int k = 0; k < 6; ++k)
    recs.push_back({static_cast<std::uint8_t>(k == 5 ? 7 : k), 0x100 * (k + 1), 16});
  // The bytes hold exactly six records, so success shows that no seventh record is read despite
  // the count of 9.
  auto nine = read(ac15_file(9, recs));
  ASSERT_TRUE(nine.result.has_value());
  EXPECT_TRUE(nine.header.section_locators.contains("Unknown"));
  EXPECT_EQ(nine.messages.at(0).rfind("AC15 file header: 9 locator records", 0), 0u);

  // A later record with the same name replaces the earlier one.
  auto twice = read(ac15_file(2, {{0, 0x58, 100}, {0, 0x70, 5}}));
  EXPECT_EQ(twice.header.section_locators.at("AcDb:Header"), (SectionLocator{0x70, 5}));
}

TEST(Ac15FileHeader, ShortFilesFail) {
  Bytes fixed = ac15_file(0, {});
  ASSERT_EQ(fixed.size(), 25u);
  // This is one byte short of the fixed 25, so the 32-bit count cannot be read.
  auto short24 = read(Bytes(fixed.begin(), fixed.begin() + 24));
  ASSERT_FALSE(short24.result.has_value());
  EXPECT_EQ(short24.result.error().message(), "IO error: failed to fill whole buffer");
  // The count is 1 but there are no record bytes, so reading the first record runs off the end.
  auto missing_record = read(ac15_file(1, {}));
  ASSERT_FALSE(missing_record.result.has_value());
  EXPECT_EQ(missing_record.result.error().message(), "IO error: failed to fill whole buffer");
}

TEST(Ac15Sections, LocatedBytesAndTheirFailures) {
  // The header takes 25 + 4 × 9 = 61 bytes and is padded to 0x50. The failure list shows records
  // 0, 1, 4 and 5 naming Header, Classes, Template and AuxHeader.
  Bytes file = ac15_file(4, {{0, 0x40, 4}, {1, 0x44, 0}, {4, -8, 4}, {5, 0x60, 0x100}}, 0x50);
  // Bytes 0x40 to 0x4F hold their own offsets, so the Header section's 4 bytes read back as 0x40
  // to 0x43.
  for (std::size_t i = 0x40; i < 0x50; ++i) file[i] = static_cast<std::uint8_t>(i);
  DwgReader reader(file);
  DwgFileHeader header;
  ASSERT_TRUE(read_ac15_file_header(reader, header).has_value());
  auto h = reader.get_section_buffer("AcDb:Header", header);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(*h, (Bytes{0x40, 0x41, 0x42, 0x43}));

  // There is one case per check, in the order the checks run: no record with that name, a zero
  // size, a negative offset, and a span that ends past the file (0x60 + 0x100 against a 0x50-byte
  // file).
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"AcDb:Handles", "Parse error: Section 'AcDb:Handles' not found in AC15 locator records"},
      {"AcDb:Classes", "Parse error: Section 'AcDb:Classes' has zero size"},
      {"AcDb:Template", "Parse error: Section 'AcDb:Template' has negative offset -8"},
      {"AcDb:AuxHeader", "IO error: failed to fill whole buffer"},
  };
  for (const auto& [name, text] : failures) {
    auto r = reader.get_section_buffer(name, header);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error().message(), text);
  }
}

}  // namespace
}  // namespace draftkit::dwg
