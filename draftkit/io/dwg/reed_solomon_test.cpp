/*
 * Tests the AC1021 page arithmetic, the decoding of stored and compressed pages from interleaved
 * blocks, and reading the compressed metadata from its fixed-size buffer. The coded test pages
 * come from `test::rs_interleave`, which is the inverse of the layout that `deinterleave` reads.
 */
#include "draftkit/io/dwg/reed_solomon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draftkit/io/dwg/dwg21_metadata.h"
#include "draftkit/io/dwg/dwg_files_test_support.h"

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Ac21PageLayout, Arithmetic) {
  // 13 rounds up to 16, and 16 × 2 = 32 bytes fit in one 239-byte block, coded as 255 bytes.
  auto l = ac21_page_layout(13, 2, kSystemBlockData);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->aligned, 16u);
  EXPECT_EQ(l->buffer_size, 32u);
  EXPECT_EQ(l->block_count, 1u);
  EXPECT_EQ(l->coded_size, 255u);

  // 0x7400 = 29696 is already a multiple of 8; 29696 / 251 rounded up is 119 blocks.
  l = ac21_page_layout(0x7400, 1, kDataBlockData);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->buffer_size, 0x7400u);
  EXPECT_EQ(l->block_count, (0x7400u + 250u) / 251u);

  // The rounding works on the low 32 bits and wraps as 32-bit arithmetic does.
  l = ac21_page_layout(0x1'0000'0009, 1, kSystemBlockData);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->aligned, 16u);
  // 0xFFFFFFFC + 7 wraps to 3, which rounds down to 0, leaving an empty buffer and no blocks.
  l = ac21_page_layout(0xFFFF'FFFC, 1, kSystemBlockData);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->aligned, 0u);
  EXPECT_EQ(l->block_count, 0u);
}

TEST(Ac21PageLayout, RejectsOverflowAndHugeBuffers) {
  // 8 × 0x2000000000000001 exceeds 64 bits, so the reported size is the largest 64-bit value.
  auto l = ac21_page_layout(8, 0x2000'0000'0000'0001, kSystemBlockData);
  ASSERT_FALSE(l.has_value());
  EXPECT_EQ(l.error().message(),
            "Invalid file format: Invalid page buffer size: 18446744073709551615 (compressed=8, "
            "factor=2305843009213693953, aligned=8)");
  // 4096 × 262145 = 2^30 + 4096, just past kMaxAc21PageBuffer.
  l = ac21_page_layout(0x1000, 0x40001, kDataBlockData);
  ASSERT_FALSE(l.has_value());
  EXPECT_EQ(l.error().message(),
            "Invalid file format: Invalid page buffer size: 1073745920 (compressed=4096, "
            "factor=262145, aligned=4096)");
}

TEST(DecodeAc21Page, DeinterleavesStoredPages) {
  Bytes data(600);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
  // 600 is a multiple of 8, and 600 / 251 rounded up is 3 blocks.
  const auto l = ac21_page_layout(600, 1, kDataBlockData).value();
  ASSERT_EQ(l.block_count, 3u);
  const Bytes coded = test::rs_interleave(data, 3, 251);
  EXPECT_EQ(decode_ac21_page(coded, l.buffer_size, l.block_count, 251, 600, 600, 600), data);
  // Cut to the bytes wanted by the section.
  EXPECT_EQ(decode_ac21_page(coded, l.buffer_size, l.block_count, 251, 600, 600, 10),
            Bytes(data.begin(), data.begin() + 10));
  // Coded bytes missing from a truncated file read as zeros.
  const Bytes half(coded.begin(), coded.begin() + 300);
  // With three blocks, byte k of block 0 sits at 3k, so byte 0 survives the cut to 300 coded
  // bytes.
  const Bytes out = decode_ac21_page(half, l.buffer_size, l.block_count, 251, 600, 600, 600);
  ASSERT_EQ(out.size(), 600u);
  EXPECT_EQ(out[0], data[0]);
  EXPECT_EQ(out[200], 0);  // byte 200 of block 0 sat at 600
}

TEST(DecodeAc21Page, DecompressesOtherPages) {
  // 8 literals then a 4-byte back-reference at distance 2: 11 bytes decompress to 12.
  const Bytes compressed = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x41, 0x00};
  // 11 bytes round up to 16, one block of 251.
  const auto l = ac21_page_layout(compressed.size(), 1, kDataBlockData).value();
  const Bytes coded = test::rs_interleave(compressed, l.block_count, 251);
  EXPECT_EQ(decode_ac21_page(coded, l.buffer_size, l.block_count, 251, compressed.size(), 12, 12),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'g', 'h', 'g', 'h'}));
  // A larger uncompressed size leaves zeros where nothing was written.
  EXPECT_EQ(decode_ac21_page(coded, l.buffer_size, l.block_count, 251, compressed.size(), 14, 14),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'g', 'h', 'g', 'h', 0, 0}));
}

TEST(Dwg21Metadata, FromBytes) {
  // Thirty-four little-endian 64-bit fields, where field i holds i + 1; the top byte of the last
  // one makes it 0x8000000000000022. The values 4, 8 and 25 therefore show which fields the three
  // getters read.
  Bytes raw(272, 0);
  for (std::size_t i = 0; i < 34; ++i) raw[8 * i] = static_cast<std::uint8_t>(i + 1);
  raw[8 * 33 + 7] = 0x80;
  const auto m = Dwg21CompressedMetadata::from_bytes(raw);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->pages_map_correction_factor(), 4u);
  EXPECT_EQ(m->pages_map_offset(), 8u);
  EXPECT_EQ(m->sections_map_id(), 25u);
  EXPECT_EQ(m->header_crc64(), 0x8000'0000'0000'0022u);

  // One byte short of 0x110 is enough to fail.
  const auto short_buffer = Dwg21CompressedMetadata::from_bytes(std::span(raw).first(271));
  ASSERT_FALSE(short_buffer.has_value());
  EXPECT_EQ(short_buffer.error().message(),
            "Invalid file format: AC1021 metadata buffer too small: 271 bytes, expected at least "
            "0x110 (272)");
}

}  // namespace
}  // namespace draftkit::dwg
