/*
 * Implements the out-of-line parts of DwgBitReader: construction over shared or borrowed bytes,
 * error keeping, seeking and bit limits, and the slow paths the inline readers fall back to near
 * the end of the data. It also decodes the compound DWG values (BLL, DD, BE, BT, OT, MC, UMC, MS,
 * handles, CMC and ENC colours, TV and TU text). Reads check their bits with ensure_bits before
 * taking them, so a short stream records one message and yields zeros instead of reading past the
 * data. From AC1021, text can detour through the string stream found by set_position_by_flag,
 * saving and restoring the main position around each string.
 */
#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace draftkit::dwg {
namespace {

// This is the largest byte count whose bit count, 8 x n, still fits in 64 bits; larger counts are
// refused before the multiplication.
constexpr std::uint64_t kMaxByteCount = (std::uint64_t{1} << 61) - 1;

// The bit length of the data, saturated at the int64 maximum instead of overflowing when length x
// 8 would not fit.
std::int64_t bits_of(std::size_t length) noexcept {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() / 8);
  return length > kMax ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(length) * 8;
}

}  // namespace

Color color_from_cm_value(std::uint32_t v) noexcept {
  if (v == 0xC0000000u) return Color::by_layer();
  if (v == 0xC8000000u) return Color::none();
  if ((v & 0x01000000u) != 0) {
    const auto index = static_cast<std::uint8_t>(v & 0xFF);
    // For example, 0x01000005 gives index 5, and 0x01000000 gives by block.
    return index != 0 ? Color::index(index) : Color::by_block();
  }
  // In every other value, bytes 2, 1 and 0 are red, green and blue; for example, 0x00FF8000 gives
  // (255, 128, 0).
  return Color::rgb(static_cast<std::uint8_t>((v >> 16) & 0xFF),
                    static_cast<std::uint8_t>((v >> 8) & 0xFF),
                    static_cast<std::uint8_t>(v & 0xFF));
}

namespace {

// Accumulates groups of bits, lowest group first, saturating past 64 bits.
class GroupAccumulator {
 public:
  // Zero groups are skipped even at a shift of 64 or more, so trailing zero groups never saturate
  // the value.
  void add(std::uint64_t bits, unsigned shift) noexcept {
    if (bits == 0) return;
    // Saturates when the shift is 64 or more, or when shifting back does not recover the group
    // because bits fell off the top; for example, 0x7F at shift 63 loses six bits.
    if (shift >= 64 || ((bits << shift) >> shift) != bits) {
      saturated_ = true;
      return;
    }
    value_ |= bits << shift;
  }
  std::uint64_t value() const noexcept {
    return saturated_ ? std::numeric_limits<std::uint64_t>::max() : value_;
  }

 private:
  std::uint64_t value_ = 0;
  bool saturated_ = false;
};

}  // namespace

// A null SharedBytes leaves length 0, so every read fails with a truncation message.
DwgBitReader::DwgBitReader(SharedBytes data, DwgVersion family, DxfVersion release,
                           dxf::LegacyEncoding encoding)
    : family_(family), release_(release), encoding_(encoding) {
  if (data) {
    bytes_ = data->data();
    length_ = data->size();
    readable_ = length_;
    // The pointer is taken before the move; owner_ then keeps the buffer alive for bytes_.
    owner_ = std::move(data);
  }
  data_bits_ = bits_of(length_);
  // The limit starts at the end of the data; set_bit_limit may narrow it later.
  limit_ = data_bits_;
}

// readable is raised to at least the span's size, so peek can load within the span. A larger value
// lets it load 8-byte words past the record into the section behind it.
DwgBitReader::DwgBitReader(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
                           DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding,
                           std::size_t readable)
    : owner_(std::move(owner)),
      bytes_(bytes.data()),
      length_(bytes.size()),
      readable_(std::max(readable, bytes.size())),
      family_(family),
      release_(release),
      encoding_(encoding) {
  data_bits_ = bits_of(length_);
  limit_ = data_bits_;
}

void DwgBitReader::record_error(std::string message) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(message);
}

Result<void> DwgBitReader::check_error() const {
  if (!failed_) return {};
  return std::unexpected(DxfError::parse(error_));
}

void DwgBitReader::refuse(std::uint64_t bits) {
  if (failed_) return;  // the first message stays; nothing is formatted after it
  record_error(fmt::format("Truncated DWG stream at bit {}: requested {} bits, {} remain", pos_,
                           bits, remaining_bits()));
}

std::uint64_t DwgBitReader::peek_tail(unsigned n) const noexcept {
  // Near the end of what may be loaded: the bits asked for are there (the caller checked them
  // against the limit, which never lies beyond the data), only the 8-byte window is not.
  const auto byte = static_cast<std::size_t>(pos_ >> 3);
  const auto off = static_cast<unsigned>(pos_ & 7);
  std::uint64_t w = 0;
  // Builds a big-endian 8-byte window one byte at a time, with zeros past length_, so the shift
  // below matches the fast path in peek.
  for (std::size_t k = 0; k < 8; ++k) {
    w <<= 8;
    if (byte + k < length_) w |= bytes_[byte + k];
  }
  // Drops the off bits already consumed, then keeps the top n. For example, off 3 and n 5 give
  // bits 3 to 7 of the first byte.
  return (w << off) >> (64 - n);
}

bool DwgBitReader::set_position_in_bits(std::int64_t bit) {
  // Exactly data_bits_ is accepted: it is the end position, from which every read is refused.
  if (bit < 0 || bit > data_bits_) {
    record_error("DWG bit seek exceeds input data");
    return false;
  }
  pos_ = bit;
  return true;
}

bool DwgBitReader::set_bit_limit(std::int64_t bit) {
  if (bit < 0 || bit > data_bits_) {
    record_error("DWG stream boundary exceeds record data");
    return false;
  }
  limit_ = bit;
  return true;
}

std::int64_t DwgBitReader::set_position_by_flag(std::int64_t flag_bit) {
  // If this seek fails, an error is recorded, read_bit yields false, and the no-string-stream
  // branch below is taken.
  set_position_in_bits(flag_bit);
  if (!read_bit()) {
    text_pos_ = -1;
    text_end_ = flag_bit;
    // With no string stream, the position moves to the end of the data, so later reads are
    // refused.
    pos_ = data_bits_;
    return flag_bit;
  }
  // The bit was read, so 0 <= flag_bit < limit and the subtractions below cannot overflow.
  set_position_in_bits(flag_bit - 16);
  // The 16 bits just before the flag hold the size. When bit 15 is set, this word gives the low 15
  // bits and a second word before it gives the high bits.
  const auto word = static_cast<std::uint16_t>(read_raw_short());
  std::int64_t size = word;
  std::int64_t end = flag_bit - 16;
  if ((word & 0x8000) != 0) {
    set_position_in_bits(flag_bit - 32);
    const auto high = static_cast<std::uint16_t>(read_raw_short());
    // For example, word 0x8005 and high 0x0002 give (2 << 15) | 5 = 65541 bits of string data,
    // ending 32 bits before the flag.
    size = (static_cast<std::int64_t>(high) << 15) | (word & 0x7FFF);
    end = flag_bit - 32;
  }
  const std::int64_t start = end - size;
  // The string data must start at or after bit 0 and end before the size words, and the flag must
  // lie below the limit.
  if (flag_bit >= limit_ || start < 0 || end >= flag_bit) {
    record_error("Invalid DWG text-stream size");
    return 0;
  }
  text_pos_ = start;
  text_end_ = end;
  set_position_in_bits(start);
  // Reads are now bounded at the end of the string data, so a string cannot run into its size
  // words.
  set_bit_limit(end);
  return start;
}

// Uses the same coding as the inline fast path; it is reached when fewer than 18 bits remain or an
// error is held, and each branch's own read checks its bits.
std::int16_t DwgBitReader::read_bit_short_slow() {
  if (!ensure_bits(2)) return 0;
  switch (take(2)) {
    case 0:
      return read_raw_short();
    case 1:
      return read_byte();
    case 2:
      return 0;
    default:
      // Code 3 stands for 256 and takes no further bits.
      return 256;
  }
}

std::int32_t DwgBitReader::read_bit_long_slow() {
  if (!ensure_bits(2)) return 0;
  switch (take(2)) {
    case 0:
      return read_raw_long();
    case 1:
      return read_byte();
    default:
      return 0;
  }
}

double DwgBitReader::read_bit_double_slow() {
  if (!ensure_bits(2)) return 0.0;
  switch (take(2)) {
    case 0:
      return read_raw_double();
    case 1:
      return 1.0;
    default:
      return 0.0;
  }
}

// Byte k lands at bits 8k, so bytes come lowest first; for example, count 2 with bytes 0x34 and
// 0x12 gives 0x1234.
std::uint64_t DwgBitReader::read_bit_long_long() {
  if (!ensure_bits(3)) return 0;
  const auto count = static_cast<unsigned>(take(3));
  // A zero count gives 0 after taking only 3 bits. All count bytes are checked up front, so a
  // short stream takes none of them.
  if (count == 0 || !ensure_bits(8u * count)) return 0;
  std::uint64_t value = 0;
  for (unsigned k = 0; k < count; ++k) value |= take(8) << (8 * k);
  return value;
}

double DwgBitReader::read_bit_double_with_default(double default_value) {
  // A short stream yields 0.0, not the default.
  if (!ensure_bits(2)) return 0.0;
  auto bits = std::bit_cast<std::uint64_t>(default_value);
  switch (take(2)) {
    case 0:
      return default_value;
    case 1: {
      if (!ensure_bits(32)) return 0.0;
      // Code 1 replaces the low four bytes, stored little-endian, and keeps the default's high
      // four.
      bits = (bits & 0xFFFFFFFF00000000ull) | le32(static_cast<std::uint32_t>(take(32)));
      return std::bit_cast<double>(bits);
    }
    case 2: {
      if (!ensure_bits(16)) return 0.0;
      const std::uint64_t middle = le16(static_cast<std::uint32_t>(take(16)));
      if (!ensure_bits(32)) return 0.0;
      const std::uint64_t low = le32(static_cast<std::uint32_t>(take(32)));
      // Code 2 puts two stream bytes into bytes 4 and 5 and four more into the low bytes. The top
      // two bytes, which hold the sign, the exponent and the top of the mantissa, stay from the
      // default.
      bits = (bits & 0xFFFF000000000000ull) | (middle << 32) | low;
      return std::bit_cast<double>(bits);
    }
    default:
      // Code 3 is a full raw double, and the default is not used.
      return read_raw_double();
  }
}

Vector3 DwgBitReader::read_bit_extrusion() {
  // From AC1015, a leading 1 bit means (0, 0, 1) with no doubles stored; earlier releases always
  // store three BDs.
  if (release_ >= DxfVersion::AC1015 && read_bit()) return Vector3::unit_z();
  return read_3bit_double();
}

double DwgBitReader::read_bit_thickness() {
  // From AC1015, a leading 1 bit means zero thickness with no BD stored.
  if (release_ >= DxfVersion::AC1015 && read_bit()) return 0.0;
  return read_bit_double();
}

std::uint16_t DwgBitReader::read_object_type() {
  if (release_ < DxfVersion::AC1024) return static_cast<std::uint16_t>(read_bit_short());
  // From AC1024, the 2-bit code works as follows: 0 is one byte, 1 is one byte plus 0x1F0, and 2
  // or 3 is a low then a high byte. For example, code 1 with byte 0x10 gives 0x200.
  const std::uint8_t code = read_2bits();
  const std::uint16_t low = read_byte();
  // A failed read gives 0 here rather than a value built from zeroed bytes.
  if (failed_) return 0;
  switch (code) {
    case 0:
      return low;
    case 1:
      return static_cast<std::uint16_t>(low + 0x1F0);
    default: {
      const std::uint16_t high = read_byte();
      return failed_ ? std::uint16_t{0} : static_cast<std::uint16_t>((high << 8) | low);
    }
  }
}

std::int64_t DwgBitReader::read_modular_char() {
  GroupAccumulator acc;
  bool negative = false;
  for (unsigned k = 0; k < 10; ++k) {
    const std::uint8_t b = read_byte();
    if (failed_) return 0;
    // Only the first nine bytes may continue, so at most ten bytes are taken; the tenth is always
    // treated as the last.
    if ((b & 0x80) != 0 && k < 9) {
      acc.add(b & 0x7F, 7 * k);
      continue;
    }
    // The last byte gives 6 data bits, and 0x40 is the sign. For example, bytes 0x82 and 0x41 give
    // 2 + (1 << 7) = 130, negated to -130.
    negative = (b & 0x40) != 0;
    acc.add(b & 0x3F, 7 * k);
    break;
  }
  const std::uint64_t v = acc.value();
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A saturated or too-large magnitude clamps to the int64 extreme of its sign.
  if (v > kMax) {
    return negative ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
  }
  const auto magnitude = static_cast<std::int64_t>(v);
  return negative ? -magnitude : magnitude;
}

std::uint64_t DwgBitReader::read_unsigned_modular_char() {
  GroupAccumulator acc;
  for (unsigned k = 0; k < 10; ++k) {
    const std::uint8_t b = read_byte();
    if (failed_) return 0;
    // All 7 bits count in every byte, the last one included; for example, 0xE5, 0x8E and 0x26 give
    // 0x65 + (0x0E << 7) + (0x26 << 14) = 624485.
    acc.add(b & 0x7F, 7 * k);
    if ((b & 0x80) == 0) break;
  }
  return acc.value();
}

std::uint64_t DwgBitReader::read_modular_short() {
  GroupAccumulator acc;
  for (unsigned k = 0; k < 5; ++k) {
    // Each word is a little-endian raw short; for example, 0x8001 then 0x0002 give 1 + (2 << 15) =
    // 65537.
    const auto w = static_cast<std::uint16_t>(read_raw_short());
    if (failed_) return 0;
    acc.add(w & 0x7FFF, 15 * k);
    if ((w & 0x8000) == 0) break;
  }
  return acc.value();
}

void DwgBitReader::fill_raw_bytes(std::uint8_t* buffer, std::size_t n) {
  // This is checked before ensure_bits, so 8 x n cannot overflow.
  if (n > kMaxByteCount) {
    record_error("DWG byte length overflows stream bounds");
    return;  // no buffer of that size exists to be cleared
  }
  if (!ensure_bits(8 * static_cast<std::uint64_t>(n))) {
    // A short stream leaves the whole buffer zeroed and the position unmoved.
    if (buffer != nullptr) std::memset(buffer, 0, n);
    return;
  }
  // Returns before memcpy, because an empty request may come with a null buffer.
  if (n == 0) return;
  const auto byte = static_cast<std::size_t>(pos_ >> 3);
  const auto off = static_cast<unsigned>(pos_ & 7);
  if (off == 0) {
    std::memcpy(buffer, bytes_ + byte, n);
  } else {
    // The last output byte takes its low bits from byte + n, which the bit check guarantees.
    std::size_t k = 0;
    // Produces eight output bytes per step while the ninth source byte lies inside the data; the
    // byte loop below finishes the rest.
    for (; k + 8 <= n && byte + k + 9 <= length_; k += 8) {
      std::uint64_t w;
      std::memcpy(&w, bytes_ + byte + k, 8);
      if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
      // Shifting the big-endian word left by off and adding the top bits of the next byte realigns
      // the eight bytes; the byteswaps convert to and from native order.
      w = (w << off) | (bytes_[byte + k + 8] >> (8 - off));
      if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
      std::memcpy(buffer + k, &w, 8);
    }
    for (; k < n; ++k) {
      // For example, with off 3, output byte k is the low 5 bits of byte k followed by the high 3
      // bits of byte k + 1.
      buffer[k] = static_cast<std::uint8_t>((bytes_[byte + k] << off) |
                                            (bytes_[byte + k + 1] >> (8 - off)));
    }
  }
  pos_ += static_cast<std::int64_t>(8 * n);
}

std::vector<std::uint8_t> DwgBitReader::read_bytes(std::uint64_t n) {
  if (n > kMaxByteCount) {
    record_error("DWG byte length overflows stream bounds");
    return {};
  }
  // A short stream gives an empty list with the error recorded, not n zeros.
  if (!ensure_bits(8 * n)) return {};
  // The check above bounds n by the data length, so the allocation is safe.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  fill_raw_bytes(out.data(), out.size());
  return out;
}

std::uint64_t DwgBitReader::read_handle_value(std::uint64_t n) {
  if (n > 8) {
    record_error("DWG handle exceeds 64 bits");
    return 0;
  }
  if (n == 0 || !ensure_bits(8 * n)) return 0;
  // Most significant byte first is exactly the order in which the bits come.
  if (n <= 7) return take(static_cast<unsigned>(8 * n));
  // Eight bytes would exceed the 57 bits peek can return, so they are taken as two 32-bit halves.
  const std::uint64_t high = take(32);
  return (high << 32) | take(32);
}

// Uses the same decoding as the inline path; it is reached when the counter exceeds 7 or the bytes
// are short, and read_handle_value then records the error.
HandleReference DwgBitReader::read_handle_reference_slow(Handle base) {
  const std::uint8_t head = read_byte();
  if (failed_) return {};
  const auto code = static_cast<std::uint8_t>(head >> 4);
  const unsigned counter = head & 0x0F;
  HandleReference ref;
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      ref.handle = Handle(read_handle_value(counter));
      // Code 1 is kept as 0, matching the fast path.
      ref.code = code == 1 ? 0 : code;
      break;
    case 6:
      ref.handle = Handle(base.value + 1);
      break;
    case 8:
      ref.handle = Handle(base.value - 1);
      break;
    case 10:
      ref.handle = Handle(base.value + read_handle_value(counter));
      break;
    case 12:
      ref.handle = Handle(base.value - read_handle_value(counter));
      break;
    // Other codes give a null handle with code 0 and take no counter bytes.
    default:
      break;
  }
  // A failed counter read discards the partly built reference.
  if (failed_) return {};
  return ref;
}

Color DwgBitReader::read_cm_color() {
  // Before AC1018, the colour is only a BS index.
  if (release_ < DxfVersion::AC1018) return Color::from_index(read_bit_short());
  read_bit_short();  // the colour index, superseded by the value
  const auto value = static_cast<std::uint32_t>(read_bit_long());
  const std::uint8_t flags = read_byte();
  // Flag bits 0 and 1 announce two texts, which are read only to move past them.
  if ((flags & 0x01) != 0) read_variable_text();
  if ((flags & 0x02) != 0) read_variable_text();
  if (failed_) return Color{};
  return color_from_cm_value(value);
}

EnColor DwgBitReader::read_en_color() {
  EnColor result;
  if (release_ < DxfVersion::AC1018) {
    result.color = Color::from_index(read_bit_short());
    return result;
  }
  const auto n = static_cast<std::uint16_t>(read_bit_short());
  if (failed_) return {};
  // A zero word means by block, and no further fields follow.
  if (n == 0) {
    result.color = Color::by_block();
    return result;
  }
  // The low 12 bits are the index; 0x4000 marks a colour handle in the handle stream, 0x8000 a BL
  // colour value, and 0x2000 a BL transparency.
  const auto low = static_cast<std::int16_t>(n & 0x0FFF);
  if ((n & 0x4000) != 0) {
    result.color = Color::from_index(low);
    result.has_color_handle = true;
  } else if ((n & 0x8000) != 0) {
    const auto v = static_cast<std::uint32_t>(read_bit_long());
    if (v == 0xC0000000u) {
      result.color = Color::by_layer();
    } else if ((v & 0x01000000u) != 0) {
      result.color = Color::from_index(static_cast<std::int16_t>(v & 0xFF));
    } else {
      result.color = Color::rgb(static_cast<std::uint8_t>((v >> 16) & 0xFF),
                                static_cast<std::uint8_t>((v >> 8) & 0xFF),
                                static_cast<std::uint8_t>(v & 0xFF));
    }
  } else {
    result.color = Color::from_index(low);
  }
  if ((n & 0x2000) != 0) {
    const auto t = static_cast<std::uint32_t>(read_bit_long());
    // Kind 1 means by block; kinds other than 1, 2 and 3 leave the default transparency.
    const std::uint32_t kind = t >> 24;
    if (kind == 1) {
      result.transparency = Transparency{TransparencyKind::ByBlock, 1};
    } else if (kind == 2 || kind == 3) {
      // For example, alpha 0x40 gives an amount of 255 - 64 = 191.
      result.transparency = Transparency::amount(static_cast<std::uint8_t>(255u - (t & 0xFF)));
    }
  }
  if (failed_) return {};
  return result;
}

std::string DwgBitReader::decode_tv(std::span<const std::uint8_t> bytes) const {
  std::string text = encoding_.decode(bytes).text;
  std::erase(text, '\0');
  return dxf::decode_legacy_escapes_owned(std::move(text));
}

std::string DwgBitReader::read_text_bytes() {
  const std::int16_t length = read_bit_short();
  // A zero or negative length reads no bytes and gives empty text.
  if (length <= 0) return {};
  const auto n = static_cast<std::size_t>(length);
  if (!ensure_bits(8 * n)) return {};
  // At a byte boundary, the bytes are decoded in place. Otherwise they are copied realigned into a
  // 256-byte stack buffer, or into a heap buffer when longer.
  if ((pos_ & 7) == 0) {
    const std::span<const std::uint8_t> view(bytes_ + (pos_ >> 3), n);
    pos_ += static_cast<std::int64_t>(8 * n);
    return decode_tv(view);
  }
  std::array<std::uint8_t, 256> small;
  std::vector<std::uint8_t> large;
  std::uint8_t* buffer = small.data();
  if (n > small.size()) {
    large.resize(n);
    buffer = large.data();
  }
  fill_raw_bytes(buffer, n);
  return decode_tv({buffer, n});
}

std::string DwgBitReader::read_tu_here() {
  const std::int16_t length = read_bit_short();
  if (length <= 0) return {};
  // The BS length counts 16-bit units, so, for example, length 3 reads 6 bytes.
  const auto n = 2 * static_cast<std::size_t>(length & 0x7FFF);
  if (!ensure_bits(8 * n)) return {};
  std::string text;
  if ((pos_ & 7) == 0) {
    text = dxf::utf16le_to_utf8({bytes_ + (pos_ >> 3), n}, true);
    pos_ += static_cast<std::int64_t>(8 * n);
  } else {
    std::vector<std::uint8_t> buffer(n);
    fill_raw_bytes(buffer.data(), n);
    text = dxf::utf16le_to_utf8(buffer, true);
  }
  return dxf::decode_legacy_escapes_owned(std::move(text));
}

std::string DwgBitReader::read_unicode_text() {
  return read_tu_here();
}

std::string DwgBitReader::read_variable_text() {
  if (release_ < DxfVersion::AC1021) return read_text_bytes();
  // From AC1021, a record without a string stream reads TU in place.
  if (text_pos_ < 0) return read_tu_here();
  // The string is read at text_pos_, which then advances past it, and the main position is
  // restored, so main fields and string fields can interleave.
  const std::int64_t saved = pos_;
  if (!set_position_in_bits(text_pos_)) return {};
  std::string text = read_tu_here();
  text_pos_ = pos_;
  pos_ = saved;
  return text;
}

// Uses the same save, read, advance and restore steps as read_variable_text, for a single bit.
bool DwgBitReader::read_text_stream_bit() {
  if (text_pos_ < 0) return false;
  const std::int64_t saved = pos_;
  if (!set_position_in_bits(text_pos_)) return false;
  const bool bit = read_bit();
  text_pos_ = pos_;
  pos_ = saved;
  return bit;
}

std::string DwgBitReader::decode_legacy_text(const dxf::LegacyEncoding& encoding,
                                             std::span<const std::uint8_t> bytes) {
  return dxf::decode_legacy_escapes_owned(encoding.decode(bytes).text);
}

}  // namespace draftkit::dwg
