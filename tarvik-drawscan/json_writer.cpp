#include "tarvik-drawscan/json_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace drawscan {
namespace {

using Json = nlohmann::json;

// Most numbers of a report are coordinates rounded to four decimals. For a value that is the
// double nearest to a decimal d = q / 10^4 with at most 15 significant digits, the library's
// shortest form (Grisu2) is exactly d's digits, provided d lies inside the rounding interval
// Grisu2 searches: that interval is the value's true one (half the gap to each neighbour)
// narrowed by a few units of a 64-bit intermediate, i.e. by well under 1% of the half gap.
// Inside it, d is the only decimal of at most 15 digits (such decimals map to distinct
// doubles), so the shortest digits found there are d's. The distance from d is checked exactly,
// in integers, with a 5% margin; anything else takes the library's path.
// Writes |value| (which is > 0) and returns the end, or nullptr when it is not such a decimal.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n, written in place from the last pair to the first.
char* write_unsigned(char* out, std::uint64_t n) {
  int length = 1;
  for (std::uint64_t bound = 10; length < 20 && n >= bound; bound *= 10) ++length;
  char* p = out + length;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + (n % 100) * 2, 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, kDigitPairs + n * 2, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return out + length;
}

char* write_four_decimal(char* out, double value) {
  if (!(value >= 1e-4 && value < 1e11)) return nullptr;
  const auto q = static_cast<std::int64_t>(value * 1e4 + 0.5);
  if (q < 1 || q >= 1'000'000'000'000'000) return nullptr;
  // value * 10^4 - q = (value - d) * 10^4, from one fused multiply-add: exact before its one
  // rounding, which moves it by far less than the margin. The gap to the next double above is
  // 2^e (e < 0 here), and so is the gap below unless the value is a power of two, where it is
  // half that.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const double gap = std::bit_cast<double>(((bits >> 52) - 52) << 52);  // 2^e
  const double difference = std::fma(value, 1e4, -static_cast<double>(q));
  const double limit = (difference > 0 && fraction == 0 ? 2375.0 : 4750.0) * gap;  // 0.95 * gap / 2 * 10^4
  if (!(std::fabs(difference) <= limit)) return nullptr;

  const std::uint64_t whole = static_cast<std::uint64_t>(q) / 10000;
  const std::uint64_t part = static_cast<std::uint64_t>(q) % 10000;
  out = write_unsigned(out, whole);
  *out++ = '.';
  if (part == 0) {
    *out++ = '0';
    return out;
  }
  std::memcpy(out, kDigitPairs + (part / 100) * 2, 2);
  std::memcpy(out + 2, kDigitPairs + (part % 100) * 2, 2);
  int length = 4;
  while (out[length - 1] == '0') --length;
  return out + length;
}

}  // namespace

bool is_plain_json_text(std::string_view text) noexcept {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') return false;
  }
  return true;
}

char* write_json_double(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (value != 0.0) {
    char* digits = out;
    if (std::signbit(value)) *digits++ = '-';
    if (char* end = write_four_decimal(digits, std::fabs(value))) return end;
  }
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  const auto length = static_cast<std::size_t>(end - text);
  std::memcpy(out, text, length);
  return out + length;
}

void append_json_double(std::string& out, double value) {
  char text[kMaxDoubleText];
  out.append(text, static_cast<std::size_t>(write_json_double(text, value) - text));
}

JsonWriter::JsonWriter(TextSink sink, std::size_t chunk)
    : sink_(std::move(sink)),
      chunk_(std::max<std::size_t>(chunk, 1)),
      capacity_(chunk_ + std::min<std::size_t>(chunk_, 65536)),
      data_(new char[capacity_]),
      library_(nlohmann::detail::output_adapter<char, std::string>(library_text_), ' ',
               Json::error_handler_t::replace) {}

void JsonWriter::flush() {
  if (size_ == 0) return;
  sink_(std::string_view(data_.get(), size_));
  size_ = 0;
}

void JsonWriter::make_room(std::size_t n) {
  flush();
  if (n > capacity_) {
    capacity_ = n;
    data_.reset(new char[capacity_]);
  }
}

void JsonWriter::raw_long(std::string_view text) {
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), capacity_ - size_);
    std::memcpy(data_.get() + size_, text.data(), take);
    size_ += take;
    text.remove_prefix(take);
    if (size_ >= chunk_) flush();
  }
}

void JsonWriter::key(const std::string& key) {
  write_string(key, nullptr);
  put(':');
}

void JsonWriter::value(const Json& value) { write(value); }

void JsonWriter::write_library(const Json& value) {
  library_text_.clear();
  library_.dump(value, false, false, 0);
  put(library_text_.data(), library_text_.size());
}

void JsonWriter::write_string(const std::string& text, const Json* node) {
  if (!is_plain_json_text(text)) {
    write_library(node != nullptr ? *node : Json(text));
    return;
  }
  char* out = space(text.size() + 2);
  out[0] = '"';
  std::memcpy(out + 1, text.data(), text.size());
  out[text.size() + 1] = '"';
  size_ += text.size() + 2;
}

void JsonWriter::write(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      put('{');
      bool first = true;
      for (const auto& [name, member] : members) {
        if (!first) put(',');
        first = false;
        key(name);
        write(member);
      }
      put('}');
      return;
    }
    case Json::value_t::array: {
      put('[');
      bool first = true;
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        if (!first) put(',');
        first = false;
        write(element);
      }
      put(']');
      return;
    }
    case Json::value_t::string:
      write_string(value.get_ref<const std::string&>(), &value);
      return;
    case Json::value_t::number_float: {
      char* out = space(kMaxDoubleText);
      size_ = static_cast<std::size_t>(write_json_double(out, *value.get_ptr<const double*>()) - data_.get());
      return;
    }
    case Json::value_t::null:
      put("null", 4);
      return;
    case Json::value_t::boolean:
      if (value.get<bool>()) {
        put("true", 4);
      } else {
        put("false", 5);
      }
      return;
    default:
      // Integers (rare in the report), binary and discarded values: the library's own form.
      write_library(value);
      return;
  }
}

}  // namespace drawscan
