// Proxy data that proxy entities and proxy objects both carry: the chunked bit payload, typed
// properties, and handle references kept with the kind of link they stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/types/handle.h"

namespace draftkit {

// A handle reference kept with the kind of link it stands for; proxies, class-kept objects and
// extension records keep their references this way so that ownership survives a round trip.
struct ProxyObjectReference {
  static constexpr std::uint8_t kOther = 0;
  static constexpr std::uint8_t kSoftOwner = 1;
  static constexpr std::uint8_t kHardOwner = 2;
  static constexpr std::uint8_t kSoftPointer = 3;
  static constexpr std::uint8_t kHardPointer = 4;

  Handle handle;
  std::uint8_t kind = kOther;

  // Reference kind of a DXF handle group: 350 soft owner, 360 hard owner, 330 soft pointer,
  // 340 hard pointer; decades 330..369 follow the same split; anything else is "other".
  static std::uint8_t kind_from_dxf_code(std::int32_t code) noexcept;
  // Reference kind of a DWG reference code: 2 soft owner, 3 hard owner, 4 soft pointer,
  // 5 hard pointer; any other code is "other".
  static std::uint8_t kind_from_dwg_code(std::uint8_t code) noexcept;

  friend bool operator==(const ProxyObjectReference&, const ProxyObjectReference&) = default;
};

// One chunk of a proxy payload: at most `ProxyPayload::kChunkBytes` bytes.
struct ProxyPayloadRecord {
  std::vector<std::uint8_t> data;
  std::uint32_t index = 0;
  std::uint32_t bit_offset = 0;
  std::uint32_t bit_count = 0;
  friend bool operator==(const ProxyPayloadRecord&, const ProxyPayloadRecord&) = default;
};

// Proxy data measured in bits, kept as numbered chunks so that a payload whose bit count is not
// a multiple of 8 round-trips exactly.
struct ProxyPayload {
  static constexpr std::size_t kChunkBytes = 127;

  std::vector<ProxyPayloadRecord> records;
  std::uint32_t total_bits = 0;
  bool bit_stream = false;

  // Splits `bytes` into chunks of at most 127 bytes with running bit offsets and counts.
  static ProxyPayload from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t total_bits,
                                 bool bit_stream);
  // The payload's bytes as one list: ceil(total_bits / 8) bytes, chunks placed by their bit
  // offset in index order, missing parts zero, bits past `total_bits` cleared.
  // It allocates ceil(total_bits / 8) bytes, so a caller holding a bit count read from a file
  // compares it with `carried_bytes()` first.
  std::vector<std::uint8_t> data() const;
  // The number of bytes the chunks hold.
  std::uint64_t carried_bytes() const noexcept;

  friend bool operator==(const ProxyPayload&, const ProxyPayload&) = default;
};

// A typed value; the alternative's index is its tag in the registered-class payload.
using SemanticPropertyValue = std::variant<std::string,                 // 0 String
                                           bool,                        // 1 Bool
                                           std::uint8_t,                // 2 Byte
                                           std::int16_t,                // 3 Int16
                                           std::int32_t,                // 4 Int32
                                           std::int64_t,                // 5 Int64
                                           double,                      // 6 Double
                                           Handle,                      // 7 Handle
                                           std::vector<std::uint8_t>>;  // 8 Binary

struct SemanticProperty {
  std::string name;
  std::int32_t code = 0;
  SemanticPropertyValue value;
  friend bool operator==(const SemanticProperty&, const SemanticProperty&) = default;
};

}  // namespace draftkit
