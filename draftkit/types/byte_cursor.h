// The one reader of little-endian byte layouts (compound files and the streams inside them, OLE
// frames, SAB, R12 files, registered-class payloads, DWG summaries and previews). Fields are
// read in order; the first read that does not fit is kept as the cursor's error, and from then
// on every read gives zero (or no bytes) and leaves the offset where the failure found it, so a
// record's fields can be read straight through and the error checked once at its end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace draftkit {

// The first read of a cursor that asked for more bytes than were left.
struct ShortRead {
  std::size_t offset = 0;     // where the read began
  std::size_t wanted = 0;     // the bytes it needed
  std::size_t available = 0;  // the bytes that were left there

  friend bool operator==(const ShortRead&, const ShortRead&) = default;
};

class ByteCursor {
 public:
  using Bytes = std::span<const std::uint8_t>;

  // A cursor at `offset`; an offset past the end reads nothing (the first read fails).
  constexpr explicit ByteCursor(Bytes bytes, std::size_t offset = 0) noexcept
      : bytes_(bytes), offset_(offset) {}

  constexpr Bytes bytes() const noexcept { return bytes_; }
  constexpr std::size_t offset() const noexcept { return offset_; }
  constexpr std::size_t size() const noexcept { return bytes_.size(); }
  constexpr std::size_t remaining() const noexcept {
    return offset_ < bytes_.size() ? bytes_.size() - offset_ : 0;
  }
  constexpr bool at_end() const noexcept { return remaining() == 0; }
  constexpr bool has(std::size_t count) const noexcept {
    return ok_ && offset_ <= bytes_.size() && count <= bytes_.size() - offset_;
  }

  constexpr bool ok() const noexcept { return ok_; }
  // The failure, meaningful only once `ok()` is false.
  constexpr const ShortRead& error() const noexcept { return error_; }

  // The next byte without taking it; zero at the end or after a failure (not an error).
  constexpr std::uint8_t peek() const noexcept { return has(1) ? bytes_[offset_] : 0; }

  constexpr std::uint8_t u8() noexcept { return read<std::uint8_t>(); }
  constexpr std::int8_t i8() noexcept { return read<std::int8_t>(); }
  constexpr std::uint16_t u16() noexcept { return read<std::uint16_t>(); }
  constexpr std::int16_t i16() noexcept { return read<std::int16_t>(); }
  constexpr std::uint32_t u32() noexcept { return read<std::uint32_t>(); }
  constexpr std::int32_t i32() noexcept { return read<std::int32_t>(); }
  constexpr std::uint64_t u64() noexcept { return read<std::uint64_t>(); }
  constexpr std::int64_t i64() noexcept { return read<std::int64_t>(); }
  constexpr float f32() noexcept { return std::bit_cast<float>(u32()); }
  constexpr double f64() noexcept { return std::bit_cast<double>(u64()); }

  // The next `count` bytes, or none when they are not all there.
  constexpr Bytes take(std::size_t count) noexcept {
    if (!claim(count)) return {};
    const Bytes out = bytes_.subspan(offset_, count);
    offset_ += count;
    return out;
  }
  constexpr void skip(std::size_t count) noexcept {
    if (claim(count)) offset_ += count;
  }
  // Moves to `offset`; past the end is a failure (the offset then stays where it was).
  constexpr void seek(std::size_t offset) noexcept {
    if (!ok_) return;
    if (offset > bytes_.size()) {
      fail(offset, 0);
      return;
    }
    offset_ = offset;
  }

 private:
  template <class T>
  constexpr T read() noexcept {
    static_assert(std::is_integral_v<T>);
    if (!claim(sizeof(T))) return T{0};
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      value |= static_cast<std::make_unsigned_t<T>>(
          static_cast<std::make_unsigned_t<T>>(bytes_[offset_ + i]) << (8 * i));
    }
    offset_ += sizeof(T);
    return static_cast<T>(value);
  }

  constexpr bool claim(std::size_t count) noexcept {
    if (has(count)) return true;
    if (ok_) fail(offset_, count);
    return false;
  }

  constexpr void fail(std::size_t at, std::size_t count) noexcept {
    ok_ = false;
    error_ = {at, count, at < bytes_.size() ? bytes_.size() - at : 0};
  }

  Bytes bytes_;
  std::size_t offset_ = 0;
  bool ok_ = true;
  ShortRead error_{};
};

}  // namespace draftkit
