// The "AcDb:SummaryInfo" section: the drawing's properties (title, author ...) and custom
// name/value pairs.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/document/drawing_properties.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {

// At most this many custom properties are read, whatever count the section gives.
inline constexpr std::size_t kMaxSummaryProperties = 256;

// One text: a 16-bit length, then that many UTF-16 units (`wide`, AC1021 and later) or code-page
// bytes, cut at the end of the section. Trailing U+0000 characters are removed. No room for the
// length is the cursor's error, and gives an empty text.
std::string read_summary_text(ByteCursor& cursor, bool wide,
                              const dxf::LegacyEncoding& encoding);

// The eight texts, the skipped times, and up to 256 custom properties. Never fails: a short
// section gives empty texts.
DwgSummaryInfo parse_summary_info(std::span<const std::uint8_t> bytes, bool wide,
                                  const dxf::LegacyEncoding& encoding);

}  // namespace draftkit::dwg
