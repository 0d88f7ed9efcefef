// Small helpers shared by the entity body readers (not part of the public interface).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"

namespace draftkit::dwg::object_reader::entities::detail {

// Up-front room for a list stops here; a longer list grows as its items are actually read.
inline constexpr std::int64_t kMaxReservedItems = 4096;

// Reserves room for `count` items already accepted by a count guard, but never more than the
// main stream can hold at `min_bits` per item, nor more than `kMaxReservedItems`: a damaged
// count must not turn into a large allocation even when the guard's budget (one item per record
// bit) lets it through, and items of many bytes must not multiply a large record's size.
template <class T>
void reserve_items(std::vector<T>& list, std::int64_t count, std::int64_t min_bits,
                   const DwgMergedReader& r) {
  if (count <= 0 || min_bits <= 0) return;
  const std::int64_t room = r.main_remaining_bits() / min_bits;
  std::int64_t n = count < room ? count : room;
  if (n > kMaxReservedItems) n = kMaxReservedItems;
  if (n > 0) list.reserve(static_cast<std::size_t>(n));
}

// True while another item of a counted list may be read: the count is not exhausted and no
// stream of the record holds a message (after one, every further item would be zeros).
inline bool more_items(const DwgMergedReader& r, std::int64_t done, std::int64_t count) {
  return done < count && !r.has_error();
}

// `count` items (already through a count guard) read with `read_one`, stopping at the first
// message of the record's streams; room is reserved only for what the main stream can hold at
// `min_bits` per item.
template <class T, class ReadOne>
std::vector<T> read_counted_list(DwgMergedReader& r, std::int64_t count, std::int64_t min_bits,
                                 ReadOne read_one) {
  std::vector<T> out;
  reserve_items(out, count, min_bits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    out.push_back(read_one());
  }
  return out;
}

// A BS read as the unsigned 16-bit value it stores.
inline std::uint16_t read_bs(DwgMergedReader& r) {
  return static_cast<std::uint16_t>(r.read_bit_short());
}

// A handle reference whose value 0 means none.
inline std::optional<Handle> optional_handle(Handle h) {
  if (h.is_null()) return std::nullopt;
  return h;
}

// The fewest main-stream bits a handle reference can take, for reserving handle lists.
inline constexpr std::int64_t kMinHandleBits = 8;

// The fewest main-stream bits a 3BD point can take (three BD codes of two bits), for reserving
// point lists.
inline constexpr std::int64_t kMinPointBits = 6;

// RD, and DD with a default, from the main stream.
inline double read_rd(DwgMergedReader& r) {
  return r.main().read_raw_double();
}
inline double read_dd(DwgMergedReader& r, double default_value) {
  return r.main().read_bit_double_with_default(default_value);
}

}  // namespace draftkit::dwg::object_reader::entities::detail
