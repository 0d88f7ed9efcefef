#include "draftkit/io/dxf/reader/code_pair.h"

#include <cmath>
#include <utility>

namespace draftkit::dxf {

DxfPairValue parse_pair_value(std::int32_t raw_code, std::string_view text) noexcept {
  switch (group_code_value_type(raw_code)) {
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::Int64:
      // Not narrowed here: readers narrow to the width they need.
      if (auto v = parse_decimal_i64(text)) return *v;
      return std::monostate{};
    case GroupCodeValueType::Bool: {
      auto v = parse_decimal_i64(text);
      if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::monostate{};
      return *v != 0;
    }
    case GroupCodeValueType::Double:
      if (auto v = parse_decimal_f64(text)) return *v;
      return std::monostate{};
    case GroupCodeValueType::None:
    case GroupCodeValueType::String:
    case GroupCodeValueType::BinaryChunk:
    case GroupCodeValueType::Handle:
      break;
  }
  return std::monostate{};
}

DxfCodePair::DxfCodePair(std::int32_t raw_code, std::string text)
    : owned_(std::move(text)), raw_code_(raw_code), code_(dxf_code_from_i32(raw_code)) {
  size_ = owned_.size();
  value_ = parse_pair_value(raw_code_, owned_);
}

DxfCodePair DxfCodePair::borrowing(std::int32_t raw_code, std::string_view text) {
  DxfCodePair pair;
  pair.storage_ = Storage::Borrowed;
  pair.borrowed_ = text.data();
  pair.size_ = text.size();
  pair.raw_code_ = raw_code;
  pair.code_ = dxf_code_from_i32(raw_code);
  pair.value_ = parse_pair_value(raw_code, text);
  return pair;
}

DxfCodePair DxfCodePair::with_value(std::int32_t raw_code, std::string_view text,
                                    DxfPairValue value) {
  DxfCodePair pair;
  if (text.size() <= kInlineSize) {
    pair.storage_ = Storage::Inline;
    if (!text.empty()) std::memcpy(pair.inline_, text.data(), text.size());
  } else {
    pair.storage_ = Storage::Owned;
    pair.owned_.assign(text);
  }
  pair.size_ = text.size();
  pair.raw_code_ = raw_code;
  pair.code_ = dxf_code_from_i32(raw_code);
  pair.value_ = std::move(value);
  return pair;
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
