/*
 * Tests the AC18 header reader and section assembly on files built by the test support's Ac18File,
 * which places pages and maps by page number. Opened runs the two reading steps in order and stops
 * at the first failure. It keeps the reader, so later get_section_buffer calls and the
 * notifications can be checked. The tests cover field and map parsing, the failures of each stage,
 * page-map and section-map rules, name decoding, placing data pages at their offsets, size limits,
 * and that the assembled bytes do not depend on the worker thread count.
 */
#include "draftkit/io/dwg/file_header_ac18.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "draftkit/io/dwg/dwg_files_test_support.h"
#include "draftkit/io/dwg/section_assembly.h"

namespace draftkit::dwg {
namespace {

using test::Ac18Descriptor;
using test::Ac18File;
using test::Bytes;

// Gives repeatable bytes that change with `seed`, so each page's data can be told apart in an
// assembled section. For example, pattern(3, 1) gives 1, 8, 15.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 13);
  return b;
}

struct Opened {
  DwgReader reader;
  DwgFileHeader header;
  Result<void> result;

  // The maps are read only when the common fields were read, so result holds the first failure.
  explicit Opened(Bytes bytes) : reader(std::move(bytes)) {
    result = read_common_header_fields(reader, header);
    if (result) result = read_ac18_maps(reader, header);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& n : reader.notifications) out.push_back(n.message);
    return out;
  }
};

// Two data pages of a compressed section "AcDb:Header" (data 0..39 and 40..69), a stored
// section "AcDb:Raw", then the section map (page 3) and the page map.
Bytes two_section_file(bool compress_maps = true) {
  // Pages 1, 2 and 4 hold data and page 3 holds the section map, so the page map ends up with four
  // records. `compress_maps` chooses whether the system pages use compression type 2.
  Ac18File f;
  const Bytes a = pattern(40, 1), b = pattern(30, 101), raw = pattern(12, 201);
  // Page 2 starts at section offset 40, right after page 1's 40 bytes, which gives the 70 bytes
  // the descriptor declares.
  f.add_data_page(1, 0, test::ac18_literals(a));
  f.add_data_page(2, 40, test::ac18_literals(b));
  // Page 4 is stored as it is, not compressed.
  f.add_data_page(4, 0, raw);
  Ac18Descriptor header{"AcDb:Header", 70, 40, 2, 0, {}};
  header.pages = {{1, 0, 0}, {2, 0, 40}};
  Ac18Descriptor plain{"AcDb:Raw", 12, 0x7400, 1, 0, {{4, 12, 0}}};
  f.add_system_page(3, test::ac18_section_map({header, plain}), compress_maps);
  return f.finish(3, compress_maps);
}

TEST(Ac18FileHeader, ReadsHeaderPageMapAndSectionMap) {
  Opened o(two_section_file());
  ASSERT_TRUE(o.result.has_value()) << o.result.error().message();
  EXPECT_EQ(o.header.maintenance_version, 3);
  EXPECT_EQ(o.header.preview_address, 0x1234u);
  EXPECT_EQ(o.header.code_page, 30);
  EXPECT_TRUE(o.header.ac18_paged);
  // Pages 1 to 4 all have positive numbers and sizes, so all four are kept. Page 1 comes first and
  // sits at the base address 0x100.
  ASSERT_EQ(o.header.page_map.size(), 4u);
  EXPECT_EQ(o.header.page_map.at(1).address, 0x100u);
  ASSERT_EQ(o.header.sections.size(), 2u);
  const DwgSectionInfo& s = o.header.sections[0];
  EXPECT_EQ(s.name, "AcDb:Header");
  EXPECT_EQ(s.data_size, 70u);
  EXPECT_EQ(s.max_page_size, 40);
  EXPECT_EQ(s.encoding, 2);
  EXPECT_EQ(s.page_count, 2);
  ASSERT_EQ(s.pages.size(), 2u);
  EXPECT_EQ(s.pages[1], (DwgPageCrcInfo{2, 40, 0, 40, 0, 0, 0}));
  const auto messages = o.messages();
  // The three notifications come in reading order: inner header, page map, section map.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].rfind("AC18 inner header: page_map_address=0x", 0), 0u);
  EXPECT_EQ(messages[0].substr(messages[0].find(", ")), ", section_map_id=3");
  EXPECT_EQ(messages[1], "AC18: Read 4 page records from page map");
  EXPECT_EQ(messages[2], "AC18: Read 2 section descriptors from section map");
}

TEST(Ac18FileHeader, AssemblesCompressedAndStoredSections) {
  // The section data must come out the same whether the maps are compressed or stored.
  for (bool compress_maps : {true, false}) {
    Opened o(two_section_file(compress_maps));
    ASSERT_TRUE(o.result.has_value());
    auto h = o.reader.get_section_buffer("AcDb:Header", o.header);
    ASSERT_TRUE(h.has_value()) << h.error().message();
    Bytes expected = pattern(40, 1);
    const Bytes b = pattern(30, 101);
    // The Header section is page 1's 40 bytes followed by page 2's 30 bytes.
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(*h, expected);
    auto raw = o.reader.get_section_buffer("AcDb:Raw", o.header);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, pattern(12, 201));
    auto missing = o.reader.get_section_buffer("AcDb:Nothing", o.header);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(),
              "Parse error: Section 'AcDb:Nothing' not found in AC18 file");
  }
}

TEST(Ac18FileHeader, HeaderFailures) {
  const Bytes good = two_section_file();
  {
    // 0xEB bytes stop one short of 0x80 + 0x6C = 0xEC, so reading the inner header fails before
    // any notification is sent.
    Opened o(Bytes(good.begin(), good.begin() + 0xEB));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
    EXPECT_TRUE(o.messages().empty());
  }
  {
    // The common fields need every byte up to 0x80.
    Opened o(Bytes(good.begin(), good.begin() + 0x7F));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
  {
    Bytes bad = good;
    // Unscrambling is a XOR, so flipping a bit in the file flips the same bit after unscrambling.
    bad[0x80 + 11] ^= 0x01;  // the identifier's zero byte, after unscrambling no longer zero
    Opened o(bad);
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(),
              "Invalid file format: Invalid AC18 inner file header identifier");
  }
  {
    Ac18File f;
    f.add_system_page(3, test::ac18_section_map({}), false);
    // The section map is page 3, but the inner header names page 9.
    Opened o(f.finish(9));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(),
              "Invalid file format: AC18 section map page 9 not found in page records");
  }
  {
    // A system page's compressed size must lie in 1 to 10,000,000.
    for (std::uint32_t size : {0u, 10'000'001u, 0xFFFFFFFFu}) {
      // Each size is written at offset 8, the compressed size field of the page map's system page
      // header. The message prints it as signed, so 0xFFFFFFFF appears as -1.
      Ac18File f;
      Bytes pm = Ac18File::system_page(Bytes(8, 0), false);
      test::set_u32(pm, 8, size);
      Opened o(f.finish(1, false, &pm));
      ASSERT_FALSE(o.result.has_value());
      EXPECT_EQ(o.result.error().message(),
                "Invalid file format: Invalid AC18 page map compressed size: " +
                    std::to_string(static_cast<std::int32_t>(size)));
    }
    // The largest allowed size passes the check, and the read then runs past the end of the file.
    Ac18File f;
    Bytes pm = Ac18File::system_page(Bytes(8, 0), false);
    test::set_u32(pm, 8, 10'000'000u);
    Opened o(f.finish(1, false, &pm));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
  {
    Ac18File f;
    Bytes sm = Ac18File::system_page(test::ac18_section_map({}), false);
    // The same check applies to the section map, which is found here as page 2, and the message
    // names it.
    test::set_u32(sm, 8, 0);
    f.add_raw(2, sm);
    Opened o(f.finish(2));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(),
              "Invalid file format: Invalid AC18 section map compressed size: 0");
  }
  {
    // A compressed system page with a negative decompressed size cannot be expanded.
    Ac18File f;
    // Offset 4 holds the decompressed size. Setting it to -1 with compression type 2 gets the page
    // refused before any decompression.
    Bytes pm = Ac18File::system_page(Bytes(8, 1), true, -1);
    test::set_u32(pm, 4, 0xFFFFFFFF);
    Opened o(f.finish(1, true, &pm));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(),
              "Invalid file format: Invalid AC18 page map decompressed size: -1");
  }
}

TEST(Ac18FileHeader, PageMapRules) {
  Ac18File f;
  // The negative number keeps no record, but its 256 bytes move the next page's address.
  f.add_raw(-5, Bytes(256, 0));  // advances the address, not stored
  f.add_entry(7, 0);             // neither stored nor advancing
  f.add_raw(8, Bytes(16, 0));
  f.add_raw(8, Bytes(32, 0));  // the later entry wins
  f.add_system_page(2, test::ac18_section_map({}), false);
  Opened o(f.finish(2));
  ASSERT_TRUE(o.result.has_value()) << o.result.error().message();
  EXPECT_FALSE(o.header.page_map.contains(-5));
  EXPECT_FALSE(o.header.page_map.contains(7));
  // 0x100 + 256 + 16: the -5 page and the first page 8 move the address, while the zero-size entry
  // does not.
  EXPECT_EQ(o.header.page_map.at(8), (DwgPageRecord{0x100 + 256 + 16, 32}));
  EXPECT_EQ(o.header.page_map.size(), 2u);
  // A count of 0 gives no descriptors and no section-map notification.
  EXPECT_TRUE(o.header.sections.empty());  // a section map whose count is 0
}

TEST(Ac18FileHeader, SectionMapRules) {
  // Each descriptor has one page entry. The unnamed one's entry must still be read so that the
  // named one lines up.
  Ac18Descriptor unnamed{"", 10, 0x7400, 2, 0, {{1, 5, 0}}};
  Ac18Descriptor named{"AcDb:Handles", 10, 0x7400, 2, 0, {{1, 5, 0}}};
  {
    Ac18File f;
    f.add_system_page(2, test::ac18_section_map({unnamed, named}), false);
    Opened o(f.finish(2));
    ASSERT_TRUE(o.result.has_value());
    ASSERT_EQ(o.header.sections.size(), 1u);  // the unnamed one is read, then dropped
    EXPECT_EQ(o.header.sections[0].name, "AcDb:Handles");
  }
  {
    // Data ending inside a page entry fails.
    Bytes sm = test::ac18_section_map({named});
    // Dropping the last byte leaves only 15 of the final 16-byte page entry.
    sm.resize(sm.size() - 1);
    Ac18File f;
    f.add_system_page(2, sm, false);
    Opened o(f.finish(2));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
  {
    // A count far beyond the data fails without allocating for it.
    Bytes sm = test::ac18_section_map({named});
    // With 0x7FFFFFFF claimed, the first descriptor parses, and the second finds fewer than 0x60
    // bytes left.
    test::set_u32(sm, 0, 0x7FFFFFFF);
    Ac18File f;
    f.add_system_page(2, sm, false);
    Opened o(f.finish(2));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
  {
    // Fewer than 20 bytes of section map.
    Ac18File f;
    // This is one byte below the 0x14-byte fixed part.
    f.add_system_page(2, Bytes(19, 0), false);
    Opened o(f.finish(2));
    ASSERT_FALSE(o.result.has_value());
    EXPECT_EQ(o.result.error().message(), "IO error: failed to fill whole buffer");
  }
}

TEST(Ac18FileHeader, SectionNameField) {
  Bytes field(64, 0);
  std::memcpy(field.data(), "AcDb:Header", 11);
  EXPECT_EQ(section_name_from_field(field), "AcDb:Header");
  Bytes full(64, 'x');
  EXPECT_EQ(section_name_from_field(full), std::string(64, 'x'));
  // 0xFF becomes one U+FFFD (EF BF BD), and so does the cut-off E2 82 sequence.
  Bytes bad = {'A', 0xFF, 'B', 0xE2, 0x82, 0};
  EXPECT_EQ(section_name_from_field(bad),
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
}

// A section of `pages` pages of 16 bytes each; `skip` names a page whose header claims data
// size 0, `wild` one whose start offset lies beyond the section.
struct PagedSection {
  Bytes file;
  Bytes expected;
};

// Page k has id 10 + k and starts at section offset 16k, except `wild`, which starts at 2^32.
// `expected` copies each kept page's bytes, clipped to data_size, and leaves zeros where the
// skipped and wild pages would go.
PagedSection paged_section(int pages, std::uint64_t data_size, int skip = -1, int wild = -1,
                           std::int32_t max_page_size = 16) {
  Ac18File f;
  Ac18Descriptor d{"AcDb:AcDbObjects", data_size, max_page_size, 2, 0, {}};
  PagedSection out;
  out.expected.assign(data_size, 0);
  for (int k = 0; k < pages; ++k) {
    const Bytes data = pattern(16, static_cast<std::uint8_t>(k * 31));
    const std::uint64_t offset = k == wild ? 0x1'0000'0000 : static_cast<std::uint64_t>(k) * 16;
    f.add_data_page(10 + k, offset, test::ac18_literals(data), k == skip ? 0 : -1);
    d.pages.push_back({10 + k, 0, offset});
    if (k != skip && k != wild) {
      for (std::size_t i = 0; i < 16 && offset + i < data_size; ++i)
        out.expected[offset + i] = data[i];
    }
  }
  f.add_system_page(2, test::ac18_section_map({d}), true);
  out.file = f.finish(2);
  return out;
}

TEST(Ac18Sections, PagesPlacedAtTheirOffsets) {
  // Pages cover only part of the section: the rest stays zero.
  auto partial = paged_section(2, 40, -1, -1, 32);
  // Two 16-byte pages cover bytes 0–31 of 40, so bytes 32–39 stay zero. A max page size of 32
  // keeps 2 × 32 ≥ 40; the default of 16 would fail the capacity check, as the size-33 case below
  // shows.
  Opened o(partial.file);
  ASSERT_TRUE(o.result.has_value());
  auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(*r, partial.expected);

  // A page with data size 0 is skipped with a message; one placed beyond the section adds nothing.
  auto odd = paged_section(4, 64, 1, 2);
  // Page 1 (id 11) is skipped and page 2 lies at 2^32, so only pages 0 and 3 contribute and bytes
  // 16–47 stay zero.
  Opened p(odd.file);
  ASSERT_TRUE(p.result.has_value());
  auto s = p.reader.get_section_buffer("AcDb:AcDbObjects", p.header);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ(*s, odd.expected);
  EXPECT_EQ(p.messages().back(),
            "AC18: Invalid compressed size 0 for page 11 in section 'AcDb:AcDbObjects'");
}

TEST(Ac18Sections, SizeAndPageFailures) {
  auto base = paged_section(2, 32);
  {
    Opened o(base.file);
    // Page ids are looked up in page_map when the section is assembled, so editing the descriptor
    // after reading is enough.
    o.header.sections[0].pages[1].page_id = 99;
    auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Parse error: AC18 page 99 not found in page records for section 'AcDb:AcDbObjects'");
  }
  {
    // A data size its pages cannot fill is refused before anything is allocated.
    Opened o(base.file);
    // 33 is more than 2 pages × 16 = 32.
    o.header.sections[0].data_size = 33;
    auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Parse error: Section 'AcDb:AcDbObjects' data size 33 exceeds what its 2 pages of at "
              "most 16 bytes can hold");
    // 2 × 2^61 = 2^62 passes the capacity check, so the 2^30-byte limit is what refuses this size.
    o.header.sections[0].data_size = std::uint64_t{1} << 62;
    o.header.sections[0].max_page_size = std::int64_t{1} << 61;
    r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Parse error: Section 'AcDb:AcDbObjects' data size 4611686018427387904 exceeds the "
              "limit of 1073741824 bytes");
    o.header.sections[0].data_size = 32;
    // A negative max page size also fails; the message is not fixed here.
    o.header.sections[0].max_page_size = -1;
    r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_FALSE(r.has_value());
  }
  {
    // A section without pages gives its data size in zeros (at most one page's worth).
    Opened o(base.file);
    // With no pages, the 5 requested bytes stay zero; 5 does not exceed one 16-byte page.
    o.header.sections[0].pages.clear();
    o.header.sections[0].data_size = 5;
    auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, Bytes(5, 0));
  }
  {
    // Two descriptors with the same name: the first is used.
    Opened o(base.file);
    // The empty copy is put first and is found before the real descriptor, so the result is empty.
    DwgSectionInfo second = o.header.sections[0];
    second.pages.clear();
    second.data_size = 0;
    o.header.sections.insert(o.header.sections.begin(), second);
    auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->empty());
  }
  {
    // A page whose data runs past the end of the file.
    Bytes cut = base.file;
    Opened o(cut);
    const std::uint64_t second_page = o.header.page_map.at(11).address;
    // The file now ends 0x23 bytes past page 11's address, inside that page, so reading its data
    // fails.
    o.reader.data.resize(second_page + 0x20 + 3);
    auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "IO error: failed to fill whole buffer");
  }
}

TEST(Ac18Sections, SameBytesWhateverThePoolSize) {
  // 45 pages is not a multiple of 2 or 16, so both pool sizes end with a partial batch.
  auto many = paged_section(45, 45 * 16);
  Opened o(many.file);
  ASSERT_TRUE(o.result.has_value());
  for (int threads : {1, 8}) {
    tbb::task_arena arena(threads);
    arena.execute([&] {
      // The batch size is twice the arena's thread count: 2 for one thread, 16 for eight.
      EXPECT_EQ(page_batch_size(), static_cast<std::size_t>(2 * threads));
      auto r = o.reader.get_section_buffer("AcDb:AcDbObjects", o.header);
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, many.expected) << threads;
    });
  }
}

}  // namespace
}  // namespace draftkit::dwg
