// Little-endian fields of the compound-file, VBA and property-set layouts. Every read is checked
// against the buffer: a field that does not fit reads as zero, so callers compare sizes once
// and never index past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "draftkit/compound_file/binary_record.h"

namespace draftkit::compound {

using Bytes = std::span<const std::uint8_t>;

// Bytes kept as they are, in records of the usual size.
inline std::vector<BinaryRecord> as_records(Bytes bytes) {
  return BinaryRecord::split(bytes, kBinaryRecordSize);
}

inline bool fits(Bytes bytes, std::size_t at, std::size_t size) noexcept {
  return at <= bytes.size() && size <= bytes.size() - at;
}

inline std::uint16_t u16_at(Bytes bytes, std::size_t at) noexcept {
  if (!fits(bytes, at, 2)) return 0;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t u32_at(Bytes bytes, std::size_t at) noexcept {
  if (!fits(bytes, at, 4)) return 0;
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

inline std::uint64_t u64_at(Bytes bytes, std::size_t at) noexcept {
  if (!fits(bytes, at, 8)) return 0;
  return static_cast<std::uint64_t>(u32_at(bytes, at)) |
         (static_cast<std::uint64_t>(u32_at(bytes, at + 4)) << 32);
}

// The bytes from `at` to the end (none when `at` lies beyond it).
inline Bytes tail(Bytes bytes, std::size_t at) noexcept {
  return at <= bytes.size() ? bytes.subspan(at) : Bytes{};
}

// `size` bytes from `at`, cut to what the buffer holds.
inline Bytes slice(Bytes bytes, std::size_t at, std::uint64_t size) noexcept {
  const Bytes rest = tail(bytes, at);
  return size < rest.size() ? rest.first(static_cast<std::size_t>(size)) : rest;
}

}  // namespace draftkit::compound
