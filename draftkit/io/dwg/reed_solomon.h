// Reed-Solomon page layout of AC1021 drawings: the data bytes of interleaved 255-byte blocks.
// Only the data bytes are used; the parity bytes are never read and no correction is attempted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "draftkit/error/dxf_error.h"

namespace draftkit::dwg {

// Data bytes per block of the file header and the system pages, and of the data pages.
inline constexpr std::uint64_t kSystemBlockData = 239;
inline constexpr std::uint64_t kDataBlockData = 251;
inline constexpr std::uint64_t kCodedBlockSize = 255;

// Largest de-interleaved page buffer accepted for any page; no real page comes near it, and it
// keeps a damaged size field from sizing an allocation.
inline constexpr std::uint64_t kMaxAc21PageBuffer = std::uint64_t{1} << 30;

struct Ac21PageLayout {
  std::uint64_t aligned = 0;      // compressed size rounded up to 8 (on its low 32 bits)
  std::uint64_t buffer_size = 0;  // n = aligned x factor
  std::uint64_t block_count = 0;  // ceil(n / block data size)
  std::uint64_t coded_size = 0;   // 255 x block count
};

// Buffer sizes of a page of compressed size `size` with correction factor `factor`. Fails with
// "Invalid page buffer size: ..." when aligned x factor overflows or exceeds kMaxAc21PageBuffer.
// `block_data` is never 0.
Result<Ac21PageLayout> ac21_page_layout(std::uint64_t size, std::uint64_t factor,
                                        std::uint64_t block_data);

// The data bytes of `blocks` interleaved blocks: byte j of block i sits at coded[j x blocks + i].
// Fills `out` (its size is the number of data bytes wanted) block after block, `block_data` bytes
// per block; coded bytes missing from `coded` read as zero.
void deinterleave(std::span<const std::uint8_t> coded, std::uint64_t blocks,
                  std::uint64_t block_data, std::span<std::uint8_t> out);

// A page's data: de-interleaves n bytes, then returns them cut to min(compressed, n) when the
// page is stored (compressed == uncompressed), else their AC1021 decompression to `uncompressed`
// bytes. At most `max_output` bytes are produced; decoding stops there, so the result is the
// prefix of the full page. Callers bound n and max_output.
std::vector<std::uint8_t> decode_ac21_page(std::span<const std::uint8_t> coded, std::uint64_t n,
                                           std::uint64_t blocks, std::uint64_t block_data,
                                           std::uint64_t compressed, std::uint64_t uncompressed,
                                           std::uint64_t max_output);

}  // namespace draftkit::dwg
