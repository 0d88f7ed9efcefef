// Older producers wrote some records of release 7 and later short, and some wrote the body
// records after the records they own; both writers complete such data before writing it.
#include <algorithm>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis {

namespace {

// Tokens after the first that are not numbers (pointers, positions and packed vectors count
// as numbers).
std::size_t non_numeric_tokens(const std::vector<SatToken>& tokens) {
  std::size_t count = 0;
  // Starts at 1, so the first token is never counted.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const SatToken& token = tokens[i];
    if (token.is<SatPointer>() || token.is<SatToken::Position>() || token.as_float()) continue;
    // Raw binary tokens count as numbers only with tag 19 or 20 and 24 bytes, or tag 22 and 16
    // bytes; tag 19 with 16 bytes counts as non-numeric.
    if (const auto* raw = token.get_if<SatToken::RawSab>()) {
      const std::size_t size = raw->bytes.size();
      if (((raw->tag == 19 || raw->tag == 20) && size == 24) || (raw->tag == 22 && size == 16)) continue;
    }
    ++count;
  }
  return count;
}

std::vector<SatToken> words(std::initializer_list<const char*> texts) {
  std::vector<SatToken> out;
  out.reserve(texts.size());
  for (const char* text : texts) out.push_back(SatToken::word(text));
  return out;
}

bool is_body(const SatRecord& record) { return record.type_name == "body"; }

}  // namespace

// Returns the tokens to append to a short record, or nullopt when none are needed. An edge with
// exactly 8 tokens gets the counted string "unknown". A cone surface with at most two non-numeric
// tokens after the first gets five words. A plane, torus or sphere surface with none gets five,
// and an ellipse or straight curve with none gets two.
std::optional<std::vector<SatToken>> completion_tokens(const SatRecord& record) {
  const std::string& name = record.type_name;
  if (name == "edge") {
    if (record.tokens.size() == 8) return std::vector<SatToken>{SatToken::counted("unknown")};
    return std::nullopt;
  }
  if (name == "cone-surface") {
    if (non_numeric_tokens(record.tokens) <= 2) return words({"forward", "I", "I", "I", "I"});
  } else if (name == "plane-surface" || name == "torus-surface" || name == "sphere-surface") {
    if (non_numeric_tokens(record.tokens) == 0) return words({"forward_v", "I", "I", "I", "I"});
  } else if (name == "ellipse-curve" || name == "straight-curve") {
    if (non_numeric_tokens(record.tokens) == 0) return words({"I", "I"});
  }
  return std::nullopt;
}

std::optional<SatDocument> SatDocument::completed_for_restore() const {
  // Returns nullopt when nothing would change, so the caller keeps the document: releases before
  // 7, or no short record and no reorder.
  if (header.version_major < 7) return std::nullopt;
  // A reorder is needed when the header counts no bodies yet some record is a body.
  const bool reorder = header.body_count == 0 && std::any_of(records.begin(), records.end(), is_body);
  if (!reorder && std::none_of(records.begin(), records.end(),
                               [](const SatRecord& r) { return completion_tokens(r).has_value(); }))
    return std::nullopt;

  // Works on the copy renumbered by position when numbered_by_position gives one, else on a plain
  // copy.
  SatDocument copy = numbered_by_position().value_or(*this);
  for (SatRecord& record : copy.records) {
    if (auto extra = completion_tokens(record)) {
      std::move(extra->begin(), extra->end(), std::back_inserter(record.tokens));
      // The stored text no longer matches the tokens, so it is dropped.
      record.source_text.reset();
    }
  }
  if (!reorder) return copy;

  const std::size_t count = copy.records.size();
  // Bodies come first in their old order, then every other record in its old order. For example,
  // records [lump, body, shell] give order [1, 0, 2], and new_position[1]=0, new_position[0]=1,
  // new_position[2]=2.
  std::vector<std::uint32_t> order;  // old positions in their new order
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (is_body(copy.records[i])) order.push_back(static_cast<std::uint32_t>(i));
  const std::size_t bodies = order.size();
  for (std::size_t i = 0; i < count; ++i)
    if (!is_body(copy.records[i])) order.push_back(static_cast<std::uint32_t>(i));
  std::vector<std::int32_t> new_position(count);
  for (std::size_t p = 0; p < count; ++p) new_position[order[p]] = static_cast<std::int32_t>(p);
  // Maps an old record index to its new one. Negative or out-of-range indexes, such as -1, pass
  // through unchanged.
  const auto moved = [&](std::int32_t old) {
    return old >= 0 && static_cast<std::size_t>(old) < count ? new_position[static_cast<std::size_t>(old)] : old;
  };

  std::vector<SatRecord> reordered;
  reordered.reserve(count);
  // Each record's index, attribute and pointers are remapped, so references still reach the same
  // records after the move.
  for (std::size_t p = 0; p < count; ++p) {
    SatRecord record = std::move(copy.records[order[p]]);
    record.index = static_cast<std::uint32_t>(p);
    record.attribute = moved(record.attribute);
    for (SatToken& token : record.tokens) {
      if (auto* pointer = std::get_if<SatPointer>(&token.value)) pointer->index = moved(pointer->index);
    }
    record.source_text.reset();
    reordered.push_back(std::move(record));
  }
  copy.records = std::move(reordered);
  // The body count becomes the number of bodies now at the front.
  copy.header.body_count = bodies;
  return copy;
}

}  // namespace draftkit::acis
