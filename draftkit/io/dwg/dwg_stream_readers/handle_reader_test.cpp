#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace draftkit::dwg {
namespace {

std::map<std::uint64_t, std::int64_t> sorted(const DwgObjectMap& m) {
  std::map<std::uint64_t, std::int64_t> out;
  for (const auto& [h, off] : m) out.emplace(h, off);
  return out;
}

struct MapCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::map<std::uint64_t, std::int64_t> expected;
};

TEST(ObjectMap, DecodesPagesOfDeltas) {
  const std::vector<MapCase> cases = {
      {"empty input", {}, {}},
      {"one byte", {0x00}, {}},
      {"last page only", {0x00, 0x02, 0xAA, 0xBB}, {}},
      // (1, +0x100), (1, -0x10): offsets accumulate within the page.
      {"signed deltas",
       {0x00, 0x07, 0x01, 0x80, 0x02, 0x01, 0x50, 0xCC, 0xCC, 0x00, 0x02},
       {{1, 0x100}, {2, 0xF0}}},
      // 0x41 is the last byte of a signed number: value 1, sign set; 0x81 0x01 is 129.
      {"sign bit and two-byte handle", {0x00, 0x05, 0x81, 0x01, 0x41, 0, 0}, {{129, -1}}},
      // A size above 2048 ends the map before its pairs.
      {"oversized page", {0x08, 0x03, 0x01, 0x01, 0, 0}, {}},
      {"size below 3", {0x00, 0x01, 0x01, 0x01}, {}},
      // Handle and offset restart on each page; the later pair of a handle wins.
      {"two pages",
       {0x00, 0x06, 0x05, 0x10, 0x01, 0x10, 0xEE, 0xEE, 0x00, 0x04, 0x05, 0x30, 0xEE, 0xEE},
       {{5, 0x30}, {6, 0x20}}},
      // A page size beyond the section: the pairs end with the data, no CRC follows.
      {"page cut by section end", {0x00, 0x40, 0x02, 0x04}, {{2, 4}}},
      // A number running to the end takes what is there; the sign comes from the last byte.
      {"cut signed number", {0x00, 0x40, 0x03, 0xC1}, {{3, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted(read_handles(c.bytes)), c.expected);
  }
}

TEST(ObjectMap, HostileBytesStayBounded) {
  std::mt19937 rng(14);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes(rng() % 3000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    // Plausible page sizes keep the reader busy inside the pages.
    if (bytes.size() >= 2) {
      bytes[0] = 0x07;
      bytes[1] = 0xFF;
    }
    const auto map = read_handles(bytes);
    EXPECT_LE(map.size(), bytes.size());
  }
  // Sixteen continuation bytes: the groups past 64 bits are dropped without overflow.
  std::vector<std::uint8_t> long_numbers = {0x00, 0x24};
  for (int k = 0; k < 16; ++k) long_numbers.push_back(0xFF);
  long_numbers.push_back(0x7F);
  for (int k = 0; k < 16; ++k) long_numbers.push_back(0xFF);
  long_numbers.push_back(0x7F);
  EXPECT_EQ(read_handles(long_numbers).size(), 1u);
}

}  // namespace
}  // namespace draftkit::dwg
