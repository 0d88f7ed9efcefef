#include "tarvik-drawscan/json_writer.h"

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
// with a 5% margin; anything else takes the library's path.
// Writes the digits of |value| (which is > 0) and returns the end, or nullptr when the value is
// not such a decimal.
char* format_short_decimal(char* out, double value) {
  if (!(value >= 1e-4 && value < 1e11)) return nullptr;
  const double q = std::nearbyint(value * 1e4);
  if (q / 1e4 != value) return nullptr;
  // value * 10^4 - q is a multiple of value's unit in the last place (q is an integer and that
  // unit is below 1 here) and far smaller than 2^53 such units, so fma gives it exactly.
  const double error = std::fma(value, 1e4, -q);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // d = (value * 10^4 - error) / 10^4 lies above the value when error < 0.
  const double gap = error < 0.0 ? std::bit_cast<double>(bits + 1) - value
                                 : value - std::bit_cast<double>(bits - 1);
  if (std::fabs(error) > 0.95 * 0.5 * gap * 1e4) return nullptr;

  auto digits = static_cast<std::uint64_t>(q);  // 1 <= q < 10^15
  int trailing_zeros = 0;
  while (digits % 10 == 0) {
    digits /= 10;
    ++trailing_zeros;
  }
  char text[24];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, digits);
  (void)ec;
  const int k = static_cast<int>(end - text);
  // The decimal point sits after n digits: value = 0.digits * 10^n, here -3 <= n <= 11, so
  // the library's fixed notation applies (it writes exponents only for n <= -4 or n > 15).
  const int n = k + trailing_zeros - 4;
  if (k <= n) {
    std::memcpy(out, text, static_cast<std::size_t>(k));
    out += k;
    std::memset(out, '0', static_cast<std::size_t>(n - k));
    out += n - k;
    std::memcpy(out, ".0", 2);
    return out + 2;
  }
  if (n > 0) {
    std::memcpy(out, text, static_cast<std::size_t>(n));
    out[n] = '.';
    std::memcpy(out + n + 1, text + n, static_cast<std::size_t>(k - n));
    return out + k + 1;
  }
  out[0] = '0';
  out[1] = '.';
  std::memset(out + 2, '0', static_cast<std::size_t>(-n));
  std::memcpy(out + 2 - n, text, static_cast<std::size_t>(k));
  return out + 2 - n + k;
}

// Printable ASCII without '"' and '\\': written as it is by the library too.
bool is_plain_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') return false;
  }
  return true;
}

}  // namespace

void append_json_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null", 4);
    return;
  }
  char text[64];
  char* end = nullptr;
  if (value == 0.0) {
    end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  } else {
    char* digits = text;
    if (std::signbit(value)) *digits++ = '-';
    end = format_short_decimal(digits, std::fabs(value));
    if (end == nullptr) end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  }
  out.append(text, static_cast<std::size_t>(end - text));
}

JsonWriter::JsonWriter(TextSink sink, std::size_t chunk)
    : sink_(std::move(sink)),
      chunk_(chunk),
      library_(nlohmann::detail::output_adapter<char, std::string>(buffer_), ' ',
               Json::error_handler_t::replace) {
  buffer_.reserve(chunk_ + 4096);
}

void JsonWriter::flush() {
  if (buffer_.empty()) return;
  sink_(buffer_);
  buffer_.clear();
}

void JsonWriter::key(const std::string& key) {
  write_string(key, nullptr);
  buffer_ += ':';
}

void JsonWriter::value(const Json& value) { write(value); }

void JsonWriter::write_string(const std::string& text, const Json* node) {
  if (is_plain_ascii(text)) {
    buffer_ += '"';
    buffer_.append(text);
    buffer_ += '"';
  } else if (node != nullptr) {
    library_.dump(*node, false, false, 0);
  } else {
    library_.dump(Json(text), false, false, 0);
  }
}

void JsonWriter::write(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      const auto& object = value.get_ref<const Json::object_t&>();
      buffer_ += '{';
      bool first = true;
      for (const auto& [name, member] : object) {
        if (!first) buffer_ += ',';
        first = false;
        key(name);
        write(member);
      }
      buffer_ += '}';
      return;
    }
    case Json::value_t::array: {
      const auto& array = value.get_ref<const Json::array_t&>();
      buffer_ += '[';
      bool first = true;
      for (const Json& element : array) {
        if (!first) buffer_ += ',';
        first = false;
        write(element);
        // One value can be large (an inline block expansion holds every object it drew).
        flush_if_full();
      }
      buffer_ += ']';
      return;
    }
    case Json::value_t::string:
      write_string(value.get_ref<const std::string&>(), &value);
      return;
    case Json::value_t::number_float:
      append_json_double(buffer_, value.get<double>());
      return;
    case Json::value_t::null:
      buffer_.append("null", 4);
      return;
    case Json::value_t::boolean:
      if (value.get<bool>()) {
        buffer_.append("true", 4);
      } else {
        buffer_.append("false", 5);
      }
      return;
    default:
      // Integers (rare in the report), binary and discarded values: the library's own form.
      library_.dump(value, false, false, 0);
      return;
  }
}

}  // namespace drawscan
