// Associative framework objects. `AssociativeData` is a placeholder that the associative step
// replaces with its 33 kinds; the outer record is final.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/types/handle.h"

namespace draftkit {

// PLACEHOLDER until the associative step: the kind data of an associative object.
struct AssociativeData {};

// ObjectType::Associative.
struct AssociativeObject {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string dxf_name;
  std::string class_name;
  AssociativeData data;
  Handle handle;
  Handle owner;
  std::uint8_t version = 255;  // the release byte of the drawing read from; 255 from DXF
};

}  // namespace draftkit
