#include "draftkit/io/dwg/decompressor_ac21.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes run(const Bytes& input, std::size_t dest_size, std::uint32_t start = 0) {
  Bytes dest(dest_size, 0);
  decompress_ac21(input, start, static_cast<std::uint32_t>(input.size() - start), dest);
  return dest;
}

Bytes iota(std::uint8_t first, std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

TEST(DecompressAc21, ShortInputsWriteNothing) {
  Bytes dest(8, 0);
  const Bytes input = {0x00, 0x01, 0x02};
  decompress_ac21(input, 0, 0, dest);
  EXPECT_EQ(dest, Bytes(8, 0));
  decompress_ac21(input, 0, 1, dest);
  EXPECT_EQ(dest, Bytes(8, 0));
}

TEST(DecompressAc21, LiteralRuns) {
  Bytes eight = {0x00};
  for (std::uint8_t b : iota(1, 8)) eight.push_back(b);
  EXPECT_EQ(run(eight, 8), iota(1, 8));

  Bytes nine = {0x01};
  for (std::uint8_t b : iota(1, 9)) nine.push_back(b);
  EXPECT_EQ(run(nine, 9), (Bytes{9, 1, 2, 3, 4, 5, 6, 7, 8}));

  // First opcode 0x2X: two skipped bytes, then a pending literal count of 3.
  EXPECT_EQ(run({0x21, 0xEE, 0xEE, 0x03, 0xAA, 0xBB, 0xCC}, 3), (Bytes{0xCC, 0xBB, 0xAA}));

  // 0x0F with an extra length byte 0x11: 40 literals, one shuffled 32-byte block then 8 bytes.
  Bytes forty = {0x0F, 0x11};
  for (std::uint8_t b : iota(0, 40)) forty.push_back(b);
  Bytes expected;
  for (int group : {3, 2, 1, 0}) {
    for (std::uint8_t b : iota(static_cast<std::uint8_t>(group * 8), 8)) expected.push_back(b);
  }
  for (std::uint8_t b : iota(0x20, 8)) expected.push_back(b);
  EXPECT_EQ(run(forty, 40), expected);
}

TEST(DecompressAc21, LiteralOrderIsAPermutationForEveryLength) {
  for (std::size_t n = 1; n <= 31; ++n) {
    const Bytes src = iota(0, n);
    Bytes dst(n, 0xFF);
    copy_literal_bytes(src.data(), dst.data(), n);
    std::vector<bool> seen(n, false);
    for (std::uint8_t b : dst) {
      ASSERT_LT(b, n);
      seen[b] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(n)) << n;
  }
  const Bytes src = iota(0, 31);
  Bytes dst(31);
  copy_literal_bytes(src.data(), dst.data(), 31);
  EXPECT_EQ(dst[0], 30);
  EXPECT_EQ(dst[1], 26);
  EXPECT_EQ(dst[29], 1);
  EXPECT_EQ(dst[30], 0);
}

// 8 literals "abcdefgh", then instructions; the tail of each case is spelled out.
Bytes with_prefix(std::initializer_list<std::uint8_t> tail) {
  Bytes b = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  b.insert(b.end(), tail);
  return b;
}

TEST(DecompressAc21, BackReferences) {
  // 0x30 row: length 3, distance ((0x31 & 0x0F) | ((0 << 1) & 0x1F0)) + 1 = 2, no literals.
  EXPECT_EQ(run(with_prefix({0x31, 0x00}), 11),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'g', 'h', 'g'}));

  // 0x10 row: length (0x12 & 0x0F) + 3 = 5, distance 8, then 1 pending literal 'z'.
  EXPECT_EQ(run(with_prefix({0x12, 0x07, 0x01, 'z'}), 14),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'a', 'b', 'c', 'd', 'e', 'z'}));

  // 0x00 row (reached through 0xF0 after a back-reference with no literals): length 19,
  // distance 1.
  Bytes expected = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'g', 'h', 'g'};
  expected.insert(expected.end(), 19, 'g');
  EXPECT_EQ(run(with_prefix({0x31, 0x00, 0xF0, 0x00, 0x00}), expected.size()), expected);

  // 0xF5 after a back-reference without pending literals is decoded as 0x05: length 24.
  Bytes f5 = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'g', 'h', 'g'};
  f5.insert(f5.end(), 24, 'g');
  EXPECT_EQ(run(with_prefix({0x31, 0x00, 0xF5, 0x00, 0x00}), f5.size()), f5);

  // Distance larger than the output: bytes stay zero but the output still advances, and the
  // pending literal lands after them.
  EXPECT_EQ(run(with_prefix({0x12, 0x20, 0x01, 'z'}), 14),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0, 0, 0, 0, 'z'}));
}

TEST(DecompressAc21, HighOpcodeAfterLiteralsUsesLastRow) {
  // 0xF5 directly after a literal run: length 15, distance (5 | 0) + 1 = 6.
  Bytes expected = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  for (int k = 0; k < 15; ++k) expected.push_back(expected[expected.size() - 6]);
  EXPECT_EQ(run(with_prefix({0xF5, 0x00}), expected.size()), expected);
}

TEST(DecompressAc21, StaysInsideItsBuffers) {
  // Operands missing at the end of the source: decoding stops after what was written.
  EXPECT_EQ(run(with_prefix({0x12}), 12),
            (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0, 0, 0}));
  // A literal run longer than the source ends decoding without reading past it.
  EXPECT_EQ(run({0x05, 1, 2, 3}, 16), Bytes(16, 0));
  // A compressed length claiming more than the source holds is bounded by the source.
  Bytes dest(8, 0);
  const Bytes input = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  decompress_ac21(input, 0, 0xFFFFFF00u, dest);
  EXPECT_EQ(dest, iota(1, 8));
  // A destination shorter than the data gets the prefix of the full result.
  const Bytes full = run(with_prefix({0x31, 0x00, 0xF0, 0x00, 0x00}), 64);
  for (std::size_t cut : {0u, 3u, 8u, 9u, 12u, 20u}) {
    const Bytes part = run(with_prefix({0x31, 0x00, 0xF0, 0x00, 0x00}), cut);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << cut;
  }
  // A start position past the source writes nothing.
  Bytes d2(4, 0);
  decompress_ac21(input, 100, 50, d2);
  EXPECT_EQ(d2, Bytes(4, 0));
}

}  // namespace
}  // namespace draftkit::dwg
