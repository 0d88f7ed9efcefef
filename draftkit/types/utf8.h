// UTF-8 checks and conversions: the code-pair streams need them on every value, and the binary
// readers (solid-model names, proxy payloads, DWG section names) on the texts they take out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace draftkit {

// Length of the well-formed UTF-8 sequence at the start of `bytes` (1-4), or 0 when the bytes
// there are not one. Overlong forms, surrogates and values above U+10FFFF are not well formed.
std::size_t utf8_sequence_length(std::string_view bytes) noexcept;

// Number of bytes of the maximal ill-formed subpart at the start of `bytes` (at least 1); the
// standard practice for replacing ill-formed input with one U+FFFD each.
std::size_t utf8_invalid_prefix_length(std::string_view bytes) noexcept;

// True when `bytes` is well formed throughout.
bool is_valid_utf8(std::string_view bytes) noexcept;
inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
inline std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Each byte taken as the character with the same number (ISO 8859-1).
std::string latin1_to_utf8(std::string_view bytes);

}  // namespace draftkit
