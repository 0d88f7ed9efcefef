/*
 * Converts SAT tokens to numbers and display text, and renumbers a document's records by position.
 * Binary tokens keep their tag and raw bytes, so as_integer, as_float and raw_sab_text decode them
 * on demand from the tag and the exact byte count. append_text dispatches on the variant kind and
 * passes binary tokens to append_raw_sab, which tries vectors, then integers, reals, text and
 * finally a hex summary. numbered_by_position builds one sorted index table and remaps every
 * pointer of a copy through it.
 */
#include "draftkit/entities/acis/types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "draftkit/entities/acis/sat_text.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::acis {

namespace {

// The exact integer value of a double. Infinities, NaN, fractions and magnitudes beyond 2^63 give
// none, so the cast below cannot overflow.
std::optional<std::int64_t> integer_of_float(double x) noexcept {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) > kTwo63) return std::nullopt;
  // 2^63 passes the range check but exceeds int64, so it is clamped to the maximum; -2^63 converts
  // exactly.
  if (x == kTwo63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(x);
}

// Bytes of the length prefix of a binary text tag, 0 for tags that hold no text.
std::size_t text_prefix(std::uint8_t tag) noexcept {
  switch (tag) {
    case 7: case 13: case 14: return 1;
    case 8: return 2;
    case 9: case 18: return 4;
    default: return 0;
  }
}

// Integral finite values print every digit plus ".0" so they still read as reals: 1e20 gives
// "100000000000000000000.0" and -0.0 gives "-0.0". Other values, infinities and NaN included, use
// the shortest plain form.
void append_float_display(std::string& out, double x) {
  if (std::isfinite(x) && x == std::trunc(x)) {
    // The exact value of an integral double: at most 309 digits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 0);
    out.append(buffer, result.ptr);
    out += ".0";
    return;
  }
  append_plain_decimal(out, x);
}

// Tag 22 with 16 bytes and tags 19 and 20 with 24 bytes are read as two or three consecutive
// doubles, separated by spaces. Any other binary token is shown as text only when it reads as
// neither an integer nor a real.
void append_raw_sab(std::string& out, const SatToken::RawSab& raw, const SatToken& token) {
  const auto& bytes = raw.bytes;
  const std::size_t vectors = (raw.tag == 22 && bytes.size() == 16)                          ? 2
                              : ((raw.tag == 19 || raw.tag == 20) && bytes.size() == 24) ? 3
                                                                                          : 0;
  if (vectors != 0) {
    ByteCursor values(bytes);
    for (std::size_t i = 0; i < vectors; ++i) {
      if (i != 0) out += ' ';
      append_plain_decimal(out, values.f64());
    }
    return;
  }
  // A tag that both readers accept prints as an integer: tag 6 holding 3.0 gives "3", while tag 6
  // holding 2.5 gives "2.5".
  if (const auto integer = token.as_integer()) return append_decimal(out, *integer);
  if (const auto real = token.as_float()) return append_plain_decimal(out, *real);
  if (const auto text = raw_sab_text(raw)) {
    // Tags 13 to 16 print their bare text. Other text tags keep the counted form, so tag 7 with
    // {3,'a','b','c'} gives "@3 abc".
    if (raw.tag == 15 || raw.tag == 16 || raw.tag == 13 || raw.tag == 14) return void(out += *text);
    out += '@';
    append_decimal(out, text->size());
    out += ' ';
    out += *text;
    return;
  }
  // For example, tag 4 with 8 bytes gives "<sab:04:8>".
  constexpr char kHex[] = "0123456789abcdef";
  out += "<sab:";
  out += kHex[raw.tag >> 4];
  out += kHex[raw.tag & 0xF];
  out += ':';
  append_decimal(out, bytes.size());
  out += '>';
}

}  // namespace

// Tags 15 and 16 map to braces whatever their bytes are. Every other tag needs a known prefix
// width and at least that many bytes. The result points into raw.bytes, so it stays valid only
// while the token lives.
std::optional<std::string_view> raw_sab_text(const SatToken::RawSab& raw) noexcept {
  if (raw.tag == 15) return "{";
  if (raw.tag == 16) return "}";
  const std::size_t prefix = text_prefix(raw.tag);
  if (prefix == 0 || raw.bytes.size() < prefix) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(raw.bytes.data()) + prefix,
                              raw.bytes.size() - prefix);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string_view> token_text(const SatToken& token) noexcept {
  if (const auto* word = token.get_if<SatToken::Word>()) return word->text;
  if (const auto* keyword = token.get_if<SatToken::Keyword>()) return keyword->text;
  if (const auto* raw = token.get_if<SatToken::RawSab>()) return raw_sab_text(*raw);
  return std::nullopt;
}

std::string SatPointer::text() const {
  std::string out = "$";
  append_decimal(out, index);
  return out;
}

std::optional<std::int64_t> SatToken::as_integer() const noexcept {
  if (const auto* v = get_if<Integer>()) return v->value;
  if (const auto* v = get_if<Float>()) return integer_of_float(v->value);
  const auto* raw = get_if<RawSab>();
  if (raw == nullptr) return std::nullopt;
  const std::size_t size = raw->bytes.size();
  ByteCursor value(raw->bytes);
  switch (raw->tag) {
    case 2: if (size == 1) return value.i8(); break;
    case 3: if (size == 2) return value.i16(); break;
    case 4: case 21: if (size == 4) return value.i32(); break;
    case 5: if (size == 4) return integer_of_float(value.f32()); break;
    case 6: if (size == 8) return integer_of_float(value.f64()); break;
    case 23: if (size == 8) return value.i64(); break;
    default: break;
  }
  return std::nullopt;
}

// Integer tags reuse as_integer, so a wrongly sized integer tag gives none here as well.
std::optional<double> SatToken::as_float() const noexcept {
  if (const auto* v = get_if<Integer>()) return static_cast<double>(v->value);
  if (const auto* v = get_if<Float>()) return v->value;
  const auto* raw = get_if<RawSab>();
  if (raw == nullptr) return std::nullopt;
  const std::size_t size = raw->bytes.size();
  ByteCursor value(raw->bytes);
  switch (raw->tag) {
    case 5: if (size == 4) return value.f32(); break;
    case 6: if (size == 8) return value.f64(); break;
    case 2: case 3: case 4: case 21: case 23:
      if (const auto integer = as_integer()) return static_cast<double>(*integer);
      break;
    default: break;
  }
  return std::nullopt;
}

// Float uses the display form with ".0". Position uses the shortest plain form on each axis, so
// 3.0 shows as "3".
void SatToken::append_text(std::string& out) const {
  switch (kind()) {
    case SatTokenKind::Word: out += std::get<Word>(value).text; break;
    case SatTokenKind::Pointer:
      out += '$';
      append_decimal(out, std::get<SatPointer>(value).index);
      break;
    case SatTokenKind::Integer: append_decimal(out, std::get<Integer>(value).value); break;
    case SatTokenKind::Float: append_float_display(out, std::get<Float>(value).value); break;
    case SatTokenKind::CountedString: {
      const std::string& text = std::get<CountedString>(value).text;
      out += '@';
      append_decimal(out, text.size());
      out += ' ';
      out += text;
      break;
    }
    case SatTokenKind::Position: {
      const Vector3& p = std::get<Position>(value).value;
      append_plain_decimal(out, p.x);
      out += ' ';
      append_plain_decimal(out, p.y);
      out += ' ';
      append_plain_decimal(out, p.z);
      break;
    }
    case SatTokenKind::True: out += "TRUE"; break;
    case SatTokenKind::False: out += "FALSE"; break;
    case SatTokenKind::Terminator: out += '#'; break;
    case SatTokenKind::Keyword: out += std::get<Keyword>(value).text; break;
    case SatTokenKind::RawSab: append_raw_sab(out, std::get<RawSab>(value), *this); break;
  }
}

std::string SatToken::text() const {
  std::string out;
  append_text(out);
  return out;
}

std::string_view last_name_part(std::string_view type_name) noexcept {
  const std::size_t dash = type_name.rfind('-');
  return dash == std::string_view::npos ? type_name : type_name.substr(dash + 1);
}

// Sorting the (index, position) pairs puts the lowest position first among equal indexes, so
// lower_bound with position 0 finds the first record of a repeated index. Each record of the copy
// takes its position as its index, its pointers are mapped through the table, and its source text
// is dropped.
std::optional<SatDocument> SatDocument::numbered_by_position() const {
  bool numbered = true;
  for (std::size_t i = 0; i < records.size() && numbered; ++i) numbered = records[i].index == i;
  if (numbered) return std::nullopt;

  // (index, position), sorted so that the first record of a repeated index comes first.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_index;
  by_index.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    by_index.emplace_back(records[i].index, static_cast<std::uint32_t>(i));
  std::sort(by_index.begin(), by_index.end());
  const auto position_of = [&](std::int32_t pointer) -> std::int32_t {
    // Negative pointers and indexes that no record holds become -1. With records indexed 5 and 9,
    // $9 becomes 1 and $7 becomes -1.
    if (pointer < 0) return -1;
    const auto target = static_cast<std::uint32_t>(pointer);
    const auto it = std::lower_bound(by_index.begin(), by_index.end(), std::pair{target, 0u});
    return it != by_index.end() && it->first == target ? static_cast<std::int32_t>(it->second) : -1;
  };

  SatDocument copy = *this;
  for (std::size_t i = 0; i < copy.records.size(); ++i) {
    SatRecord& record = copy.records[i];
    record.index = static_cast<std::uint32_t>(i);
    record.attribute = position_of(record.attribute);
    for (SatToken& token : record.tokens) {
      if (auto* pointer = std::get_if<SatPointer>(&token.value)) pointer->index = position_of(pointer->index);
    }
    record.source_text.reset();
  }
  return copy;
}

}  // namespace draftkit::acis
