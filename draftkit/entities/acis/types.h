// Solid-model data parsed into a header and records of tokens. Records are generic (a type name
// and a list of tokens); the few operations that need a particular record find it by name and
// read its tokens by position. In memory every record has the layout of release 7 and later,
// whatever release it was read from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/types/vector.h"

namespace draftkit::acis {

// A reference to a record by its index; -1 means none.
struct SatPointer {
  std::int32_t index = -1;

  std::string text() const;  // "$12", "$-1"
  bool operator==(const SatPointer&) const = default;
};

// The kinds of SatToken::Value in their declared order.
enum class SatTokenKind : std::uint8_t {
  Word,
  Pointer,
  Integer,
  Float,
  CountedString,
  Position,
  True,
  False,
  Terminator,
  Keyword,
  RawSab,
};

// One field of a record.
struct SatToken {
  struct Word {  // any word the text reader does not classify otherwise, kept as written
    std::string text;
    bool operator==(const Word&) const = default;
  };
  struct Integer {
    std::int64_t value = 0;
    bool operator==(const Integer&) const = default;
  };
  struct Float {
    double value = 0.0;
    bool operator==(const Float&) const = default;
  };
  struct CountedString {  // "@", the byte length and the text
    std::string text;
    bool operator==(const CountedString&) const = default;
  };
  struct Position {
    Vector3 value;
    bool operator==(const Position&) const = default;
  };
  struct True {
    bool operator==(const True&) const = default;
  };
  struct False {
    bool operator==(const False&) const = default;
  };
  struct Terminator {  // the "#" ending a record; never stored in a record
    bool operator==(const Terminator&) const = default;
  };
  struct Keyword {  // lower case: "forward", "reversed", "single", "double", "in", "out", "unknown"
    std::string text;
    bool operator==(const Keyword&) const = default;
  };
  struct RawSab {  // a binary token exactly as stored, length prefixes included
    std::uint8_t tag = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawSab&) const = default;
  };

  using Value = std::variant<Word, SatPointer, Integer, Float, CountedString, Position, True,
                             False, Terminator, Keyword, RawSab>;

  Value value;

  SatToken() = default;
  template <typename T>
  requires std::is_constructible_v<Value, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, SatToken>)SatToken(T&& v)
      : value(std::forward<T>(v)) {}  // NOLINT: implicit by design

  static SatToken word(std::string text) { return Word{std::move(text)}; }
  static SatToken pointer(std::int32_t index) { return SatPointer{index}; }
  static SatToken integer(std::int64_t value) { return Integer{value}; }
  static SatToken real(double value) { return Float{value}; }
  static SatToken counted(std::string text) { return CountedString{std::move(text)}; }
  static SatToken keyword(std::string text) { return Keyword{std::move(text)}; }

  SatTokenKind kind() const noexcept { return static_cast<SatTokenKind>(value.index()); }
  template <typename T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&value);
  }
  template <typename T>
  bool is() const noexcept {
    return std::holds_alternative<T>(value);
  }

  // The value as an integer: integers, floats without fraction within ±2^63 (2^63 itself gives
  // the largest), and the integer and real binary tags of the right size.
  std::optional<std::int64_t> as_integer() const noexcept;
  // The value as a float: integers, floats (infinities and NaN included), numeric binary tags.
  std::optional<double> as_float() const noexcept;

  // The display form; the text writer formats numbers, counted strings and booleans itself.
  std::string text() const;
  void append_text(std::string& out) const;

  bool operator==(const SatToken&) const = default;
};

// The header of one document. The members start at the values this package writes.
struct SatHeader {
  // The release is major.minor.point; files store major·100 + minor·10 + point.
  std::uint32_t version_major = 7;
  std::uint32_t version_minor = 0;
  std::uint32_t version_point = 0;
  std::uint64_t record_count = 0;
  std::uint64_t body_count = 0;
  bool flag = false;
  // Binary data carrying exactly this product id is recognised as written by this package.
  std::string product_id = "draftkit";
  std::string acis_version = "ACIS 7.0";
  std::string date = "Thu Jan 01 00:00:00 2023";
  double first_real = 10.0;
  double second_real = 0.000001;
  std::optional<double> third_real = 0.0000000001;

  static SatHeader create() { return SatHeader{}; }
  // major·100 + minor·10 + point, in unsigned 32-bit arithmetic.
  std::uint32_t version_number() const noexcept {
    return version_major * 100u + version_minor * 10u + version_point;
  }

  bool operator==(const SatHeader&) const = default;
};

struct SatRecord {
  std::string type_name;  // "body", "plane-surface", …
  // The fields after the attribute pointer and the id, without the terminator.
  std::vector<SatToken> tokens;
  // The type name up to its first "-"; only binary data fills it.
  std::optional<std::string> leading_name;
  // The record as the text reader met it; dropped when a record is created, completed or moved.
  std::optional<std::string> source_text;
  // What pointers refer to; equal to the position in the list once numbered from 0 without gaps.
  std::uint32_t index = 0;
  std::int32_t attribute = -1;  // index of the first attribute record, -1 for none
  std::int32_t id = -1;         // the field after the attribute from release 7 on, -1 for none

  bool operator==(const SatRecord&) const = default;
};

// Where a body lies: a point (x, y, z) maps to translation + scale · (x·m0 + y·m3 + z·m6, …),
// the matrix kept in the order the "transform" record lists it.
struct SatPlacement {
  std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vector3 translation;
  double scale = 1.0;

  Vector3 apply(const Vector3& point) const noexcept;
  bool operator==(const SatPlacement&) const = default;
};

// The text a binary token stands for: the bytes after the length prefix of a text tag when they
// are UTF-8, "{" and "}" for the subtype brackets; none otherwise.
std::optional<std::string_view> raw_sab_text(const SatToken::RawSab& raw) noexcept;
// The text of a word, a keyword or a binary text token; none for every other token.
std::optional<std::string_view> token_text(const SatToken& token) noexcept;

// The text after the last "-" of a type name, or the whole name: "plane-surface" → "surface".
std::string_view last_name_part(std::string_view type_name) noexcept;

struct SatDocument {
  SatHeader header;
  std::vector<SatRecord> records;

  // A copy ready for writing, or none when the document can be written as it is: short records
  // of release 7 and later completed, and, when the header counts no bodies, the bodies moved
  // to the front with every pointer renumbered.
  std::optional<SatDocument> completed_for_restore() const;

  // A copy whose records are numbered by their position, every pointer following the record it
  // named (the first of a repeated index; a pointer to no record becomes -1), or none when the
  // records are numbered 0 … n−1 already. Pointers are written as positions, so a document read
  // with gaps in its numbering needs this before it is written or reordered.
  std::optional<SatDocument> numbered_by_position() const;

  // The placement the first "transform" record states; the identity when there is none or it
  // holds fewer than thirteen numbers.
  SatPlacement placement() const;
  // Rewrites the first "transform" record, or appends one that the first body points at.
  void set_placement(const std::array<double, 9>& matrix, const Vector3& translation, double scale);

  bool operator==(const SatDocument&) const = default;
};

// The tokens a short record of release 7 and later lacks, by its type name; none when complete.
std::optional<std::vector<SatToken>> completion_tokens(const SatRecord& record);

}  // namespace draftkit::acis
