/*
 * Parses SAT text into a SatDocument. The header holds a version, counts and a flag, then optional
 * product, version and date strings and two or three reals. Records follow, separated by "#".
 * SatParser::parse reads the header lines and joins the record section without line breaks. It
 * splits the section at each "#" whose following text starts_record accepts, and hands each piece
 * to parse_sat_record until an end marker. parse_sat_record reads an index, a type name, an
 * attribute and, from release 7, an id, then SatTokenReader tokens up to a terminator. Older
 * records get pointers and parameters inserted by upgrade_legacy_record.
 */
#include "draftkit/entities/acis/parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "draftkit/entities/acis/sat_text.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::acis {

namespace {

// Text from either marker on ends the record section.
constexpr std::string_view kEndMarkers[] = {"End-of-ACIS-data", "End-of-ASM-data"};

SatResult<SatDocument> fail(SatParseError::Value error) {
  return std::unexpected(SatParseError{std::move(error)});
}

// One line of the header: the text up to the next line feed without its trailing carriage
// returns, and where the next line starts (npos when no line feed follows).
struct Line {
  std::string_view text;
  std::size_t next = std::string_view::npos;
};

// Without a line feed the line runs to the end of the text and next is npos. For example, "700 0 1
// 0\r\nX" gives text "700 0 1 0" and next 11.
Line line_at(std::string_view text, std::size_t start) {
  const std::size_t feed = text.find('\n', start);
  Line line{text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start),
            feed == std::string_view::npos ? std::string_view::npos : feed + 1};
  while (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  return line;
}

// Reads the three strings of the second header line, each a byte length and that many bytes,
// the length either plain ("8 draftkit") or after an "@" ("@8 draftkit").
class HeaderStrings {
 public:
  HeaderStrings(std::string_view line, bool at_form) : line_(line), at_form_(at_form) {}

  // Reads one counted string; for example, "3 abc 2 de" reads "abc", then "de". With no digits it
  // returns nullopt and leaves the position at the digits; in the at form, a missing "@" also
  // gives nullopt. A length longer than what remains takes the trimmed rest of the line. A length
  // ending inside a UTF-8 character fails rather than cutting it.
  std::optional<std::string_view> read() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    if (at_form_) {
      if (pos_ >= line_.size() || line_[pos_] != '@') return std::nullopt;
      ++pos_;
    }
    const std::size_t digits_start = pos_;
    while (pos_ < line_.size() && is_ascii_digit(line_[pos_])) ++pos_;
    const auto length = parse_unsigned_decimal(line_.substr(digits_start, pos_ - digits_start));
    if (!length) {
      pos_ = digits_start;
      return std::nullopt;
    }
    // One space after the digits separates them from the string and is not part of it.
    if (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    if (line_.size() - pos_ < *length) {
      const std::string_view rest = trim_unicode(line_.substr(pos_));
      pos_ = line_.size();
      return rest;
    }
    const std::size_t end = pos_ + static_cast<std::size_t>(*length);
    if (end < line_.size() && is_utf8_continuation(line_[end])) return std::nullopt;
    const std::string_view text = line_.substr(pos_, end - pos_);
    pos_ = end;
    return text;
  }

  std::string_view rest() const { return trim_unicode(line_.substr(pos_)); }

 private:
  std::string_view line_;
  bool at_form_;
  std::size_t pos_ = 0;
};

void read_header_strings(std::string_view line, SatHeader& header) {
  // The at form is chosen once, from whether the first non-space character of the line is "@".
  HeaderStrings strings(line, trim_unicode_start(line).starts_with('@'));
  header.product_id = strings.read().value_or("");
  header.acis_version = strings.read().value_or("");
  // A date that cannot be read as a counted string is taken as whatever remains of the line.
  const auto date = strings.read();
  header.date = date ? *date : strings.rest();
}

void read_header_reals(std::string_view line, SatHeader& header) {
  std::string_view rest = line;
  // The first two reals fall back to 0.000001 when missing or unreadable; the third then stays
  // empty.
  header.first_real = parse_real(next_unicode_word(rest)).value_or(0.000001);
  header.second_real = parse_real(next_unicode_word(rest)).value_or(0.000001);
  header.third_real = parse_real(next_unicode_word(rest));
}

// Whether a piece of the record section (text between two "#") begins a new record: an end
// marker, or an optional index prefix, a type name and a pointer or integer.
bool starts_record(std::string_view piece) {
  std::string_view t = trim_unicode_start(piece);
  // Empty text and any "End-of-" text count as a start, so the record before them is closed.
  if (t.empty() || t.starts_with("End-of-")) return true;
  // A leading "-" must be followed by digits and then a space, as in "-12 body $-1". Both "-12"
  // alone and "-x" are rejected.
  if (t.front() == '-') {
    std::size_t i = 1;
    while (i < t.size() && is_ascii_digit(t[i])) ++i;
    if (i == 1 || i == t.size() || unicode_space_at(t, i) == 0) return false;
    t = t.substr(i);
  }
  const std::string_view name = next_unicode_word(t);
  // The type name must start with an ASCII letter and hold only letters, digits, "-" and "_".
  if (name.empty() || !is_ascii_letter(name.front())) return false;
  for (char c : name) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '_') return false;
  }
  const std::string_view second = next_unicode_word(t);
  if (second.empty()) return false;
  // The second word must be a pointer or an integer: "body $-1" and "point 5" start records, but
  // "abc def" does not.
  return second.front() == '$' || parse_signed_decimal(second).has_value();
}

bool holds_end_marker(std::string_view text) {
  for (const std::string_view marker : kEndMarkers) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

// The byte limit also bounds the buffer, since n never exceeds the word's byte count. The longest
// keyword spelling, "unknown" with a Kelvin sign, is 9 bytes.
std::optional<std::string_view> keyword_of(std::string_view word) {
  static constexpr std::array<std::string_view, 7> kKeywords = {
      "in", "out", "single", "double", "forward", "unknown", "reversed"};
  // Full Unicode lower-casing turns no other non-ASCII character into an ASCII letter than the
  // Kelvin sign (U+212A, three bytes), which becomes "k".
  if (word.size() > 10) return std::nullopt;
  char lower[10];
  std::size_t n = 0;
  // Matching ignores case, so "FORWARD" yields "forward"; the returned keyword is always the
  // lower-case form.
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word.substr(i, 3) == "\xE2\x84\xAA") {
      lower[n++] = 'k';
      i += 2;
    } else {
      lower[n++] = ascii_lower(word[i]);
    }
  }
  for (const std::string_view keyword : kKeywords) {
    if (keyword == std::string_view(lower, n)) return keyword;
  }
  return std::nullopt;
}

// Tries integer, then real, then true or false, then keyword, and otherwise gives a plain word.
// "-0" becomes the real -0.0, which keeps its sign where an integer zero would not.
SatToken classify_word(std::string_view word) {
  if (const auto integer = parse_signed_decimal(word)) {
    if (*integer == 0 && word.front() == '-') return SatToken::real(-0.0);
    return SatToken::integer(*integer);
  }
  if (const auto real = parse_real(word)) return SatToken::real(*real);
  if (word == "T" || ascii_iequals(word, "true")) return SatToken::True{};
  if (word == "F" || ascii_iequals(word, "false")) return SatToken::False{};
  if (const auto keyword = keyword_of(word)) return SatToken::keyword(std::string(*keyword));
  return SatToken::word(std::string(word));
}

// Keeps the low 32 bits: 4294967297 becomes 1 and 4294967295 becomes -1.
std::int32_t low_32_bits(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Also true for a lone sign, since checking starts after the first character.
bool all_digits_after_sign(std::string_view word) {
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (!is_ascii_digit(word[i])) return false;
  }
  return true;
}

}  // namespace

// Gives the message of the active error kind, or an empty view for kinds without one.
std::string_view SatParseError::message() const noexcept {
  return std::visit(
      [](const auto& error) -> std::string_view {
        if constexpr (requires { error.message; })
          return error.message;
        else
          return {};
      },
      value);
}

void SatTokenReader::skip_spaces() noexcept {
  while (pos_ < text_.size() && is_sat_space(text_[pos_])) ++pos_;
}

// Finds the next word without moving the position.
std::string_view SatTokenReader::peek_word() const noexcept {
  std::size_t start = pos_;
  while (start < text_.size() && is_sat_space(text_[start])) ++start;
  std::size_t end = start;
  while (end < text_.size() && !is_sat_space(text_[end])) ++end;
  return text_.substr(start, end - start);
}

std::string_view SatTokenReader::take_word() noexcept {
  skip_spaces();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !is_sat_space(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

// Returns nullopt only at the end of the text, or when "@" or "$" has nothing after it.
std::optional<SatToken> SatTokenReader::next() {
  skip_spaces();
  if (pos_ >= text_.size()) return std::nullopt;
  const char first = text_[pos_];
  // Counted strings are read only when enabled: "@", a count, then that many bytes, so "@3 abc
  // def" gives "abc". A count past the end takes the trimmed rest of the text.
  if (first == '@' && counted_strings_) {
    ++pos_;
    skip_spaces();
    if (pos_ >= text_.size()) return std::nullopt;
    // An unreadable count reads as 0 and gives an empty string.
    const std::uint64_t count = parse_unsigned_decimal(take_word()).value_or(0);
    skip_spaces();
    if (count > text_.size() - pos_) {
      std::string rest(trim_unicode(text_.substr(pos_)));
      pos_ = text_.size();
      return SatToken::counted(std::move(rest));
    }
    // A count that ends inside a character takes the whole character.
    std::size_t end = pos_ + static_cast<std::size_t>(count);
    while (end < text_.size() && is_utf8_continuation(text_[end])) ++end;
    std::string text(text_.substr(pos_, end - pos_));
    pos_ = end;
    return SatToken::counted(std::move(text));
  }
  if (first == '#') {
    ++pos_;
    return SatToken::Terminator{};
  }
  if (first == '$') {
    ++pos_;
    skip_spaces();
    if (pos_ >= text_.size()) return std::nullopt;
    // A pointer with an unreadable index becomes -1.
    return SatToken::pointer(parse_signed_decimal32(take_word()).value_or(-1));
  }
  return classify_word(take_word());
}

// Tells whether the token at a position of an upgraded record counts as inserted. Lump counts at
// 1, shell at 2, and edge at 0, 2, 4 and every position from 8. Each listed type counts at 0 only.
bool added_by_legacy_upgrade(std::string_view part, std::size_t position) {
  static constexpr std::string_view kFirstDropped[] = {
      "body", "wire", "face", "loop", "point", "curve", "vertex", "coedge", "pcurve", "surface",
      "subshell"};
  if (part == "lump") return position == 1;
  if (part == "shell") return position == 2;
  if (part == "edge") return position == 0 || position == 2 || position == 4 || position >= 8;
  return position == 0 &&
         std::find(std::begin(kFirstDropped), std::end(kFirstDropped), part) != std::end(kFirstDropped);
}

// Records before release 7 get a -1 pointer, matched by the last part of the type name. It goes at
// position 1 for lump, 2 for shell, and 0 for the listed types. A lump with no tokens gets it at
// 0, and a shell with fewer than two gets it appended.
void upgrade_legacy_record(std::string_view type_name, std::vector<SatToken>& tokens) {
  static constexpr std::string_view kLeadingPointer[] = {
      "body", "wire", "face", "loop", "edge", "point", "curve", "vertex", "coedge",
      "pcurve", "surface", "subshell", "transform"};
  const std::string_view part = last_name_part(type_name);
  const std::size_t before = tokens.size();
  const SatToken none = SatToken::pointer(-1);
  if (part == "lump") {
    tokens.insert(tokens.begin() + (tokens.empty() ? 0 : 1), none);
  } else if (part == "shell") {
    tokens.insert(tokens.size() < 2 ? tokens.end() : tokens.begin() + 2, none);
  } else if (std::find(std::begin(kLeadingPointer), std::end(kLeadingPointer), part) !=
             std::end(kLeadingPointer)) {
    tokens.insert(tokens.begin(), none);
  }
  // Old edges lack the two vertex parameters that follow the vertex pointers.
  if (part == "edge" && before >= 2 && tokens[1].is<SatPointer>() && tokens[2].is<SatPointer>()) {
    tokens.insert(tokens.begin() + 2, SatToken::real(0.0));
    if (tokens.size() >= 5) tokens.insert(tokens.begin() + 4, SatToken::real(0.0));
  }
}

SatResult<SatRecord> parse_sat_record(std::string_view text, std::uint32_t major_version,
                                      std::uint32_t& counter) {
  // From release 7: counted strings, an optional negative index prefix, and an id after the
  // attribute.
  const bool modern = major_version >= 7;
  SatTokenReader reader(text, modern);
  SatRecord record;

  const std::string_view first = reader.peek_word();
  // A prefix "-n" sets the index to n, and the counter goes on from n+1. "-5 body ..." gets index
  // 5, and the next record without a prefix gets 6. An unreadable prefix takes the counter
  // instead.
  if (modern && first.starts_with('-') && all_digits_after_sign(first)) {
    reader.take_word();
    const auto number = parse_signed_decimal32(first);
    // The absolute value in 64 bits: "-2147483648" has no positive 32-bit counterpart.
    record.index = number ? static_cast<std::uint32_t>(std::llabs(static_cast<long long>(*number)))
                          : counter;
    counter = record.index + 1;
  } else {
    record.index = counter++;
  }

  const std::string_view type_name = reader.take_word();
  if (type_name.empty())
    return std::unexpected(SatParseError{
        SatParseError::InvalidRecord{"missing entity type in: " + std::string(text)}});
  record.type_name = type_name;

  // The first token is always consumed as the attribute. A pointer gives its index and an integer
  // its low 32 bits; anything else leaves the default.
  if (const auto attribute = reader.next()) {
    if (const auto* pointer = attribute->get_if<SatPointer>())
      record.attribute = pointer->index;
    else if (const auto* integer = attribute->get_if<SatToken::Integer>())
      record.attribute = low_32_bits(integer->value);
  }

  if (modern) {
    const std::string_view word = reader.peek_word();
    // Only a word that parses as a signed integer is taken as the id; any other word stays for the
    // data tokens.
    if (!word.empty() && word.front() != '#' && word.front() != '$' && word.front() != '@' &&
        parse_signed_decimal(word)) {
      // The only other outcome is "-0", read as a float: no id.
      const auto id = reader.next();
      if (const auto* integer = id ? id->get_if<SatToken::Integer>() : nullptr)
        record.id = low_32_bits(integer->value);
    }
  }

  // Tokens run until a terminator or the end of the text.
  while (auto token = reader.next()) {
    if (token->is<SatToken::Terminator>()) break;
    record.tokens.push_back(std::move(*token));
  }

  // A transform without a leading pointer gets a -1 pointer in front, matching the layout of those
  // that have one.
  if (modern && record.type_name == "transform" &&
      (record.tokens.empty() || !record.tokens.front().is<SatPointer>()))
    record.tokens.insert(record.tokens.begin(), SatToken::pointer(-1));
  if (!modern) upgrade_legacy_record(record.type_name, record.tokens);

  // The record text is kept as read; completion drops it once the tokens change.
  record.source_text = std::string(text);
  return record;
}

SatResult<SatDocument> SatParser::parse(std::string_view input) {
  const std::string_view text = trim_unicode(input);
  // Empty or whitespace-only input fails.
  if (text.empty()) return fail(SatParseError::EmptyInput{});

  SatDocument document;
  SatHeader& header = document.header;

  const Line first = line_at(text, 0);
  std::string_view words = first.text;
  const std::string_view version_word = next_unicode_word(words);
  // The first word encodes the release: 712 gives major 7, minor 1, point 2.
  const auto version = parse_unsigned_decimal32(version_word);
  if (!version)
    return fail(SatParseError::InvalidHeader{"invalid version: " + std::string(version_word)});
  header.version_major = *version / 100;
  header.version_minor = *version % 100 / 10;
  header.version_point = *version % 10;
  next_unicode_word(words);  // the stored record count; the count read is what is kept
  // Missing or unreadable count and flag become 0 and false.
  header.body_count = parse_unsigned_decimal(next_unicode_word(words)).value_or(0);
  header.flag = parse_unsigned_decimal32(next_unicode_word(words)).value_or(0) != 0;

  std::size_t records_start = text.size();
  const Line second = first.next == std::string_view::npos ? Line{} : line_at(text, first.next);
  // A second line containing "$" already holds records. Only a "$"-free second line is read as
  // header strings, and it then needs a third line of reals.
  if (first.next != std::string_view::npos && second.text.find('$') == std::string_view::npos) {
    read_header_strings(second.text, header);
    if (second.next == std::string_view::npos)
      return fail(SatParseError::MissingHeaderLine{"missing"});
    const Line third = line_at(text, second.next);
    read_header_reals(third.text, header);
    // If the third line has no line feed, records_start stays at the end and the section is empty.
    if (third.next != std::string_view::npos) records_start = third.next;
  } else {
    // Records follow the first line at once: no header strings or reals were written.
    header.product_id.clear();
    header.acis_version.clear();
    header.date.clear();
    header.first_real = 0.000001;
    header.second_real = 0.0000000001;
    header.third_real.reset();
    if (first.next != std::string_view::npos) records_start = first.next;
  }

  // Line breaks separate nothing in the record section: a token cut by one reads as one.
  std::string section;
  section.reserve(text.size() - records_start);
  for (const char c : text.substr(records_start)) {
    if (c != '\n' && c != '\r') section += c;
  }

  const std::uint32_t major = header.version_major;
  std::uint32_t counter = 0;
  // Handles one record text; false once the end marker is met.
  const auto take_record = [&](std::string_view record_text) {
    const std::string_view trimmed = trim_unicode(record_text);
    if (trimmed.empty()) return true;
    for (const std::string_view marker : kEndMarkers) {
      // Text beginning with an end marker closes the section without adding a record.
      if (trimmed.starts_with(marker)) return false;
    }
    // Text holding a marker later keeps what precedes "End-of-" as the last record.
    const bool last = holds_end_marker(trimmed);
    const std::string_view body = last ? trim_unicode(trimmed.substr(0, trimmed.find("End-of-"))) : trimmed;
    if (!body.empty()) {
      // A record that fails to parse, such as an index with no type name, is dropped without
      // failing the document.
      if (auto record = parse_sat_record(body, major, counter)) document.records.push_back(std::move(*record));
    }
    return !last;
  };

  // A "#" ends a record only where the text after it begins a new one; any other "#" belongs
  // to a string or name inside the record.
  const std::string_view all = section;
  // record_start is where the current record begins, and piece_start is the text after the last
  // "#". open is false only for the first piece, which always begins the first record.
  std::size_t record_start = 0;
  std::size_t piece_start = 0;
  bool open = false;
  for (;;) {
    const std::size_t hash = all.find('#', piece_start);
    const std::size_t piece_end = hash == std::string_view::npos ? all.size() : hash;
    // For example, "body $-1 #shell $-1 #" splits at the first "#" because "shell $-1" starts a
    // record. In "@3 a#b" the piece "b" does not start one, so the "#" stays in its record.
    if (open && starts_record(all.substr(piece_start, piece_end - piece_start))) {
      // The record text ends before piece_start - 1, which leaves out the "#" that closes it.
      if (!take_record(all.substr(record_start, piece_start - 1 - record_start))) break;
      record_start = piece_start;
    }
    open = true;
    if (hash == std::string_view::npos) {
      // The last piece runs to the end of the text; its end-marker result no longer matters.
      take_record(all.substr(record_start));
      break;
    }
    piece_start = hash + 1;
  }

  // The header's record count is the number of records kept.
  header.record_count = document.records.size();
  return document;
}

}  // namespace draftkit::acis
