#pragma once

#include <cstdint>
#include <string>

#include "draftkit/types/handle.h"

namespace draftkit {

// A registered application name (the key of extended data).
struct AppId {
  std::string name;
  Handle handle;
  int16_t flags = 0;  // table flags, group 70

  friend bool operator==(const AppId&, const AppId&) = default;
};

// A VX record (DWG files only): links a viewport entity to its viewport configuration.
struct VxTableRecord {
  std::string name;
  Handle handle;
  Handle viewport_handle;
  bool on = false;

  friend bool operator==(const VxTableRecord&, const VxTableRecord&) = default;
};

}  // namespace draftkit
