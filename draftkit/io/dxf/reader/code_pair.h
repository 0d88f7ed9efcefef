// One DXF group pair: the raw group code, the value text as delivered and the value parsed by the
// code's value type.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "draftkit/text/dxf_code.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

// The value of a pair read by its code's value type: none, an integer, a real or a flag.
using DxfPairValue = std::variant<std::monostate, std::int64_t, double, bool>;

// The value of `text` as `DxfCodePair::new` parses it for `raw_code`.
DxfPairValue parse_pair_value(std::int32_t raw_code, std::string_view text) noexcept;
// The same, written into `out` (which the pair constructors use to build the value in place).
void parse_pair_value_into(std::int32_t raw_code, std::string_view text, DxfPairValue& out) noexcept;

// The text a binary real is given: the shortest decimal that reads back to the same double,
// "1.0", "0.5", "0.001", "1e16", "1.5e-7", "-0.0", "NaN", "inf", "-inf". Writes into `out` and
// returns the length (at most 24).
std::size_t format_dxf_real(double value, char (&out)[32]) noexcept;
std::string dxf_real_text(double value);

// Selects the constructor that borrows its text (see `DxfCodePair`).
struct BorrowText {
  explicit BorrowText() = default;
};
inline constexpr BorrowText kBorrowText{};

// Selects the constructor of a number whose text is written when first asked for.
struct NumberText {
  explicit NumberText() = default;
};
inline constexpr NumberText kNumberText{};

// A group pair. Its text is either owned or borrowed from the input of the stream that produced
// it: the streams lend views into the in-memory file so that no pair allocates on the hot path
// (a binary number has no text in the file: it is written into the pair when first asked for).
// A pair must therefore not outlive its stream; a reader that keeps a text beyond the read copies
// it (`std::string(pair.text())`). Copying a pair copies an owned text and shares a borrowed one.
class DxfCodePair {
 public:
  // `DxfCodePair::new`: takes the text and fills the parsed value; never fails.
  DxfCodePair(std::int32_t raw_code, std::string_view text);
  // As above with the text borrowed from storage that outlives the pair (a stream's input).
  DxfCodePair(BorrowText, std::int32_t raw_code, std::string_view text) noexcept
      : data_(text.data()),
        size_(text.size()),
        raw_code_(raw_code),
        code_(dxf_code_from_i32(raw_code)),
        storage_(Storage::Borrowed) {
    parse_pair_value_into(raw_code, text, value_);
  }
  // As above with the value already parsed from `text` by the caller.
  DxfCodePair(BorrowText, std::int32_t raw_code, std::string_view text, const DxfPairValue& value) noexcept
      : value_(value),
        data_(text.data()),
        size_(text.size()),
        raw_code_(raw_code),
        code_(dxf_code_from_i32(raw_code)),
        storage_(Storage::Borrowed) {}
  // As above for a text whose code takes no number (the value is none).
  DxfCodePair(BorrowText, std::int32_t raw_code, std::string_view text, std::monostate) noexcept
      : data_(text.data()),
        size_(text.size()),
        raw_code_(raw_code),
        code_(dxf_code_from_i32(raw_code)),
        storage_(Storage::Borrowed) {}
  static DxfCodePair borrowing(std::int32_t raw_code, std::string_view text) noexcept {
    return DxfCodePair(kBorrowText, raw_code, text);
  }
  // A pair whose text and parsed value were made together. Short texts are kept inline.
  static DxfCodePair with_value(std::int32_t raw_code, std::string_view text, DxfPairValue value);
  // A binary number or flag: its text is the value written out ("1" or "0" for a flag, the decimal
  // of an integer, `format_dxf_real` of a real), made only when a reader first asks for it. Most
  // readers take the value alone, and writing a real out costs more than reading it.
  template <class Number>
    requires std::same_as<Number, std::int64_t> || std::same_as<Number, double> || std::same_as<Number, bool>
  DxfCodePair(NumberText, std::int32_t raw_code, Number value) noexcept
      : value_(std::in_place_type<Number>, value),
        raw_code_(raw_code),
        code_(dxf_code_from_i32(raw_code)),
        storage_(Storage::Unwritten) {}

  DxfCodePair(const DxfCodePair& other);
  DxfCodePair& operator=(const DxfCodePair& other);
  // A moved-from pair is left with an empty text.
  DxfCodePair(DxfCodePair&& other) noexcept
      : value_(other.value_),
        data_(other.data_),
        heap_(std::move(other.heap_)),
        size_(other.size_),
        raw_code_(other.raw_code_),
        code_(other.code_),
        storage_(other.storage_) {
    if (storage_ == Storage::Inline) std::memcpy(inline_, other.inline_, size_);
    other.forget_text();
  }
  DxfCodePair& operator=(DxfCodePair&& other) noexcept {
    if (this != &other) {
      value_ = other.value_;
      data_ = other.data_;
      heap_ = std::move(other.heap_);
      size_ = other.size_;
      raw_code_ = other.raw_code_;
      code_ = other.code_;
      storage_ = other.storage_;
      if (storage_ == Storage::Inline) std::memcpy(inline_, other.inline_, size_);
      other.forget_text();
    }
    return *this;
  }
  ~DxfCodePair() = default;

  std::int32_t raw_code() const noexcept { return raw_code_; }
  DxfCode code() const noexcept { return code_; }
  std::string_view text() const noexcept {
    if (storage_ == Storage::Inline) return std::string_view(inline_, size_);
    if (storage_ == Storage::Unwritten) [[unlikely]] write_number_text();
    return storage_ == Storage::Inline ? std::string_view(inline_, size_) : std::string_view(data_, size_);
  }
  const DxfPairValue& value() const noexcept { return value_; }

  // The parsed integer, real or flag when the pair carries one of that kind.
  std::optional<std::int64_t> as_i64() const noexcept {
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    return std::nullopt;
  }
  std::optional<double> as_f64() const noexcept {
    if (const auto* v = std::get_if<double>(&value_)) return *v;
    return std::nullopt;
  }
  std::optional<bool> as_bool() const noexcept {
    if (const auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
  }
  // The value text read as a hexadecimal handle (trimmed, optional "+", fitting 64 bits).
  std::optional<std::uint64_t> as_handle() const noexcept { return parse_handle_text(text()); }

  // Same code and text and an equal parsed value (a NaN real equals a NaN real here).
  friend bool operator==(const DxfCodePair& a, const DxfCodePair& b) noexcept;

 private:
  // Unwritten: a number whose text is not made yet (it becomes Inline once made).
  enum class Storage : std::uint8_t { Borrowed, Inline, Owned, Unwritten };
  // Holds every number text too: a real takes at most 24 characters, an integer 20.
  static constexpr std::size_t kInlineSize = 24;

  DxfCodePair() = default;
  void set_text(std::string_view text);
  // Writes the text of an Unwritten pair into the inline buffer. Touches only this pair, which
  // belongs to one reader at a time.
  void write_number_text() const noexcept;
  void forget_text() noexcept {
    data_ = nullptr;
    size_ = 0;
    storage_ = Storage::Borrowed;
  }

  DxfPairValue value_;
  const char* data_ = nullptr;       // borrowed text, or the owned heap text
  std::unique_ptr<char[]> heap_;     // the owned text when longer than the inline buffer
  mutable std::size_t size_ = 0;     // (the three mutable members change only when a number's
  std::int32_t raw_code_ = 0;        // text is first written)
  DxfCode code_ = DxfCode::Start;
  mutable Storage storage_ = Storage::Borrowed;
  mutable char inline_[kInlineSize];  // only the first size_ bytes are meaningful when Inline
};

}  // namespace draftkit::dxf
