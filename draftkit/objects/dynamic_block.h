// The dynamic-block object record. Its data is the same value the parameter and grip entities
// carry, so it lives with the entities (entities/dynamic_block/), below both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/dynamic_block/dynamic_block_data.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// ObjectType::DynamicBlock.
struct DynamicBlockObject {
  std::optional<Handle> xdictionary;
  DynamicBlockData data;
  std::vector<Handle> reactors;
  std::string dxf_name;    // the name the object was read under
  std::string class_name;  // the class name paired with it
  Handle handle;
  Handle owner;
};

}  // namespace draftkit
