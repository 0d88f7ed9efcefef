#include "draftkit/io/dwg/file_header_ac21.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdlib>

#include "draftkit/io/dwg/dwg_files_test_support.h"
#include "draftkit/io/dwg/file_header_ac18.h"
#include "draftkit/io/dwg/section_assembly.h"

namespace draftkit::dwg {
namespace {

using test::Ac21Descriptor;
using test::Ac21File;
using test::Ac21Page;
using test::Bytes;

Bytes ac21_pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5 + i / 11);
  return b;
}

struct OpenedAc21 {
  DwgReader reader;
  DwgFileHeader header;
  Result<void> result;

  explicit OpenedAc21(Bytes bytes, bool failsafe = true) : reader(std::move(bytes), {}, failsafe) {
    result = read_common_header_fields(reader, header);
    if (result) result = read_ac21_header(reader, header);
  }
  std::vector<std::string> messages(NotificationType kind) const {
    std::vector<std::string> out;
    for (const auto& n : reader.notifications) {
      if (n.kind == kind) out.push_back(n.message);
    }
    return out;
  }
};

// "AcDb:Header" of three stored pages (ids 1, 2, 3 of 40, 40 and 20 bytes) and "AcDb:Plain"
// (encoding 1, one page of 12 bytes), section map page 9.
struct Drawing {
  Bytes file;
  Bytes header_bytes;
  Bytes plain_bytes;
};

Drawing drawing(bool compress_metadata = false) {
  Ac21File f;
  Drawing d;
  Ac21Descriptor h{"AcDb:Header", 100, 0x7400, 4, {}};
  for (int k = 0; k < 3; ++k) {
    const Bytes data = ac21_pattern(k == 2 ? 20 : 40, static_cast<std::uint8_t>(17 * k));
    h.pages.push_back(f.add_data_page(k + 1, static_cast<std::uint64_t>(k) * 40, data));
    d.header_bytes.insert(d.header_bytes.end(), data.begin(), data.end());
  }
  d.plain_bytes = ac21_pattern(12, 99);
  Ac21Descriptor plain{"AcDb:Plain", 12, 0x7400, 1, {}};
  f.add_raw(5, d.plain_bytes);
  plain.pages.push_back({0, 12, 5, 12, 12, 0, 0});
  Ac21Descriptor empty{"AcDb:Empty", 0, 0x7400, 4, {}};
  d.file = f.finish(9, test::ac21_section_map({h, plain, empty}), nullptr, compress_metadata);
  return d;
}

TEST(Ac21FileHeader, ReadsHeaderMetadataAndMaps) {
  for (bool compressed : {false, true}) {
    OpenedAc21 o(drawing(compressed).file);
    ASSERT_TRUE(o.result.has_value()) << o.result.error().message();
    EXPECT_EQ(o.header.maintenance_version, 6);
    EXPECT_EQ(o.header.header_crc, 0x1122334455667788u);
    EXPECT_EQ(o.header.unknown_key, 0xABu);
    ASSERT_TRUE(o.header.metadata.has_value());
    EXPECT_EQ(o.header.metadata->header_crc64(), 0xC0FFEEu);
    EXPECT_EQ(o.header.page_map.size(), 5u);
    EXPECT_EQ(o.header.page_map.at(2).address, o.header.page_map.at(1).size);
    ASSERT_EQ(o.header.sections.size(), 3u);
    EXPECT_EQ(o.header.sections[0].name, "AcDb:Header");
    EXPECT_EQ(o.header.sections[0].pages.size(), 3u);
    EXPECT_EQ(o.header.sections[1].encoding, 1);
    const auto info = o.messages(NotificationType::Warning);
    ASSERT_GE(info.size(), 5u);
    EXPECT_EQ(info[0],
              compressed ? "AC1021 header: CRC=0x1122334455667788, UnknownKey=0x00000000000000AB, "
                           "CompressedDataCRC=0x00000000000000CD, ComprLen=274"
                         : "AC1021 header: CRC=0x1122334455667788, UnknownKey=0x00000000000000AB, "
                           "CompressedDataCRC=0x00000000000000CD, ComprLen=-272");
    EXPECT_EQ(info[1], "AC1021 Header CRC-64 extracted: 0x0000000000C0FFEE");
    EXPECT_EQ(info[5], "AC1021: Read 5 page records from page map");
    EXPECT_EQ(info[6],
              "  Section 'AcDb:Header' page 1: CRC=0x0000000000000000, "
              "Checksum=0x0000000000000000, CompSize=40, DecompSize=40");
    EXPECT_EQ(info.back(), "AC1021: Read 3 section descriptors from section map");
  }
}

TEST(Ac21FileHeader, HeaderFailures) {
  const Bytes good = drawing().file;
  {
    OpenedAc21 o(Bytes(good.begin(), good.begin() + 0x47F));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
  {
    // ComprLen -16: 16 metadata bytes copied, the rest zero, so the pages map has factor 0.
    Ac21File f;
    Bytes file = f.finish(9, test::ac21_section_map({}));
    Bytes block = f.header_block();
    test::set_u32(block, 0x18, static_cast<std::uint32_t>(-16));
    Ac21File::write_header_block(file, block);
    OpenedAc21 o(file);
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(
        o.result.error().message(),
        "Invalid file format: Invalid page buffer size: 0 (compressed=0, factor=0, aligned=0)");
  }
  {
    // A section map page id missing from the pages map.
    Ac21File f;
    Bytes file = f.finish(9, test::ac21_section_map({}));
    Bytes block = f.header_block();
    test::set_u64(block, 0x20 + 8 * 24, 0x1'0000'0077);  // low 32 bits used: 0x77
    Ac21File::write_header_block(file, block);
    OpenedAc21 o(file);
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(),
              "Invalid file format: Section map page ID 119 not found in page records");
  }
  {
    // A pages map of one entry and 8 more bytes.
    Ac21File f;
    Bytes pm;
    test::put_u64(pm, 0x100);
    test::put_u64(pm, 9);
    test::put_u64(pm, 0);
    Bytes file = f.finish(9, test::ac21_section_map({}), &pm);
    OpenedAc21 o(file);
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
}

TEST(Ac21FileHeader, SystemPages) {
  DwgReader reader(Bytes(0x480 + 255, 0));
  auto zero = read_ac21_system_page(reader, 0, 0, 0, 1);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().message(),
            "Invalid file format: Invalid page buffer size: 0 (compressed=0, factor=1, aligned=0)");
  auto huge = read_ac21_system_page(reader, 0, 100'000'001, 100'000'001, 1);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message(),
            "Invalid file format: Invalid page buffer size: 100000008 (compressed=100000001, "
            "factor=1, aligned=100000008)");
  // A compressed page claiming a vast uncompressed size is refused before anything is allocated.
  auto vast = read_ac21_system_page(reader, 0, 16, 0xFFFF'FFFF'FFFF'FFF0, 1);
  ASSERT_FALSE(vast.has_value());
  EXPECT_EQ(
      vast.error().message(),
      "Invalid file format: Invalid page uncompressed size: 18446744073709551600 (compressed=16)");
  // A page larger than the whole file, by its size or its correction factor, is damaged: no buffer
  // is sized from it.
  auto larger = read_ac21_system_page(reader, 0, 0x480 + 256, 0x480 + 256, 1);
  ASSERT_FALSE(larger.has_value());
  EXPECT_EQ(larger.error().message(),
            "Invalid file format: System page buffer size 1408 exceeds the file size 1407");
  auto factor = read_ac21_system_page(reader, 0, 16, 16, 100);
  ASSERT_FALSE(factor.has_value());
  EXPECT_EQ(factor.error().message(),
            "Invalid file format: System page buffer size 1600 exceeds the file size 1407");
  // Coded bytes past the end of the file read as zeros.
  auto past = read_ac21_system_page(reader, 0x10000, 13, 13, 2);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(*past, Bytes(13, 0));
}

TEST(Ac21FileHeader, PagesMapAndSectionMapRules) {
  {
    // Sizes accumulate into addresses; negative ids are stored under their absolute value.
    Bytes pm;
    const std::uint64_t entries[] = {0x100, 3, 0x80, static_cast<std::uint64_t>(-4), 0, 0, 0x40, 5};
    for (std::uint64_t v : entries) {
      test::put_u64(pm, v);
    }
    Ac21File f;
    f.add_raw(9, Bytes(8, 0));  // keeps the section map after the listed pages
    Bytes file = f.finish(3, test::ac21_section_map({}), &pm);
    OpenedAc21 o(file);
    // Page 3 is at relative address 0, which holds the 8 zero bytes: an empty section map.
    ASSERT_TRUE(o.result.has_value()) << o.result.error().message();
    EXPECT_EQ(o.header.page_map.at(3), (DwgPageRecord{0, 0x100}));
    EXPECT_EQ(o.header.page_map.at(4), (DwgPageRecord{0x100, 0x80}));
    EXPECT_FALSE(o.header.page_map.contains(5));  // after the (0, 0) end entry
  }
  {
    Ac21Descriptor unnamed{"", 0, 0x7400, 4, {}};
    Ac21Descriptor nul_padded{std::string("AcDb:Header\0\0", 13), 0, 0x7400, 4, {}};
    Ac21Descriptor greedy{"AcDb:Greedy", 0, 0x7400, 4, {{0, 0, 1, 0, 0, 0, 0}}, -1, 1000};
    Ac21File f;
    OpenedAc21 o(f.finish(9, test::ac21_section_map({unnamed, nul_padded, greedy})));
    ASSERT_TRUE(o.result.has_value()) << o.result.error().message();
    ASSERT_EQ(o.header.sections.size(), 2u);
    EXPECT_EQ(o.header.sections[0].name, "AcDb:Header");
    EXPECT_EQ(o.header.sections[1].pages.size(), 1u);  // a count beyond the data ends the list
    EXPECT_EQ(o.header.sections[1].page_count, 1000);
  }
  {
    // A name running past the data stops the walk without an error.
    Ac21Descriptor cut{"AcDb:Cut", 0, 0x7400, 4, {}, 400};
    Ac21File f;
    OpenedAc21 o(f.finish(9, test::ac21_section_map({cut})));
    ASSERT_TRUE(o.result.has_value());
    EXPECT_TRUE(o.header.sections.empty());
  }
}

TEST(Ac21Sections, PagesAppendedInOrder) {
  const Drawing d = drawing();
  OpenedAc21 o(d.file);
  ASSERT_TRUE(o.result.has_value());
  auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
  ASSERT_TRUE(h.has_value()) << h.error().message();
  EXPECT_EQ(*h, d.header_bytes);  // 100 bytes of pages; data size 100
  auto plain = o.reader.get_section_buffer("AcDb:Plain", o.header);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, d.plain_bytes);
  auto empty = o.reader.get_section_buffer("AcDb:Empty", o.header);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  auto missing = o.reader.get_section_buffer("AcDb:Nothing", o.header);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "Parse error: Section 'AcDb:Nothing' not found in file");
  EXPECT_TRUE(o.messages(NotificationType::Error).empty());
}

TEST(Ac21Sections, MissingPageUnderFailsafe) {
  const Drawing d = drawing();
  {
    OpenedAc21 o(d.file, true);
    o.header.sections[0].pages[1].page_id = 77;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_TRUE(h.has_value());
    Bytes expected = d.header_bytes;
    std::fill(expected.begin() + 40, expected.begin() + 80, 0);
    EXPECT_EQ(*h, expected);
    EXPECT_EQ(
        o.messages(NotificationType::Error),
        std::vector<std::string>{"Failsafe: skipped corrupt page 77 in section 'AcDb:Header': "
                                 "page 77 not found in page map"});
    EXPECT_EQ(o.messages(NotificationType::Warning).back(),
              "Failsafe: 1 of 3 pages skipped in section 'AcDb:Header'");
  }
  {
    OpenedAc21 o(d.file, false);
    o.header.sections[0].pages[1].page_id = 77;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_FALSE(h.has_value());
    EXPECT_EQ(h.error().message(), "Parse error: Page 77 not found in page map");
  }
  {
    // A failed page claiming a vast size fills only the bytes the section still misses.
    OpenedAc21 o(d.file, true);
    o.header.sections[0].pages[2].page_id = 78;
    o.header.sections[0].pages[2].decompressed_size = std::uint64_t{1} << 40;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->size(), 100u);
    EXPECT_EQ(Bytes(h->begin() + 80, h->end()), Bytes(20, 0));
  }
  {
    // An encoding-1 page running past the end of the file fails only that page.
    OpenedAc21 o(d.file, true);
    o.header.sections[1].pages[0].decompressed_size = 1 << 20;
    auto p = o.reader.get_section_buffer("AcDb:Plain", o.header);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, Bytes(12, 0));
    EXPECT_EQ(o.messages(NotificationType::Error),
              std::vector<std::string>{"Failsafe: skipped corrupt page 5 in section 'AcDb:Plain': "
                                       "IO error: failed to fill whole buffer"});
  }
  {
    // A compressed size the file cannot hold, and a section larger than the ceiling.
    OpenedAc21 o(d.file, false);
    o.header.sections[0].pages[0].compressed_size = 1'000'000'000;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_FALSE(h.has_value());
    EXPECT_EQ(h.error().message().rfind(
                  "Parse error: page 1 compressed size 1000000000 exceeds the file size", 0),
              0u);
    o.header.sections[0].data_size = std::uint64_t{1} << 31;
    h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_FALSE(h.has_value());
    EXPECT_EQ(h.error().message(),
              "Parse error: Section 'AcDb:Header' data size 2147483648 exceeds the limit of "
              "1073741824 bytes");
  }
}

TEST(Ac21Sections, ZeroSizePageAddsNothing) {
  // A page whose sizes are 0 reads no coded bytes at all: the empty read must not reach memcpy
  // with the null buffer of an empty vector (the sanitizers stop on that).
  const Drawing d = drawing();
  for (const bool failsafe : {true, false}) {
    OpenedAc21 o(d.file, failsafe);
    o.header.sections[0].pages[1].compressed_size = 0;
    o.header.sections[0].pages[1].decompressed_size = 0;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_TRUE(h.has_value()) << h.error().message();
    Bytes expected(d.header_bytes.begin(), d.header_bytes.begin() + 40);
    expected.insert(expected.end(), d.header_bytes.begin() + 80, d.header_bytes.end());
    EXPECT_EQ(*h, expected);
  }
  {
    // Compressed size 0 with a non-zero expanded size decodes an empty input.
    OpenedAc21 o(d.file, true);
    o.header.sections[0].pages[1].compressed_size = 0;
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->size(), 100u);
    EXPECT_EQ(Bytes(h->begin(), h->begin() + 40), Bytes(d.header_bytes.begin(), d.header_bytes.begin() + 40));
  }
}

TEST(Ac21Sections, SameBytesWhateverThePoolSize) {
  Ac21File f;
  Ac21Descriptor s{"AcDb:AcDbObjects", 0, 0x7400, 4, {}};
  Bytes expected;
  for (int k = 0; k < 37; ++k) {
    const Bytes data = ac21_pattern(300 + static_cast<std::size_t>(k), static_cast<std::uint8_t>(k));
    s.pages.push_back(f.add_data_page(k + 1, expected.size(), data));
    expected.insert(expected.end(), data.begin(), data.end());
  }
  s.data_size = expected.size();
  OpenedAc21 o(f.finish(100, test::ac21_section_map({s})));
  ASSERT_TRUE(o.result.has_value());
  for (int threads : {1, 8}) {
    tbb::task_arena arena(threads);
    arena.execute([&] {
      auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, expected) << threads;
    });
  }
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// With PERF set (even empty) each fetch writes one timing line to standard error; AC18 writes
// it on failure too, AC1021 only on success.
TEST(SectionPerfLines, WrittenWhenPerfIsSet) {
  const test::Bytes file = drawing().file;
  ::setenv("PERF", "", 1);
  OpenedAc21 o(file);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(o.reader.get_section_buffer("AcDb:Header", o.header).has_value());
  ASSERT_FALSE(o.reader.get_section_buffer("AcDb:Nothing", o.header).has_value());
  o.header.ac18_paged = true;
  ASSERT_FALSE(o.reader.get_section_buffer("AcDb:Nothing", o.header).has_value());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("PERF");
  EXPECT_THAT(err, ::testing::MatchesRegex(
                       "\\[perf\\] dwg-section name=AcDb:Header format=ac21 time=[0-9]+\\.[0-9]ms "
                       "bytes=100 pages=3\n"
                       "\\[perf\\] dwg-section name=AcDb:Nothing format=ac18 time=[0-9]+\\.[0-9]ms "
                       "bytes=0\n"));

  // Without PERF nothing is written.
  ::testing::internal::CaptureStderr();
  ASSERT_FALSE(o.reader.get_section_buffer("AcDb:Nothing", o.header).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace draftkit::dwg
