#include "draftkit/io/dxf/reader/binary_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "draftkit/io/dxf/group_code_value.h"
#include "draftkit/io/dxf/reader/utf8.h"

namespace draftkit::dxf {
namespace {

// The message a short read carries.
DxfError short_read() { return DxfError::io(std::string("failed to fill whole buffer")); }

template <typename T>
T load_le(const char* p) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  if constexpr (sizeof(T) == 8) {
    return std::bit_cast<T>(v);
  } else {
    using U = std::make_unsigned_t<T>;
    return std::bit_cast<T>(static_cast<U>(v));
  }
}

std::size_t append(char* out, std::size_t n, std::string_view s) noexcept {
  std::memcpy(out + n, s.data(), s.size());
  return n + s.size();
}

}  // namespace

std::size_t format_dxf_real(double value, char (&out)[32]) noexcept {
  if (std::isnan(value)) return append(out, 0, "NaN");
  if (std::isinf(value)) return append(out, 0, value < 0 ? "-inf" : "inf");
  std::size_t n = 0;
  if (std::signbit(value)) {
    out[n++] = '-';
    value = -value;
  }
  if (value == 0.0) return append(out, n, "0.0");

  // Shortest round-trip digits in the form d.ddde[+-]x.
  char sci[32];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  (void)ec;  // 32 bytes always hold a double in scientific form
  const char* e_pos = static_cast<const char*>(std::memchr(sci, 'e', static_cast<std::size_t>(end - sci)));
  char digits[20];
  std::size_t nd = 0;
  for (const char* p = sci; p < e_pos; ++p) {
    if (*p != '.') digits[nd++] = *p;
  }
  int exp10 = 0;
  std::from_chars(e_pos[1] == '+' ? e_pos + 2 : e_pos + 1, end, exp10);
  // Value = 0.d1...dn x 10^e.
  const int e = exp10 + 1;
  const int count = static_cast<int>(nd);
  if (e >= count && e <= 16) {
    n = append(out, n, std::string_view(digits, nd));
    for (int i = count; i < e; ++i) out[n++] = '0';
    return append(out, n, ".0");
  }
  if (e > 0 && e < count && e <= 16) {
    n = append(out, n, std::string_view(digits, static_cast<std::size_t>(e)));
    out[n++] = '.';
    return append(out, n, std::string_view(digits + e, nd - static_cast<std::size_t>(e)));
  }
  if (e >= -4 && e <= 0) {
    n = append(out, n, "0.");
    for (int i = 0; i < -e; ++i) out[n++] = '0';
    return append(out, n, std::string_view(digits, nd));
  }
  out[n++] = digits[0];
  if (nd > 1) {
    out[n++] = '.';
    n = append(out, n, std::string_view(digits + 1, nd - 1));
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

Result<DxfBinaryReader> DxfBinaryReader::open(std::string bytes) {
  return open(dxf_input(std::move(bytes)));
}

Result<DxfBinaryReader> DxfBinaryReader::open(std::shared_ptr<const std::string> bytes) {
  return open(dxf_input(std::move(bytes)));
}

Result<DxfBinaryReader> DxfBinaryReader::open(std::shared_ptr<const DxfInput> input) {
  DxfBinaryReader reader(input ? std::move(input) : dxf_input(std::string()));
  if (auto ok = reader.check_start(); !ok) return std::unexpected(std::move(ok.error()));
  const std::string_view in = reader.in_;
  const auto first = static_cast<unsigned char>(in[22]);
  const auto second = static_cast<unsigned char>(in[23]);
  reader.one_byte_codes_ = first == 0 && second >= 0x20 && second <= 0x7E;
  reader.pos_ = kBinaryDxfSentinel.size();
  return reader;
}

Result<void> DxfBinaryReader::check_start() const {
  const std::string_view in = in_;
  if (in.size() < kBinaryDxfSentinel.size()) return std::unexpected(short_read());
  if (in.substr(0, kBinaryDxfSentinel.size()) != kBinaryDxfSentinel) {
    return std::unexpected(DxfError::parse("Invalid binary DXF sentinel"));
  }
  if (in.size() < kBinaryDxfSentinel.size() + 2) return std::unexpected(short_read());
  return {};
}

Result<void> DxfBinaryReader::reset() {
  pos_ = 0;
  held_.reset();
  context_ = DiagnosticContext{};
  if (auto ok = check_start(); !ok) return ok;
  pos_ = kBinaryDxfSentinel.size();
  return {};
}

Result<std::optional<std::int32_t>> DxfBinaryReader::peek_code() {
  if (!held_) {
    auto next = read_from_input();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::optional<std::int32_t>{};
    held_ = std::move(**next);
  }
  return std::optional<std::int32_t>(held_->raw_code());
}

Result<std::optional<DxfCodePair>> DxfBinaryReader::read_from_input() {
  const std::string_view in = in_;
  const std::size_t size = in.size();
  const char* data = in.data();
  context_.byte_offset = pos_;
  context_.line.reset();

  // The group code; an input that ends before or inside it ends the stream.
  std::int32_t code = 0;
  if (one_byte_codes_) {
    if (pos_ >= size) return std::optional<DxfCodePair>{};
    const auto b = static_cast<unsigned char>(data[pos_++]);
    if (b == 255) {
      if (size - pos_ < 2) {
        pos_ = size;
        return std::unexpected(short_read());
      }
      code = load_le<std::int16_t>(data + pos_);
      pos_ += 2;
    } else {
      code = b;
    }
  } else {
    if (size - pos_ < 2) {
      pos_ = size;
      return std::optional<DxfCodePair>{};
    }
    code = load_le<std::int16_t>(data + pos_);
    pos_ += 2;
  }

  auto need = [&](std::size_t n) { return size - pos_ >= n; };
  char buf[32];
  std::optional<DxfCodePair> pair;
  switch (group_code_value_type(code)) {
    case GroupCodeValueType::Bool: {
      if (!need(1)) return std::unexpected(short_read());
      const bool flag = data[pos_++] != 0;
      pair.emplace(DxfCodePair::with_value(code, flag ? "1" : "0", flag));
      break;
    }
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::Int64: {
      const GroupCodeValueType type = group_code_value_type(code);
      const std::size_t width = type == GroupCodeValueType::Int32   ? 4
                                : type == GroupCodeValueType::Int64 ? 8
                                                                    : 2;
      if (!need(width)) return std::unexpected(short_read());
      std::int64_t v = width == 2   ? load_le<std::int16_t>(data + pos_)
                       : width == 4 ? load_le<std::int32_t>(data + pos_)
                                    : load_le<std::int64_t>(data + pos_);
      pos_ += width;
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
      (void)ec;
      pair.emplace(DxfCodePair::with_value(code, std::string_view(buf, static_cast<std::size_t>(end - buf)), v));
      break;
    }
    case GroupCodeValueType::Double: {
      if (!need(8)) return std::unexpected(short_read());
      const double v = load_le<double>(data + pos_);
      pos_ += 8;
      pair.emplace(DxfCodePair::with_value(code, std::string_view(buf, format_dxf_real(v, buf)), v));
      break;
    }
    case GroupCodeValueType::BinaryChunk: {
      if (!need(1)) return std::unexpected(short_read());
      const std::size_t len = static_cast<unsigned char>(data[pos_++]);
      if (!need(len)) {
        pos_ = size;
        return std::unexpected(short_read());
      }
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string hex;
      hex.resize(len * 2);
      for (std::size_t i = 0; i < len; ++i) {
        const auto b = static_cast<unsigned char>(data[pos_ + i]);
        hex[2 * i] = kHex[b >> 4];
        hex[2 * i + 1] = kHex[b & 15];
      }
      pos_ += len;
      pair.emplace(code, hex);
      break;
    }
    case GroupCodeValueType::None:
    case GroupCodeValueType::String:
    case GroupCodeValueType::Handle: {
      // Up to a zero byte; a string that runs to the end of the input is taken as it is.
      const char* begin = data + pos_;
      const void* zero = std::memchr(begin, 0, size - pos_);
      const std::size_t len = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : size - pos_;
      pos_ += len + (zero != nullptr ? 1 : 0);
      const std::string_view raw(begin, len);
      std::string owned;
      bool is_owned = false;
      bool ascii = true, kept = true;
      for (char c : raw) {
        ascii &= static_cast<unsigned char>(c) < 0x80;
        kept &= ascii_pass_.keeps(static_cast<unsigned char>(c));
      }
      if (encoding_ && !kept) {
        owned = encoding_->decode(raw).text;
        is_owned = true;
      } else if (!encoding_ && !ascii && !is_valid_utf8(raw)) {
        owned = utf8_lossy(raw);
        is_owned = true;
      }
      const std::string_view current = is_owned ? std::string_view(owned) : raw;
      if (current.find('\\') != std::string_view::npos && has_legacy_escape(current)) {
        owned = decode_legacy_escapes(current);
        is_owned = true;
      }
      if (is_owned) {
        pair.emplace(code, owned);
      } else {
        pair.emplace(DxfCodePair::borrowing(code, raw));
      }
      break;
    }
  }
  track_record(context_, *pair);
  return pair;
}

}  // namespace draftkit::dxf
