#pragma once

#include <string>
#include <string_view>

#include "draftkit/types/ascii_case.h"

namespace draftkit {

// Full, locale-independent Unicode upper-casing of UTF-8 text ("straße" -> "STRASSE").
// Byte sequences that are not valid UTF-8 are passed through unchanged, so two different
// names never collapse into one key merely because they were mis-encoded.
// Safe to call from any thread: the case mapper behind it is private to the calling thread.
[[nodiscard]] std::string unicode_upper(std::string_view text);

}  // namespace draftkit
