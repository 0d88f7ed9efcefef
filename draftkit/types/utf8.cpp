/*
 * Validates and repairs UTF-8 and widens Latin-1 to UTF-8. Every check goes through scan_sequence,
 * which judges one sequence at the start of a string against the well-formed byte ranges.
 * utf8_sequence_length accepts only complete sequences. utf8_invalid_prefix_length says how many
 * bytes a bad sequence spans. utf8_lossy combines the two so each bad prefix becomes one U+FFFD.
 */
#include "draftkit/types/utf8.h"

#include <cstdint>

namespace draftkit {
namespace {

constexpr bool is_continuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Bytes of a sequence that are valid so far, or the full length when complete and valid.
// `complete` tells which of the two it is.
std::size_t scan_sequence(std::string_view s, bool& complete) noexcept {
  complete = false;
  // b(0) is read unconditionally, so s must be non-empty; both public callers check for empty
  // first.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char first = b(0);
  if (first < 0x80) {
    complete = true;
    return 1;
  }
  std::size_t width = 0;
  // Narrowed second-byte ranges rule out overlong forms (E0, F0), surrogates (ED) and code points
  // above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    width = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    width = 3;
    if (first == 0xE0) lo = 0xA0;
    if (first == 0xED) hi = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    width = 4;
    if (first == 0xF0) lo = 0x90;
    if (first == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, a lone continuation byte and F5 to FF start no sequence, so the result is 0 with
    // complete false.
    return 0;
  }
  // If the second byte is missing or out of range, only the lead byte is invalid. For example,
  // "\xE0\x80" gives 1.
  if (s.size() < 2 || b(1) < lo || b(1) > hi) return 1;
  for (std::size_t i = 2; i < width; ++i) {
    // Returning i counts the bytes that were valid so far. For "\xE2\x82A" this is 2, so lossy
    // output replaces both bytes with one U+FFFD and resumes at 'A'.
    if (s.size() <= i || !is_continuation(b(i))) return i;
  }
  complete = true;
  return width;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  bool complete = false;
  const std::size_t n = scan_sequence(bytes, complete);
  return complete ? n : 0;
}

std::size_t utf8_invalid_prefix_length(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  bool complete = false;
  const std::size_t n = scan_sequence(bytes, complete);
  // A 0 from scan_sequence becomes 1 so that a byte starting nothing still advances the caller.
  return n == 0 ? 1 : n;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Runs of ASCII are the common case; take eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
      }
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence_length(bytes.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // The reservation is only a first guess: each one-byte invalid prefix grows to three output
  // bytes.
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    if (const std::size_t len = utf8_sequence_length(rest); len != 0) {
      out.append(rest.substr(0, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      i += utf8_invalid_prefix_length(rest);
    }
  }
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // A Latin-1 byte is its own code point, so 0x80 to 0xFF become two bytes. For example, 0xE9
      // becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace draftkit
