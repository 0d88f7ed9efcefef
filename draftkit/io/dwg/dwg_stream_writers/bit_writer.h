// The writer of DWG bit codes: the mirror image of `DwgBitReader`.
//
// Values are packed most significant bit first into a growing byte buffer; every value written
// here reads back unchanged through the bit reader (BD -0.0 reads back as +0.0). Writes cannot
// fail.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg {

class DwgBitWriter {
 public:
  DwgBitWriter(DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding = {});

  DwgVersion family() const noexcept { return family_; }
  DxfVersion release() const noexcept { return release_; }
  const dxf::LegacyEncoding& encoding() const noexcept { return encoding_; }

  // Bits written so far: the completed bytes and the used bits of the pending byte.
  std::uint64_t bit_length() const noexcept { return position_ * 8 + shift_; }
  // How many bits of the pending byte are used (0 to 7).
  unsigned shift() const noexcept { return shift_; }
  // The completed bytes only.
  const std::vector<std::uint8_t>& buffer() const noexcept { return buffer_; }

  // B
  void write_bit(bool bit);
  // BB, high bit first; only the low two bits of `code` are used.
  void write_2bits(std::uint8_t code);
  // RC
  void write_byte(std::uint8_t value);
  // Raw bytes, each as 8 bits.
  void write_bytes(std::span<const std::uint8_t> bytes);
  // BS: 0 as 10, 256 as 11, 1..255 as 01 and a byte, anything else as 00 and two bytes LE.
  void write_bit_short(std::uint16_t value);
  // OT: a record's type code as the writer's release stores it, a BS before AC1024; from it two
  // bits that say how it is stored (a byte, a byte above 0x1F0, or two bytes LE) and those bytes.
  void write_object_type(std::uint16_t type);
  // BL: 0 as 10, 1..255 as 01 and a byte, anything else (negatives too) as 00 and four bytes LE.
  void write_bit_long(std::uint32_t value);
  // BLL: the count of significant bytes as three bits, then those bytes LE. A value of 2^56 or
  // more has 8 significant bytes, which three bits cannot hold: the count's low bits (0) are
  // written, then all 8 bytes; the reader cannot read such a value back.
  void write_bit_long_long(std::uint64_t value);
  // BD: +-0.0 as 10, 1.0 as 01, anything else (NaN too) as 00 and the eight bytes LE.
  void write_bit_double(double value);
  // RD: the eight bytes of the double, little-endian.
  void write_raw_double(double value);
  // 2RD
  void write_2raw_double(Vector2 value);
  // 3BD
  void write_3bit_double(Vector3 value);
  // H: a byte of (code << 4 | significant byte count), then those bytes most significant first.
  void write_handle(std::uint8_t code, std::uint64_t value);

  // Completes the pending byte (unused low bits 0) when bits are pending.
  void flush();
  // The buffer with the pending byte completed; the writer stays as it is.
  std::vector<std::uint8_t> to_bytes_snapshot() const;

 private:
  void complete_byte();

  std::vector<std::uint8_t> buffer_;
  dxf::LegacyEncoding encoding_;
  std::uint64_t position_ = 0;  // index of the next completed byte
  DwgVersion family_;
  DxfVersion release_;
  unsigned shift_ = 0;
  std::uint8_t pending_ = 0;
};

}  // namespace draftkit::dwg
