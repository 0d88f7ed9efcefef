#include "tarvik-drawscan/json_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace drawscan {
namespace {

using Json = nlohmann::json;

// Decimal digits held one to a byte as values 0-9, the first digit in the lowest byte, made with
// multiply-and-shift divisions that are exact in their ranges, all lanes at once.
// Four digits of n (< 10^4).
std::uint32_t four_digits(std::uint32_t n) {
  const std::uint32_t pairs = (n / 100) | ((n % 100) << 16);
  const std::uint32_t tens = ((pairs * 103) >> 10) & 0x000F'000FU;  // lane / 10
  return tens | ((pairs - tens * 10) << 8);
}

// Eight digits of n (< 10^8).
std::uint64_t eight_digits(std::uint32_t n) {
  std::uint64_t x = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000'007F'0000'007FULL;  // lane / 100
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F'000F'000F'000FULL;  // lane / 10
  return tens | ((x - tens * 10) << 8);
}

constexpr std::uint64_t kAsciiZeros = 0x3030'3030'3030'3030ULL;

// Writes q / 10^4 (0 < q < 10^15) as "whole.fraction": no leading zeros before the point but
// one, the fraction without trailing zeros but "0". Touches at most 20 bytes, a few of them past
// the end it returns.
[[gnu::always_inline]] inline char* write_ten_thousandths(char* out, std::uint64_t q) {
  const std::uint64_t whole = q / 10000;  // below 10^11
  if (whole < 100'000'000) {
    const std::uint64_t digits = eight_digits(static_cast<std::uint32_t>(whole));
    const int leading_zeros = digits == 0 ? 7 : std::countr_zero(digits) / 8;
    const std::uint64_t text = (digits + kAsciiZeros) >> (8 * leading_zeros);
    std::memcpy(out, &text, 8);
    out += 8 - leading_zeros;
  } else {
    const auto high = static_cast<std::uint32_t>(whole / 100'000'000);  // 1 to 999
    const std::uint32_t high_digits = four_digits(high);
    const int leading_zeros = std::countr_zero(high_digits) / 8;
    const std::uint32_t high_text = (high_digits + 0x3030'3030U) >> (8 * leading_zeros);
    std::memcpy(out, &high_text, 4);
    out += 4 - leading_zeros;
    const std::uint64_t text = eight_digits(static_cast<std::uint32_t>(whole % 100'000'000)) + kAsciiZeros;
    std::memcpy(out, &text, 8);
    out += 8;
  }
  *out++ = '.';
  const std::uint32_t fraction_digits = four_digits(static_cast<std::uint32_t>(q % 10000));
  const std::uint32_t fraction_text = fraction_digits + 0x3030'3030U;
  std::memcpy(out, &fraction_text, 4);
  return out + (fraction_digits == 0 ? 1 : 4 - std::countl_zero(fraction_digits) / 8);
}

// Most numbers of a report are coordinates rounded to four decimals. For a value that is the
// double nearest to a decimal d = q / 10^4 with at most 15 significant digits, the library's
// shortest form (Grisu2) is exactly d's digits, provided d lies inside the rounding interval
// Grisu2 searches: that interval is the value's true one (half the gap to each neighbour)
// narrowed by at most 2.5 units of a 64-bit intermediate (the cached power's rounding, the
// product's and the one unit taken off each end), while the half gap is at least 2^9 of those
// units (2^8 below a power of two): under 1% of it. Inside it, d is the only decimal of at most
// 15 digits (such decimals map to distinct doubles), so the shortest digits found there are d's.
// The distance from d is checked exactly, in integers, with a 2% margin; anything else takes
// the library's path.
//
// For 0 < q < 10^15: scaled by 2^s so that d * 2^s lies in [2^52, 2^53), the doubles of d's
// binade are the integers, and d * 2^s = (q * 2^s) / 10^4 is an integer plus R / 10^4, with
// R = (q * 2^s) mod 10^4 = ((q mod 10^4) * (2^s mod 10^4)) mod 10^4. The nearest double is
// min(R, 10^4 - R) / 10^4 of a gap away, and d lies within 0.98 of the half gap of it when that
// is at most 4900. (When the nearest double is the power of two above the binade, its half gap
// below is the binade's half gap too, so the same bound holds.)
constexpr auto kPowersOfTwoModTenThousand = [] {
  std::array<std::uint32_t, 68> powers{};
  std::uint32_t p = 1;
  for (std::uint32_t& power : powers) {
    power = p;
    p = p * 2 % 10000;
  }
  return powers;
}();

[[gnu::always_inline]] inline bool lies_well_inside_its_double(std::uint64_t q) {
  // d * 2^s >= 2^52 when q * 2^s >= 10^4 * 2^52, about 2^65.3: s is 66 - bit_width(q), or one
  // more when q * 2^(66 - bit_width(q)) falls short (compared without overflow).
  const int width = std::bit_width(q);  // 1 to 50
  int s = 66 - width;
  const bool short_of_binade =
      width >= 14 ? q < (std::uint64_t{10000} << (width - 14)) : (q << (14 - width)) < 10000;
  s += short_of_binade ? 1 : 0;
  const std::uint64_t r = q % 10000 * kPowersOfTwoModTenThousand[static_cast<std::size_t>(s)] % 10000;
  return r <= 4900 || r >= 5100;
}

// Writes |value| (which is > 0) when it is the double nearest to a decimal of four decimals
// that passes the test above; returns the end, or nullptr.
char* write_four_decimal(char* out, double value) {
  if (!(value >= 1e-4 && value < 1e11)) return nullptr;
  const auto q = static_cast<std::int64_t>(value * 1e4 + 0.5);
  if (q < 1 || q >= 1'000'000'000'000'000) return nullptr;
  // The value must be the double nearest to q / 10^4 (the division rounds to nearest).
  if (static_cast<double>(q) / 1e4 != value) return nullptr;
  if (!lies_well_inside_its_double(static_cast<std::uint64_t>(q))) return nullptr;
  return write_ten_thousandths(out, static_cast<std::uint64_t>(q));
}

char* write_library_double(char* out, double value) {
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  const auto length = static_cast<std::size_t>(end - text);
  std::memcpy(out, text, length);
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
  return write_library_double(out, value);
}

namespace {

[[gnu::always_inline]] inline char* write_coordinate(char* out, double v) {
  if (!std::isfinite(v)) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  const double scaled = v * 1e4;
  const double magnitude = std::fabs(scaled);
  if (magnitude < 1e15) {
    // Halves away from zero, as std::round: the truncation and the part it drops are exact.
    auto q = static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude));
    q += static_cast<std::uint64_t>(magnitude - static_cast<double>(q) >= 0.5);
    if (q != 0 && lies_well_inside_its_double(q)) {
      *out = '-';
      out += std::signbit(v) ? 1 : 0;
      return write_ten_thousandths(out, q);
    }
    // |std::round(scaled) / 1e4|, with the sign (also of 0.0 and -0.0).
    return write_library_double(out, std::copysign(static_cast<double>(q) / 1e4, v));
  }
  if (!std::isfinite(scaled)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  return write_library_double(out, std::round(scaled) / 1e4);
}

}  // namespace

char* write_json_coordinate(char* out, double value) { return write_coordinate(out, value); }

char* write_json_xy(char* out, double x, double y) {
  std::memcpy(out, "{\"x\":", 5);
  out = write_coordinate(out + 5, x);
  std::memcpy(out, ",\"y\":", 5);
  out = write_coordinate(out + 5, y);
  *out++ = '}';
  return out;
}

void append_json_double(std::string& out, double value) {
  char text[kMaxDoubleText];
  out.append(text, static_cast<std::size_t>(write_json_double(text, value) - text));
}

JsonWriter::JsonWriter(TextSink sink, std::size_t chunk)
    : sink_(std::move(sink)),
      chunk_(std::max<std::size_t>(chunk, 1)),
      limit_(chunk_ + std::min<std::size_t>(chunk_, 65536)),
      capacity_(std::min<std::size_t>(limit_, kFirstCapacity)),
      data_(new char[capacity_]),
      library_(nlohmann::detail::output_adapter<char, std::string>(library_text_), ' ',
               Json::error_handler_t::replace) {}

void JsonWriter::flush() {
  if (size_ == 0) return;
  sink_(std::string_view(data_.get(), size_));
  size_ = 0;
}

void JsonWriter::make_room(std::size_t n) {
  if (n <= limit_ - std::min(size_, limit_)) {
    // Grows by doubling within the limit: the pieces handed over stay those of a buffer that
    // was whole from the start.
    grow(std::min(limit_, std::max(size_ + n, 2 * capacity_)));
    return;
  }
  flush();
  if (n > capacity_) grow(std::max(n, std::min(limit_, 2 * capacity_)));
}

void JsonWriter::grow(std::size_t capacity) {
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void JsonWriter::raw_long(std::string_view text) {
  while (!text.empty()) {
    if (size_ == capacity_ && capacity_ < limit_) {
      grow(std::min(limit_, std::max(size_ + text.size(), 2 * capacity_)));
    }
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
