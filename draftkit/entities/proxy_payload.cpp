/*
 * Splits proxy bytes into numbered chunks that record their place in the bit stream, and joins
 * them back into one byte list. from_bytes gives each chunk an index and a bit offset that grows
 * by the bits it carries; data() rebuilds the bytes from those offsets, and carried_bytes() sums
 * the chunk sizes without allocating.
 */
#include "draftkit/entities/proxy_payload.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "draftkit/types/numeric.h"

namespace draftkit {

std::uint8_t ProxyObjectReference::kind_from_dxf_code(std::int32_t code) noexcept {
  if (code >= 330 && code <= 339) return kSoftPointer;
  if (code >= 340 && code <= 349) return kHardPointer;
  if (code >= 350 && code <= 359) return kSoftOwner;
  if (code >= 360 && code <= 369) return kHardOwner;
  return kOther;
}

std::uint8_t ProxyObjectReference::kind_from_dwg_code(std::uint8_t code) noexcept {
  switch (code) {
    case 2:
      return kSoftOwner;
    case 3:
      return kHardOwner;
    case 4:
      return kSoftPointer;
    case 5:
      return kHardPointer;
    default:
      return kOther;
  }
}

// Empty input gives no records but still keeps total_bits and bit_stream.
ProxyPayload ProxyPayload::from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t total_bits,
                                      bool bit_stream) {
  ProxyPayload payload;
  payload.total_bits = total_bits;
  payload.bit_stream = bit_stream;
  std::uint32_t index = 0;
  std::uint32_t offset = 0;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t length = std::min(bytes.size() - position, kChunkBytes);
    ProxyPayloadRecord record;
    record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                       bytes.begin() + static_cast<std::ptrdiff_t>(position + length));
    record.index = index;
    record.bit_offset = offset;
    // A chunk carries at most its own bits and never more than the bits still declared.
    const std::uint32_t chunk_bits = static_cast<std::uint32_t>(length * 8);
    // Example: 300 bytes and 2390 bits give chunks of 127, 127 and 46 bytes with offsets 0, 1016,
    // 2032 and counts 1016, 1016, 358; once offset reaches total_bits, later chunks count 0.
    record.bit_count = offset > total_bits ? 0 : std::min(chunk_bits, total_bits - offset);
    const std::uint32_t advance = record.bit_count;
    payload.records.push_back(std::move(record));
    position += length;
    // Offset and index advance only when another chunk follows.
    if (position < bytes.size()) {
      offset = saturating_add(offset, advance);
      index = saturating_add(index, std::uint32_t{1});
    }
  }
  return payload;
}

std::vector<std::uint8_t> ProxyPayload::data() const {
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so records sharing an index keep their stored order, and a later one overwrites bytes
  // an earlier one placed.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return records[a].index < records[b].index;
  });
  const std::size_t size = (static_cast<std::size_t>(total_bits) + 7) / 8;
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i : order) {
    const ProxyPayloadRecord& record = records[i];
    const std::size_t at = record.bit_offset / 8;
    // The offset is rounded down to a whole byte; a chunk starting at or past the end of the
    // buffer is dropped.
    if (at >= size) continue;
    const std::size_t declared = (static_cast<std::size_t>(record.bit_count) + 7) / 8;
    // Copies no more than the chunk holds, its declared bits rounded up to bytes, or the space
    // left.
    const std::size_t count = std::min({record.data.size(), declared, size - at});
    std::copy_n(record.data.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const unsigned rest = total_bits % 8;
  // Keeps the top rest bits of the last byte: with total_bits 11, rest is 3 and the mask 0xE0;
  // rest != 0 implies size >= 1, so back() exists.
  if (rest != 0) bytes.back() &= static_cast<std::uint8_t>(0xFFu << (8 - rest));
  return bytes;
}

std::uint64_t ProxyPayload::carried_bytes() const noexcept {
  std::uint64_t total = 0;
  for (const ProxyPayloadRecord& record : records) total += record.data.size();
  return total;
}

}  // namespace draftkit
