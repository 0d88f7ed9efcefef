#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"

#include <algorithm>
#include <cstddef>

namespace draftkit::dwg {
namespace {

// A page size outside this range ends the map (2 marks the last, empty page).
constexpr std::size_t kMinPageSize = 3;
constexpr std::size_t kMaxPageSize = 2048;

// Unsigned modular char: 7 value bits per byte, lowest group first, 0x80 on every byte but the
// last. A number cut by the end of the section takes the bytes there are; groups beyond 64 bits
// are dropped.
std::uint64_t read_unsigned_mc(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  while (pos < bytes.size()) {
    const std::uint8_t b = bytes[pos++];
    if (shift < 64) value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    shift += 7;
    if ((b & 0x80) == 0) break;
  }
  return value;
}

// Signed modular char: as above, but the last byte holds 6 value bits and the sign in 0x40.
// A number cut by the end of the section takes its sign from the last byte read.
std::int64_t read_signed_mc(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  bool negative = false;
  while (pos < bytes.size()) {
    const std::uint8_t b = bytes[pos++];
    const bool last = (b & 0x80) == 0 || pos == bytes.size();
    const std::uint8_t bits = last ? (b & 0x3F) : (b & 0x7F);
    if (shift < 64) value |= static_cast<std::uint64_t>(bits) << shift;
    shift += 7;
    if (last) {
      negative = (b & 0x40) != 0;
      break;
    }
  }
  // Two's complement negation in unsigned arithmetic: no overflow for any stored value.
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

}  // namespace

DwgObjectMap read_handles(std::span<const std::uint8_t> bytes) {
  DwgObjectMap map;
  const std::size_t len = bytes.size();
  // A pair takes at least two bytes, so this bounds the map by the section itself and saves
  // growing a large map step by step; a damaged section claiming more grows as it goes.
  constexpr std::size_t kMaxReserved = std::size_t{1} << 22;
  map.reserve(std::min(len / 2, kMaxReserved));
  std::size_t page = 0;
  while (len >= 2 && page <= len - 2) {
    const std::size_t size = (static_cast<std::size_t>(bytes[page]) << 8) | bytes[page + 1];
    if (size < kMinPageSize || size > kMaxPageSize) break;
    const std::size_t end = std::min(page + size, len);
    std::size_t pos = page + 2;
    // Both running values restart on every page.
    std::uint64_t handle = 0;
    std::uint64_t offset = 0;
    while (pos < end) {
      handle += read_unsigned_mc(bytes, pos);
      offset += static_cast<std::uint64_t>(read_signed_mc(bytes, pos));
      map.insert_or_assign(handle, static_cast<std::int64_t>(offset));
    }
    // The CRC after the pairs is skipped; every page moves on by at least its 3 bytes.
    page = len - pos >= 2 ? pos + 2 : pos;
  }
  return map;
}

}  // namespace draftkit::dwg
