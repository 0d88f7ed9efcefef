// Stand-ins for payload types that belong to areas not built yet. Each keeps the raw data its
// readers have, so nothing is lost, and is replaced by the owning area's type when it lands:
// the compound-file payloads (compound_file) and the dynamic-block data (objects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/types/vector.h"

namespace draftkit {

// Stands in for `StructuredStoragePayload`: the undecoded bytes.
struct StructuredStoragePayloadPlaceholder {
  std::vector<std::uint8_t> bytes;
};

// Stands in for `Ole2FrameData`: the payload and the optional frame header.
struct Ole2FrameDataPlaceholder {
  StructuredStoragePayloadPlaceholder payload;
  std::optional<std::uint16_t> header_word;
  Vector3 upper_left;
  Vector3 lower_right;
  std::vector<std::uint8_t> header_trailing_bytes;
};

// Stands in for `DynamicBlockData`: the entity name the payload was made for.
struct DynamicBlockDataPlaceholder {
  std::string dxf_name;
};

}  // namespace draftkit
