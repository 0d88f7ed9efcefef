/*
 * Sizes, de-interleaves and decodes AC1021 Reed-Solomon pages. `ac21_page_layout` turns a page's
 * compressed size and correction factor into the de-interleaved buffer size and the block count.
 * `decode_ac21_page` calls `deinterleave` to gather the data bytes of those blocks, then either
 * cuts them to length or passes them to the AC1021 decompressor. Both buffers carry kSlack spare
 * zero bytes.
 */
#include "draftkit/io/dwg/reed_solomon.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "draftkit/io/dwg/decompressor_ac21.h"

namespace draftkit::dwg {

namespace {

// Spare zero bytes after the compressed data and after the destination; they absorb the small
// overruns of damaged pages.
constexpr std::size_t kSlack = 64;

}  // namespace

Result<Ac21PageLayout> ac21_page_layout(std::uint64_t size, std::uint64_t factor,
                                        std::uint64_t block_data) {
  Ac21PageLayout layout;
  // The stored sizes are rounded on their low 32 bits, wrapping as 32-bit values do.
  const std::uint32_t low = static_cast<std::uint32_t>(size);
  // Example: 13 + 7 = 20, and 20 & ~7 = 16; 0xFFFFFFFC + 7 wraps to 3, which rounds down to 0.
  layout.aligned = static_cast<std::uint32_t>(low + 7u) & ~std::uint32_t{7};
  std::uint64_t n = 0;
  // The product of the 32-bit aligned size and the 64-bit factor is computed in 64 bits, and an
  // overflow is caught rather than wrapped.
  const bool overflow = __builtin_mul_overflow(layout.aligned, factor, &n);
  if (overflow || n > kMaxAc21PageBuffer) {
    // On overflow the message reports the largest 64-bit value as the size.
    if (overflow) n = std::numeric_limits<std::uint64_t>::max();
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Invalid page buffer size: {} (compressed={}, factor={}, aligned={})", n, size,
                    factor, layout.aligned)));
  }
  layout.buffer_size = n;
  // The result is ceil(n / block_data), and n ≤ 2^30 keeps the addition from overflowing.
  layout.block_count = (n + block_data - 1) / block_data;
  layout.coded_size = kCodedBlockSize * layout.block_count;
  return layout;
}

void deinterleave(std::span<const std::uint8_t> coded, std::uint64_t blocks,
                  std::uint64_t block_data, std::span<std::uint8_t> out) {
  const std::uint64_t n = out.size();
  const std::uint64_t have = coded.size();
  // Usual case: every coded byte is present, so the inner loop needs no bounds test.
  if (blocks > 0 && n <= blocks * block_data && have >= blocks * block_data) {
    for (std::uint64_t i = 0; i < blocks; ++i) {
      const std::uint64_t base = i * block_data;
      // Once `out` is full, later blocks contribute nothing.
      if (base >= n) break;
      const std::uint64_t m = std::min(block_data, n - base);
      std::uint8_t* dst = out.data() + base;
      const std::uint8_t* src = coded.data() + i;
      for (std::uint64_t j = 0; j < m; ++j) dst[j] = src[j * blocks];
    }
    return;
  }
  for (std::uint64_t i = 0; i < blocks; ++i) {
    const std::uint64_t base = i * block_data;
    if (base >= n) break;
    const std::uint64_t m = std::min(block_data, n - base);
    std::uint8_t* dst = out.data() + base;
    for (std::uint64_t j = 0; j < m; ++j) {
      const std::uint64_t at = j * blocks + i;
      dst[j] = at < have ? coded[at] : 0;
    }
  }
}

std::vector<std::uint8_t> decode_ac21_page(std::span<const std::uint8_t> coded, std::uint64_t n,
                                           std::uint64_t blocks, std::uint64_t block_data,
                                           std::uint64_t compressed, std::uint64_t uncompressed,
                                           std::uint64_t max_output) {
  // The source holds n bytes plus kSlack zero bytes after them, but `deinterleave` fills only the
  // first n.
  std::vector<std::uint8_t> buffer(n + kSlack, 0);
  deinterleave(coded, blocks, block_data, std::span<std::uint8_t>(buffer.data(), n));
  if (compressed == uncompressed) {
    // A stored page is never longer than the compressed size, the buffer or the caller's limit.
    buffer.resize(std::min({compressed, n, max_output}));
    return buffer;
  }
  const std::uint64_t out_size = std::min(uncompressed, max_output);
  std::vector<std::uint8_t> dest(out_size + kSlack, 0);
  // The compressed bytes are read from offset 0; `dest` holds kSlack extra bytes for overruns,
  // which the resize then drops.
  decompress_ac21(buffer, 0, static_cast<std::uint32_t>(compressed), dest);
  dest.resize(out_size);
  return dest;
}

}  // namespace draftkit::dwg
