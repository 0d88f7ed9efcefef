// The SAB binary form of solid-model data: the reader turns it into the same document the text
// reader gives (keywords put back where the binary form stores truth values and enumeration
// numbers), and the writer turns any document, read from text or from binary, into SAB bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis {

// Why bytes gave no document. Callers treat any of these as "no usable solid-model data".
struct SabError {
  struct NotSab {  // no magic text at the start
    bool operator==(const NotSab&) const = default;
  };
  struct Truncated {  // the data ends inside a value of known size
    bool operator==(const Truncated&) const = default;
  };
  struct UnexpectedTag {  // tag 0 at the end of the data when a tag is required there
    std::uint8_t tag = 0;
    std::size_t offset = 0;
    bool operator==(const UnexpectedTag&) const = default;
  };
  struct InvalidUtf8 {  // a name part or header text
    bool operator==(const InvalidUtf8&) const = default;
  };
  using Value = std::variant<NotSab, Truncated, UnexpectedTag, InvalidUtf8>;

  Value value;

  bool operator==(const SabError&) const = default;
};

template <typename T>
using SabResult = std::expected<T, SabError>;

struct SabRead {
  SatDocument document;
  // Just past the end record's name, or the length of the data when it has none: the binary
  // data of a longer byte run ends there.
  std::size_t consumed = 0;
};

struct SabReader {
  // Keeps no state between calls, so it may run on several threads at once.
  static SabResult<SabRead> read_with_consumed(std::span<const std::uint8_t> bytes);
};

// One record starting at a tag 13 or 14 at `offset`; the record and the offset after it. The end
// record comes back with no tokens, its name read and nothing after it.
SabResult<std::pair<SatRecord, std::size_t>> read_sab_record(std::span<const std::uint8_t> bytes,
                                                            std::size_t offset, std::uint32_t index);

// The three passes that give a record read from binary the keywords of the text form.
void normalize_sab_keywords(std::string_view type_name, std::vector<SatToken>& tokens);
void normalize_sab_curve_enums(std::vector<SatToken>& tokens);
void normalize_sab_subtype_keywords(std::string_view type_name, std::vector<SatToken>& tokens);

struct SabWriter {
  // Writes a completed copy when the document needs one; never fails.
  static std::vector<std::uint8_t> write(const SatDocument& document);
};

// Appends one record: name, attribute pointer, id, tokens and tag 17.
void encode_sab_records(std::vector<std::uint8_t>& out, const SatRecord& record);
// Appends one token; `as_real` writes integers as tag-6 reals.
void encode_sab_token(std::vector<std::uint8_t>& out, const SatToken& token, bool as_real);
// Whether a keyword stands for a binary true (tag 11) or false (tag 10); none for other texts.
std::optional<bool> sab_keyword_truth(std::string_view text) noexcept;

}  // namespace draftkit::acis
