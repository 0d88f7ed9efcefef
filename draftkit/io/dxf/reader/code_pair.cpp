#include "draftkit/io/dxf/reader/code_pair.h"

#include <cmath>
#include <utility>

namespace draftkit::dxf {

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

DxfCodePair::DxfCodePair(std::int32_t raw_code, std::string_view text)
    : raw_code_(raw_code), code_(dxf_code_from_i32(raw_code)) {
  parse_pair_value_into(raw_code, text, value_);
  set_text(text);
}

DxfCodePair DxfCodePair::with_value(std::int32_t raw_code, std::string_view text,
                                    DxfPairValue value) {
  DxfCodePair pair;
  pair.set_text(text);
  pair.raw_code_ = raw_code;
  pair.code_ = dxf_code_from_i32(raw_code);
  pair.value_ = value;
  return pair;
}

DxfCodePair::DxfCodePair(const DxfCodePair& other)
    : value_(other.value_),
      data_(other.data_),
      size_(other.size_),
      raw_code_(other.raw_code_),
      code_(other.code_),
      storage_(other.storage_) {
  if (storage_ != Storage::Borrowed) set_text(other.text());
}

DxfCodePair& DxfCodePair::operator=(const DxfCodePair& other) {
  if (this == &other) return *this;
  value_ = other.value_;
  raw_code_ = other.raw_code_;
  code_ = other.code_;
  if (other.storage_ == Storage::Borrowed) {
    heap_.reset();
    storage_ = Storage::Borrowed;
    data_ = other.data_;
    size_ = other.size_;
  } else {
    set_text(other.text());
  }
  return *this;
}

bool operator==(const DxfCodePair& a, const DxfCodePair& b) noexcept {
  if (a.raw_code_ != b.raw_code_ || a.text() != b.text()) return false;
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* x = std::get_if<double>(&a.value_)) {
    const double y = std::get<double>(b.value_);
    return (std::isnan(*x) && std::isnan(y)) || *x == y;
  }
  return a.value_ == b.value_;
}

}  // namespace draftkit::dxf
