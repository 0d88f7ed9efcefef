/*
 * Serialises a document as SAT text. write first takes a completed or renumbered copy when one is
 * needed. It then emits the counts line, the three counted header strings, the header reals, one
 * line per record ending in " #", and the end marker. write_sat_token formats reals in the
 * modeler's notation and writes counted strings and booleans according to the major version; every
 * other kind uses the token's display form.
 */
#include "draftkit/entities/acis/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sat_text.h"

namespace draftkit::acis {

namespace {

// Zero prints as "0" or "-0", and integral values below 1e15 print as integers (3.0 gives "3").
// Magnitudes from 0.001 up to 1e15 use the shortest plain decimal, and everything else uses
// scientific form. NaN fails both comparisons, so the negated range test sends it to the plain
// path.
void append_sat_number(std::string& out, double x) {
  if (x == 0.0) {
    out += std::signbit(x) ? "-0" : "0";
    return;
  }
  const double magnitude = std::fabs(x);
  if (magnitude < 1e15 && x == std::trunc(x)) return append_decimal(out, static_cast<std::int64_t>(x));
  if (!(magnitude < 0.001 || magnitude >= 1e15)) return append_plain_decimal(out, x);  // NaN too
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  // Shortest scientific digits, then the modeler's exponent: a sign always, three digits at least.
  char buffer[32];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  if (mantissa.find('.') != std::string_view::npos) {
    while (mantissa.ends_with('0')) mantissa.remove_suffix(1);
    while (mantissa.ends_with('.')) mantissa.remove_suffix(1);
  }
  std::string_view exponent_text = text.substr(e + 1);
  // from_chars does not accept a leading '+', so it is stripped first.
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::int32_t exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  out += mantissa;
  out += exponent < 0 ? "e-" : "e+";
  const std::int32_t digits = std::abs(exponent);
  if (digits < 100) out += '0';
  if (digits < 10) out += '0';
  append_decimal(out, digits);
}

// The id is written only from major 7 on. Before release 7, the tokens for which
// added_by_legacy_upgrade holds, given this type's last name part and position, are skipped.
void write_record(std::string& out, const SatRecord& record, std::uint32_t major) {
  out += record.type_name;
  out += " $";
  append_decimal(out, record.attribute);
  if (major >= 7) {
    out += ' ';
    append_decimal(out, record.id);
  }
  const auto& tokens = record.tokens;
  if (record.type_name == "transform") {
    // The reader puts a pointer in front of a transform's numbers; the text never holds one.
    auto first = std::find_if(tokens.begin(), tokens.end(), [](const SatToken& t) { return !t.is<SatPointer>(); });
    for (; first != tokens.end(); ++first) {
      out += ' ';
      write_sat_token(out, *first, major);
    }
  } else {
    const std::string_view part = last_name_part(record.type_name);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (major < 7 && added_by_legacy_upgrade(part, i)) continue;
      out += ' ';
      write_sat_token(out, tokens[i], major);
    }
  }
  out += " #\n";
}

void append_counted(std::string& out, std::string_view text) {
  append_decimal(out, text.size());
  out += ' ';
  out += text;
}

}  // namespace

std::string format_sat_number(double value) {
  std::string out;
  append_sat_number(out, value);
  return out;
}

void write_sat_token(std::string& out, const SatToken& token, std::uint32_t major_version) {
  if (const auto* real = token.get_if<SatToken::Float>()) return append_sat_number(out, real->value);
  if (const auto* position = token.get_if<SatToken::Position>()) {
    append_sat_number(out, position->value.x);
    out += ' ';
    append_sat_number(out, position->value.y);
    out += ' ';
    append_sat_number(out, position->value.z);
    return;
  }
  if (const auto* counted = token.get_if<SatToken::CountedString>()) {
    // Before major 7 the "@" is left out, leaving the byte length and the text.
    if (major_version >= 7) out += '@';
    return append_counted(out, counted->text);
  }
  // Single letters here, not the "TRUE" and "FALSE" of the display form.
  if (token.is<SatToken::True>()) return void(out += 'T');
  if (token.is<SatToken::False>()) return void(out += 'F');
  token.append_text(out);
}

// Renumbering is tried only when no completion was needed; when neither returns a copy, the
// document is written as it is.
std::string SatWriter::write(const SatDocument& document) {
  std::optional<SatDocument> prepared = document.completed_for_restore();
  if (!prepared) prepared = document.numbered_by_position();
  const SatDocument& source = prepared ? *prepared : document;
  const SatHeader& header = source.header;
  const std::uint32_t major = header.version_major;

  std::string out;
  out.reserve(128 + 64 * source.records.size());
  append_decimal(out, header.version_number());
  out += ' ';
  // The count field is 0 for major 7, the header's stored count before 7, and the real record
  // count after 7.
  append_decimal(out, major == 7  ? std::uint64_t{0}
                      : major < 7 ? header.record_count
                                  : static_cast<std::uint64_t>(source.records.size()));
  out += ' ';
  append_decimal(out, header.body_count);
  out += header.flag ? " 1\n" : " 0\n";

  append_counted(out, header.product_id);
  out += ' ';
  append_counted(out, header.acis_version);
  out += ' ';
  append_counted(out, header.date);
  out += '\n';

  append_sat_number(out, header.first_real);
  out += ' ';
  append_sat_number(out, header.second_real);
  if (header.third_real) {
    out += ' ';
    append_sat_number(out, *header.third_real);
  }
  out += '\n';

  for (const SatRecord& record : source.records) write_record(out, record, major);
  out += "End-of-ACIS-data\n";
  return out;
}

}  // namespace draftkit::acis
