/*
 * Cuts a byte sequence into numbered records and glues records back together: split walks the
 * input in steps of the maximum size, and join sorts record pointers by index before
 * concatenating.
 */
#include "draftkit/compound_file/binary_record.h"

#include <algorithm>
#include <limits>

namespace draftkit {

std::vector<BinaryRecord> BinaryRecord::split(std::span<const std::uint8_t> bytes,
                                              std::size_t max_size) {
  // A maximum of 0 would never advance the loop, so anything below 2 is treated as 1.
  const std::size_t size = max_size < 2 ? 1 : max_size;
  std::vector<BinaryRecord> records;
  records.reserve(bytes.size() / size + 1);  // bounded by the input we already hold
  std::uint32_t index = 0;
  for (std::size_t offset = 0; offset < bytes.size(); offset += size) {
    // Only the last record may be short: 10000 bytes at 4096 give 4096, 4096 and 1808.
    const std::size_t length = std::min(size, bytes.size() - offset);
    BinaryRecord record;
    record.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    record.index = index;
    // A 4 GiB-record sequence cannot occur with our 4096-byte chunks; saturate rather than wrap.
    if (index != std::numeric_limits<std::uint32_t>::max()) ++index;
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<std::uint8_t> BinaryRecord::join(std::span<const BinaryRecord> records) {
  std::vector<const BinaryRecord*> order;
  order.reserve(records.size());
  std::size_t total = 0;
  for (const BinaryRecord& r : records) {
    order.push_back(&r);
    total += r.bytes.size();
  }
  // Sorting pointers with stable_sort keeps records of equal index in their given order without
  // moving their bytes.
  std::stable_sort(order.begin(), order.end(),
                   [](const BinaryRecord* a, const BinaryRecord* b) { return a->index < b->index; });
  std::vector<std::uint8_t> out;
  out.reserve(total);
  for (const BinaryRecord* r : order) out.insert(out.end(), r->bytes.begin(), r->bytes.end());
  return out;
}

}  // namespace draftkit
