/*
 * Turns a parsed SAT document into a binary SAB byte stream. SabWriter::write emits the header and
 * hands each record to encode_sab_records. That function writes the record's dash-split type name,
 * attribute and id, then its tokens. For faces, wires, eye_refinement and the spline types, a copy
 * of the tokens is rewritten first: direction words become booleans, chosen integers become reals
 * and chosen words become keywords. general_loop then walks the tokens, using a per-type layout to
 * fold runs of three numbers into tag-19 or tag-20 triples, and encode_sab_token writes every
 * other token with its tag. Multi-byte values go out least significant byte first.
 */
#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/acis/sat_text.h"

namespace draftkit::acis {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shapes of the fields in a layout. P and D each take three consecutive numbers, which
// general_loop writes with tag 19 and tag 20 respectively. S takes a single token, written as is.
enum class Field : std::uint8_t { P, D, S };
using Layout = std::span<const Field>;

// With kPD (straight-curve), the first three numbers go out as one tag-19 triple and the next
// three as one tag-20 triple; numbers after the layout is used up are written one by one.
constexpr Field kP[] = {Field::P};
constexpr Field kPD[] = {Field::P, Field::D};
constexpr Field kPDD[] = {Field::P, Field::D, Field::D};
constexpr Field kPSDD[] = {Field::P, Field::S, Field::D, Field::D};
constexpr Field kPDSSD[] = {Field::P, Field::D, Field::S, Field::S, Field::D};

// as_real makes general_loop write integers outside braces as tag-6 reals. An empty layout groups
// no numbers into triples; the default style, returned for unlisted type names, does neither.
struct RecordStyle {
  bool as_real = false;
  Layout layout;
};

RecordStyle style_of(std::string_view type_name) noexcept {
  // Edges and coedges get reals but no triples.
  if (type_name == "edge" || type_name == "tedge-edge" || type_name == "tcoedge-coedge") return {true, {}};
  if (type_name == "point") return {true, kP};
  if (type_name == "straight-curve") return {true, kPD};
  if (type_name == "ellipse-curve" || type_name == "plane-surface" || type_name == "cone-surface")
    return {true, kPDD};
  if (type_name == "sphere-surface") return {true, kPSDD};
  if (type_name == "torus-surface") return {true, kPDSSD};
  return {};
}

// The layout a subtype word switches to; empty for other words.
Layout subtype_layout(std::string_view word) noexcept {
  if (word == "cone" || word == "plane") return kPDD;
  if (word == "sphere") return kPSDD;
  if (word == "torus") return kPDSSD;
  return {};
}

// Shifts the raw bits out least significant byte first whatever the host order, so 0x01020304
// becomes 04 03 02 01. A 4-byte T maps to uint32_t and any other size to uint64_t, so bit_cast
// compiles only for 4- and 8-byte types.
template <typename T>
void put(Bytes& out, T value) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  const auto bits = std::bit_cast<Bits>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void put_tag(Bytes& out, std::uint8_t tag) { out.push_back(tag); }

void put_text(Bytes& out, std::string_view text) {
  // Picks the narrowest length prefix: tag 7 with one length byte below 256, tag 8 with two bytes
  // below 65536, otherwise tag 9 with four bytes. A 300-byte text gets tag 8 followed by 2C 01.
  if (text.size() < 0x100) {
    put_tag(out, 7);
    out.push_back(static_cast<std::uint8_t>(text.size()));
  } else if (text.size() < 0x10000) {
    put_tag(out, 8);
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  } else {
    put_tag(out, 9);
    put(out, static_cast<std::uint32_t>(text.size()));
  }
  out.insert(out.end(), text.begin(), text.end());
}

// A name piece or subtype word: tag and a 1-byte length. A piece too long for its length byte is
// cut at 255 bytes on a character boundary, so no length disagrees with the bytes after it.
void put_short_text(Bytes& out, std::uint8_t tag, std::string_view text) {
  // Backs up from index 255 over continuation bytes, so a character straddling the limit is
  // dropped whole; a two-byte character at bytes 254–255 leaves 254 bytes.
  if (text.size() > 0xFF) {
    std::size_t end = 0xFF;
    while (end > 0 && is_utf8_continuation(text[end])) --end;
    text = text.substr(0, end);
  }
  put_tag(out, tag);
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void put_real_tagged(Bytes& out, std::uint8_t tag, double value) {
  put_tag(out, tag);
  put(out, value);
}

// Tag, then x, y and z as 8-byte doubles: 25 bytes in all.
void put_vector(Bytes& out, std::uint8_t tag, double x, double y, double z) {
  put_tag(out, tag);
  put(out, x);
  put(out, y);
  put(out, z);
}

bool is_number(const SatToken& token) noexcept {
  return token.is<SatToken::Integer>() || token.is<SatToken::Float>();
}

// False when the token has no text form.
bool text_is(const SatToken& token, std::string_view text) noexcept {
  const auto t = token_text(token);
  return t && *t == text;
}

// Pointers are skipped. Whole triples among the first 12 remaining values go out with tag 20, the
// 13th value as a tag-6 real, and any further values as ordinary tokens; the terminator comes
// last. With 14 values that is four triples, values[12] as the real and values[13] through
// encode_sab_token. A value with no float form becomes 0.0 inside a triple and 1.0 as the 13th.
void encode_transform(Bytes& out, const std::vector<SatToken>& tokens) {
  std::vector<const SatToken*> values;
  for (const SatToken& token : tokens) {
    if (!token.is<SatPointer>()) values.push_back(&token);
  }
  // Triples are counted over at most 12 values: 8 values give 2 triples.
  const std::size_t groups = std::min<std::size_t>(values.size(), 12) / 3;
  for (std::size_t g = 0; g < groups; ++g) {
    put_tag(out, 20);
    for (std::size_t k = 0; k < 3; ++k) put(out, values[3 * g + k]->as_float().value_or(0.0));
  }
  if (values.size() > 12) put_real_tagged(out, 6, values[12]->as_float().value_or(1.0));
  for (std::size_t i = 13; i < values.size(); ++i) encode_sab_token(out, *values[i], false);
  put_tag(out, 17);
}

// Collects booleans and the six direction words, then rewrites only the last three of them (all of
// them if there are fewer). They are rewritten in kPairs order: the first becomes True for forward
// and False for reversed, the second for single/double, the third for out/in. So "reversed double
// out" becomes False, False, True. A token matching neither word of its pair, such as an existing
// True, keeps its form.
void prepare_face(std::vector<SatToken>& tokens) {
  static constexpr std::string_view kBooleanLike[] = {"in", "out", "single", "double", "forward", "reversed"};
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto text = token_text(tokens[i]);
    if (tokens[i].is<SatToken::True>() || tokens[i].is<SatToken::False>() ||
        (text && std::find(std::begin(kBooleanLike), std::end(kBooleanLike), *text) != std::end(kBooleanLike)))
      positions.push_back(i);
  }
  static constexpr std::string_view kPairs[3][2] = {{"forward", "reversed"}, {"single", "double"}, {"out", "in"}};
  const std::size_t count = std::min<std::size_t>(3, positions.size());
  const std::size_t first = positions.size() - count;
  for (std::size_t k = 0; k < count; ++k) {
    SatToken& token = tokens[positions[first + k]];
    if (text_is(token, kPairs[k][0])) token = SatToken::True{};
    else if (text_is(token, kPairs[k][1])) token = SatToken::False{};
  }
}

// Every out becomes True and every in becomes False, wherever they stand.
void prepare_wire(std::vector<SatToken>& tokens) {
  for (SatToken& token : tokens) {
    if (text_is(token, "out")) token = SatToken::True{};
    else if (text_is(token, "in")) token = SatToken::False{};
  }
}

// An integer right after one of the named words, given as a word or a counted string, becomes a
// real and is written with tag 6 instead of tag 4; "gridar 2" writes 2.0.
void prepare_eye_refinement(std::vector<SatToken>& tokens) {
  static constexpr std::string_view kNames[] = {"stol", "ntol", "dsil", "hmax", "gridar", "pixarea", "flatness"};
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string* text = nullptr;
    if (const auto* w = tokens[i].get_if<SatToken::Word>()) text = &w->text;
    else if (const auto* c = tokens[i].get_if<SatToken::CountedString>()) text = &c->text;
    if (text == nullptr || std::find(std::begin(kNames), std::end(kNames), *text) == std::end(kNames)) continue;
    if (const auto* integer = tokens[i + 1].get_if<SatToken::Integer>())
      tokens[i + 1] = SatToken::real(static_cast<double>(integer->value));
  }
}

// Finds which integers of a spline record are reals and which words are enumeration values.
class SplineAnalysis {
 public:
  // tokens is held by reference, so it must outlive the analysis, and run rewrites it in place;
  // real_ and enumeration_ hold one flag per token.
  SplineAnalysis(std::string_view type_name, std::vector<SatToken>& tokens)
      : type_name_(type_name), tokens_(tokens), real_(tokens.size()), enumeration_(tokens.size()) {}

  // Marks first and converts afterwards, so no conversion changes what a later step reads. A
  // flagged integer becomes a real. A flagged word becomes a keyword only if it is in kEnums;
  // other flagged words stay as they are. For a pcurve the last two tokens are always marked real.
  void run() {
    const std::size_t n = tokens_.size();
    for (std::size_t i = 0; i < n; ++i) step(i);
    if (type_name_ == "pcurve" && n >= 2) real_[n - 1] = real_[n - 2] = true;
    static constexpr std::string_view kEnums[] = {"full", "open", "none", "closed", "periodic", "UNEXTENDED"};
    for (std::size_t i = 0; i < n; ++i) {
      SatToken& token = tokens_[i];
      if (real_[i]) {
        if (const auto* integer = token.get_if<SatToken::Integer>()) token = SatToken::real(static_cast<double>(integer->value));
      } else if (enumeration_[i]) {
        if (const auto* word = token.get_if<SatToken::Word>();
            word != nullptr && std::find(std::begin(kEnums), std::end(kEnums), word->text) != std::end(kEnums))
          token = SatToken::keyword(word->text);
      }
    }
  }

 private:
  // One open brace. name is the token after '{'. mark is where a cur subtype's two trailing truth
  // flags and its count runs start; nullbs sets it, and so does a nubs/nurbs header in curve mode.
  struct Subtype {
    std::optional<std::string_view> name;
    std::optional<std::size_t> mark;
  };

  std::optional<std::string_view> text(std::size_t i) const noexcept {
    return i < tokens_.size() ? token_text(tokens_[i]) : std::nullopt;
  }
  static bool ends_in_cur(const std::optional<std::string_view>& name) noexcept {
    return name && name->size() >= 3 && name->ends_with("cur");
  }
  bool top_ends_in_cur() const noexcept { return !stack_.empty() && ends_in_cur(stack_.back().name); }
  static bool is_geometry_word(const std::optional<std::string_view>& t) noexcept {
    return t == "cone" || t == "sphere" || t == "plane" || t == "torus";
  }
  bool truth_like(std::size_t i) const noexcept {
    if (i >= tokens_.size()) return false;
    const SatToken& token = tokens_[i];
    if (token.is<SatToken::True>() || token.is<SatToken::False>()) return true;
    const auto t = token_text(token);
    return t == "F" || t == "I" || t == "T";
  }
  // A count run may hold numbers, or raw SAB tokens whose payload length matches their tag: one
  // byte for tag 2, two for 3, four for 4, 5 and 21, eight for 6 and 23. A tag-6 raw token with 4
  // bytes is rejected.
  bool run_number(std::size_t i) const noexcept {
    const SatToken& token = tokens_[i];
    if (is_number(token)) return true;
    const auto* raw = token.get_if<SatToken::RawSab>();
    if (raw == nullptr) return false;
    const std::size_t size = raw->bytes.size();
    switch (raw->tag) {
      case 2: return size == 1;
      case 3: return size == 2;
      case 4: case 5: case 21: return size == 4;
      case 6: case 23: return size == 8;
      default: return false;
    }
  }
  // Only non-negative integers count; anything else, including an index past the end, is nullopt.
  std::optional<std::int64_t> count_at(std::size_t i) const noexcept {
    if (i >= tokens_.size()) return std::nullopt;
    const auto value = tokens_[i].as_integer();
    if (!value || *value < 0) return std::nullopt;
    return value;
  }

  // `runs` count-prefixed runs from `start`; their numbers are reals only when all are complete.
  void collect_runs(std::size_t start, int runs) {
    // From "2 a b 1 c 0" with runs 3, a, b and c are marked real and the zero-length third run
    // adds nothing.
    std::vector<std::size_t> found;
    std::size_t pos = start;
    for (int r = 0; r < runs; ++r) {
      const auto count = count_at(pos);
      if (!count) return;
      ++pos;
      // The count must fit in the tokens left, which also keeps pos in range inside the loop
      // below.
      if (static_cast<std::uint64_t>(*count) > tokens_.size() - pos) return;
      for (std::int64_t k = 0; k < *count; ++k, ++pos) {
        if (!run_number(pos)) return;
        found.push_back(pos);
      }
    }
    for (const std::size_t p : found) real_[p] = true;
  }

  // Dispatches on the token's text. Braces push and pop subtypes. nullbs sets a mark, and
  // nubs/nurbs parse a header. F or False marks the next token real at top level or in the listed
  // subtypes. UNEXTENDED inside braces is an enumeration. A geometry word can make a stretch of
  // the following tokens real.
  void step(std::size_t i) {
    const auto t = text(i);
    const std::size_t n = tokens_.size();
    if (t == "{") {
      stack_.push_back({text(i + 1), std::nullopt});
    } else if (t == "}") {
      if (!stack_.empty()) {
        const Subtype& top = stack_.back();
        // Closing a cur subtype whose mark points at two truth-like tokens makes the three count
        // runs after them real.
        if (ends_in_cur(top.name) && top.mark && truth_like(*top.mark) && truth_like(*top.mark + 1))
          collect_runs(*top.mark + 2, 3);
        stack_.pop_back();
      }
    } else if (t == "nullbs") {
      if (top_ends_in_cur()) stack_.back().mark = i + 1;
    } else if (t == "nubs" || t == "nurbs") {
      bspline_header(i);
    } else if ((t == "F" || tokens_[i].is<SatToken::False>()) && i + 1 < n) {
      const auto name = stack_.empty() ? std::nullopt : stack_.back().name;
      if (stack_.empty() || name == "exppc" || name == "exact_int_cur" || name == "exactcur" ||
          name == "exactsur" || ends_in_cur(name))
        real_[i + 1] = true;
    } else if (t == "UNEXTENDED" && !stack_.empty()) {
      enumeration_[i] = true;
    } else if (is_geometry_word(t) && !stack_.empty()) {
      if (type_name_ == "pcurve" && stack_.back().name == "exppc") {
        // In a pcurve's exppc subtype, everything after the geometry word up to the closing brace
        // is real.
        for (std::size_t j = i + 1; j < n && text(j) != "}"; ++j) real_[j] = true;
      } else if (type_name_ == "intcurve-curve" && top_ends_in_cur()) {
        // In an intcurve-curve's cur subtype, the reals stop at the next brace, geometry word or
        // spline keyword.
        static constexpr std::string_view kStops[] = {"{", "}", "cone", "nubs", "sphere", "spline",
                                                      "nullbs", "plane", "torus", "nurbs"};
        for (std::size_t j = i + 1; j < n; ++j) {
          const auto tj = text(j);
          if (tj && std::find(std::begin(kStops), std::end(kStops), *tj) != std::end(kStops)) break;
          real_[j] = true;
        }
      }
    }
  }

  // Checks a nubs/nurbs header at i and, only if all of it holds together, marks its knot values
  // and control values real. Inside a cur subtype, the word two back is taken as exactcur, and
  // curve mode means the word just before is not full. With exactcur or exactsur two back and a
  // 4-letter word before, full gives three coordinates, and exactsur with full gives a surface
  // with two directions. Otherwise only exppc before it, or curve mode, is accepted, with two
  // coordinates. nurbs adds one value per control point (r).
  void bspline_header(std::size_t i) {
    const std::size_t n = tokens_.size();
    const auto p1 = i >= 1 ? text(i - 1) : std::nullopt;
    auto p2 = i >= 2 ? text(i - 2) : std::nullopt;
    const bool in_cur = top_ends_in_cur();
    const bool curve_mode = in_cur && p1 != "full";
    if (in_cur) p2 = "exactcur";
    const bool p1_full = p1 == "full";
    bool surface = false;
    std::uint64_t coordinates = 2;
    bool accepted = false;
    if ((p2 == "exactcur" || p2 == "exactsur") && p1 && p1->size() == 4) {
      surface = p2 == "exactsur" && p1_full;
      coordinates = p1_full ? 3 : 2;
      accepted = p1_full || curve_mode;
    } else {
      accepted = p1 == "exppc" || curve_mode;
    }
    if (!accepted) return;
    const std::uint64_t r = text(i) == "nurbs" ? 1 : 0;

    std::vector<std::size_t> reals;
    std::int64_t degrees[2] = {0, 0};
    std::int64_t knot_counts[2] = {0, 0};
    std::size_t data = 0;
    const int directions = surface ? 2 : 1;
    if (surface) {
      // A surface has its two degrees right after the keyword and its knot counts 7 and 8 places
      // on (plus r), with the knots after those. A curve has its degree at i+1, its knot count at
      // i+3 and its knots from i+4.
      const auto d0 = count_at(i + 1), d1 = count_at(i + 2), k0 = count_at(i + 7 + r), k1 = count_at(i + 8 + r);
      if (!d0 || !d1 || !k0 || !k1) return;
      degrees[0] = *d0; degrees[1] = *d1; knot_counts[0] = *k0; knot_counts[1] = *k1;
      data = i + 9 + r;
    } else {
      const auto d0 = count_at(i + 1), k0 = count_at(i + 3);
      if (!d0 || !k0) return;
      degrees[0] = *d0; knot_counts[0] = *k0;
      data = i + 4;
    }
    std::uint64_t control = 1;
    std::size_t pos = data;
    // Each direction has k (value, multiplicity) pairs, with k at least 2. Its control count is
    // the multiplicities' sum plus one minus the degree, and the directions multiply. Degree 3
    // with multiplicities 4 and 4 gives 4+4+1-3 = 6. Any overflow or shortfall abandons the
    // header.
    for (int d = 0; d < directions; ++d) {
      const auto k = static_cast<std::uint64_t>(knot_counts[d]);
      // pos > n keeps n - pos from wrapping, and k <= (n-pos)/2 makes pos and pos+1 valid for
      // every pair.
      if (pos > n || k < 2 || k > (n - pos) / 2) return;
      std::uint64_t sum = 0;
      for (std::uint64_t j = 0; j < k; ++j, pos += 2) {
        if (!tokens_[pos].as_float()) return;
        const auto multiplicity = count_at(pos + 1);
        if (!multiplicity) return;
        if (__builtin_add_overflow(sum, static_cast<std::uint64_t>(*multiplicity), &sum)) return;
        reals.push_back(pos);
      }
      if (__builtin_add_overflow(sum, std::uint64_t{1}, &sum)) return;
      if (sum < static_cast<std::uint64_t>(degrees[d])) return;
      if (__builtin_mul_overflow(control, sum - static_cast<std::uint64_t>(degrees[d]), &control)) return;
    }
    // Each control point takes coordinates + r values, plus one extra value outside curve mode. A
    // full nurbs curve with 6 control points needs 6*(3+1)+1 = 25 numbers.
    std::uint64_t values = 0;
    if (__builtin_mul_overflow(control, coordinates + r, &values)) return;
    if (!curve_mode && __builtin_add_overflow(values, std::uint64_t{1}, &values)) return;
    if (values > n - pos) return;
    for (std::uint64_t j = 0; j < values; ++j, ++pos) {
      if (!tokens_[pos].as_float()) return;
      reals.push_back(pos);
    }
    // Flags are set only now that the whole header has checked out.
    for (const std::size_t p : reals) real_[p] = true;
    const std::size_t m = pos;
    // Outside curve mode a surface is followed by six count runs. In curve mode the mark is left
    // for the closing brace, which checks two truth flags and then three runs.
    if (!curve_mode && surface) collect_runs(m, 6);
    if (curve_mode) stack_.back().mark = m;
    // full before the keyword and the words at fixed offsets after it become enumeration
    // candidates: i+3..i+6 plus r for a surface, i+2 for a curve. run converts only those in
    // kEnums.
    if (p1_full) enumeration_[i - 1] = true;
    if (surface) {
      for (std::uint64_t j = 3; j <= 6; ++j)
        if (i + j + r < n) enumeration_[i + j + r] = true;
    } else if (i + 2 < n) {
      enumeration_[i + 2] = true;
    }
  }

  std::string_view type_name_;
  std::vector<SatToken>& tokens_;
  std::vector<bool> real_;
  std::vector<bool> enumeration_;
  // Open subtypes, innermost last.
  std::vector<Subtype> stack_;
};

// Writes each token, grouping numbers by the layout. Tokens before the first number, and all
// tokens once the layout's fields are used up, go out singly. Within the layout a P or D field
// takes the next three numbers as one triple, and an S field takes one token. Inside braces, words
// other than braces and truth words become tag-13 identifiers, and a subtype word there restarts
// the layout. For straight-curve, "1 2 3 0 0 1 0.5" writes (1,2,3) with tag 19, (0,0,1) with tag
// 20 and 0.5 as a real.
void general_loop(Bytes& out, const std::vector<SatToken>& tokens, RecordStyle style) {
  std::size_t depth = 0;
  std::size_t field = 0;
  Layout layout = style.layout;
  const auto first = std::find_if(tokens.begin(), tokens.end(), is_number);
  const std::size_t first_number = first == tokens.end() ? tokens.size() : static_cast<std::size_t>(first - tokens.begin());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const SatToken& token = tokens[i];
    // as_real applies only outside braces, so integers within a subtype stay tag-4 integers.
    const bool as_real = style.as_real && depth == 0;
    const auto* word = token.get_if<SatToken::Word>();
    if (const auto* position = token.get_if<SatToken::Position>()) {
      put_vector(out, 19, position->value.x, position->value.y, position->value.z);
      ++field;
    } else if (const auto* raw = token.get_if<SatToken::RawSab>()) {
      encode_sab_token(out, token, false);
      // Raw tag-19 and tag-20 tokens fill a field just as parsed triples do.
      if (raw->tag == 19 || raw->tag == 20) ++field;
    } else if (word != nullptr && depth >= 1 && word->text != "{" && word->text != "}" &&
               !sab_keyword_truth(word->text)) {
      if (const Layout switched = subtype_layout(word->text); !switched.empty()) {
        layout = switched;
        field = 0;
      }
      // A word longer than 255 bytes is written as a length-prefixed string instead of being cut
      // to fit one length byte.
      if (word->text.size() <= 0xFF) put_short_text(out, 13, word->text);
      else put_text(out, word->text);
    } else if (i < first_number || field >= layout.size()) {
      encode_sab_token(out, token, as_real);
    } else if (layout[field] == Field::S) {
      encode_sab_token(out, token, as_real);
      ++field;
    } else if (i + 2 < tokens.size() && is_number(token) && is_number(tokens[i + 1]) && is_number(tokens[i + 2])) {
      put_vector(out, layout[field] == Field::P ? 19 : 20, *token.as_float(), *tokens[i + 1].as_float(),
                 *tokens[i + 2].as_float());
      ++field;
      i += 2;
      // The two extra numbers are consumed; skipping the depth update is harmless because numbers
      // are never braces.
      continue;
    } else {
      encode_sab_token(out, token, as_real);
    }
    // Depth changes after writing, so a brace's own token is written at the outer depth.
    const auto text = token.is<SatToken::Word>() || token.is<SatToken::Keyword>() ? token_text(token) : std::nullopt;
    if (text == "{") ++depth;
    else if (text == "}" && depth > 0) --depth;
  }
}

}  // namespace

// The same mapping chooses tags 11 and 10 in encode_sab_token and keeps these words from becoming
// identifiers in general_loop.
std::optional<bool> sab_keyword_truth(std::string_view text) noexcept {
  static constexpr std::string_view kTrue[] = {"I", "in", "single", "forward", "forward_v",
                                               "no_rotate", "no_reflect", "no_shear", "surf2"};
  static constexpr std::string_view kFalse[] = {"F", "out", "double", "reversed", "reverse_v",
                                                "reversed_v", "rotate", "reflect", "shear", "surf1"};
  if (std::find(std::begin(kTrue), std::end(kTrue), text) != std::end(kTrue)) return true;
  if (std::find(std::begin(kFalse), std::end(kFalse), text) != std::end(kFalse)) return false;
  return std::nullopt;
}

void encode_sab_token(Bytes& out, const SatToken& token, bool as_real) {
  switch (token.kind()) {
    case SatTokenKind::Word:
    case SatTokenKind::CountedString: {
      const std::string& text = token.is<SatToken::Word>() ? token.get_if<SatToken::Word>()->text
                                                           : token.get_if<SatToken::CountedString>()->text;
      // Only a plain word can be a brace; a counted string "{" is written as text.
      if (token.is<SatToken::Word>() && (text == "{" || text == "}")) return put_tag(out, text == "{" ? 15 : 16);
      if (const auto truth = sab_keyword_truth(text)) return put_tag(out, *truth ? 11 : 10);
      return put_text(out, text);
    }
    case SatTokenKind::Keyword: {
      const std::string& text = token.get_if<SatToken::Keyword>()->text;
      if (const auto truth = sab_keyword_truth(text)) return put_tag(out, *truth ? 11 : 10);
      std::optional<std::uint32_t> value;
      // Enumeration keywords go out as tag 21 with a 4-byte value: full, open, none and UNEXTENDED
      // give 0, closed 1 and periodic 2. Any other keyword is written as plain text.
      if (text == "full" || text == "open" || text == "none" || text == "UNEXTENDED") value = 0;
      else if (text == "closed") value = 1;
      else if (text == "periodic") value = 2;
      if (!value) return put_text(out, text);
      put_tag(out, 21);
      return put(out, *value);
    }
    case SatTokenKind::Pointer:
      put_tag(out, 12);
      return put(out, token.get_if<SatPointer>()->index);
    case SatTokenKind::Integer: {
      const std::int64_t value = token.get_if<SatToken::Integer>()->value;
      if (as_real) return put_real_tagged(out, 6, static_cast<double>(value));
      put_tag(out, 4);
      // Without as_real only the low 32 bits are kept, two's complement, so -1 becomes FF FF FF
      // FF.
      return put(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
    }
    case SatTokenKind::Float: return put_real_tagged(out, 6, token.get_if<SatToken::Float>()->value);
    case SatTokenKind::Position: {
      const Vector3& p = token.get_if<SatToken::Position>()->value;
      return put_vector(out, 19, p.x, p.y, p.z);
    }
    case SatTokenKind::True: return put_tag(out, 11);
    case SatTokenKind::False: return put_tag(out, 10);
    case SatTokenKind::Terminator: return put_tag(out, 17);
    case SatTokenKind::RawSab: {
      const auto* raw = token.get_if<SatToken::RawSab>();
      // Raw tokens are copied verbatim after their tag.
      put_tag(out, raw->tag);
      out.insert(out.end(), raw->bytes.begin(), raw->bytes.end());
      return;
    }
  }
}

void encode_sab_records(Bytes& out, const SatRecord& record) {
  std::string_view name = record.type_name;
  // Each piece before a dash gets tag 14 and the last piece tag 13, so straight-curve becomes 14
  // "straight" then 13 "curve".
  for (std::size_t dash = name.find('-'); dash != std::string_view::npos; dash = name.find('-')) {
    put_short_text(out, 14, name.substr(0, dash));
    name.remove_prefix(dash + 1);
  }
  put_short_text(out, 13, name);
  put_tag(out, 12);
  put(out, record.attribute);
  put_tag(out, 4);
  put(out, record.id);

  const std::string_view type_name = record.type_name;
  const auto& tokens = record.tokens;
  const bool has_raw = std::any_of(tokens.begin(), tokens.end(), [](const SatToken& t) { return t.is<SatToken::RawSab>(); });
  if (type_name == "transform") {
    // A transform with raw tokens goes through general_loop with the default style instead of the
    // triple grouping.
    if (!has_raw) return encode_transform(out, tokens);
    general_loop(out, tokens, {});
    return put_tag(out, 17);
  }
  const std::string_view part = last_name_part(type_name);
  // Rewrites work on a copy, so the record's own tokens are left untouched.
  std::vector<SatToken> prepared;
  const std::vector<SatToken>* written = &tokens;
  if (part == "face" || part == "wire" || type_name == "pcurve" || type_name == "intcurve-curve" ||
      type_name == "spline-surface" || type_name == "eye_refinement") {
    prepared = tokens;
    written = &prepared;
    if (part == "face") prepare_face(prepared);
    else if (part == "wire") prepare_wire(prepared);
    else if (type_name == "eye_refinement") prepare_eye_refinement(prepared);
    else SplineAnalysis(type_name, prepared).run();
  }
  general_loop(out, *written, style_of(type_name));
  put_tag(out, 17);
}

std::vector<std::uint8_t> SabWriter::write(const SatDocument& document) {
  // Uses the completed copy when completed_for_restore returns one.
  const auto completed = document.completed_for_restore();
  const SatDocument& d = completed ? *completed : document;
  const SatHeader& h = d.header;
  Bytes out;
  out.reserve(8192);
  constexpr std::string_view kMagic = "ACIS BinaryFile";
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  const std::uint32_t version = h.version_number();
  put(out, version);
  // The record count is written only for major versions below 7; later versions write 0.
  put(out, h.version_major < 7 ? static_cast<std::uint32_t>(h.record_count) : std::uint32_t{0});
  put(out, static_cast<std::uint32_t>(h.body_count));
  // Flag word: 1 when flag is set, plus 12 from version 21800 on.
  put(out, (h.flag ? 1u : 0u) | (version >= 21800 ? 12u : 0u));
  put_text(out, h.product_id);
  put_text(out, h.acis_version);
  put_text(out, h.date);
  put_real_tagged(out, 6, h.first_real);
  put_real_tagged(out, 6, h.second_real);
  if (h.third_real) put_real_tagged(out, 6, *h.third_real);
  if (h.version_major >= 7) {
    for (const SatRecord& record : d.records) encode_sab_records(out, record);
  } else {
    // Records are held in the layout of release 7; the reader upgrades older data again, so the
    // fields its upgrade added are left out, as the text writer does.
    for (const SatRecord& record : d.records) {
      // Each record is copied and its token list rebuilt from the kept tokens only.
      SatRecord legacy = record;
      const std::string_view part = last_name_part(record.type_name);
      legacy.tokens.clear();
      for (std::size_t i = 0; i < record.tokens.size(); ++i)
        // The upgrade also puts a pointer in front of a transform's numbers.
        if (!added_by_legacy_upgrade(part, i) && !(part == "transform" && i == 0 && record.tokens[i].is<SatPointer>()))
          legacy.tokens.push_back(record.tokens[i]);
      encode_sab_records(out, legacy);
    }
  }
  // The end marker is written like a four-piece type name: End, of and ACIS or ASM as tag-14
  // pieces, then data as the tag-13 last piece.
  for (const std::string_view piece : {"End", "of"}) put_short_text(out, 14, piece);
  put_short_text(out, 14, version < 21800 ? "ACIS" : "ASM");
  put_short_text(out, 13, "data");
  return out;
}

}  // namespace draftkit::acis
