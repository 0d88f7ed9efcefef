#include "draftkit/io/dwg/decompressor_ac18.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
  const char* name;
  Bytes input;
  std::size_t expected_size;
  Bytes output;
};

TEST(DecompressAc18, Vectors) {
  const std::vector<Case> cases = {
      {"empty input", {}, 100, {}},
      {"expected size zero", {0x02, 0x61, 0x62, 0x63, 0x64, 0x65, 0x11}, 0, {}},
      {"end marker first", {0x11, 0x02, 0x61, 0x62}, 100, {}},
      {"short literal run",
       {0x02, 0x61, 0x62, 0x63, 0x64, 0x65, 0x11},
       100,
       {0x61, 0x62, 0x63, 0x64, 0x65}},
      {"distance one repeats",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x40, 0x00, 0x11},
       100,
       {0x61, 0x62, 0x63, 0x64, 0x64, 0x64, 0x64}},
      {"distance beyond output reads from 0",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x50, 0x02, 0x11},
       100,
       {0x61, 0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x64}},
      {"back-reference into empty output", {0x40, 0x00, 0x11}, 100, {0, 0, 0}},
      {"cut at expected size",
       {0x06, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69},
       4,
       {0x61, 0x62, 0x63, 0x64}},
      {"missing operand byte",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x21, 0x05},
       100,
       {0x61, 0x62, 0x63, 0x64}},
      {"literal run cut by end of input", {0x05, 0x61, 0x62}, 100, {0x61, 0x62}},
      {"long length cut by end of input", {0x00, 0x00, 0x00}, 100, {}},
      // 0x22 copies 4 bytes at distance (0x04 >> 2) + 1 = 2 with no literals after it; 0x41
      // copies 3 bytes at distance 1 and is followed by t & 3 = 1 literal.
      {"medium back-reference and trailing literals",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x22, 0x04, 0x00, 0x41, 0x00, 0x7A, 0x11},
       100,
       {0x61, 0x62, 0x63, 0x64, 0x63, 0x64, 0x63, 0x64, 0x64, 0x64, 0x64, 0x7A}},
      // 0x3F: (t & 0x1F) + 2 = 33 bytes at distance (0x08 >> 2) + 1 = 3, overlapping what it
      // writes: "bcd" eleven times.
      {"long back-reference overlapping itself",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x3F, 0x08, 0x00, 0x11},
       100,
       [] {
         Bytes out = {0x61, 0x62, 0x63, 0x64};
         for (int k = 0; k < 11; ++k) out.insert(out.end(), {0x62, 0x63, 0x64});
         return out;
       }()},
      // 0x12: (t & 7) + 2 = 4 bytes at distance 0x4000 + (0x01 >> 2) + (0 << 6): beyond the
      // output, so from position 0; b0 & 3 = 1 literal follows.
      {"far back-reference with one literal",
       {0x01, 0x61, 0x62, 0x63, 0x64, 0x12, 0x01, 0x00, 0x7A},
       100,
       {0x61, 0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x64, 0x7A}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decompress_ac18(c.input, c.expected_size), c.output) << c.name;
    // Into a buffer: the same bytes, and what lies past them is left alone.
    Bytes target(c.expected_size, 0xEE);
    const std::size_t written = decompress_ac18_into(c.input, target);
    ASSERT_EQ(written, c.output.size()) << c.name;
    const auto end = target.begin() + static_cast<std::ptrdiff_t>(written);
    EXPECT_EQ(Bytes(target.begin(), end), c.output) << c.name;
    for (std::size_t i = written; i < target.size(); ++i) ASSERT_EQ(target[i], 0xEE) << c.name;
  }
}

TEST(DecompressAc18, OutputLargerThanATypicalPage) {
  // 0x20 with a long length of 200 zero bytes and 1: 200 x 255 + 1 + 33 = 51,034 bytes at
  // distance 1, past the first output buffer.
  Bytes input = {0x01, 0x61, 0x62, 0x63, 0x64, 0x20};
  input.insert(input.end(), 200, 0x00);
  input.insert(input.end(), {0x01, 0x00, 0x00, 0x11});
  const Bytes out = decompress_ac18(input, 100'000);
  ASSERT_EQ(out.size(), 4u + 51'034u);
  EXPECT_EQ(out.back(), 0x64);
  EXPECT_EQ(decompress_ac18(input, 40'000).size(), 40'000u);
}

TEST(DecompressAc18, LongLiteralRun) {
  Bytes input = {0x00, 0x00, 0x05};
  Bytes literals;
  for (int i = 0; i < 278; ++i) literals.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  input.insert(input.end(), literals.begin(), literals.end());
  input.push_back(0x11);
  EXPECT_EQ(decompress_ac18(input, 1000), literals);
}

TEST(DecompressAc18, LongBackReferences) {
  // 0x20 with long length 0 0 1 -> 255 + 1 + 33 = 289 bytes at distance 1.
  Bytes input = {0x01, 0x61, 0x62, 0x63, 0x64, 0x20, 0x00, 0x01, 0x00, 0x00, 0x11};
  Bytes out = decompress_ac18(input, 10'000);
  ASSERT_EQ(out.size(), 4u + 289u);
  for (std::size_t i = 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0x64) << i;

  // 0x10 with long length 3 -> 12 bytes, far distance (from position 0).
  Bytes far = {0x01, 0x61, 0x62, 0x63, 0x64, 0x10, 0x03, 0x00, 0x00, 0x11};
  EXPECT_EQ(decompress_ac18(far, 100), (Bytes{0x61, 0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x64, 0x61,
                                              0x62, 0x63, 0x64, 0x61, 0x62, 0x63, 0x64}));
}

TEST(DecompressAc18, HugeExpectedSizeDoesNotAllocateAhead) {
  // A damaged page may claim gigabytes; the output is only as large as the data produced.
  Bytes input = {0x02, 0x61, 0x62, 0x63, 0x64, 0x65};
  Bytes out = decompress_ac18(input, std::size_t{1} << 40);
  EXPECT_EQ(out.size(), 5u);
  EXPECT_LT(out.capacity(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace draftkit::dwg
