// The length cap shared by notifications and read diagnostics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace draftkit {

// Longest message kept whole, in characters (Unicode scalar values, not bytes).
inline constexpr std::size_t kMaxMessageChars = 2000;
// Appended to a message that was cut: U+2026, a blank and the bracketed words.
inline constexpr std::string_view kMessageTruncatedMark = "\u2026 [message truncated]";

// Keeps a message of at most kMaxMessageChars characters unchanged; a longer one becomes its
// first kMaxMessageChars characters followed by kMessageTruncatedMark. Never splits a character.
std::string truncate_message(std::string message);

}  // namespace draftkit
