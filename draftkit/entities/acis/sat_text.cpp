/*
 * Low-level text helpers for SAT. Whitespace detection covers ASCII and the multi-byte UTF-8
 * White_Space characters, and the trimming and word-splitting functions are built on it. The
 * integer and real parsers accept an optional sign. They check the whole word's syntax before
 * from_chars, so trailing text or stray signs give nullopt, and integer overflow gives nullopt
 * too. Out-of-range reals come back as infinity or zero. append_plain_decimal prints doubles in
 * fixed notation.
 */
#include "draftkit/entities/acis/sat_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "draftkit/types/ascii_case.h"

namespace draftkit::acis {

namespace {

constexpr unsigned char byte_at(std::string_view text, std::size_t pos) noexcept {
  return static_cast<unsigned char>(text[pos]);
}

// The multi-byte White_Space characters all start with C2, E1, E2 or E3; `b1` and `b2` are the
// bytes after the lead (b2 unused for two-byte forms).
constexpr std::size_t multibyte_space(unsigned char lead, unsigned char b1, unsigned char b2,
                                      std::size_t available) noexcept {
  // available counts bytes from the lead on, so a sequence cut off by the end of the text is not a
  // space. C2 matches U+0085 and U+00A0.
  if (lead == 0xC2) return available >= 2 && (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
  if (available < 3) return 0;
  if (lead == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
  if (lead == 0xE2) {
    if (b1 == 0x80)  // U+2000..U+200A, U+2028, U+2029, U+202F
      return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
    return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
  }
  if (lead == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
  return 0;
}

constexpr bool is_ascii_space(unsigned char c) noexcept {
  // Space plus tab, line feed, vertical tab, form feed and carriage return (0x09..0x0D).
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

std::string_view without_plus(std::string_view word) noexcept {
  return !word.empty() && word.front() == '+' ? word.substr(1) : word;
}

bool all_digits(std::string_view digits) noexcept {
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

template <typename T>
std::optional<T> parse_integer(std::string_view text) noexcept {
  // The whole text must be consumed and must fit T; an overflowing value gives nullopt.
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> parse_signed(std::string_view word) noexcept {
  // from_chars takes a leading "-" itself but no "+".
  const std::string_view digits = !word.empty() && (word.front() == '+' || word.front() == '-')
                                      ? word.substr(1)
                                      : word;
  // Checking the unsigned part first rejects "+-5", "-+5" and a bare "-". "+42" is parsed as "42",
  // and "-42" is passed whole.
  if (!all_digits(digits)) return std::nullopt;
  return parse_integer<T>(word.front() == '+' ? digits : word);
}

// The decimal exponent of the first significant digit of a decimal real already known to be
// well formed, saturated far beyond any double; nullopt when every digit is zero.
std::optional<long long> decimal_magnitude(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // Saturating keeps exponent * 10 within long long however many exponent digits there are.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
  // For "0.00123e-5" the exponent is -5 and the first nonzero digit sits at position -3, giving
  // -8.
  long long position = static_cast<long long>(int_digits) - 1;  // exponent of the first digit
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') return position + exponent;
    --position;
  }
  return std::nullopt;
}

bool is_real_syntax(std::string_view word) noexcept {
  // Sign, digits with an optional point, at least one digit in all, and an exponent only if it has
  // digits: ".5" and "5." pass, "." and "1e" fail.
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < word.size() && is_ascii_digit(word[i])) ++i, ++digits;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && is_ascii_digit(word[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < word.size() && is_ascii_digit(word[i])) ++i;
    if (i == start) return false;
  }
  return i == word.size();
}

}  // namespace

std::size_t unicode_space_at(std::string_view text, std::size_t pos) noexcept {
  // Returns the byte length of the whitespace character at pos, or 0. Missing bytes read as 0, so
  // a short tail never matches.
  if (pos >= text.size()) return 0;
  const unsigned char lead = byte_at(text, pos);
  if (lead < 0x80) return is_ascii_space(lead) ? 1 : 0;
  const std::size_t available = text.size() - pos;
  const unsigned char b1 = available > 1 ? byte_at(text, pos + 1) : 0;
  const unsigned char b2 = available > 2 ? byte_at(text, pos + 2) : 0;
  return multibyte_space(lead, b1, b2, available);
}

std::string_view trim_unicode_start(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (const std::size_t n = unicode_space_at(text, pos)) pos += n;
  return text.substr(pos);
}

std::string_view trim_unicode_end(std::string_view text) noexcept {
  for (;;) {
    const std::size_t size = text.size();
    if (size == 0) return text;
    // Tries the last byte, then a 2-byte and then a 3-byte sequence ending exactly at the end; "a"
    // followed by C2 A0 loses two bytes.
    if (is_ascii_space(byte_at(text, size - 1))) {
      text.remove_suffix(1);
    } else if (size >= 2 && unicode_space_at(text, size - 2) == 2) {
      text.remove_suffix(2);
    } else if (size >= 3 && unicode_space_at(text, size - 3) == 3) {
      text.remove_suffix(3);
    } else {
      return text;
    }
  }
}

std::string_view next_unicode_word(std::string_view& text) noexcept {
  // Leaves text starting at the whitespace after the word; an empty result means nothing but
  // whitespace remained.
  text = trim_unicode_start(text);
  std::size_t end = 0;
  while (end < text.size() && unicode_space_at(text, end) == 0) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view word) noexcept {
  // A leading '+' is allowed, '-' is not.
  const std::string_view digits = without_plus(word);
  if (!all_digits(digits)) return std::nullopt;
  return parse_integer<std::uint64_t>(digits);
}

std::optional<std::uint32_t> parse_unsigned_decimal32(std::string_view word) noexcept {
  const std::string_view digits = without_plus(word);
  if (!all_digits(digits)) return std::nullopt;
  return parse_integer<std::uint32_t>(digits);
}

std::optional<std::int64_t> parse_signed_decimal(std::string_view word) noexcept {
  return parse_signed<std::int64_t>(word);
}

std::optional<std::int32_t> parse_signed_decimal32(std::string_view word) noexcept {
  return parse_signed<std::int32_t>(word);
}

std::optional<double> parse_real(std::string_view word) noexcept {
  const bool negative = !word.empty() && word.front() == '-';
  std::string_view body = word;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const double sign = negative ? -1.0 : 1.0;
  // Signed inf, infinity and nan in any letter case are taken before the syntax check; every other
  // word must pass is_real_syntax.
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (ascii_iequals(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (!is_real_syntax(word)) return std::nullopt;

  // from_chars takes no leading '+'.
  const std::string_view text = word.front() == '+' ? body : word;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both overflow and underflow come back as out of range, so the decimal magnitude tells them
  // apart: 1e400 gives infinity and -1e-400 gives -0.0.
  if (ec == std::errc::result_out_of_range) {
    const auto magnitude = decimal_magnitude(word);
    if (magnitude && *magnitude >= 0) return sign * std::numeric_limits<double>::infinity();
    return sign * 0.0;
  }
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void append_plain_decimal(std::string& out, double value) {
  // NaN is written without its sign; infinities as inf or -inf.
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Fixed notation of the shortest round-trip digits: at most 309 integer digits or 324
  // fraction digits.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

}  // namespace draftkit::acis
