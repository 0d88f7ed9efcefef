// Group pairs kept uninterpreted, as typed semantic properties.
#pragma once

#include <string_view>

#include "draftkit/io/dxf/reader/code_pair.h"
#include "draftkit/objects/proxy.h"

namespace draftkit::dxf {

// `pair_to_property`: the property named after the subclass the pair was read under, with the
// pair's raw code as its id and a value of the kind the code's value type names (the zero value
// of that kind when the pair carries nothing usable).
SemanticProperty pair_to_property(std::string_view subclass, const DxfCodePair& pair);

}  // namespace draftkit::dxf
