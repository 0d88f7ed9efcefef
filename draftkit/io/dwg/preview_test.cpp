/*
 * Tests parse_preview on hand-built preview blocks. A table of cases covers each image kind,
 * skipped entries and rejected blocks, and a seeded random run checks that any image found lies
 * within the input.
 */
#include "draftkit/io/dwg/preview.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// File address of the block's first byte. Entry starts are absolute, so offsets inside the block
// are start minus this value.
constexpr std::uint64_t kAddress = 0x1000;

struct Entry {
  std::uint8_t code;
  std::uint32_t start;  // absolute file address
  std::uint32_t size;
};

// Sentinel, overall size, entry count, the entries, then `tail` bytes of image data.
Bytes preview(const std::vector<Entry>& entries, std::size_t tail, int count = -1) {
  // The same 16 sentinel bytes the parser compares against.
  Bytes b = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
             0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  // The four overall-size bytes stay zero; the parser does not read them.
  b.insert(b.end(), 4, 0);
  // The count byte defaults to the number of entries, and `count` lets it disagree with them.
  b.push_back(static_cast<std::uint8_t>(count < 0 ? entries.size() : static_cast<std::size_t>(count)));
  for (const auto& e : entries) {
    b.push_back(e.code);
    // Start and size are written as little-endian 32-bit values.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(e.start >> (8 * k)));
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(e.size >> (8 * k)));
  }
  for (std::size_t k = 0; k < tail; ++k) b.push_back(static_cast<std::uint8_t>(k));
  return b;
}

TEST(Preview, FindsTheFirstUsableImage) {
  // Entries take 21 + 9n bytes; image data follows at offset 21 + 9n.
  const auto at = [](std::size_t entries) { return static_cast<std::uint32_t>(kAddress + 21 + 9 * entries); };
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<PreviewKind> kind;
    std::size_t size;
  };
  // In "BMP past the end", the data starts at offset 39 with 8 tail bytes, so a size of 9 overruns
  // and is skipped, while the WMF of 8 fits exactly. In "count beyond the bytes", 30 bytes fit one
  // entry, and its size of 0 leaves no image.
  const std::vector<Case> cases = {
      {"BMP", preview({{2, at(1), 8}}, 8), PreviewKind::Bmp, 8},
      {"WMF", preview({{3, at(1), 4}}, 8), PreviewKind::Wmf, 4},
      {"header data only", preview({{1, at(1), 8}}, 8), std::nullopt, 0},
      {"unknown code", preview({{4, at(1), 8}}, 8), std::nullopt, 0},
      {"empty BMP, then PNG", preview({{2, at(2), 0}, {6, at(2), 5}}, 8), PreviewKind::Png, 5},
      {"BMP past the end, then WMF", preview({{2, at(2), 9}, {3, at(2), 8}}, 8),
       PreviewKind::Wmf, 8},
      {"start before the preview", preview({{2, kAddress - 1, 8}, {6, at(2), 5}}, 8),
       std::nullopt, 0},
      {"start far beyond", preview({{2, 0xFFFFFFF0u, 0xFFFFFFF0u}}, 8), std::nullopt, 0},
      // The count says two, but only one entry fits before the end.
      {"count beyond the bytes", preview({{2, at(1), 0}}, 0, 2), std::nullopt, 0},
      {"20 bytes", [] {
         Bytes b = preview({}, 0);
         // Cutting the block to 20 bytes removes the count byte, so the size check refuses it.
         b.resize(20);
         return b;
       }(), std::nullopt, 0},
      {"no sentinel", Bytes(40, 0), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = parse_preview(c.bytes, kAddress);
    ASSERT_EQ(image.has_value(), c.kind.has_value());
    if (!image) continue;
    EXPECT_EQ(image->kind, *c.kind);
    ASSERT_EQ(image->bytes.size(), c.size);
    // The image is copied from its place in the bytes.
    const std::size_t offset = c.bytes.size() - 8;
    EXPECT_TRUE(std::equal(image->bytes.begin(), image->bytes.end(), c.bytes.begin() + static_cast<std::ptrdiff_t>(offset)));
  }
}

TEST(Preview, RandomEntriesStayWithinTheBytes) {
  std::mt19937 rng(6);
  for (int round = 0; round < 500; ++round) {
    // The random count, up to 255, often exceeds the entries that fit.
    Bytes b = preview({}, 0, static_cast<int>(rng() % 256));
    b.resize(21 + rng() % 200);
    for (std::size_t k = 21; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(rng());
    // Addresses near the bytes, so that some images are found.
    for (std::size_t k = 22; k + 4 <= b.size(); k += 9) {
      const auto start = static_cast<std::uint32_t>(kAddress + rng() % 256);
      for (int j = 0; j < 4; ++j) b[k + j] = static_cast<std::uint8_t>(start >> (8 * j));
      if (k + 8 <= b.size()) {
        // Only the low byte of the size is random, so sizes stay under 256 and some images fit.
        for (int j = 0; j < 4; ++j) b[k + 4 + j] = static_cast<std::uint8_t>(j == 0 ? rng() : 0);
      }
    }
    if (const auto image = parse_preview(b, kAddress)) {
      EXPECT_FALSE(image->bytes.empty());
      EXPECT_LE(image->bytes.size(), b.size());
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
