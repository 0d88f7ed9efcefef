#include "draftkit/io/dxf/reader/binary_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "draftkit/text/group_code_value.h"
#include "draftkit/types/utf8.h"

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

// Where a string value ends (its zero byte, or the end of the input) and whether it holds a byte
// above 0x7F or a backslash, the two things that call for decoding.
struct ScannedString {
  const char* end;
  bool high;
  bool backslash;
};

// Eight bytes at a time while eight are left: a byte at a time, this scan was most of the binary
// stream's own work on the short names and handles that most string values are.
ScannedString scan_string(const char* p, const char* const end) noexcept {
  constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
  constexpr std::uint64_t kHighs = 0x8080'8080'8080'8080ULL;
  constexpr std::uint64_t kBackslashes = kOnes * static_cast<unsigned char>('\\');
  // The lowest zero byte of `w` is the lowest byte flagged here (bytes above it may be flagged
  // wrongly, which only the first flag's position is used for).
  const auto zero_bytes = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
  std::uint64_t high = 0;
  bool backslash = false;
  while (std::endian::native == std::endian::little && end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (const std::uint64_t zeros = zero_bytes(w); zeros != 0) {
      const int before = std::countr_zero(zeros) / 8;  // bytes before the terminator
      // The bytes past the terminator set to all ones: no backslash among them, and their high
      // bits are dropped below.
      const std::uint64_t kept = before == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * before);
      high |= w & kept;
      backslash |= zero_bytes((w ^ kBackslashes) | ~kept) != 0;
      return {p + before, (high & kHighs) != 0, backslash};
    }
    high |= w;
    backslash |= zero_bytes(w ^ kBackslashes) != 0;
    p += 8;
  }
  for (; p < end && *p != 0; ++p) {
    high |= static_cast<unsigned char>(*p);
    backslash |= *p == '\\';
  }
  return {p, (high & kHighs) != 0, backslash};
}

}  // namespace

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
  next_passed_ = kInputPassedStep;
  held_.reset();
  pair_offset_.reset();
  track_ = RecordTrack{};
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

void DxfBinaryReader::note_passed() noexcept {
  input_->passed(pos_);
  next_passed_ = pos_ + kInputPassedStep;
}

Result<std::optional<DxfCodePair>> DxfBinaryReader::read_from_input() {
  using Out = Result<std::optional<DxfCodePair>>;
  const std::string_view in = in_;
  const std::size_t size = in.size();
  const char* data = in.data();
  if (pos_ >= next_passed_) [[unlikely]] note_passed();
  pair_offset_ = pos_;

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

  // Every path returns a freshly built result, so the pair is built where the caller receives it.
  // Numbers and flags are never record names or handles, so only strings are
  // tracked.
  auto need = [&](std::size_t n) { return size - pos_ >= n; };
  const GroupCodeValueType type = group_code_value_type(code);
  switch (type) {
    case GroupCodeValueType::Bool: {
      if (!need(1)) return std::unexpected(short_read());
      const bool flag = data[pos_++] != 0;
      return Out(std::in_place, std::in_place, kNumberText, code, flag);
    }
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::Int64: {
      const std::size_t width = type == GroupCodeValueType::Int32   ? 4
                                : type == GroupCodeValueType::Int64 ? 8
                                                                    : 2;
      if (!need(width)) return std::unexpected(short_read());
      const std::int64_t v = width == 2   ? load_le<std::int16_t>(data + pos_)
                             : width == 4 ? load_le<std::int32_t>(data + pos_)
                                          : load_le<std::int64_t>(data + pos_);
      pos_ += width;
      return Out(std::in_place, std::in_place, kNumberText, code, v);
    }
    case GroupCodeValueType::Double: {
      if (!need(8)) return std::unexpected(short_read());
      const double v = load_le<double>(data + pos_);
      pos_ += 8;
      return Out(std::in_place, std::in_place, kNumberText, code, v);
    }
    case GroupCodeValueType::BinaryChunk: {
      if (!need(1)) return std::unexpected(short_read());
      const std::size_t len = static_cast<unsigned char>(data[pos_++]);
      if (!need(len)) {
        pos_ = size;
        return std::unexpected(short_read());
      }
      static constexpr char kHex[] = "0123456789ABCDEF";
      char hex[2 * 255];
      for (std::size_t i = 0; i < len; ++i) {
        const auto b = static_cast<unsigned char>(data[pos_ + i]);
        hex[2 * i] = kHex[b >> 4];
        hex[2 * i + 1] = kHex[b & 15];
      }
      pos_ += len;
      return Out(std::in_place, std::in_place, code, std::string_view(hex, 2 * len));
    }
    case GroupCodeValueType::None:
    case GroupCodeValueType::String:
    case GroupCodeValueType::Handle:
      break;
  }

  // A string: up to a zero byte; a string that runs to the end of the input is taken as it is.
  // One pass finds its end and whether it needs any decoding (strings are mostly short names).
  const char* const begin = data + pos_;
  const char* const end = data + size;
  const ScannedString scanned = scan_string(begin, end);
  const char* const p = scanned.end;
  const bool backslash = scanned.backslash;
  const std::string_view raw(begin, static_cast<std::size_t>(p - begin));
  pos_ = static_cast<std::size_t>(p - data) + (p < end ? 1 : 0);
  const bool ascii = !scanned.high;
  bool convert = false;
  if (encoding_) {
    convert = !ascii;
    if (!convert && !ascii_pass_.keeps_all()) {
      for (char c : raw) convert |= !ascii_pass_.keeps(static_cast<unsigned char>(c));
    }
  } else {
    convert = !ascii && !is_valid_utf8(raw);
  }
  if (!convert && !(backslash && has_legacy_escape(raw))) {
    track_.track(code, raw, true);
    return Out(std::in_place, std::in_place, kBorrowText, code, raw, std::monostate{});
  }
  return decode_string(code, raw, convert);
}

// A string that needs converting (a legacy encoding, or bytes that are not UTF-8) or holds
// "\U+" / "\M+" escapes. Kept out of the hot path.
[[gnu::noinline]] Result<std::optional<DxfCodePair>> DxfBinaryReader::decode_string(std::int32_t code,
                                                                                 std::string_view raw,
                                                                                 bool convert) {
  std::string owned;
  if (convert) owned = encoding_ ? encoding_->decode(raw).text : utf8_lossy(raw);
  const std::string_view current = convert ? std::string_view(owned) : raw;
  if (current.find('\\') != std::string_view::npos && has_legacy_escape(current)) {
    owned = decode_legacy_escapes(current);
  }
  track_.track(code, owned, false);
  return Result<std::optional<DxfCodePair>>(std::in_place, std::in_place, code, std::string_view(owned));
}

}  // namespace draftkit::dxf
