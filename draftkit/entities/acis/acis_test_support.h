// Test helpers shared by the solid-model data tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis::test {

// A record of `type` holding `tokens`, numbered `index`.
inline SatRecord record(std::string type, std::vector<SatToken> tokens, std::uint32_t index = 0) {
  SatRecord r;
  r.type_name = std::move(type);
  r.tokens = std::move(tokens);
  r.index = index;
  return r;
}

}  // namespace draftkit::acis::test
