/*
 * Turns a real into its DXF text form and parses a pair's text into a typed value chosen by the
 * group code's value type. It also implements DxfCodePair's text storage: text is either Borrowed
 * (a view into the stream's input), Inline (up to kInlineSize bytes held in the pair), Owned (an
 * exact-size heap copy) or Unwritten (a number whose text is written on the first text() call).
 * set_text chooses between Inline and Owned. Copying re-copies inline and owned text but shares a
 * borrowed view. Equality compares code, text and value, with NaN equal to NaN.
 */
#include "draftkit/io/dxf/reader/code_pair.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace draftkit::dxf {
namespace {

// Writes s after the n bytes already in out and returns the new length; every caller stays within
// the 32-byte buffer.
std::size_t append_real_part(char* out, std::size_t n, std::string_view s) noexcept {
  std::memcpy(out + n, s.data(), s.size());
  return n + s.size();
}

}  // namespace

// Worked cases: 1234.5 gives scientific "1.2345e+03", digits 12345 and e=4, so "1234.5"; 100 gives
// digits 1 and e=3, so "100.0"; 0.001 gives e=-2, so "0.001"; 1e16 gives e=17 > 16, so "1e16";
// 1.5e-7 gives e=-6, so "1.5e-7".
std::size_t format_dxf_real(double value, char (&out)[32]) noexcept {
  if (std::isnan(value)) return append_real_part(out, 0, "NaN");
  if (std::isinf(value)) return append_real_part(out, 0, value < 0 ? "-inf" : "inf");
  std::size_t n = 0;
  // signbit is also set for -0.0, so negative zero becomes "-0.0".
  if (std::signbit(value)) {
    out[n++] = '-';
    value = -value;
  }
  if (value == 0.0) return append_real_part(out, n, "0.0");

  // Shortest round-trip digits in the form d.ddde[+-]x.
  char sci[32];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  (void)ec;  // 32 bytes always hold a double in scientific form
  const char* e_pos = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(end - sci)));
  // A shortest round-trip double has at most 17 significant digits.
  char digits[20];
  std::size_t nd = 0;
  for (const char* p = sci; p < e_pos; ++p) {
    if (*p != '.') digits[nd++] = *p;
  }
  int exp10 = 0;
  // A leading '+' is skipped before from_chars; a '-' is parsed as part of the number.
  std::from_chars(e_pos[1] == '+' ? e_pos + 2 : e_pos + 1, end, exp10);
  // Value = 0.d1...dn x 10^e.
  const int e = exp10 + 1;
  const int count = static_cast<int>(nd);
  // This is a whole number: the digits are padded with zeros up to e places, for at most 16
  // integer digits.
  if (e >= count && e <= 16) {
    n = append_real_part(out, n, std::string_view(digits, nd));
    for (int i = count; i < e; ++i) out[n++] = '0';
    return append_real_part(out, n, ".0");
  }
  // The point falls inside the digits.
  if (e > 0 && e < count && e <= 16) {
    n = append_real_part(out, n, std::string_view(digits, static_cast<std::size_t>(e)));
    out[n++] = '.';
    return append_real_part(out, n, std::string_view(digits + e, nd - static_cast<std::size_t>(e)));
  }
  // Small magnitudes down to e=-4 (for example 0.00001234) are written with leading zeros instead
  // of an exponent.
  if (e >= -4 && e <= 0) {
    n = append_real_part(out, n, "0.");
    for (int i = 0; i < -e; ++i) out[n++] = '0';
    return append_real_part(out, n, std::string_view(digits, nd));
  }
  // Everything else uses an exponent form, written as e-1 with no '+' sign and no zero padding.
  out[n++] = digits[0];
  if (nd > 1) {
    out[n++] = '.';
    n = append_real_part(out, n, std::string_view(digits + 1, nd - 1));
  }
  out[n++] = 'e';
  auto [p, ec2] = std::to_chars(out + n, out + 32, e - 1);
  (void)ec2;
  return static_cast<std::size_t>(p - out);
}

std::string dxf_real_text(double value) {
  char buf[32];
  return std::string(buf, format_dxf_real(value, buf));
}

// Integer codes keep the full 64-bit parse. Bool takes any integer within the int32 range, with
// nonzero meaning true: "70000" gives true, while "3000000000" gives none. Text that fails to
// parse, and string, handle and binary codes, all give monostate.
void parse_pair_value_into(std::int32_t raw_code, std::string_view text, DxfPairValue& out) noexcept {
  switch (group_code_value_type(raw_code)) {
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::Int64:
      // Not narrowed here: readers narrow to the width they need.
      if (auto v = parse_decimal_i64(text)) {
        out.emplace<std::int64_t>(*v);
        return;
      }
      break;
    case GroupCodeValueType::Bool:
      if (auto v = parse_decimal_i64(text); v && *v >= INT32_MIN && *v <= INT32_MAX) {
        out.emplace<bool>(*v != 0);
        return;
      }
      break;
    case GroupCodeValueType::Double:
      if (auto v = parse_decimal_f64(text)) {
        out.emplace<double>(*v);
        return;
      }
      break;
    case GroupCodeValueType::None:
    case GroupCodeValueType::String:
    case GroupCodeValueType::BinaryChunk:
    case GroupCodeValueType::Handle:
      break;
  }
  out.emplace<std::monostate>();
}

DxfPairValue parse_pair_value(std::int32_t raw_code, std::string_view text) noexcept {
  DxfPairValue value;
  parse_pair_value_into(raw_code, text, value);
  return value;
}

// size_ is set first for both branches. Inline text releases any earlier heap buffer. Longer text
// gets an exact-size heap buffer, and data_ points into it.
void DxfCodePair::set_text(std::string_view text) {
  size_ = text.size();
  if (text.size() <= kInlineSize) {
    storage_ = Storage::Inline;
    data_ = nullptr;
    heap_.reset();
    if (!text.empty()) std::memcpy(inline_, text.data(), text.size());
  } else {
    storage_ = Storage::Owned;
    heap_ = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(heap_.get(), text.data(), text.size());
    data_ = heap_.get();
  }
}

// Called only from text() on an Unwritten pair. The const method changes only the mutable members,
// and afterwards the pair is Inline, so the text is written once.
void DxfCodePair::write_number_text() const noexcept {
  char buf[32];
  std::size_t n = 0;
  if (const auto* real = std::get_if<double>(&value_)) {
    n = format_dxf_real(*real, buf);
  } else if (const auto* flag = std::get_if<bool>(&value_)) {
    buf[n++] = *flag ? '1' : '0';
  } else if (const auto* integer = std::get_if<std::int64_t>(&value_)) {
    n = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, *integer).ptr - buf);
  }
  // Every number text fits the inline buffer (see kInlineSize); a longer one would be cut.
  size_ = n < kInlineSize ? n : kInlineSize;
  std::memcpy(inline_, buf, size_);
  storage_ = Storage::Inline;
}

// The value and the copied text both come from the same input view.
DxfCodePair::DxfCodePair(std::int32_t raw_code, std::string_view text)
    : raw_code_(raw_code), code_(dxf_code_from_i32(raw_code)) {
  parse_pair_value_into(raw_code, text, value_);
  set_text(text);
}

// The value is taken as given and not re-parsed from the text.
DxfCodePair DxfCodePair::with_value(std::int32_t raw_code, std::string_view text,
                                    DxfPairValue value) {
  DxfCodePair pair;
  pair.set_text(text);
  pair.raw_code_ = raw_code;
  pair.code_ = dxf_code_from_i32(raw_code);
  pair.value_ = value;
  return pair;
}

// The member copies share other's pointer. For Inline and Owned texts, set_text then makes this
// pair's own copy, because heap_ is not copied and data_ would otherwise point into other's
// buffer. An Unwritten copy writes its own text later.
DxfCodePair::DxfCodePair(const DxfCodePair& other)
    : value_(other.value_),
      data_(other.data_),
      size_(other.size_),
      raw_code_(other.raw_code_),
      code_(other.code_),
      storage_(other.storage_) {
  if (storage_ == Storage::Inline || storage_ == Storage::Owned) set_text(other.text());
}

DxfCodePair& DxfCodePair::operator=(const DxfCodePair& other) {
  if (this == &other) return *this;
  value_ = other.value_;
  raw_code_ = other.raw_code_;
  code_ = other.code_;
  // A borrowed view is shared, and an Unwritten text stays unwritten. Either way, this pair's own
  // heap buffer is released.
  if (other.storage_ == Storage::Borrowed || other.storage_ == Storage::Unwritten) {
    heap_.reset();
    storage_ = other.storage_;
    data_ = other.data_;
    size_ = other.size_;
  } else {
    set_text(other.text());
  }
  return *this;
}

bool operator==(const DxfCodePair& a, const DxfCodePair& b) noexcept {
  // Calling text() here may first write the number text of either pair.
  if (a.raw_code_ != b.raw_code_ || a.text() != b.text()) return false;
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* x = std::get_if<double>(&a.value_)) {
    const double y = std::get<double>(b.value_);
    return (std::isnan(*x) && std::isnan(y)) || *x == y;
  }
  return a.value_ == b.value_;
}

}  // namespace draftkit::dxf
