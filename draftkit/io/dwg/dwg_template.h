// The "AcDb:Template" section: the drawing's measurement system.
#pragma once

#include <cstdint>
#include <span>

#include "draftkit/error/dxf_error.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// MEASUREMENT (0 English, 1 metric) after the template description, which is skipped (n bytes
// before AC1021, n UTF-16 units from AC1021). Fails with InvalidFormat on a short section, a
// negative description length or a value of 2 or more.
Result<std::int16_t> parse_template(std::span<const std::uint8_t> bytes, DxfVersion release);

}  // namespace draftkit::dwg
