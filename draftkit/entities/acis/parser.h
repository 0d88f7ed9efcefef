// The SAT text reader. Text from drawings is often imperfect, so the reader is lenient: only a
// missing or malformed header fails; a record that cannot be read is skipped, and everything
// after the end marker is ignored. Records of releases before 7.0 are upgraded to the layout
// of release 7 as they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis {

// Why a text gave no document. Callers treat any of these as "no usable solid-model data".
struct SatParseError {
  struct EmptyInput {
    bool operator==(const EmptyInput&) const = default;
  };
  struct InvalidHeader {  // "invalid version: " and the first word
    std::string message;
    bool operator==(const InvalidHeader&) const = default;
  };
  struct MissingHeaderLine {  // "missing"
    std::string message;
    bool operator==(const MissingHeaderLine&) const = default;
  };
  struct InvalidRecord {  // "missing entity type in: " and the record; only a skipped record
    std::string message;
    bool operator==(const InvalidRecord&) const = default;
  };
  using Value = std::variant<EmptyInput, InvalidHeader, MissingHeaderLine, InvalidRecord>;

  Value value;

  // The message text; empty for EmptyInput.
  std::string_view message() const noexcept;
  bool operator==(const SatParseError&) const = default;
};

template <typename T>
using SatResult = std::expected<T, SatParseError>;

struct SatParser {
  // Keeps no state between calls, so it may run on several threads at once.
  static SatResult<SatDocument> parse(std::string_view text);
};

// One record text (without line breaks); `counter` numbers the records of one document and is
// advanced here.
SatResult<SatRecord> parse_sat_record(std::string_view text, std::uint32_t major_version,
                                      std::uint32_t& counter);

// Reads the tokens of one record text, one at a time.
class SatTokenReader {
 public:
  // `counted_strings`: "@" opens a counted string (release 7 and later).
  SatTokenReader(std::string_view text, bool counted_strings) noexcept
      : text_(text), counted_strings_(counted_strings) {}

  // The next token, or none at the end of the text.
  std::optional<SatToken> next();
  // The next word without taking it; empty at the end of the text.
  std::string_view peek_word() const noexcept;
  // Takes the next word; empty at the end of the text.
  std::string_view take_word() noexcept;

 private:
  void skip_spaces() noexcept;

  std::string_view text_;
  std::size_t pos_ = 0;
  bool counted_strings_;
};

// Brings the tokens of a record of a release before 7.0 into the layout of release 7.
void upgrade_legacy_record(std::string_view type_name, std::vector<SatToken>& tokens);
// Whether the token at `position` of a record whose type name ends in `part` is one the upgrade
// added; writers of releases before 7.0 leave those out.
bool added_by_legacy_upgrade(std::string_view part, std::size_t position);

}  // namespace draftkit::acis
