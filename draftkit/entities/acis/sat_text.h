// The character classes and number rules of SAT text, independent of the process locale: the
// modeler's files mix Unicode-aware trimming with a narrow set of separators, and numbers must
// read and print the same whatever the host's settings.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The UTF-8 check of names and texts.
#include "draftkit/types/utf8.h"

namespace draftkit::acis {

// Byte length of the Unicode White_Space character starting at `pos`, 0 when there is none.
std::size_t unicode_space_at(std::string_view text, std::size_t pos) noexcept;
std::string_view trim_unicode_start(std::string_view text) noexcept;
std::string_view trim_unicode_end(std::string_view text) noexcept;
inline std::string_view trim_unicode(std::string_view text) noexcept {
  return trim_unicode_end(trim_unicode_start(text));
}
// The first word of `text` at Unicode whitespace (skipping leading whitespace) and the rest after it.
std::string_view next_unicode_word(std::string_view& text) noexcept;

// Tab, line feed, carriage return and space: the separators of record fields.
constexpr bool is_sat_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A byte that continues a UTF-8 sequence (so a text cut before it splits a character).
constexpr bool is_utf8_continuation(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Optional "+", then decimal digits only, within the type's range.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view word) noexcept;
std::optional<std::uint32_t> parse_unsigned_decimal32(std::string_view word) noexcept;
// Optional "+" or "-", then decimal digits only, within the type's range.
std::optional<std::int64_t> parse_signed_decimal(std::string_view word) noexcept;
std::optional<std::int32_t> parse_signed_decimal32(std::string_view word) noexcept;
// A decimal real (optional sign, digits with an optional point and at least one digit beside
// it, optional exponent) or "inf" / "infinity" / "nan" in any case with an optional sign.
// Values beyond the range of a double become an infinity or a zero of the same sign.
std::optional<double> parse_real(std::string_view word) noexcept;

template <std::integral T>
void append_decimal(std::string& out, T value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The shortest decimal without exponent that reads back as the same value; "inf", "-inf", "NaN".
void append_plain_decimal(std::string& out, double value);

}  // namespace draftkit::acis
