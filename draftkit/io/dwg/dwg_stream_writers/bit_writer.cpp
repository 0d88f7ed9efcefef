/*
 * Packs DWG bit codes most significant bit first. `pending_` collects the current byte, `shift_`
 * counts its used bits, and `complete_byte` stores it at `position_` and starts a new one. Every
 * typed writer reduces to `write_bit`, `write_2bits` and `write_byte`, so those three keep the
 * pending state consistent for all of them. `flush` finishes a part-filled byte in place, while
 * `to_bytes_snapshot` produces the same bytes from a copy and leaves the writer unchanged.
 */
#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"

#include <bit>

namespace draftkit::dwg {
namespace {

// 0 for 0, else the smallest n with value < 256^n.
unsigned significant_bytes(std::uint64_t value) noexcept {
  // This is bit_width rounded up to whole bytes: 255 has 8 bits and gives 1, while 256 has 9 and
  // gives 2.
  return static_cast<unsigned>((std::bit_width(value) + 7) / 8);
}

}  // namespace

DwgBitWriter::DwgBitWriter(DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding)
    : encoding_(encoding), family_(family), release_(release) {
  // Reserves capacity only; the buffer stays empty until a byte completes.
  buffer_.reserve(4096);
}

void DwgBitWriter::complete_byte() {
  // Without a seek the position is always the end of the buffer; the fill keeps the stated
  // invariant should that ever change.
  if (position_ < buffer_.size()) {
    buffer_[position_] = pending_;
  } else {
    buffer_.resize(position_, 0);
    buffer_.push_back(pending_);
  }
  ++position_;
  shift_ = 0;
  pending_ = 0;
}

void DwgBitWriter::write_bit(bool bit) {
  if (bit) pending_ = static_cast<std::uint8_t>(pending_ | (0x80u >> shift_));
  if (++shift_ == 8) complete_byte();
}

void DwgBitWriter::write_2bits(std::uint8_t code) {
  // When fewer than 6 bits are used, both bits fit with room to spare: at shift 2, code 3 sets
  // 0x30. At shift 6 they fill the byte exactly; at 7 they straddle two bytes and are written one
  // at a time.
  if (shift_ < 6) {
    pending_ = static_cast<std::uint8_t>(pending_ | ((code & 3u) << (6 - shift_)));
    shift_ += 2;
    return;
  }
  if (shift_ == 6) {
    pending_ = static_cast<std::uint8_t>(pending_ | (code & 3u));
    complete_byte();
    return;
  }
  write_bit((code & 2u) != 0);
  write_bit((code & 1u) != 0);
}

void DwgBitWriter::write_byte(std::uint8_t value) {
  if (shift_ == 0) {
    pending_ = value;
    complete_byte();
    return;
  }
  // The high 8 - s bits of the value fill this byte and the low s bits start the next. At s = 3,
  // 0xAB adds 0x15 here and leaves 0x60 pending, with the shift still 3.
  const unsigned s = shift_;
  pending_ = static_cast<std::uint8_t>(pending_ | (value >> s));
  complete_byte();
  pending_ = static_cast<std::uint8_t>(value << (8 - s));
  shift_ = s;
}

void DwgBitWriter::write_bytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) write_byte(b);
}

// 256 takes only its two-bit code, while 300 takes 00, 0x2C and 0x01.
void DwgBitWriter::write_bit_short(std::uint16_t value) {
  if (value == 0) {
    write_2bits(2);
  } else if (value == 256) {
    write_2bits(3);
  } else if (value <= 255) {
    write_2bits(1);
    write_byte(static_cast<std::uint8_t>(value));
  } else {
    write_2bits(0);
    write_byte(static_cast<std::uint8_t>(value & 0xFF));
    write_byte(static_cast<std::uint8_t>(value >> 8));
  }
}

void DwgBitWriter::write_object_type(std::uint16_t type) {
  if (family_ < DwgVersion::AC24) return write_bit_short(type);
  if (type < 256) {
    write_2bits(0);
    write_byte(static_cast<std::uint8_t>(type));
  } else if (type >= 496 && type < 496 + 256) {
    write_2bits(1);
    write_byte(static_cast<std::uint8_t>(type - 496));
  } else {
    write_2bits(2);
    write_byte(static_cast<std::uint8_t>(type & 0xFF));
    write_byte(static_cast<std::uint8_t>(type >> 8));
  }
}

void DwgBitWriter::write_bit_long(std::uint32_t value) {
  if (value == 0) {
    write_2bits(2);
  } else if (value <= 255) {
    write_2bits(1);
    write_byte(static_cast<std::uint8_t>(value));
  } else {
    write_2bits(0);
    for (int k = 0; k < 4; ++k) write_byte(static_cast<std::uint8_t>(value >> (8 * k)));
  }
}

void DwgBitWriter::write_bit_long_long(std::uint64_t value) {
  const unsigned n = significant_bytes(value);
  // The three count bits go high bit first: 0x1234 has 2 significant bytes, giving 010, then 0x34
  // and 0x12.
  write_bit((n & 4u) != 0);
  write_bit((n & 2u) != 0);
  write_bit((n & 1u) != 0);
  for (unsigned k = 0; k < n; ++k) write_byte(static_cast<std::uint8_t>(value >> (8 * k)));
}

void DwgBitWriter::write_bit_double(double value) {
  if (value == 0.0) {  // -0.0 too
    write_2bits(2);
    return;
  }
  if (value == 1.0) {
    write_2bits(1);
    return;
  }
  write_2bits(0);
  write_raw_double(value);
}

void DwgBitWriter::write_raw_double(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k) write_byte(static_cast<std::uint8_t>(bits >> (8 * k)));
}

void DwgBitWriter::write_2raw_double(Vector2 value) {
  write_raw_double(value.x);
  write_raw_double(value.y);
}

void DwgBitWriter::write_3bit_double(Vector3 value) {
  write_bit_double(value.x);
  write_bit_double(value.y);
  write_bit_double(value.z);
}

void DwgBitWriter::write_handle(std::uint8_t code, std::uint64_t value) {
  const unsigned n = significant_bytes(value);
  // Unlike the other fields, the handle bytes are big-endian. Code 3 with value 0x1A2 gives 0x32,
  // 0x01, 0xA2, and value 0 gives the header byte alone.
  write_byte(static_cast<std::uint8_t>(((code & 0x0Fu) << 4) | n));
  for (unsigned k = n; k > 0; --k) write_byte(static_cast<std::uint8_t>(value >> (8 * (k - 1))));
}

void DwgBitWriter::flush() {
  if (shift_ == 0) return;
  if (position_ < buffer_.size()) {
    // Only the used top bits are ours; the existing byte keeps its low bits.
    const auto mask = static_cast<std::uint8_t>(0xFFu << (8 - shift_));
    pending_ = static_cast<std::uint8_t>((pending_ & mask) | (buffer_[position_] & ~mask));
  }
  complete_byte();
}

std::vector<std::uint8_t> DwgBitWriter::to_bytes_snapshot() const {
  std::vector<std::uint8_t> out = buffer_;
  if (shift_ == 0) return out;
  if (position_ < out.size()) {
    const auto mask = static_cast<std::uint8_t>(0xFFu << (8 - shift_));
    out[position_] = static_cast<std::uint8_t>((pending_ & mask) | (out[position_] & ~mask));
  } else {
    out.resize(position_, 0);
    out.push_back(pending_);
  }
  return out;
}

}  // namespace draftkit::dwg
