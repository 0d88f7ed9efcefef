/*
 * Reads a solid's SAT text or SAB bytes into a SatDocument and reads or rewrites its placement.
 * The placement is the first thirteen numbers of the first "transform" record: nine matrix
 * entries, a translation and a scale. placement() collects those numbers, and set_placement()
 * either rewrites that record's tokens or appends a new one before any end record, linking a
 * suitable first body to it. AcisData::transform_placement() composes a 4×4 matrix with the old
 * placement and writes the document back in the data's own form. geometry_centre and
 * placement_origin parse the data again on each call.
 */
#include "draftkit/entities/acis/placement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/acis/sat_text.h"
#include "draftkit/entities/acis/writer.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::acis {

namespace {

// Off-diagonal entries and triple dot products no larger than 1e-10 in size count as zero, so an
// entry of 1e-11 still writes "no_rotate".
constexpr double kTolerance = 1e-10;

bool exceeds(double value) noexcept { return std::fabs(value) > kTolerance; }

// Returns the first record with exactly that type name, or nullptr. placement() and
// placement_origin therefore only ever see the first transform.
const SatRecord* find_record(const SatDocument& document, std::string_view type_name) noexcept {
  const auto it = std::find_if(document.records.begin(), document.records.end(),
                               [&](const SatRecord& r) { return r.type_name == type_name; });
  return it == document.records.end() ? nullptr : &*it;
}

// The three values of a position or of a binary vector of 24 bytes.
std::optional<Vector3> three_values(const SatToken& token) noexcept {
  // A text position gives its value directly. A raw binary token counts only with tag 19 or 20 and
  // exactly 24 bytes, read as three 8-byte reals in order; any other token gives none.
  if (const auto* position = token.get_if<SatToken::Position>()) return position->value;
  const auto* raw = token.get_if<SatToken::RawSab>();
  if (raw == nullptr || (raw->tag != 19 && raw->tag != 20) || raw->bytes.size() != 24) return std::nullopt;
  ByteCursor values(raw->bytes);
  const double x = values.f64();
  const double y = values.f64();
  return Vector3{x, y, values.f64()};
}

// Appends the numbers a token holds: three from a vector, two from a 16-byte raw token of tag 22,
// and one from any token as_float reads. Otherwise it reads the space-separated reals inside a
// counted string, or inside the text of a raw token whose tag is not 15 or 16.
void collect_numbers(const SatToken& token, std::vector<double>& out) {
  if (const auto v = three_values(token)) {
    out.insert(out.end(), {v->x, v->y, v->z});
    return;
  }
  const auto* raw = token.get_if<SatToken::RawSab>();
  if (raw != nullptr && raw->tag == 22 && raw->bytes.size() == 16) {
    ByteCursor values(raw->bytes);
    const double u = values.f64();
    out.insert(out.end(), {u, values.f64()});
    return;
  }
  if (const auto value = token.as_float()) {
    out.push_back(*value);
    return;
  }
  std::optional<std::string_view> text;
  if (const auto* counted = token.get_if<SatToken::CountedString>()) text = counted->text;
  else if (raw != nullptr && raw->tag != 15 && raw->tag != 16) text = raw_sab_text(*raw);
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    // Each pass skips spaces and form feeds, takes the next run of other bytes and reads it as a
    // real.
    std::size_t start = 0;
    while (start < rest.size() && (is_sat_space(rest[start]) || rest[start] == '\f')) ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_sat_space(rest[end]) && rest[end] != '\f') ++end;
    // Only spaces were left.
    if (end == start) break;
    const auto value = parse_real(rest.substr(start, end - start));
    // An unreadable word ends the scan, and the numbers already appended stay.
    if (!value) return;
    out.push_back(*value);
    rest.remove_prefix(end);
  }
}

// Picks SAB bytes or SAT text by is_binary. Empty input and any read or parse failure give none,
// and the error detail is dropped.
std::optional<SatDocument> parse(const AcisData& data) {
  if (data.is_binary) {
    if (data.sab.empty()) return std::nullopt;
    auto read = SabReader::read_with_consumed(data.sab);
    if (!read) return std::nullopt;
    return std::move(read->document);
  }
  if (data.sat.empty()) return std::nullopt;
  auto parsed = SatParser::parse(data.sat);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The last vector-shaped token wins. Without one, the last three numeric tokens in order form the
// point, so "$-1 1 0 0" gives (1, 0, 0); fewer than three numbers give none.
std::optional<Vector3> point_of(const SatRecord& record) noexcept {
  std::optional<Vector3> point;
  for (const SatToken& token : record.tokens) {
    if (const auto v = three_values(token)) point = v;
  }
  if (point) return point;
  double last[3] = {0, 0, 0};
  std::size_t count = 0;
  for (const SatToken& token : record.tokens) {
    if (const auto value = token.as_float()) {
      last[0] = last[1];
      last[1] = last[2];
      last[2] = *value;
      ++count;
    }
  }
  if (count < 3) return std::nullopt;
  return Vector3{last[0], last[1], last[2]};
}

}  // namespace

// Computes translation + scale × M·p, with entry (row r, column c) of M stored at matrix[3c + r].
// With the identity, scale 2 and translation (5, 6, 7), the point (1, 0, 0) goes to (7, 6, 7).
Vector3 SatPlacement::apply(const Vector3& p) const noexcept {
  const auto& m = matrix;
  return {translation.x + scale * (m[0] * p.x + m[3] * p.y + m[6] * p.z),
          translation.y + scale * (m[1] * p.x + m[4] * p.y + m[7] * p.z),
          translation.z + scale * (m[2] * p.x + m[5] * p.y + m[8] * p.z)};
}

// Without a transform, or with fewer than thirteen numbers in its tokens, this returns the
// identity SatPlacement{}. One token can add three numbers, so the list may pass thirteen. Only
// the first nine (matrix), the next three (translation) and the thirteenth (scale) are used.
SatPlacement SatDocument::placement() const {
  const SatRecord* transform = find_record(*this, "transform");
  if (transform == nullptr) return {};
  std::vector<double> numbers;
  for (const SatToken& token : transform->tokens) {
    if (numbers.size() >= 13) break;
    collect_numbers(token, numbers);
  }
  if (numbers.size() < 13) return {};
  SatPlacement placement;
  std::copy_n(numbers.begin(), 9, placement.matrix.begin());
  placement.translation = {numbers[9], numbers[10], numbers[11]};
  placement.scale = numbers[12];
  return placement;
}

// Any off-diagonal entry sets rotate, a negative scale × determinant sets reflect, and any
// non-orthogonal pair of the triples m[0..2], m[3..5], m[6..8] sets shear. For {1, 0.5, 0, 0, 1,
// 0, 0, 0, 1}, m[1] = 0.5 gives rotate and the first two triples' dot product of 0.5 gives shear.
// Its determinant is 1, so it gives no_reflect.
void SatDocument::set_placement(const std::array<double, 9>& m, const Vector3& translation, double scale) {
  const bool rotate = exceeds(m[1]) || exceeds(m[2]) || exceeds(m[3]) || exceeds(m[5]) || exceeds(m[6]) || exceeds(m[7]);
  const double determinant = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                             m[2] * (m[3] * m[7] - m[4] * m[6]);
  const bool reflect = scale * determinant < 0;
  const auto dot = [&](std::size_t a, std::size_t b) { return m[a] * m[b] + m[a + 1] * m[b + 1] + m[a + 2] * m[b + 2]; };
  const bool shear = exceeds(dot(0, 3)) || exceeds(dot(0, 6)) || exceeds(dot(3, 6));

  // Seventeen tokens in the layout placement() reads back: a null pointer, nine matrix reals,
  // translation, scale and the three words.
  std::vector<SatToken> tokens;
  tokens.reserve(17);
  tokens.push_back(SatToken::pointer(-1));
  for (const double value : m) tokens.push_back(SatToken::real(value));
  for (const double value : {translation.x, translation.y, translation.z, scale}) tokens.push_back(SatToken::real(value));
  tokens.push_back(SatToken::word(rotate ? "rotate" : "no_rotate"));
  tokens.push_back(SatToken::word(reflect ? "reflect" : "no_reflect"));
  tokens.push_back(SatToken::word(shear ? "shear" : "no_shear"));

  // An existing first transform only has its tokens replaced; its attribute, id and index stay.
  for (SatRecord& record : records) {
    if (record.type_name == "transform") {
      record.tokens = std::move(tokens);
      return;
    }
  }
  // An end record is lifted out so that the new transform goes before it, and it is put back last
  // afterwards.
  std::optional<SatRecord> end;
  const auto end_it = std::find_if(records.begin(), records.end(), [](const SatRecord& r) {
    return r.type_name.size() > 5 && r.type_name.starts_with("End-of");
  });
  if (end_it != records.end()) {
    end = std::move(*end_it);
    records.erase(end_it);
  }
  SatRecord transform;
  transform.type_name = "transform";
  transform.tokens = std::move(tokens);
  // The new record's number is its position: the count of records before it, with the end record
  // removed.
  transform.index = static_cast<std::uint32_t>(records.size());
  const std::uint32_t index = transform.index;
  records.push_back(std::move(transform));
  // Only a body whose fourth field is already a pointer has room for the transform: a short
  // body holds a flag there that must not be overwritten.
  for (SatRecord& record : records) {
    if (record.type_name != "body") continue;
    if (record.tokens.size() >= 4 && record.tokens[3].is<SatPointer>())
      record.tokens[3] = SatToken::pointer(static_cast<std::int32_t>(index));
    break;
  }
  if (end) records.push_back(std::move(*end));
  // The header count now includes the new transform and any end record.
  header.record_count = records.size();
}

// Returns the midpoint of the per-axis range of every readable "point" record after placement. A
// NaN coordinate is left out of its own axis only. If an axis gets no value at all, its bounds
// stay at ±max and its centre is (max − max) / 2 = 0. Points placed at (7, 6, 7) and (3, 14, 11)
// give (5, 10, 9).
std::optional<Vector3> geometry_centre(const AcisData& data) {
  const auto document = parse(data);
  if (!document) return std::nullopt;
  const SatPlacement placement = document->placement();
  constexpr double kMax = std::numeric_limits<double>::max();
  double low[3] = {kMax, kMax, kMax};
  double high[3] = {-kMax, -kMax, -kMax};
  bool found = false;
  for (const SatRecord& record : document->records) {
    if (record.type_name != "point") continue;
    const auto point = point_of(record);
    if (!point) continue;
    found = true;
    const Vector3 placed = placement.apply(*point);
    const double values[3] = {placed.x, placed.y, placed.z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (std::isnan(values[axis])) continue;
      low[axis] = std::min(low[axis], values[axis]);
      high[axis] = std::max(high[axis], values[axis]);
    }
  }
  if (!found) return std::nullopt;
  return Vector3{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
}

}  // namespace draftkit::acis

namespace draftkit {

// Data that does not parse is left untouched. Otherwise the new placement applies m after the old
// one. The matrix is m's upper 3×3 times the old matrix with the old scale folded in, so the
// result is written with scale 1.
void AcisData::transform_placement(const Matrix4& m) {
  auto document = acis::parse(*this);
  if (!document) return;
  // A transform record added below takes the next position as its number.
  if (auto renumbered = document->numbered_by_position()) document = std::move(renumbered);
  const acis::SatPlacement old = document->placement();
  // The record lists the matrix for row vectors: element (row r, column c) of the column-vector
  // form is matrix[3c + r].
  std::array<double, 9> placed{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      // Entry (k, c) of the old matrix sits at matrix[3c + k], so this sums row r of m against
      // column c of scale × old.
      for (int k = 0; k < 3; ++k) sum += m.at(r, k) * (old.scale * old.matrix[3 * c + k]);
      placed[3 * c + r] = sum;
    }
  }
  // The old translation passes through m.transform_direction, then m's last column is added.
  const Vector3 moved = m.transform_direction(old.translation) + Vector3{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
  document->set_placement(placed, moved, 1.0);
  // The data keeps its form. Binary data gets fresh SAB bytes and an emptied text; text data gets
  // new text cut at the first end-marker line.
  if (is_binary) {
    sab = acis::SabWriter::write(*document);
    sat.clear();
  } else {
    sat = acis::strip_sat_terminator(acis::SatWriter::write(*document));
  }
  // Both cached values came from the old data, so they are dropped.
  cached_centre.reset();
  cached_origin.reset();
}

}  // namespace draftkit

namespace draftkit::acis {

// Needs a transform record to exist. It still returns the translation when that record has too few
// numbers and placement() falls back to the identity, giving (0, 0, 0).
std::optional<Vector3> placement_origin(const AcisData& data) {
  const auto document = parse(data);
  if (!document || find_record(*document, "transform") == nullptr) return std::nullopt;
  return document->placement().translation;
}

// Treats bytes as this package's when byte 31 is 7, byte 32 equals the length of
// SatHeader::create()'s product id, and that id follows from byte 33. Those bytes are read and
// written again, which drops a trailing byte after the document. Other bytes, and bytes that fail
// to read, come back unchanged.
std::vector<std::uint8_t> sab_for_save(const AcisData& data) {
  const std::string product = SatHeader::create().product_id;
  const auto& bytes = data.sab;
  const bool ours = bytes.size() >= 33 + product.size() && bytes[31] == 7 && bytes[32] == product.size() &&
                    std::equal(product.begin(), product.end(), bytes.begin() + 33,
                               [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
  if (!ours) return bytes;
  const auto read = SabReader::read_with_consumed(bytes);
  if (!read) return bytes;
  return SabWriter::write(read->document);
}

// Splits at line feeds and drops a carriage return just before one, but a final line with no feed
// keeps its carriage return: "a\r" gives "a\r\n". The first line starting with either marker ends
// the output. A marker later in a line is kept as text.
std::string strip_sat_terminator(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("End-of-ACIS-data") || line.starts_with("End-of-ASM-data")) break;
    out += line;
    out += '\n';
  }
  return out;
}

// Bytes 64 to 95 map to 159 − c, which stays in that range and undoes itself: "@" 64 and "_" 95
// swap. Other ASCII bytes, except tab, line feed, carriage return and space, are XORed with 0x5F,
// so "b" 98 becomes "=" 61.
std::string decode_dxf_sat_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      out += static_cast<char>(c);  // non-ASCII bytes pass whole, so characters stay intact
    } else if (c >= 64 && c <= 95) {
      out += static_cast<char>(159 - c);
    } else {
      out += static_cast<char>(c ^ 0x5F);
    }
  }
  return out;
}

}  // namespace draftkit::acis
