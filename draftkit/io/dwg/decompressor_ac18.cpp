#include "draftkit/io/dwg/decompressor_ac18.h"

#include <algorithm>
#include <cstring>

namespace draftkit::dwg {

namespace {

// Copies `n` bytes, sizeof(Word) <= n <= 2 x sizeof(Word), as a word from each end.
template <class Word>
inline void copy_ends(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Copies `n` bytes between ranges that do not overlap. Most literal runs and back-references
// are a few bytes long: fixed-size copies of the two ends cover them without a library call,
// and never touch a byte outside either range.
inline void copy_apart(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    copy_ends<std::uint64_t>(to, from, n);
  } else if (n >= 4 && n < 8) {
    copy_ends<std::uint32_t>(to, from, n);
  } else if (n < 4) {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  } else {
    std::memcpy(to, from, n);
  }
}

// Cursor over the compressed input; every read is checked against the end.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;

  [[nodiscard]] bool has(std::size_t n) const { return size - pos >= n; }
  std::uint8_t take() { return data[pos++]; }

  // A run of zero bytes adds 255 each; the first non-zero byte ends it. False when the input
  // ends inside the run.
  bool long_length(std::size_t& length) {
    std::size_t zeros = 0;
    while (pos < size) {
      const std::uint8_t c = data[pos++];
      if (c != 0) {
        length = zeros * 255 + c;
        return true;
      }
      ++zeros;
    }
    return false;
  }
};

// Output into a caller's buffer: appends are cut at its end, and nothing is allocated.
class Output {
 public:
  explicit Output(std::span<std::uint8_t> target) : p_(target.data()), cap_(target.size()) {}

  [[nodiscard]] bool full() const { return size_ >= cap_; }
  [[nodiscard]] std::size_t size() const { return size_; }

  void append_literals(Input& in, std::size_t count) {
    const std::size_t n = std::min({count, in.size - in.pos, cap_ - size_});
    copy_apart(p_ + size_, in.data + in.pos, n);
    size_ += n;
    in.pos += n;
  }

  // Copies `count` bytes starting `distance` bytes back, one at a time semantically: an
  // overlapping source repeats the pattern; a distance beyond the output starts at position 0,
  // and an empty output yields zeros.
  void copy_back(std::size_t distance, std::size_t count) {
    const std::size_t old = size_;
    const std::size_t n = std::min(count, cap_ - old);
    if (n == 0) return;
    size_ = old + n;
    if (old == 0) {
      std::memset(p_, 0, n);
      return;
    }
    const std::size_t start = distance > old ? 0 : old - distance;
    if (start + n <= old) {
      copy_apart(p_ + old, p_ + start, n);
    } else {
      // The source overlaps what is being written: the bytes from `start` repeat with period
      // old - start, so each step may copy everything between `start` and the write position,
      // a whole number of periods, without overlapping it.
      std::size_t done = 0;
      while (done < n) {
        const std::size_t chunk = std::min(n - done, old + done - start);
        copy_apart(p_ + old + done, p_ + start, chunk);
        done += chunk;
      }
    }
  }

 private:
  std::uint8_t* p_;
  std::size_t cap_;
  std::size_t size_ = 0;
};

}  // namespace

std::vector<std::uint8_t> decompress_ac18(std::span<const std::uint8_t> source,
                                          std::size_t expected_size) {
  // A page holds at most what its input can expand to: take no file-given size on trust for
  // more than typical pages need before the output proves it.
  std::vector<std::uint8_t> out(std::min<std::size_t>(expected_size, 0x8000));
  std::size_t produced = decompress_ac18_into(source, out);
  while (produced == out.size() && out.size() < expected_size) {
    // Full: decode again into a larger buffer (rare: only pages larger than typical ones).
    out.resize(std::min<std::size_t>(expected_size, out.size() * 2));
    produced = decompress_ac18_into(source, out);
  }
  out.resize(produced);
  return out;
}

std::size_t decompress_ac18_into(std::span<const std::uint8_t> source,
                                 std::span<std::uint8_t> target) {
  Input in{source.data(), source.size()};
  Output out(target);

  while (in.has(1) && !out.full()) {
    const std::uint8_t t = in.take();
    if (t == 0x11) break;

    if (t <= 0x0F) {
      std::size_t count = static_cast<std::size_t>(t) + 3;
      if (t == 0x00) {
        std::size_t length = 0;
        if (!in.long_length(length)) break;
        count = length + 18;
      }
      out.append_literals(in, count);
      continue;
    }

    std::size_t count = 0;
    std::size_t distance = 0;
    std::size_t literals = 0;
    if (t < 0x20) {
      // 0x10 to 0x1F (0x11 handled above): far back-references.
      if (t == 0x10 || t == 0x18) {
        std::size_t length = 0;
        if (!in.long_length(length)) break;
        count = length + 9;
      } else {
        count = static_cast<std::size_t>(t & 7) + 2;
      }
      if (!in.has(2)) break;
      const std::uint8_t b0 = in.take();
      const std::uint8_t b1 = in.take();
      distance = (static_cast<std::size_t>(b0) >> 2) + (static_cast<std::size_t>(b1) << 6) +
                 (static_cast<std::size_t>(t & 8) << 11) + 0x4000;
      literals = b0 & 3;
    } else if (t < 0x40) {
      if (t == 0x20) {
        std::size_t length = 0;
        if (!in.long_length(length)) break;
        count = length + 33;
      } else {
        count = static_cast<std::size_t>(t & 0x1F) + 2;
      }
      if (!in.has(2)) break;
      const std::uint8_t b0 = in.take();
      const std::uint8_t b1 = in.take();
      distance = (static_cast<std::size_t>(b0) >> 2) + (static_cast<std::size_t>(b1) << 6) + 1;
      literals = b0 & 3;
    } else {
      if (!in.has(1)) break;
      const std::uint8_t b1 = in.take();
      count = static_cast<std::size_t>(t >> 4) - 1;
      distance = static_cast<std::size_t>((t >> 2) & 3) + (static_cast<std::size_t>(b1) << 2) + 1;
      literals = t & 3;
    }
    out.copy_back(distance, count);
    out.append_literals(in, literals);
  }
  return out.size();
}

}  // namespace draftkit::dwg
