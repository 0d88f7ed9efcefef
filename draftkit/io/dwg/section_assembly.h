// Limits the section assembly applies to sizes read from the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace draftkit::dwg {

// Largest decompressed section accepted; no drawing section comes near it, and it keeps a damaged
// size field from sizing the result buffer.
inline constexpr std::uint64_t kMaxSectionSize = std::uint64_t{1} << 30;
// Bytes of decoded pages a batch may hold at once (a batch always takes at least one page).
inline constexpr std::uint64_t kMaxBatchBytes = std::uint64_t{1} << 28;
// Largest data size of one AC18 page.
inline constexpr std::int32_t kMaxAc18PageData = 10'000'000;

// Pages read and decoded together: twice the threads of the caller's pool, at least 2.
std::size_t page_batch_size();

}  // namespace draftkit::dwg
