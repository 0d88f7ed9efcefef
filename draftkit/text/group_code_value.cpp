/*
 * Holds the shared value rules for DXF group codes. A compile-time table gives each code 0..1071
 * its value type. A white-space trim recognises the non-ASCII Unicode blanks by their UTF-8 bytes,
 * and strict parsers for decimal integers, reals and hexadecimal handles trim their input first.
 * parse_hex_handle, parse_dxf_int and append_hex_bytes are built on these pieces, and
 * point_code_axis and point_code_slot map coordinate codes to an axis and a slot number.
 */
#include "draftkit/text/group_code_value.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace draftkit::dxf {
namespace detail {
namespace {

struct TypeRange {
  std::int32_t first;
  std::int32_t last;
  GroupCodeValueType type;
};

using T = GroupCodeValueType;
// Ranges must not overlap, since a later entry overwrites an earlier one when the table is filled.
constexpr TypeRange kTypeRanges[] = {
    {0, 9, T::String},         {10, 59, T::Double},       {60, 79, T::Int16},
    {90, 99, T::Int32},        {100, 109, T::String},     {110, 149, T::Double},
    {160, 169, T::Int64},      {170, 179, T::Int16},      {210, 239, T::Double},
    {270, 279, T::Int16},      {280, 289, T::Byte},       {290, 299, T::Bool},
    {300, 309, T::String},     {310, 319, T::BinaryChunk}, {320, 369, T::Handle},
    {370, 389, T::Int16},      {390, 399, T::Handle},     {400, 409, T::Int16},
    {410, 419, T::String},     {420, 429, T::Int32},      {430, 439, T::String},
    {440, 449, T::Int32},      {450, 459, T::Int32},      {460, 469, T::Double},
    {470, 479, T::String},     {480, 481, T::Handle},     {999, 999, T::String},
    {1000, 1003, T::String},   {1004, 1004, T::BinaryChunk}, {1005, 1005, T::Handle},
    {1006, 1009, T::String},   {1010, 1059, T::Double},   {1060, 1070, T::Int16},
    {1071, 1071, T::Int32},
};

}  // namespace

constinit const std::array<GroupCodeValueType, 1072> kGroupCodeValueTypes = [] {
  std::array<GroupCodeValueType, 1072> table{};
  for (auto& t : table) t = GroupCodeValueType::None;
  for (const TypeRange& r : kTypeRanges) {
    for (std::int32_t c = r.first; c <= r.last; ++c) table[static_cast<std::size_t>(c)] = r.type;
  }
  return table;
}();

}  // namespace detail

namespace {

// Space and the control bytes 9..13: tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_ascii_space(unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// Length of a non-ASCII White_Space character encoded at the start of `s`, or 0.
std::size_t leading_unicode_space(std::string_view s) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // U+0085 and U+00A0 both encode as C2 followed by 85 or A0.
  if (s.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() >= 3) {
    const unsigned c0 = b(0), c1 = b(1), c2 = b(2);
    if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
    if (c0 == 0xE2 && c1 == 0x80 &&
        ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

// Length of a non-ASCII White_Space character encoded at the end of `s`, or 0. A continuation
// byte can never be mistaken for the lead bytes C2, E1, E2 or E3, so a suffix match is exact.
std::size_t trailing_unicode_space(std::string_view s) noexcept {
  if (s.size() >= 3 && leading_unicode_space(s.substr(s.size() - 3)) == 3) return 3;
  if (s.size() >= 2 && leading_unicode_space(s.substr(s.size() - 2)) == 2) return 2;
  return 0;
}

constexpr int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) noexcept {
  while (!text.empty()) {
    if (is_ascii_space(static_cast<unsigned char>(text.front()))) {
      text.remove_prefix(1);
    } else if (static_cast<unsigned char>(text.front()) < 0x80) {
      break;
    } else if (std::size_t n = leading_unicode_space(text); n != 0) {
      text.remove_prefix(n);
    } else {
      break;
    }
  }
  while (!text.empty()) {
    if (is_ascii_space(static_cast<unsigned char>(text.back()))) {
      text.remove_suffix(1);
    } else if (static_cast<unsigned char>(text.back()) < 0x80) {
      break;
    } else if (std::size_t n = trailing_unicode_space(text); n != 0) {
      text.remove_suffix(n);
    } else {
      break;
    }
  }
  return text;
}

// Most values carry no blanks at either end: skip the trim for them.
inline std::string_view trim_if_needed(std::string_view text) noexcept {
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    // With printable ASCII at both ends no blank can be there, so the text comes back as is; empty
    // text falls through and trim_white_space returns it unchanged.
    if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80) return text;
  }
  return trim_white_space(text);
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) noexcept {
  text = trim_if_needed(text);
  // from_chars reads a minus but no plus, so a plus is removed here and must be followed by a
  // digit; this refuses "+" and "+-12".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars would take a second sign; the syntax allows only one.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // Leftover text such as "1 2" or "12.0" leaves ptr short of end; a value beyond 64 bits sets ec.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> parse_decimal_f64(std::string_view text) noexcept {
  text = trim_if_needed(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars would read a minus left after the plus, so "+-1" is refused here.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;  // also rejects "nan(...)", whose parenthesis from_chars would take
  if (ec == std::errc{}) {
    // A parse that consumed the whole text is still refused when the text holds a parenthesis.
    if (text.find('(') != std::string_view::npos) return std::nullopt;
    return value;
  }
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Overflow and underflow: the standard conversion rounds to infinity or (denormal) zero.
  // This path is rare, so a copy for strtod's terminator is acceptable here.
  std::string copy(text);
  // Here from_chars has matched the whole text, so strtod reads the same number: "1e400" gives
  // infinity and "1e-400" gives zero.
  return std::strtod(copy.c_str(), nullptr);
}

std::optional<std::uint64_t> parse_handle_text(std::string_view text, HandleTrim trim) noexcept {
  // Untrimmed mode keeps blanks, and a blank is no hex digit, so " 1F" then gives none.
  if (trim == HandleTrim::Trimmed) text = trim_if_needed(text);
  // Only one plus is dropped; "++1" fails because the second plus is not a hex digit.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    // Once value exceeds max >> 4 the next shift would lose bits. Leading zeros keep value at 0,
    // so the twenty-digit "0...1F" parses, while a seventeen-digit value such as
    // "10000000000000000" fails.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  return value;
}

std::uint64_t parse_hex_handle(std::string_view text) noexcept {
  return parse_handle_text(text).value_or(0);
}

std::optional<std::int32_t> parse_dxf_int(std::string_view text) noexcept {
  const auto v = parse_decimal_i64(text);
  if (!v || *v < -2147483648LL || *v > 4294967295LL) return std::nullopt;
  // The casts keep the low 32 bits: 2147483648 becomes INT32_MIN and 4294967295 becomes -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
}

void append_hex_bytes(std::string_view text, std::vector<std::uint8_t>& out) {
  text = trim_white_space(text);
  // i + 1 < size stops before a lone last byte: "0aZZff1" yields 0a and ff, skips ZZ and drops the
  // final 1.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hex_digit(text[i]);
    const int lo = hex_digit(text[i + 1]);
    if (hi >= 0 && lo >= 0) out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
  }
}

std::optional<PointAxis> point_code_axis(std::int32_t code) noexcept {
  auto in = [code](std::int32_t first, std::int32_t last) { return code >= first && code <= last; };
  if (in(10, 18) || in(110, 112) || in(210, 213) || in(1010, 1013)) return PointAxis::X;
  if (in(20, 28) || in(120, 122) || in(220, 223) || in(1020, 1023)) return PointAxis::Y;
  if (in(30, 38) || in(130, 132) || in(230, 233) || in(1030, 1033)) return PointAxis::Z;
  return std::nullopt;
}

std::optional<std::uint8_t> point_code_slot(std::int32_t code) noexcept {
  struct Family {
    std::int32_t base;  // code of the X axis, slot 0 of the family
    std::int32_t count;
    std::uint8_t first_slot;
  };
  // Y and Z codes start 10 and 20 above the X base and share its slots: 122 is axis 1 of base 110,
  // offset 2, so its slot is 10 + 2 = 12.
  constexpr Family kFamilies[] = {{10, 9, 0}, {110, 3, 10}, {210, 4, 21}, {1010, 4, 100}};
  for (const Family& f : kFamilies) {
    for (std::int32_t axis = 0; axis < 3; ++axis) {
      const std::int32_t first = f.base + axis * 10;
      if (code >= first && code < first + f.count) {
        return static_cast<std::uint8_t>(f.first_slot + (code - first));
      }
    }
  }
  return std::nullopt;
}

}  // namespace draftkit::dxf
