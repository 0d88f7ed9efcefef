/*
 * Decodes an LZ77-style stream into a zero-filled destination. decompress_ac21 builds a Decoder
 * over a source window and the destination, and run alternates literal runs with chains of
 * back-reference instructions. Literals are stored shuffled: each 32-byte block has its four
 * 8-byte groups reversed, and a shorter remainder is permuted through kLiteralOrder.
 * copy_literals, instruction and copy_back share the cursors `in` and `out`. Reads are bounded by
 * the physical source size and writes by the destination size, so a shorter destination receives a
 * prefix of the full output.
 */
#include "draftkit/io/dwg/decompressor_ac21.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace draftkit::dwg {

namespace {

// Input byte taken by each output byte of a literal remainder of n bytes (row n - 1).
constexpr std::array<std::array<std::uint8_t, 31>, 31> kLiteralOrder = {{
    {0},
    {1, 0},
    {2, 1, 0},
    {0, 1, 2, 3},
    {4, 0, 1, 2, 3},
    {5, 1, 2, 3, 4, 0},
    {6, 5, 1, 2, 3, 4, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {10, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {12, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {14, 13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {26, 25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10,
     11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6, 7},
    {24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
     10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6, 7},
    {28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
     10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {29, 28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8,
     9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
     13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0},
}};

// Decoding state. `in` is checked against src_size, not `end`, so operands of the last instruction
// may lie past the logical end. `out` can pass dst_size because copy_back always advances it by
// the full length.
struct Decoder {
  const std::uint8_t* src;
  std::size_t src_size;  // physical end of the source buffer
  std::size_t end;       // logical end: start + compressed length
  std::size_t in;
  std::uint8_t* dst;
  std::size_t dst_size;
  std::size_t out = 0;

  // Written as a subtraction so `in + n` cannot overflow; it is false once `in` is already past
  // src_size.
  [[nodiscard]] bool readable(std::size_t n) const { return in <= src_size && src_size - in >= n; }

  // Copies n literal bytes; false when decoding must end (input short or destination full).
  bool copy_literals(std::size_t n) {
    if (!readable(n)) return false;
    // room is 0 once `out` has reached or passed dst_size, so any non-empty run takes the cut path
    // below.
    std::size_t room = out < dst_size ? dst_size - out : 0;
    if (n <= room) {
      // Block order: output bytes 0..7 come from input 24..31, 8..15 from 16..23, 16..23 from
      // 8..15, and 24..31 from 0..7.
      while (n >= 32) {
        std::memcpy(dst + out, src + in + 24, 8);
        std::memcpy(dst + out + 8, src + in + 16, 8);
        std::memcpy(dst + out + 16, src + in + 8, 8);
        std::memcpy(dst + out + 24, src + in, 8);
        in += 32;
        out += 32;
        n -= 32;
      }
      // A remainder of 1 to 31 bytes uses row n - 1 of kLiteralOrder.
      if (n > 0) {
        copy_literal_bytes(src + in, dst + out, n);
        in += n;
        out += n;
      }
      return true;
    }
    // The run does not fit: write the part that does, byte for byte in the same order, and stop.
    while (n > 0 && room > 0) {
      // Each chunk is split as on the fitting path, so the bytes that fit match what a larger
      // destination would get at the same positions.
      const std::size_t chunk = n >= 32 ? 32 : n;
      for (std::size_t k = 0; k < chunk && k < room; ++k) {
        std::size_t from = 0;
        if (chunk == 32) {
          // Same block order as the memcpy path. For example, k = 0 reads input 24 and k = 9 reads
          // (3 - 1) * 8 + 1 = 17.
          from = (3 - k / 8) * 8 + k % 8;
        } else {
          from = kLiteralOrder[chunk - 1][k];
        }
        dst[out + k] = src[in + from];
      }
      // `out` stops exactly at dst_size, but `in` still skips the whole chunk.
      const std::size_t written = std::min(chunk, room);
      room -= written;
      out += written;
      in += chunk;
      n -= chunk;
    }
    return false;
  }

  void copy_back(std::size_t distance, std::size_t length) {
    // The copy is skipped when the source lies before the output start, when nothing is copied, or
    // when `out` is outside dest. `out` still advances by length in these cases.
    if (distance <= out && length != 0 && distance != 0 && out < dst_size) {
      // Clipped to the remaining room, so the write stays inside dest.
      const std::size_t n = std::min(length, dst_size - out);
      std::uint8_t* p = dst + out;
      const std::uint8_t* q = p - distance;
      // Without overlap a block copy is used. With overlap the forward byte loop repeats the
      // pattern: after "gh", distance 2 and length 3 yields "ghg".
      if (distance >= n) {
        std::memcpy(p, q, n);
      } else {
        for (std::size_t k = 0; k < n; ++k) p[k] = q[k];
      }
    }
    // A distance of 0 copies each byte onto itself; skipped bytes stay zero either way.
    out += length;
  }

  // Decodes one back-reference instruction with opcode c; false when its operands are missing.
  // `e` receives its last operand byte.
  bool instruction(std::uint8_t c, std::uint8_t& e) {
    std::size_t length = 0;
    std::size_t distance = 0;
    // Opcode 0x00-0x0F: long match. Length is (c & 0x0F) + 19, plus 16 if bit 7 of b1 is set.
    // Distance is 12 bits (b1 bits 3-6 above b0) plus 1. For example, 0x00 0x00 0x00 gives length
    // 19 and distance 1.
    if (c < 0x10) {
      if (!readable(2)) return false;
      const std::size_t b0 = src[in];
      const std::size_t b1 = src[in + 1];
      in += 2;
      length = (c & 0x0F) + 19 + ((b1 & 0x80) != 0 ? 16 : 0);
      distance = ((((b1 >> 3) & 0x0F) << 8) | b0) + 1;
      e = static_cast<std::uint8_t>(b1);
    } else if (c < 0x20) {
      if (!readable(2)) return false;
      const std::size_t b0 = src[in];
      const std::size_t b1 = src[in + 1];
      in += 2;
      // For example, 0x12 0x07 0x01 gives length 5 and distance (0 << 8 | 7) + 1 = 8. e = 0x01
      // then leaves 1 pending literal.
      length = (c & 0x0F) + 3;
      distance = (((b1 >> 3) << 8) | b0) + 1;
      e = static_cast<std::uint8_t>(b1);
    } else if (c < 0x30) {
      // Bit 3 clear is the three-operand form. Its distance has no +1, so a zero distance makes
      // copy_back skip the bytes.
      if ((c & 8) == 0) {
        if (!readable(3)) return false;
        const std::size_t b0 = src[in];
        const std::size_t b1 = src[in + 1];
        const std::size_t b2 = src[in + 2];
        in += 3;
        length = (c & 7) + (b2 & 0xF8);
        distance = (b1 << 8) | b0;
        e = static_cast<std::uint8_t>(b2);
      } else {
        if (!readable(4)) return false;
        const std::size_t b0 = src[in];
        const std::size_t b1 = src[in + 1];
        const std::size_t b2 = src[in + 2];
        const std::size_t b3 = src[in + 3];
        in += 4;
        // The length is spread over c, b2 and b3 and is offset by 256.
        length = ((b2 << 3) | (c & 7) | ((b3 >> 3) << 11)) + 256;
        distance = ((b1 << 8) | b0) + 1;
        e = static_cast<std::uint8_t>(b3);
      }
    } else {
      if (!readable(1)) return false;
      const std::size_t b0 = src[in];
      in += 1;
      // Short form. Length is the high nibble, and the distance takes bits 1-4 of b0 above the low
      // nibble of c. For example, 0x31 0x00 gives length 3 and distance 2, and 0xF5 0x00 gives
      // length 15 and distance 6.
      length = c >> 4;
      distance = ((c & 0x0F) | ((b0 << 1) & 0x1F0)) + 1;
      e = static_cast<std::uint8_t>(b0);
    }
    copy_back(distance, length);
    return true;
  }

  void run() {
    const std::size_t start = in;
    // At least two bytes must lie in the logical window.
    if (start + 1 >= end || !readable(1)) return;
    std::uint8_t c = src[start];
    std::size_t pending = 0;
    // An opening 0x2X opcode skips two bytes and takes its literal count from the low 3 bits of
    // the fourth byte. For example, 0x21 0xEE 0xEE 0x03 gives 3 literals.
    if ((c & 0xF0) == 0x20) {
      if (start + 3 >= src_size) return;
      in = start + 4;
      pending = src[start + 3] & 7;
      if (in >= end) return;
    } else {
      in = start + 1;
    }

    for (;;) {
      // Literal run: the pending count, else the literal-length opcode c.
      std::size_t n = pending;
      if (n == 0) {
        // A literal-length opcode c gives c + 8 bytes, so 0x00 gives 8.
        n = static_cast<std::size_t>(c) + 8;
        if (c == 0x0F) {
          if (!readable(1)) return;
          const std::uint8_t b = src[in++];
          // 0x0F reads one extension byte: 0x0F 0x11 gives 23 + 17 = 40 literals.
          n = 23 + static_cast<std::size_t>(b);
          // An extension byte of 0xFF is followed by 16-bit little-endian additions, repeated
          // while each equals 0xFFFF.
          if (b == 0xFF) {
            for (;;) {
              if (!readable(2)) return;
              const std::size_t v =
                  static_cast<std::size_t>(src[in]) | (static_cast<std::size_t>(src[in + 1]) << 8);
              in += 2;
              n += v;
              if (v != 0xFFFF) break;
            }
          }
        }
      }
      if (!copy_literals(n)) return;

      // Reaching the logical end after a literal run ends decoding.
      if (in >= end || !readable(1)) return;
      c = src[in++];
      // An opcode directly after a literal run is always a back-reference; 0xF0 and above take
      // the last row of the instruction table here.
      std::uint8_t e = 0;
      for (;;) {
        if (!instruction(c, e)) return;
        // The low 3 bits of the last operand are a literal count. A nonzero count, or the end of
        // input, leaves the chain and feeds the next literal run.
        if ((e & 7) != 0 || in >= end) {
          pending = e & 7;
          break;
        }
        if (!readable(1)) return;
        c = src[in++];
        // Inside a chain, 0xF0 and above are remapped to 0x00-0x0F and decoded as long matches.
        // Opcodes 0x10-0xEF are decoded directly. Below 0x10 the byte is a literal-length opcode
        // for the next outer pass.
        if (c >= 0xF0) {
          c &= 0x0F;
        } else if (c < 0x10) {
          pending = 0;
          break;
        }
      }
      if (in >= end) return;
    }
  }
};

}  // namespace

// Output byte k takes input byte order[k]. For example, n = 3 reverses the three bytes.
void copy_literal_bytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  const auto& order = kLiteralOrder[n - 1];
  for (std::size_t k = 0; k < n; ++k) dst[k] = src[order[k]];
}

// `end` is start plus length, computed in size_t. It may exceed the source, since reads are also
// checked against the physical size.
void decompress_ac21(std::span<const std::uint8_t> source, std::uint32_t start,
                     std::uint32_t length, std::span<std::uint8_t> dest) {
  Decoder d{source.data(), source.size(), static_cast<std::size_t>(start) + length,
            start,         dest.data(),   dest.size()};
  d.run();
}

}  // namespace draftkit::dwg
