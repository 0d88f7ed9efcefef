// Class-defined objects. `ClassObjectData` is a placeholder that the class-object step replaces
// with its 51 kinds; the outer record is final.
#pragma once

#include <optional>
#include <vector>

#include "draftkit/types/handle.h"

namespace draftkit {

// PLACEHOLDER until the class-object step: the decoded payload of a class-defined object.
struct ClassObjectData {};

// ObjectType::ClassObject.
struct ClassObject {
  std::optional<Handle> xdictionary;
  ClassObjectData data;
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  // Handles the record keeps beside its payload (reference resolution remaps them).
  std::vector<Handle> handles;
};

}  // namespace draftkit
