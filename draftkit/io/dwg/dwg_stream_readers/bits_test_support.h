// Test helper: builds bit strings by hand, independently of the bit writer, so reader tests
// check the format and not a mirror image of our own code.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace draftkit::dwg::test {

class Bits {
 public:
  // Binary digits; spaces and apostrophes are ignored.
  Bits& b(std::string_view digits) {
    for (char c : digits) {
      if (c == '0' || c == '1') put(c == '1');
    }
    return *this;
  }
  Bits& byte(std::uint8_t v) {
    for (int k = 7; k >= 0; --k) put(((v >> k) & 1) != 0);
    return *this;
  }
  Bits& bytes(std::initializer_list<int> list) {
    for (int v : list) byte(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bits& rs(std::uint16_t v) { return byte(v & 0xFF).byte(static_cast<std::uint8_t>(v >> 8)); }
  Bits& rl(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) byte(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
  }
  Bits& rd(double d) {
    const auto v = std::bit_cast<std::uint64_t>(d);
    for (int k = 0; k < 8; ++k) byte(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
  }
  // BS / BL / BD in their long form.
  Bits& bs(std::uint16_t v) { return b("00").rs(v); }
  Bits& bl(std::uint32_t v) { return b("00").rl(v); }
  Bits& bd(double d) { return b("00").rd(d); }
  // Pads with zero bits up to the next byte boundary.
  Bits& pad() {
    while (count_ % 8 != 0) put(false);
    return *this;
  }

  std::size_t size_in_bits() const { return count_; }
  std::vector<std::uint8_t> vector() const { return data_; }
  std::shared_ptr<const std::vector<std::uint8_t>> shared() const {
    return std::make_shared<const std::vector<std::uint8_t>>(data_);
  }

 private:
  void put(bool bit) {
    if (count_ % 8 == 0) data_.push_back(0);
    if (bit) data_.back() = static_cast<std::uint8_t>(data_.back() | (0x80 >> (count_ % 8)));
    ++count_;
  }
  std::vector<std::uint8_t> data_;
  std::size_t count_ = 0;
};

}  // namespace draftkit::dwg::test
