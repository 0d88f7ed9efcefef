#pragma once

#include <string>
#include <string_view>

namespace draftkit {

// Full, locale-independent Unicode upper-casing of UTF-8 text ("straße" -> "STRASSE").
// Byte sequences that are not valid UTF-8 are passed through unchanged, so two different
// names never collapse into one key merely because they were mis-encoded.
// Safe to call from any thread: the case mapper behind it is private to the calling thread.
[[nodiscard]] std::string unicode_upper(std::string_view text);

// ASCII-only case-insensitive equality, for fixed keywords such as "*Model_Space".
[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

}  // namespace draftkit
