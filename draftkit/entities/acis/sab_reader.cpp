/*
 * Parses SAB bytes into a SatDocument. read_with_consumed checks the magic, reads four header
 * numbers, three texts and two or three reals, then calls read_sab_record at each record start
 * until the end record or the end of the data. A record's name is built from tag-14 parts joined
 * with dashes and a closing tag-13 part. Truth values become True/False tokens, pointers become
 * pointer tokens, and every other value is kept as raw tagged bytes. Records of a release before 7
 * are upgraded, then three passes run in order on each record, and the later passes read keywords
 * the earlier ones wrote.
 */
#include <algorithm>
#include <string>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/acis/sat_text.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::acis {

namespace {

constexpr std::string_view kAcisMagic = "ACIS BinaryFile";
constexpr std::string_view kAsmMagic = "ASM BinaryFile";

// Either end name stops the record loop, and that record is not kept in the document.
bool is_end_record(std::string_view name) noexcept {
  return name == "End-of-ACIS-data" || name == "End-of-ASM-data";
}

SabError truncated() { return SabError{SabError::Truncated{}}; }
// The offset is where the rejected tag sits; callers pass tag 0 when the data ended where a tag
// was required.
SabError unexpected(std::uint8_t tag, std::size_t offset) {
  return SabError{SabError::UnexpectedTag{tag, offset}};
}

// A length of `width` bytes (1, 2 or 4) and that many bytes after it, the length included.
SabResult<ByteCursor::Bytes> prefixed(ByteCursor& cursor, std::size_t width) {
  // The returned span starts at the length bytes, so callers drop the first `width` bytes to get
  // the text itself.
  const std::size_t start = cursor.offset();
  // Any width other than 1 or 2 reads a four-byte length.
  const std::uint32_t length = width == 1 ? cursor.u8() : width == 2 ? cursor.u16() : cursor.u32();
  // A length running past the data shows up only through the cursor's ok state, checked next, so
  // no span beyond the input is ever returned.
  cursor.skip(length);
  if (!cursor.ok()) return std::unexpected(truncated());
  return cursor.bytes().subspan(start, cursor.offset() - start);
}

std::string_view as_text(std::span<const std::uint8_t> bytes) noexcept {
  // Reinterprets without copying; the view lives only as long as the input bytes.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A text with a 1-byte length that must be UTF-8 (name parts).
SabResult<std::string_view> name_part(ByteCursor& cursor) {
  const auto part = prefixed(cursor, 1);
  if (!part) return std::unexpected(part.error());
  // Drops the single length byte; the text is still a view into the input, so callers copy it
  // before keeping it.
  const std::string_view text = as_text(part->subspan(1));
  if (!is_valid_utf8(text)) return std::unexpected(SabError{SabError::InvalidUtf8{}});
  return text;
}

SabResult<std::string> header_text(ByteCursor& cursor) {
  // At the end of the data the error reports tag 0 at the current offset.
  if (cursor.at_end()) return std::unexpected(unexpected(0, cursor.offset()));
  const std::uint8_t tag = cursor.peek();
  std::size_t width = 0;
  // Tag 7 has a 1-byte length, tag 8 a 2-byte one, tags 9 and 18 a 4-byte one; any other tag, a
  // record tag included, is UnexpectedTag at the tag's own offset.
  switch (tag) {
    case 7: width = 1; break;
    case 8: width = 2; break;
    case 9: case 18: width = 4; break;
    default: return std::unexpected(unexpected(tag, cursor.offset()));
  }
  cursor.skip(1);
  const auto part = prefixed(cursor, width);
  if (!part) return std::unexpected(part.error());
  const std::string_view text = as_text(part->subspan(width));
  if (!is_valid_utf8(text)) return std::unexpected(SabError{SabError::InvalidUtf8{}});
  // Copied, because the header fields own their text while the input bytes do not outlive the
  // call.
  return std::string(text);
}

SabResult<double> header_real(ByteCursor& cursor) {
  if (cursor.at_end()) return std::unexpected(unexpected(0, cursor.offset()));
  // Header reals accept only tag 6 followed by an 8-byte real.
  if (cursor.peek() != 6) return std::unexpected(unexpected(cursor.peek(), cursor.offset()));
  cursor.skip(1);
  const double value = cursor.f64();
  if (!cursor.ok()) return std::unexpected(truncated());
  return value;
}

SabResult<std::int32_t> tagged_int32(ByteCursor& cursor) {
  // Callers have already checked the tag byte, so it is skipped unseen; the value is signed, so
  // the bytes of ~0u read as -1.
  cursor.skip(1);
  const std::int32_t value = cursor.i32();
  if (!cursor.ok()) return std::unexpected(truncated());
  return value;
}

// The payload size of a fixed-size tag, or the width of the length of a text tag (negated).
int payload_of(std::uint8_t tag) noexcept {
  // Example: tag 19 gives 24, three 8-byte reals; tag 8 gives -2, a text with a 2-byte length;
  // tags 13 and 14 found among tokens are texts with 1-byte lengths.
  switch (tag) {
    case 2: return 1;
    case 3: return 2;
    case 4: case 5: case 21: return 4;
    case 6: case 23: return 8;
    case 7: case 13: case 14: return -1;
    case 8: return -2;
    case 9: case 18: return -4;
    case 19: case 20: return 24;
    case 22: return 16;
    default: return 0;  // 15, 16: no payload
  }
}

SatToken keyword(std::string_view text) { return SatToken::keyword(std::string(text)); }

std::optional<std::uint32_t> enum_value(const SatToken& token) noexcept {
  const auto* raw = token.get_if<SatToken::RawSab>();
  // Only tag-21 tokens with at least four payload bytes give a value, read from their first four
  // bytes.
  if (raw == nullptr || raw->tag != 21) return std::nullopt;
  if (raw->bytes.size() < 4) return std::nullopt;
  return ByteCursor(raw->bytes).u32();
}

bool is_tag21(const SatToken& token) noexcept {
  const auto* raw = token.get_if<SatToken::RawSab>();
  return raw != nullptr && raw->tag == 21;
}

bool ends_with_cur(std::optional<std::string_view> text) noexcept {
  return text && text->size() >= 3 && text->ends_with("cur");
}

}  // namespace

SabResult<std::pair<SatRecord, std::size_t>> read_sab_record(std::span<const std::uint8_t> bytes,
                                                            std::size_t offset, std::uint32_t index) {
  ByteCursor cursor(bytes, offset);
  std::string name;
  // Each tag-14 part is followed by a dash, so parts "tcoedge" (tag 14) and "coedge" (tag 13) make
  // "tcoedge-coedge".
  while (!cursor.at_end() && cursor.peek() == 14) {
    cursor.skip(1);
    const auto part = name_part(cursor);
    if (!part) return std::unexpected(part.error());
    name += *part;
    name += '-';
  }
  // A name must close with a tag-13 part; data ending after leading parts gives tag 0 at the end
  // offset.
  if (cursor.at_end()) return std::unexpected(unexpected(0, cursor.offset()));
  if (cursor.peek() != 13) return std::unexpected(unexpected(cursor.peek(), cursor.offset()));
  cursor.skip(1);
  const auto last = name_part(cursor);
  if (!last) return std::unexpected(last.error());
  name += *last;

  SatRecord record;
  record.index = index;
  // leading_name is set only when the name has a dash, to the text before the first one.
  if (const std::size_t dash = name.find('-'); dash != std::string::npos) {
    record.leading_name = name.substr(0, dash);
  }
  record.type_name = std::move(name);
  // The end record returns straight after its name, so bytes after it are never read; this offset
  // is what the reader reports as consumed.
  if (is_end_record(record.type_name)) return std::pair{std::move(record), cursor.offset()};

  // The attribute pointer (tag 12) and id (tag 4) are each optional and only recognised in this
  // order, right after the name.
  if (!cursor.at_end() && cursor.peek() == 12) {
    const auto attribute = tagged_int32(cursor);
    if (!attribute) return std::unexpected(attribute.error());
    record.attribute = *attribute;
  }
  if (!cursor.at_end() && cursor.peek() == 4) {
    const auto id = tagged_int32(cursor);
    if (!id) return std::unexpected(id.error());
    record.id = *id;
  }
  // Tokens run to tag 17, which is consumed, or to the end of the data, where the record is
  // accepted without it.
  while (!cursor.at_end()) {
    const std::uint8_t tag = cursor.peek();
    if (tag == 17) {
      cursor.skip(1);
      break;
    }
    // Tags 0, 1 and anything above 23 stop the read, reported at the tag's offset.
    if (tag < 2 || tag > 23) return std::unexpected(unexpected(tag, cursor.offset()));
    cursor.skip(1);
    // Truth values stay as True/False tokens here; the keyword passes later choose their text from
    // the record type.
    if (tag == 10 || tag == 11) {
      record.tokens.push_back(tag == 11 ? SatToken(SatToken::True{}) : SatToken(SatToken::False{}));
      continue;
    }
    if (tag == 12) {
      const std::int32_t pointer = cursor.i32();
      if (!cursor.ok()) return std::unexpected(truncated());
      record.tokens.push_back(SatToken::pointer(pointer));
      continue;
    }
    const int payload = payload_of(tag);
    ByteCursor::Bytes part;
    if (payload < 0) {
      // The error from prefixed is dropped because the cursor's ok check below reports the same
      // cut as Truncated.
      part = prefixed(cursor, static_cast<std::size_t>(-payload)).value_or(ByteCursor::Bytes{});
    } else {
      part = cursor.take(static_cast<std::size_t>(payload));
    }
    if (!cursor.ok()) return std::unexpected(truncated());
    // Raw tokens keep the tag and all payload bytes, for texts including the length prefix.
    record.tokens.push_back(SatToken::RawSab{tag, {part.begin(), part.end()}});
  }
  return std::pair{std::move(record), cursor.offset()};
}

SabResult<SabRead> SabReader::read_with_consumed(std::span<const std::uint8_t> bytes) {
  const std::string_view head = as_text(bytes);
  // The magic is checked before any length, so empty data or data with other text is NotSab.
  if (!(head.starts_with(kAcisMagic) || head.starts_with(kAsmMagic))) {
    return std::unexpected(SabError{SabError::NotSab{}});
  }
  // Header numbers start at byte 15 for both magics; data holding only the 14-byte ASM magic
  // passes the check above and fails here as Truncated.
  ByteCursor cursor(bytes, std::min<std::size_t>(kAcisMagic.size(), bytes.size()));
  if (bytes.size() < kAcisMagic.size()) return std::unexpected(truncated());

  SabRead result;
  SatHeader& header = result.document.header;
  std::uint32_t numbers[4];
  // Four 4-byte numbers: version, record count, body count and flags.
  for (auto& number : numbers) number = cursor.u32();
  if (!cursor.ok()) return std::unexpected(truncated());
  const auto version = static_cast<std::uint32_t>(numbers[0]);
  // Example: 21800 gives major 218, minor 0, point 0; 700 gives 7, 0, 0.
  header.version_major = version / 100;
  header.version_minor = version % 100 / 10;
  header.version_point = version % 10;
  header.record_count = numbers[1];
  header.body_count = numbers[2];
  // Only bit 0 of the flags counts: 13 sets the flag, 12 does not.
  header.flag = (numbers[3] & 1) != 0;
  for (std::string* text : {&header.product_id, &header.acis_version, &header.date}) {
    auto value = header_text(cursor);
    if (!value) return std::unexpected(value.error());
    *text = std::move(*value);
  }
  for (double* real : {&header.first_real, &header.second_real}) {
    const auto value = header_real(cursor);
    if (!value) return std::unexpected(value.error());
    *real = *value;
  }
  header.third_real.reset();
  // The third real is taken only when the next tag is 6; otherwise the records start here.
  if (!cursor.at_end() && cursor.peek() == 6) {
    const auto value = header_real(cursor);
    if (!value) return std::unexpected(value.error());
    header.third_real = *value;
  }

  auto& records = result.document.records;
  std::size_t offset = cursor.offset();
  while (offset < bytes.size()) {
    // Every record must open with a name tag, 13 or 14; anything else, such as a second real after
    // the header, is UnexpectedTag at that offset.
    if (bytes[offset] != 13 && bytes[offset] != 14) return std::unexpected(unexpected(bytes[offset], offset));
    // The index is the record's position in the document, so the end record never takes one.
    auto read = read_sab_record(bytes, offset, static_cast<std::uint32_t>(records.size()));
    if (!read) return std::unexpected(read.error());
    offset = read->second;
    if (is_end_record(read->first.type_name)) break;
    records.push_back(std::move(read->first));
  }
  // Without an end record this is the length of the data.
  result.consumed = offset;

  // Versions below 700 are upgraded before the passes, so truth values are counted by position in
  // the release-7 layout.
  const bool legacy = version < 700;
  for (SatRecord& record : records) {
    if (legacy) upgrade_legacy_record(record.type_name, record.tokens);
  }
  // The second and third passes match the I/F and forward keywords the first pass writes, so this
  // order per record must stay.
  for (SatRecord& record : records) {
    normalize_sab_keywords(record.type_name, record.tokens);
    normalize_sab_curve_enums(record.tokens);
    normalize_sab_subtype_keywords(record.type_name, record.tokens);
  }
  return result;
}

void normalize_sab_keywords(std::string_view type_name, std::vector<SatToken>& tokens) {
  // Positions of truth-valued tokens in order; each branch maps some of them by rank, and any left
  // unmapped stay True/False.
  std::vector<std::size_t> booleans;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is<SatToken::True>() || tokens[i].is<SatToken::False>()) booleans.push_back(i);
  }
  if (booleans.empty()) return;
  const auto set = [&](std::size_t position, std::string_view on_true, std::string_view on_false,
                       bool as_word = false) {
    SatToken& token = tokens[position];
    const std::string_view word = token.is<SatToken::True>() ? on_true : on_false;
    token = as_word ? SatToken::word(std::string(word)) : keyword(word);
  };
  // Maps up to the last three truths to the word pairs in order, starting from the first pair when
  // there are fewer: two truths True, False on a face give forward and double.
  const auto last_three = [&](const std::string_view (&words)[3][2], bool as_word) {
    const std::size_t count = std::min<std::size_t>(3, booleans.size());
    const std::size_t first = booleans.size() - count;
    for (std::size_t k = 0; k < count; ++k) set(booleans[first + k], words[k][0], words[k][1], as_word);
  };
  const auto first_special = [&](std::string_view on_true, std::string_view on_false) {
    set(booleans[0], on_true, on_false);
    for (std::size_t k = 1; k < booleans.size(); ++k) set(booleans[k], "I", "F");
  };
  // Face, transform, edge and wire match on the last name part, the surface and curve cases on the
  // whole type name, with cone-surface tested before the general surface rule; other types keep
  // True/False.
  const std::string_view part = last_name_part(type_name);
  if (part == "face") {
    static constexpr std::string_view kWords[3][2] = {
        {"forward", "reversed"}, {"single", "double"}, {"out", "in"}};
    last_three(kWords, false);
  } else if (part == "transform") {
    static constexpr std::string_view kWords[3][2] = {
        {"no_rotate", "rotate"}, {"no_reflect", "reflect"}, {"no_shear", "shear"}};
    // Transform texts become plain words, all other mapped truths keywords.
    last_three(kWords, true);
  } else if (part == "coedge" || part == "edge") {
    set(booleans[0], "forward", "reversed");
  } else if (part == "wire") {
    set(booleans.back(), "out", "in");
  } else if (type_name == "cone-surface") {
    // The third truth is the cone's sense: four Falses give F, F, reversed, F.
    for (std::size_t k = 0; k < booleans.size(); ++k) {
      if (k == 2) set(booleans[k], "forward", "reversed");
      else set(booleans[k], "I", "F");
    }
  } else if (type_name.ends_with("-surface")) {
    first_special("forward_v", "reverse_v");
  } else if (type_name == "ellipse-curve" || type_name == "straight-curve") {
    for (const std::size_t position : booleans) set(position, "I", "F");
  } else if (type_name.ends_with("-curve")) {
    first_special("forward", "reversed");
  }
}

void normalize_sab_curve_enums(std::vector<SatToken>& tokens) {
  // depth counts braces; curve is set inside a top-level subtype whose name ends in "cur"; counter
  // ranks the tag-21 tokens seen at depth 1 of that subtype.
  std::size_t depth = 0;
  bool curve = false;
  bool parcur = false;
  std::int64_t counter = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto text = token_text(tokens[i]);
    if (text == "{") {
      // Only a top-level brace starts a subtype; nested braces just raise the depth.
      if (depth == 0) {
        const auto next = i + 1 < tokens.size() ? token_text(tokens[i + 1]) : std::nullopt;
        parcur = next == "parcur";
        if (ends_with_cur(next)) {
          curve = true;
          counter = 0;
        }
      }
      ++depth;
    } else if (text == "}") {
      if (depth == 1) {
        if (curve && parcur && i > 0) {
          const auto* before = tokens[i - 1].get_if<SatToken::Keyword>();
          if (before != nullptr && (before->text == "F" || before->text == "I")) {
            tokens[i - 1] = SatToken::word(before->text == "F" ? "surf1" : "surf2");
          }
        }
        depth = 0;
        curve = false;
      } else if (depth == 0) {
        curve = false;
        counter = -1;
      } else {
        --depth;
      }
    } else if (text == "nubs" || text == "nurbs") {
      // Only after at least one enumeration do nubs or nurbs put the next enumeration at rank 2,
      // the closure: { exactcur 0 nubs 1 } gives full, then closed.
      if (curve && counter > 0) counter = 2;
    } else if (depth == 1 && curve && is_tag21(tokens[i])) {
      if (const auto value = enum_value(tokens[i])) {
        // Rank 0 value 0 is full; rank 2 values 0 to 2 are open, closed, periodic; rank 3 or later
        // value 0 is UNEXTENDED; other values stay raw.
        if (counter == 0 && *value == 0) tokens[i] = keyword("full");
        else if (counter == 2 && *value <= 2) {
          static constexpr std::string_view kClosure[] = {"open", "closed", "periodic"};
          tokens[i] = keyword(kClosure[*value]);
        } else if (counter >= 3 && *value == 0) tokens[i] = keyword("UNEXTENDED");
      }
      // Every tag-21 token at depth 1 advances the rank, converted or not.
      ++counter;
    }
  }
}

void normalize_sab_subtype_keywords(std::string_view type_name, std::vector<SatToken>& tokens) {
  const bool pcurve = type_name == "pcurve";
  // Only these three record types are changed by this pass.
  if (!pcurve && type_name != "intcurve-curve" && type_name != "spline-surface") return;
  // A subtype is named by the token after its brace; its counter stays 0 until nubs or nurbs sets
  // it to 1, then rises with each tag-21 token.
  struct Subtype {
    std::string name;
    std::int64_t counter = 0;
  };
  // The pair the next truth-valued token becomes, once skip truths have been passed over.
  struct Pending {
    std::string_view on_true, on_false;
    int skip = 0;
  };
  static constexpr std::string_view kClosure[] = {"open", "closed", "periodic"};
  std::vector<Subtype> stack;
  std::optional<Pending> pending;
  // pcurve and spline-surface start with forward/reversed pending for their first truth;
  // intcurve-curve's first truth was already mapped by the first pass.
  if (type_name != "intcurve-curve") pending = Pending{"forward", "reversed", 0};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SatToken& token = tokens[i];
    const auto text = token_text(token);
    if (text == "{") {
      const auto next = i + 1 < tokens.size() ? token_text(tokens[i + 1]) : std::nullopt;
      stack.push_back({std::string(next.value_or("")), 0});
      continue;
    }
    if (text == "}") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    if (text == "nubs" || text == "nurbs") {
      if (!stack.empty()) stack.back().counter = 1;
      continue;
    }
    if (!stack.empty() && text) {
      // A cone's sense is its third truth, so two truths are skipped first.
      if (*text == "cone") { pending = Pending{"forward", "reversed", 2}; continue; }
      if (*text == "plane" || *text == "torus" || *text == "sphere") {
        pending = Pending{"forward_v", "reverse_v", 0};
        continue;
      }
      if (*text == "spline") { pending = Pending{"forward", "reversed", 0}; continue; }
    }
    // Truth comes from raw True/False tokens or from the I/F and forward keywords the first pass
    // wrote, so a pending mapping can rewrite either.
    std::optional<bool> truth;
    if (token.is<SatToken::True>()) truth = true;
    else if (token.is<SatToken::False>()) truth = false;
    else if (const auto* k = token.get_if<SatToken::Keyword>()) {
      if (k->text == "I" || k->text == "forward" || k->text == "forward_v") truth = true;
      else if (k->text == "F" || k->text == "reversed" || k->text == "reverse_v") truth = false;
    }
    if (truth) {
      if (pending) {
        if (pending->skip > 0) {
          --pending->skip;
        } else {
          token = keyword(*truth ? pending->on_true : pending->on_false);
          pending.reset();
        }
      }
      // Truth-valued tokens never take part in enumeration ranking.
      continue;
    }
    if (stack.empty() || !is_tag21(token)) continue;
    Subtype& top = stack.back();
    // Only a full four-byte payload is converted, but any tag-21 token advances a counter that has
    // started.
    const std::uint32_t value = enum_value(token).value_or(0);
    const bool full_size = enum_value(token).has_value();
    if (full_size) {
      // exppc: rank 1 is a closure. exactsur: rank 0 value 0 is full, ranks 1 and 2 are closures,
      // ranks 3 and 4 value 0 are none.
      if (top.name == "exppc" && top.counter == 1 && value <= 2) {
        token = keyword(kClosure[value]);
      } else if (top.name == "exactsur") {
        if (top.counter == 0 && value == 0) token = keyword("full");
        else if ((top.counter == 1 || top.counter == 2) && value <= 2) token = keyword(kClosure[value]);
        else if ((top.counter == 3 || top.counter == 4) && value == 0) token = keyword("none");
      }
    }
    if (top.counter != 0) ++top.counter;
  }
  if (pcurve) {
    for (SatToken& token : tokens) {
      if (token.is<SatToken::True>()) token = keyword("I");
      else if (token.is<SatToken::False>()) token = keyword("F");
    }
  }
}

}  // namespace draftkit::acis
