// Decompressor of the LZ77 variant used by paged drawings (AC1018, AC1024, AC1027, AC1032).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace draftkit::dwg {

// Expands `source` into at most `expected_size` bytes. Never fails: damaged or truncated input
// ends decoding at the instruction that is missing bytes and yields the output produced so far.
// The output grows with the data actually decoded, so a large `expected_size` from a damaged file
// never allocates more than the input can produce.
std::vector<std::uint8_t> decompress_ac18(std::span<const std::uint8_t> source,
                                          std::size_t expected_size);

// The same expansion into `target`, whose size is the most to produce; returns the bytes
// written. Bytes of `target` past them are left as they were.
std::size_t decompress_ac18_into(std::span<const std::uint8_t> source,
                                 std::span<std::uint8_t> target);

}  // namespace draftkit::dwg
