// Dynamic-block data. The records of this family are filled in by the dynamic-block step; for
// now `DynamicBlockData` is a placeholder that keeps the name it was made for, and
// `BlockVisibilityParameter` holds its links and lists but not yet its parameter data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// PLACEHOLDER until the dynamic-block step: the payload of parameters, grips, actions,
// evaluation graphs and solid-history nodes.
struct DynamicBlockData {
  std::string dxf_name;
};

struct BlockVisibilityState {
  std::string name;
  std::vector<Handle> entity_handles;
  std::vector<Handle> parameter_handles;
};

// ObjectType::BlockVisibilityParameter. PLACEHOLDER until the dynamic-block step, which adds the
// one-point parameter part and the trailing values.
struct BlockVisibilityParameter {
  Handle handle;
  Handle owner;
  std::string visibility_name;
  std::string visibility_description;
  std::vector<Handle> entity_handles;
  std::vector<BlockVisibilityState> states;
};

// ObjectType::DynamicBlock.
struct DynamicBlockObject {
  std::optional<Handle> xdictionary;
  DynamicBlockData data;
  std::vector<Handle> reactors;
  std::string dxf_name;
  std::string class_name;
  Handle handle;
  Handle owner;
};

}  // namespace draftkit
