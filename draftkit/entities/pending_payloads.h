// Stand-ins for the compound-file payload types, whose area is not built yet. Each keeps the raw
// data its readers have, so nothing is lost, and is replaced by the compound-file area's type
// (`StructuredStoragePayload`, `Ole2FrameData`) when that area lands.
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace draftkit
