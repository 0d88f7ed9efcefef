// Test helper: framed header and classes sections built around hand-written data.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bits_test_support.h"

namespace draftkit::dwg::test {

inline constexpr std::array<std::uint8_t, 16> kHeaderSentinel = {
    0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr std::array<std::uint8_t, 16> kClassesSentinel = {
    0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// Sentinel, RL size (and the high word when `high_word`), the data, then `trailer` zero bytes.
inline std::vector<std::uint8_t> framed(const std::array<std::uint8_t, 16>& sentinel,
                                        const std::vector<std::uint8_t>& data, bool high_word,
                                        std::size_t trailer = 18) {
  std::vector<std::uint8_t> out(sentinel.begin(), sentinel.end());
  const auto size = static_cast<std::uint32_t>(data.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
  if (high_word) out.insert(out.end(), 4, 0);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), trailer, 0);
  return out;
}

// TV: BS length and the bytes.
inline Bits& tv(Bits& b, std::string_view text) {
  b.bs(static_cast<std::uint16_t>(text.size()));
  for (char c : text) b.byte(static_cast<std::uint8_t>(c));
  return b;
}

// TU of ASCII text: BS length and UTF-16LE units.
inline Bits& tu(Bits& b, std::string_view text) {
  b.bs(static_cast<std::uint16_t>(text.size()));
  for (char c : text) b.rs(static_cast<std::uint8_t>(c));
  return b;
}

// Copies the bits of `from` onto `to`.
inline Bits& append(Bits& to, const Bits& from) {
  const auto bytes = from.vector();
  for (std::size_t i = 0; i < from.size_in_bits(); ++i) {
    to.b((bytes[i / 8] >> (7 - i % 8)) & 1 ? "1" : "0");
  }
  return to;
}

// The data of an AC1021-or-later record with a string stream: RL bit size of main and string
// data, the main bits (which must not include the RL), the string data, its 15-bit size and the
// flag bit. Returns the bytes; `string_start` receives the bit where the string data begins.
inline std::vector<std::uint8_t> with_string_stream(const Bits& main, const Bits& strings,
                                                    std::int64_t* string_start = nullptr) {
  const std::size_t start = 32 + main.size_in_bits();
  const std::size_t end = start + strings.size_in_bits();
  const std::size_t flag = end + 16;
  Bits out;
  out.rl(static_cast<std::uint32_t>(flag + 1));
  append(out, main);
  append(out, strings);
  out.rs(static_cast<std::uint16_t>(strings.size_in_bits()));
  out.b("1");
  out.pad();
  if (string_start != nullptr) *string_start = static_cast<std::int64_t>(start);
  return out.vector();
}

}  // namespace draftkit::dwg::test
