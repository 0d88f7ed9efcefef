// Associative framework objects: the record that ObjectType::Associative holds around the kind
// data of the associative family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/objects/associative/associative_data.h"
#include "draftkit/types/handle.h"

namespace draftkit {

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
