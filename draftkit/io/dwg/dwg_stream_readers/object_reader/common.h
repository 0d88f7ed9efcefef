// Class names of a drawing's class list mapped to the record type codes the readers know.
#pragma once

#include <cstdint>
#include <string_view>

#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader {

struct TypeCodeLookup {
  bool found = false;
  std::uint16_t code = 0;

  friend constexpr bool operator==(const TypeCodeLookup&, const TypeCodeLookup&) = default;
};

// The type code under which the record readers know a class, by its DXF name in any letter case
// (full Unicode upper-casing, then an exact comparison: no trimming, no prefixes).
// Not found gives {false, 0}.
TypeCodeLookup dxf_name_to_type_code(std::string_view name);

}  // namespace draftkit::dwg::object_reader
