// The fixed-size file header of an AC1009 drawing: section offsets, the ten table descriptors and
// the header variables.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "draftkit/document/header_variables.h"
#include "draftkit/error/dxf_error.h"

namespace draftkit::dwg::r12 {

struct R12TableDescriptor {
  std::uint32_t offset = 0;
  std::uint16_t record_size = 0;
  std::uint16_t record_count = 0;
  std::uint16_t flags = 0;
};

struct R12Header {
  HeaderVariables header;
  std::uint32_t entities_start = 0;
  std::uint32_t entities_end = 0;
  std::uint32_t blocks_start = 0;
  std::uint32_t blocks_size = 0;  // low 30 bits
  std::uint32_t extras_start = 0;
  std::uint32_t extras_size = 0;  // low 30 bits
  std::array<R12TableDescriptor, 10> tables{};  // in table order, BLOCK first
  std::uint8_t maintenance_release = 0;
  std::uint16_t variable_count = 0;
};

// The start sentinel of the entity section, which also closes the file header.
inline constexpr std::array<std::uint8_t, 16> kEntitiesSentinel = {
    0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30, 0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01};

// The header length for a variable count (204 or 205): where the header CRC is stored.
inline constexpr std::size_t header_length(std::uint16_t variable_count) {
  return variable_count == 205 ? 1725 : 1723;
}
inline constexpr std::size_t kMinimumFileSize = 1741;

// Where the ten table descriptors are, in table order.
inline constexpr std::array<std::size_t, 10> kTableDescriptorOffsets = {44,   54,   64,   74,   84,
                                                                        1007, 1280, 1298, 1314, 1695};

Result<R12Header> read_header(std::span<const std::uint8_t> file);

}  // namespace draftkit::dwg::r12
