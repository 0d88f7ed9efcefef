// Class-defined objects: the record that ObjectType::ClassObject holds around the kind data of
// the class-object family.
#pragma once

#include <optional>
#include <vector>

#include "draftkit/objects/class_object/class_object_data.h"
#include "draftkit/types/handle.h"

namespace draftkit {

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
