#include "draftkit/io/dxf/reader/text_reader.h"

#include <charconv>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "draftkit/text/group_code_value.h"
#include "draftkit/types/utf8.h"

namespace draftkit::dxf {
namespace {

constexpr bool is_ascii_space(unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

enum class CodeStatus : std::uint8_t { Ok, BadUtf8, Invalid };

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// A real written as an optional '-', digits and at most one point, with at most 15 digits in all:
// the digits form an integer below 2^53 and the point divides by a power of ten up to 10^15, both
// exact doubles, so the one correctly rounded division gives what any exact parser gives.
inline bool parse_simple_real(std::string_view text, double& out) noexcept {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // digits after the point, -1 before it
  for (; p < end; ++p) {
    if (is_digit(*p)) {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
      if (decimals >= 0) ++decimals;
    } else if (*p == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  const double magnitude = static_cast<double>(mantissa) / kPowers[decimals > 0 ? decimals : 0];
  out = negative ? -magnitude : magnitude;
  return true;
}

// The group code of a code line: a 32-bit decimal after trimming.
inline CodeStatus parse_code_line(std::string_view line, std::int32_t& code) noexcept {
  // Nearly every code line is spaces and at most a few digits: read those directly. Nine digits
  // cannot overflow; anything else takes the general path below.
  {
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end && *p == ' ') ++p;
    const char* const digits = p;
    std::int32_t value = 0;
    while (p < end && p - digits < 9 && is_digit(*p)) value = value * 10 + (*p++ - '0');
    if (p > digits) {
      const char* q = p;
      while (q < end && *q == ' ') ++q;
      if (q == end) {
        code = value;
        return CodeStatus::Ok;
      }
    }
  }
  bool ascii = true;
  for (char c : line) ascii &= static_cast<unsigned char>(c) < 0x80;
  std::string_view digits;
  if (ascii) {
    std::size_t b = 0, e = line.size();
    while (b < e && is_ascii_space(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && is_ascii_space(static_cast<unsigned char>(line[e - 1]))) --e;
    digits = line.substr(b, e - b);
  } else {
    if (!is_valid_utf8(line)) return CodeStatus::BadUtf8;
    digits = trim_white_space(line);
  }
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return CodeStatus::Invalid;
  }
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, code, 10);
  if (ec != std::errc{} || ptr != end || digits.empty()) return CodeStatus::Invalid;
  return CodeStatus::Ok;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = text.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t last = 0;
  while (pos != std::string::npos) {
    out.append(text, last, pos - last);
    out.append(to);
    last = pos + from.size();
    pos = text.find(from, last);
  }
  out.append(text, last, std::string::npos);
  text = std::move(out);
}

}  // namespace

void replace_caret_escapes(std::string& text) {
  replace_all(text, "^J", "\n");
  replace_all(text, "^M", "\r");
  replace_all(text, "^I", "\t");
  replace_all(text, "^ ", "^");
}

DxfTextReader::DxfTextReader(std::string bytes) : DxfTextReader(dxf_input(std::move(bytes))) {}

DxfTextReader::DxfTextReader(std::shared_ptr<const std::string> bytes)
    : DxfTextReader(dxf_input(std::move(bytes))) {}

DxfTextReader::DxfTextReader(std::shared_ptr<const DxfInput> input)
    : input_(input ? std::move(input) : dxf_input(std::string())),
      in_(input_->bytes()),
      next_passed_(kInputPassedStep) {}

void DxfTextReader::note_passed() noexcept {
  input_->passed(pos_);
  next_passed_ = pos_ + kInputPassedStep;
}

Result<std::optional<std::int32_t>> DxfTextReader::peek_code() {
  if (!held_) {
    auto next = read_from_input();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::optional<std::int32_t>{};
    held_ = std::move(**next);
  }
  return std::optional<std::int32_t>(held_->raw_code());
}

Result<void> DxfTextReader::reset() {
  pos_ = 0;
  next_passed_ = kInputPassedStep;
  held_.reset();
  line_count_ = 0;
  pair_offset_.reset();
  pair_line_.reset();
  track_ = RecordTrack{};
  return {};
}

inline bool DxfTextReader::next_line(std::string_view& line) noexcept {
  const std::string_view in = in_;
  if (pos_ >= in.size()) return false;
  const char* begin = in.data() + pos_;
  const std::size_t left = in.size() - pos_;
  const void* nl = std::memchr(begin, '\n', left);
  const std::size_t len = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1 : left;
  pos_ += len;
  if (pos_ >= next_passed_) [[unlikely]] note_passed();
  ++line_count_;
  line = std::string_view(begin, len);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// The value text of a line that needs decoding: a legacy encoding, ISO 8859-1 for bytes that are
// not UTF-8, the "\M+" / "\U+" escapes, then the caret escapes. Kept out of the hot path.
[[gnu::noinline]] std::string DxfTextReader::decode_value(std::string_view raw, bool high) const {
  std::string text;
  if (encoding_) {
    const bool utf8_identity = encoding_->is_standard(StandardEncoding::Utf8) &&
                               !raw.starts_with("\xEF\xBB\xBF") && is_valid_utf8(raw);
    bool ascii_identity = !high;
    for (char c : raw) ascii_identity = ascii_identity && ascii_pass_.keeps(static_cast<unsigned char>(c));
    text = utf8_identity || ascii_identity ? std::string(raw) : encoding_->decode(raw).text;
  } else if (high && !is_valid_utf8(raw)) {
    text = latin1_to_utf8(raw);
  } else {
    text.assign(raw);
  }
  if (has_legacy_escape(text)) text = decode_legacy_escapes(text);
  replace_caret_escapes(text);
  return text;
}

Result<std::optional<DxfCodePair>> DxfTextReader::read_from_input() {
  // Every path returns a freshly built result, so the pair is built where the caller receives it
  // (a named result would be zero-filled first by the library's optional).
  using Out = Result<std::optional<DxfCodePair>>;
  const std::uint64_t start = pos_;
  pair_offset_ = start;
  pair_line_ = line_count_ + 1;

  std::string_view code_line;
  if (!next_line(code_line)) return Out(std::in_place, std::nullopt);  // end of input
  std::int32_t code = 0;
  switch (parse_code_line(code_line, code)) {
    case CodeStatus::Ok:
      break;
    case CodeStatus::BadUtf8:
      return std::unexpected(DxfError::parse(fmt::format("Invalid UTF-8 in code at line {}", line_count_)));
    case CodeStatus::Invalid:
      return std::unexpected(DxfError::parse(
          fmt::format("Invalid DXF code at line {}: '{}'", line_count_, code_line)));
  }

  std::string_view raw;
  if (!next_line(raw)) {
    return std::unexpected(
        DxfError::parse(fmt::format("Unexpected EOF after code {} at line {}", code, line_count_)));
  }
  pair_offset_ = start;
  pair_line_ = line_count_ - 1;

  // A number written plainly (no surrounding white space, so made only of digits, signs, points
  // and exponent letters) needs no decoding: parse it at once when its code takes a number.
  if (numbers_pass_ && !raw.empty() && (is_digit(raw.front()) || raw.front() == '-' || raw.front() == '+' ||
                                        raw.front() == '.') &&
      (is_digit(raw.back()) || raw.back() == '.')) {
    switch (group_code_value_type(code)) {
      case GroupCodeValueType::Byte:
      case GroupCodeValueType::Int16:
      case GroupCodeValueType::Int32:
      case GroupCodeValueType::Int64:
      case GroupCodeValueType::Bool:
      case GroupCodeValueType::Double: {
        DxfPairValue value;
        double real = 0.0;
        if (group_code_value_type(code) == GroupCodeValueType::Double && parse_simple_real(raw, real)) {
          value.emplace<double>(real);
        } else {
          parse_pair_value_into(code, raw, value);
        }
        if (value.index() != 0) {
          track_.track(code, raw, true);
          return Out(std::in_place, std::in_place, kBorrowText, code, raw, value);
        }
        break;
      }
      default:
        break;
    }
  }

  // One pass tells whether the value needs any decoding step at all.
  bool high = false, caret = false, backslash = false;
  for (char c : raw) {
    high |= static_cast<unsigned char>(c) >= 0x80;
    caret |= c == '^';
    backslash |= c == '\\';
  }
  // Text formatting codes ("\P") are common; only the "\U+" and "\M+" escapes need decoding.
  bool plain = !caret && !(backslash && has_legacy_escape(raw));
  if (plain && encoding_) {
    if (high) {
      plain = encoding_->is_standard(StandardEncoding::Utf8) && !raw.starts_with("\xEF\xBB\xBF") &&
              is_valid_utf8(raw);
    } else {
      for (char c : raw) plain &= ascii_pass_.keeps(static_cast<unsigned char>(c));
    }
  } else if (plain && high) {
    plain = is_valid_utf8(raw);
  }
  if (plain) {
    track_.track(code, raw, true);
    return Out(std::in_place, std::in_place, kBorrowText, code, raw);
  }
  const std::string text = decode_value(raw, high);
  track_.track(code, text, false);
  return Out(std::in_place, std::in_place, code, std::string_view(text));
}

}  // namespace draftkit::dxf
