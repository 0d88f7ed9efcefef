/*
 * Implements dictionary lookup and hard-owner bookkeeping, and turns an extension-record group
 * code and its text into a typed value. from_code picks a kind for the code;
 * xrecord_value_from_text then parses the text with the helpers below and returns the raw text
 * whenever parsing fails. Key comparisons fold ASCII case only.
 */
#include "draftkit/objects/dictionary.h"

#include "draftkit/types/ascii_case.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace draftkit {

namespace {

// Linear scan in file order, so when keys repeat the first match wins, whatever case it was
// written in.
std::optional<Handle> find_entry(const std::vector<DictionaryEntry>& entries,
                                 std::string_view key) {
  for (const DictionaryEntry& entry : entries) {
    if (ascii_iequals(entry.key, key)) return entry.handle;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) noexcept {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

template <class T>
std::optional<T> parse_integer(std::string_view text) {
  text = trim(text);
  // std::from_chars rejects a leading '+', so one is dropped first. The whole trimmed text must be
  // consumed, so "12x" or empty text gives none. A value outside T's range, such as 70000 for
  // int16, also gives none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> parse_real(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<Handle> parse_hex_handle(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Sixteen hex digits fill 64 bits, so longer text is refused even when padded with leading
  // zeros. Base-16 from_chars takes no "0x" prefix, so "1F" gives 0x1F but "0x1F" gives none.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return Handle{value};
}

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> hex_bytes(std::string_view text) {
  text = trim(text);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // Reads aligned pairs from the start, so "0A1B" gives {0x0A, 0x1B}. A pair holding a non-hex
  // character is dropped without shifting later pairs, and a trailing odd character is ignored, so
  // "0A1" gives {0x0A}.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hex_digit(text[i]);
    const int lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) continue;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

bool in(std::int32_t code, std::int32_t lo, std::int32_t hi) noexcept {
  return code >= lo && code <= hi;
}

}  // namespace

std::optional<Handle> Dictionary::get(std::string_view key) const noexcept {
  return find_entry(entries, key);
}

std::optional<Handle> DictionaryWithDefault::get(std::string_view key) const noexcept {
  return find_entry(entries, key);
}

void Dictionary::set_entry_hard_owner(std::string_view key, bool hard) {
  // Removing every case-insensitive match before appending keeps the list free of duplicates and
  // moves the key to the end with its latest spelling: setting "Key" then "KEY" leaves only "KEY".
  std::erase_if(hard_owner_keys,
                [key](const std::string& k) { return ascii_iequals(k, key); });
  if (hard) hard_owner_keys.emplace_back(key);
}

bool Dictionary::is_canonical_hard_owner_key(std::string_view key) noexcept {
  return ascii_iequals(key, "ACAD_FIELD");
}

void Dictionary::add_dxf_entry(std::string key, Handle entry_handle, bool from_hard_owner_group,
                               bool dictionary_owns_hard) {
  // This marking must come before the push, because the key is moved into the entry afterwards.
  if (from_hard_owner_group || dictionary_owns_hard || is_canonical_hard_owner_key(key)) {
    set_entry_hard_owner(key, true);
  }
  entries.push_back(DictionaryEntry{std::move(key), entry_handle});
}

XRecordValueType::Kind XRecordValueType::from_code(std::int32_t code) noexcept {
  using K = Kind;
  // All negative codes are treated as handles.
  if (code < 0) return K::Handle;
  // The codes matched one by one here fall in none of the ranges below and would otherwise end as
  // Other; for example, 1004 lies between 1000..1003 and 1010..1039.
  switch (code) {
    case 5:
    case 105:
    case 1005:
      return K::Handle;
    case 999:
      return K::Text;
    case 1004:
      return K::Binary;
    case 1070:
      return K::Int16;
    case 1071:
      return K::Int32;
    default:
      break;
  }
  // The ranges below do not overlap, so each code meets at most one of them; codes in the gaps,
  // such as 103, 200 or 482, end as Other.
  if (code == 480 || code == 481 || in(code, 320, 329)) return K::Handle;
  if (in(code, 330, 369)) return K::ObjectReference;
  if (in(code, 390, 399)) return K::Handle;
  if (in(code, 0, 4)) return K::Text;
  if (in(code, 6, 9) || in(code, 100, 102) || in(code, 300, 309) || in(code, 410, 419) ||
      in(code, 430, 439) || in(code, 470, 479) || in(code, 1000, 1003)) {
    return K::Text;
  }
  if (in(code, 10, 37) || in(code, 110, 139) || in(code, 210, 269) || in(code, 1010, 1039) ||
      in(code, 1043, 1069)) {
    return K::Point3;
  }
  if (in(code, 38, 59) || in(code, 140, 149) || in(code, 460, 469) || in(code, 1040, 1042))
    return K::Real;
  if (in(code, 280, 289)) return K::Byte;
  if (in(code, 60, 79) || in(code, 170, 179) || in(code, 270, 279) || in(code, 370, 389) ||
      in(code, 400, 409)) {
    return K::Int16;
  }
  if (in(code, 80, 99) || in(code, 420, 429) || in(code, 440, 459)) return K::Int32;
  if (in(code, 150, 169)) return K::Int64;
  if (in(code, 290, 299)) return K::Bool;
  if (in(code, 310, 319)) return K::Binary;
  return K::Other;
}

XRecordValue xrecord_value_from_text(std::int32_t code, std::string_view text) {
  using K = XRecordValueType::Kind;
  // Alternatives are chosen by index, following the XRecordValue declaration order, so an int16 is
  // never taken as int32 and a literal never lands on bool. Reordering the variant changes what
  // every branch builds.
  const auto as_text = [text] { return XRecordValue{std::in_place_index<0>, std::string(text)}; };
  switch (XRecordValueType::from_code(code)) {
    case K::Text:
    case K::Other:
      return as_text();
    case K::Point3: {
      const auto x = parse_real(text);
      if (!x) return as_text();
      return XRecordValue{std::in_place_index<8>, Vector3{*x, 0.0, 0.0}};
    }
    case K::Real: {
      const auto v = parse_real(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<1>, *v};
    }
    case K::Byte: {
      const auto v = parse_integer<std::uint8_t>(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<5>, *v};
    }
    case K::Int16: {
      const auto v = parse_integer<std::int16_t>(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<2>, *v};
    }
    case K::Int32: {
      const auto v = parse_integer<std::int32_t>(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<3>, *v};
    }
    case K::Int64: {
      const auto v = parse_integer<std::int64_t>(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<4>, *v};
    }
    case K::Handle:
    case K::ObjectReference: {
      const auto v = parse_hex_handle(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<7>, *v};
    }
    case K::Bool: {
      // The text is read as a 64-bit integer, so any nonzero number, such as "2" or "-1", gives
      // true; non-numeric text falls back to text.
      const auto v = parse_integer<std::int64_t>(text);
      if (!v) return as_text();
      return XRecordValue{std::in_place_index<6>, *v != 0};
    }
    // Binary never falls back to text; non-hex pairs are dropped, so "zz" gives an empty byte
    // vector.
    case K::Binary:
      return XRecordValue{std::in_place_index<9>, hex_bytes(text)};
  }
  return as_text();
}

std::uint8_t XRecord::clamp_cloning_flag(std::int64_t value) noexcept {
  return (value >= 0 && value <= 5) ? static_cast<std::uint8_t>(value) : 0;
}

DictionaryVariable DictionaryVariable::create(std::string_view name, std::string_view value) {
  // Both views are copied into owned strings, so the arguments need not outlive the result;
  // handle, owner and schema keep their defaults.
  DictionaryVariable variable;
  variable.name = std::string(name);
  variable.value = std::string(value);
  return variable;
}

}  // namespace draftkit
