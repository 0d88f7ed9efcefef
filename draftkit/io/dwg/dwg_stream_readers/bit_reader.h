// The bit-level reader of DWG streams: the innermost loop of DWG reading.
//
// A read never fails. When the data is short a read yields zero (0, 0.0, an empty text or list)
// and leaves the position where it was; the first problem is kept as a message and every later
// read yields zero too, so a record reader reads all its fields and asks `check_error` once.
// Bits are taken most significant first; multi-byte raw values are little-endian, each byte taken
// from the next 8 bits wherever the position stands.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/transparency.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg {

using ByteBuffer = std::vector<std::uint8_t>;
// Section and record bytes are immutable once read and shared by every reader over them.
using SharedBytes = std::shared_ptr<const ByteBuffer>;

// The result of an ENC colour.
struct EnColor {
  Color color;
  Transparency transparency;      // by layer unless the record carries one
  bool has_color_handle = false;  // a colour handle follows in the handle stream

  friend bool operator==(const EnColor&, const EnColor&) = default;
};

// A handle reference as stored: the reference code (high nibble of the first byte) and the
// handle it resolves to.
struct HandleReference {
  Handle handle;
  std::uint8_t code = 0;

  friend bool operator==(const HandleReference&, const HandleReference&) = default;
};

// The colour of a CMC colour value (AC1018 and later): 0xC0000000 by layer, 0xC8000000 none,
// bit 24 an index (0 meaning by block), anything else a true colour.
Color color_from_cm_value(std::uint32_t value) noexcept;

class DwgBitReader {
 public:
  // A reader over no data: every read yields zero with a truncation message.
  DwgBitReader() = default;
  DwgBitReader(SharedBytes data, DwgVersion family, DxfVersion release,
               dxf::LegacyEncoding encoding = {});
  // A reader over `bytes`, which `owner` keeps alive (a record inside a larger section buffer).
  // `readable` is how many bytes from the start of `bytes` may be loaded (at least its size; a
  // record's section goes on after it): the reader loads whole 8-byte words wherever they lie
  // within it, and never yields a bit beyond `bytes`.
  DwgBitReader(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
               DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding = {},
               std::size_t readable = 0);

  // ---- State ------------------------------------------------------------------------------------

  std::size_t length() const noexcept { return length_; }
  std::span<const std::uint8_t> bytes() const noexcept { return {bytes_, length_}; }
  DwgVersion family() const noexcept { return family_; }
  DxfVersion release() const noexcept { return release_; }
  const dxf::LegacyEncoding& encoding() const noexcept { return encoding_; }
  void set_encoding(const dxf::LegacyEncoding& e) noexcept { encoding_ = e; }

  std::int64_t position_in_bits() const noexcept { return pos_; }
  std::int64_t bit_limit() const noexcept { return limit_; }
  std::int64_t data_bits() const noexcept { return data_bits_; }
  // Bits between the position and the bit limit, never below 0.
  std::int64_t remaining_bits() const noexcept { return limit_ > pos_ ? limit_ - pos_ : 0; }
  std::int64_t string_stream_position() const noexcept { return text_pos_; }
  std::int64_t string_stream_end() const noexcept { return text_end_; }

  bool has_error() const noexcept { return failed_; }
  // The first message, empty while the reader is sound.
  const std::string& error_message() const noexcept { return error_; }
  // Keeps `message` unless a message is already held.
  void record_error(std::string message);
  // Success, or DxfError::Parse with the first message.
  Result<void> check_error() const;

  // ---- Positioning
  // --------------------------------------------------------------------------------

  // True when no error is held and `bits` remain; otherwise records the truncation message.
  bool ensure_bits(std::uint64_t bits) {
    if (!failed_ && static_cast<std::uint64_t>(remaining_bits()) >= bits) [[likely]]
      return true;
    refuse(bits);
    return false;
  }
  // Seek to 0..8 x length (the data, not the bit limit); otherwise records
  // "DWG bit seek exceeds input data" and stays.
  bool set_position_in_bits(std::int64_t bit);
  // Reads are refused from `bit` on; 0..8 x length, else "DWG stream boundary exceeds record
  // data" and the limit stays.
  bool set_bit_limit(std::int64_t bit);
  // Locates the string stream of an AC1021-or-later record from the position of its last bit
  // (the handle-stream start minus 1); returns the start of the string data, `flag_bit` when the
  // record has none, 0 when the stored size is invalid.
  std::int64_t set_position_by_flag(std::int64_t flag_bit);

  // ---- Primitive values
  // ---------------------------------------------------------------------------

  // B
  bool read_bit() {
    if (!ensure_bits(1)) return false;
    return take_bit() != 0;
  }
  // BB, first bit more significant.
  std::uint8_t read_2bits() {
    if (!ensure_bits(2)) return 0;
    return static_cast<std::uint8_t>(take(2));
  }
  // 3B as the record readers use it: up to three bits, stopping after the first 0.
  std::uint8_t read_3bits() {
    std::uint8_t v = 0;
    for (int k = 0; k < 3; ++k) {
      const bool b = read_bit();
      v = static_cast<std::uint8_t>((v << 1) | (b ? 1 : 0));
      if (!b) break;
    }
    return v;
  }
  // RC
  std::uint8_t read_byte() {
    if (!ensure_bits(8)) return 0;
    return static_cast<std::uint8_t>(take(8));
  }
  // RS
  std::int16_t read_raw_short() {
    if (!ensure_bits(16)) return 0;
    return static_cast<std::int16_t>(le16(take(16)));
  }
  // RL
  std::int32_t read_raw_long() {
    if (!ensure_bits(32)) return 0;
    return static_cast<std::int32_t>(le32(take(32)));
  }
  // RD
  double read_raw_double() {
    if (!ensure_bits(64)) return 0.0;
    return std::bit_cast<double>(take64_le());
  }
  // 2RD
  Vector2 read_2raw_double() {
    const double x = read_raw_double();
    return {x, read_raw_double()};
  }

  // BS: code 00 RS, 01 one unsigned byte, 10 zero, 11 256.
  std::int16_t read_bit_short() {
    if (!failed_ && remaining_bits() >= 18) [[likely]] {
      const auto w = static_cast<std::uint32_t>(peek(18));
      switch (w >> 16) {
        case 0:
          pos_ += 18;
          return static_cast<std::int16_t>(le16(w & 0xFFFF));
        case 1:
          pos_ += 10;
          return static_cast<std::int16_t>((w >> 8) & 0xFF);
        case 2:
          pos_ += 2;
          return 0;
        default:
          pos_ += 2;
          return 256;
      }
    }
    return read_bit_short_slow();
  }
  // BL: code 00 RL, 01 one unsigned byte, 10 and 11 zero.
  std::int32_t read_bit_long() {
    if (!failed_ && remaining_bits() >= 34) [[likely]] {
      const std::uint64_t w = peek(34);
      switch (w >> 32) {
        case 0:
          pos_ += 34;
          return static_cast<std::int32_t>(le32(static_cast<std::uint32_t>(w)));
        case 1:
          pos_ += 10;
          return static_cast<std::int32_t>((w >> 24) & 0xFF);
        default:
          pos_ += 2;
          return 0;
      }
    }
    return read_bit_long_slow();
  }
  // BLL: a 3-bit byte count, then that many bytes, little-endian.
  std::uint64_t read_bit_long_long();
  // BD: code 00 RD, 01 1.0, 10 and 11 0.0.
  double read_bit_double() {
    if (!failed_ && remaining_bits() >= 66) [[likely]] {
      const auto code = static_cast<unsigned>(peek(2));
      pos_ += 2;
      if (code == 0) return std::bit_cast<double>(take64_le());
      return code == 1 ? 1.0 : 0.0;
    }
    return read_bit_double_slow();
  }
  // 2BD
  Vector2 read_2bit_double() {
    const double x = read_bit_double();
    return {x, read_bit_double()};
  }
  // 3BD
  Vector3 read_3bit_double() {
    const double x = read_bit_double();
    const double y = read_bit_double();
    return {x, y, read_bit_double()};
  }
  // DD: a double stored as the bytes that differ from `default_value`.
  double read_bit_double_with_default(double default_value);
  // BE
  Vector3 read_bit_extrusion();
  // BT
  double read_bit_thickness();
  // OT
  std::uint16_t read_object_type();
  // MC: modular char, 7 data bits per byte (lowest group first) with the high bit as
  // continuation; in the last byte bit 0x40 is the sign. At most 10 bytes are taken; values
  // beyond 64 bits saturate.
  std::int64_t read_modular_char();
  // UMC: the unsigned form of MC (7 data bits in the last byte too).
  std::uint64_t read_unsigned_modular_char();
  // MS: modular short, 15 data bits per little-endian 16-bit word (lowest group first) with
  // bit 15 as continuation; at most 5 words, saturating.
  std::uint64_t read_modular_short();

  // `n` bytes as a new list; empty when they are not there.
  std::vector<std::uint8_t> read_bytes(std::uint64_t n);
  // The raw-byte copy behind RS, RL, RD and `read_bytes`: zeros when the bytes are not there.
  void fill_raw_bytes(std::uint8_t* buffer, std::size_t n);
  // `n` counter bytes of a handle, most significant first.
  std::uint64_t read_handle_value(std::uint64_t n);
  // H relative to `base`: one byte (code, counter length) then the counter bytes the code uses.
  HandleReference read_handle_reference(Handle base) {
    // Handles close most records, so the check is against the bytes this reference takes, not a
    // fixed window.
    if (!failed_ && remaining_bits() >= 8) [[likely]] {
      const auto head = static_cast<unsigned>(peek(8));
      const unsigned code = head >> 4;
      const unsigned counter = head & 0x0F;
      if (counter <= 7 && remaining_bits() >= 8 + 8 * static_cast<std::int64_t>(counter)) {
        // Every byte the slowest case needs is there: no check can fail below.
        pos_ += 8;
        switch (code) {
          case 0:
          case 2:
          case 3:
          case 4:
          case 5:
            return {Handle(counter != 0 ? take(8 * counter) : 0), static_cast<std::uint8_t>(code)};
          case 1:
            return {Handle(counter != 0 ? take(8 * counter) : 0), 0};
          case 6:
            return {Handle(base.value + 1), 0};
          case 8:
            return {Handle(base.value - 1), 0};
          case 10:
            return {Handle(base.value + (counter != 0 ? take(8 * counter) : 0)), 0};
          case 12:
            return {Handle(base.value - (counter != 0 ? take(8 * counter) : 0)), 0};
          default:
            return {};
        }
      }
    }
    return read_handle_reference_slow(base);
  }

  // CMC
  Color read_cm_color();
  // ENC
  EnColor read_en_color();
  // TV before AC1021, TU from AC1021 (through the string stream when there is one).
  std::string read_variable_text();
  // TV whatever the release: a BS length and that many code-page bytes.
  std::string read_text_bytes();
  // TU whatever the release and wherever the position stands.
  std::string read_unicode_text();
  // One bit of the string stream; false when the reader has none.
  bool read_text_stream_bit();

  // Raw text bytes decoded with a code page, then "\M+" and "\U+" escapes.
  static std::string decode_legacy_text(const dxf::LegacyEncoding& encoding,
                                        std::span<const std::uint8_t> bytes);

 private:
  // The next `n` (1..57) bits, most significant first, without moving. Caller checked the bits.
  std::uint64_t peek(unsigned n) const noexcept {
    const auto byte = static_cast<std::size_t>(pos_ >> 3);
    const auto off = static_cast<unsigned>(pos_ & 7);
    if (byte + 8 <= readable_) [[likely]] {
      std::uint64_t w;
      std::memcpy(&w, bytes_ + byte, 8);
      if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
      return (w << off) >> (64 - n);
    }
    return peek_tail(n);
  }
  std::uint64_t take(unsigned n) noexcept {
    const std::uint64_t v = peek(n);
    pos_ += n;
    return v;
  }
  unsigned take_bit() noexcept {
    const auto byte = static_cast<std::size_t>(pos_ >> 3);
    const auto off = static_cast<unsigned>(pos_ & 7);
    ++pos_;
    return (bytes_[byte] >> (7 - off)) & 1u;
  }
  // Eight bytes as a little-endian value; caller checked 64 bits.
  std::uint64_t take64_le() noexcept {
    const std::uint64_t hi = take(32);
    const std::uint64_t lo = take(32);
    return std::byteswap((hi << 32) | lo);
  }
  static constexpr std::uint16_t le16(std::uint32_t be) noexcept {
    return static_cast<std::uint16_t>(((be & 0xFF) << 8) | ((be >> 8) & 0xFF));
  }
  static constexpr std::uint32_t le32(std::uint32_t be) noexcept { return std::byteswap(be); }

  std::uint64_t peek_tail(unsigned n) const noexcept;
  [[gnu::cold]] void refuse(std::uint64_t bits);
  std::int16_t read_bit_short_slow();
  std::int32_t read_bit_long_slow();
  double read_bit_double_slow();
  HandleReference read_handle_reference_slow(Handle base);
  std::string read_tu_here();
  std::string decode_tv(std::span<const std::uint8_t> bytes) const;

  std::shared_ptr<const void> owner_;
  const std::uint8_t* bytes_ = nullptr;
  std::size_t length_ = 0;
  std::size_t readable_ = 0;  // bytes that may be loaded from bytes_, at least length_
  std::int64_t data_bits_ = 0;  // 8 x length, saturated
  std::int64_t pos_ = 0;
  std::int64_t limit_ = 0;
  std::int64_t text_pos_ = -1;
  std::int64_t text_end_ = -1;
  bool failed_ = false;
  std::string error_;
  DwgVersion family_ = DwgVersion::AC15;
  DxfVersion release_ = DxfVersion::AC1015;
  dxf::LegacyEncoding encoding_;
};

}  // namespace draftkit::dwg
