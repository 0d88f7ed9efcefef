// The compressed metadata block of an AC1021 file header: 34 little-endian 64-bit values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "draftkit/error/dxf_error.h"

namespace draftkit::dwg {

struct Dwg21CompressedMetadata {
  static constexpr std::size_t kFieldCount = 34;
  static constexpr std::size_t kByteSize = kFieldCount * 8;  // 0x110

  // Field i at byte offset 8 x i; the named accessors below give the ones the reader uses.
  std::array<std::uint64_t, kFieldCount> fields{};

  // The first 272 bytes as 34 values; fewer bytes fail with
  // "AC1021 metadata buffer too small: {} bytes, expected at least 0x110 (272)".
  static Result<Dwg21CompressedMetadata> from_bytes(std::span<const std::uint8_t> bytes);

  std::uint64_t pages_map_crc_compressed() const { return fields[2]; }
  std::uint64_t pages_map_correction_factor() const { return fields[3]; }
  std::uint64_t pages_map_crc_seed() const { return fields[4]; }
  std::uint64_t pages_map_offset() const { return fields[7]; }
  std::uint64_t pages_map_size_compressed() const { return fields[10]; }
  std::uint64_t pages_map_size_uncompressed() const { return fields[11]; }
  std::uint64_t pages_map_crc_uncompressed() const { return fields[16]; }
  std::uint64_t sections_map_crc_uncompressed() const { return fields[21]; }
  std::uint64_t sections_map_size_compressed() const { return fields[22]; }
  std::uint64_t sections_map_id() const { return fields[24]; }
  std::uint64_t sections_map_size_uncompressed() const { return fields[25]; }
  std::uint64_t sections_map_crc_compressed() const { return fields[26]; }
  std::uint64_t sections_map_correction_factor() const { return fields[27]; }
  std::uint64_t sections_map_crc_seed() const { return fields[28]; }
  std::uint64_t crc_seed() const { return fields[30]; }
  std::uint64_t crc_seed_encoded() const { return fields[31]; }
  std::uint64_t random_seed() const { return fields[32]; }
  std::uint64_t header_crc64() const { return fields[33]; }

  bool operator==(const Dwg21CompressedMetadata&) const = default;
};

}  // namespace draftkit::dwg
