// One DXF group pair: the raw group code, the value text as delivered and the value parsed by the
// code's value type.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "draftkit/io/dxf/dxf_code.h"
#include "draftkit/io/dxf/group_code_value.h"

namespace draftkit::dxf {

// The value of a pair read by its code's value type: none, an integer, a real or a flag.
using DxfPairValue = std::variant<std::monostate, std::int64_t, double, bool>;

// The value of `text` as `DxfCodePair::new` parses it for `raw_code`.
DxfPairValue parse_pair_value(std::int32_t raw_code, std::string_view text) noexcept;
// The same, written into `out` (which the pair constructors use to build the value in place).
void parse_pair_value_into(std::int32_t raw_code, std::string_view text, DxfPairValue& out) noexcept;

// Selects the constructor that borrows its text (see `DxfCodePair`).
struct BorrowText {
  explicit BorrowText() = default;
};
inline constexpr BorrowText kBorrowText{};

// A group pair. Its text is either owned or borrowed from the input of the stream that produced
// it: the streams lend views into the in-memory file so that no pair allocates on the hot path.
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
  static DxfCodePair borrowing(std::int32_t raw_code, std::string_view text) noexcept {
    return DxfCodePair(kBorrowText, raw_code, text);
  }
  // A pair whose text and parsed value were made together (binary numbers and flags). Short texts
  // are kept inline, so this never allocates for numbers.
  static DxfCodePair with_value(std::int32_t raw_code, std::string_view text, DxfPairValue value);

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
  enum class Storage : std::uint8_t { Borrowed, Inline, Owned };
  static constexpr std::size_t kInlineSize = 24;

  DxfCodePair() = default;
  void set_text(std::string_view text);
  void forget_text() noexcept {
    data_ = nullptr;
    size_ = 0;
    storage_ = Storage::Borrowed;
  }

  DxfPairValue value_;
  const char* data_ = nullptr;       // borrowed text, or the owned heap text
  std::unique_ptr<char[]> heap_;     // the owned text when longer than the inline buffer
  std::size_t size_ = 0;
  std::int32_t raw_code_ = 0;
  DxfCode code_ = DxfCode::Start;
  Storage storage_ = Storage::Borrowed;
  char inline_[kInlineSize];  // only the first size_ bytes are meaningful when Inline
};

}  // namespace draftkit::dxf
