// Binary data the drawing model keeps without interpreting it, in numbered chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace draftkit {

// One chunk of at most `kBinaryRecordSize` bytes (every writer here uses that size) with its
// position in the sequence it was cut from.
struct BinaryRecord {
  std::vector<std::uint8_t> bytes;
  std::uint32_t index = 0;

  // Cuts `bytes` into records of at most `max_size` bytes (a maximum below 2 counts as 1),
  // numbered from 0. No bytes give no records.
  static std::vector<BinaryRecord> split(std::span<const std::uint8_t> bytes,
                                         std::size_t max_size);
  // The records ordered by index (equal indices keep their list order), bytes concatenated.
  static std::vector<std::uint8_t> join(std::span<const BinaryRecord> records);

  friend bool operator==(const BinaryRecord&, const BinaryRecord&) = default;
};

inline constexpr std::size_t kBinaryRecordSize = 4096;

}  // namespace draftkit
