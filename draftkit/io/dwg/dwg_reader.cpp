/*
 * Implements the byte-level reads of DwgReader over its in-memory file. read_bytes either returns
 * the next n bytes or fails and leaves the cursor at the end. skip is built on it.
 * read_zero_padded reads at an absolute offset and cannot fail.
 */
#include "draftkit/io/dwg/dwg_reader.h"

#include <algorithm>
#include <cstring>

namespace draftkit::dwg {

DxfError unexpected_end() {
  return DxfError::io("failed to fill whole buffer");
}

DwgReader::DwgReader(std::vector<std::uint8_t> bytes, ProgressCallback progress_callback,
                     bool failsafe_mode)
    : data(std::move(bytes)), progress(std::move(progress_callback)), failsafe(failsafe_mode) {}

Result<std::span<const std::uint8_t>> DwgReader::read_bytes(std::uint64_t n) {
  const std::uint64_t total = data.size();
  // The test is total - cursor < n rather than cursor + n > total, so a huge n cannot wrap, and a
  // cursor left past the end by a seek fails too. For example, total 10, cursor 8 and n 4 give 2 <
  // 4, so the cursor becomes 10.
  if (cursor > total || total - cursor < n) {
    cursor = total;
    return std::unexpected(unexpected_end());
  }
  std::span<const std::uint8_t> out(data.data() + cursor, static_cast<std::size_t>(n));
  cursor += n;
  return out;
}

Result<void> DwgReader::skip(std::uint64_t n) {
  auto r = read_bytes(n);
  if (!r) return std::unexpected(r.error());
  return {};
}

std::vector<std::uint8_t> DwgReader::read_zero_padded(std::uint64_t offset, std::uint64_t n) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n), 0);
  const std::uint64_t total = data.size();
  if (offset < total) {
    const std::uint64_t have = std::min(n, total - offset);
    // An empty page has no buffer: memcpy must not see its null pointer.
    if (have > 0) std::memcpy(out.data(), data.data() + offset, static_cast<std::size_t>(have));
    // For example, total 10, offset 8 and n 4 give have 2: two file bytes, two zeros, and the
    // cursor at 10.
    cursor = offset + have;
  } else {
    cursor = total;
  }
  return out;
}

}  // namespace draftkit::dwg
