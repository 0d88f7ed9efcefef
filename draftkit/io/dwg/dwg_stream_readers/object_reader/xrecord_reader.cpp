/*
 * Reads an XRECORD: a byte count, that many raw bytes of tagged data, a cloning flag from AC1015
 * and trailing handle references. `parse_xrecord_items` splits the bytes into items, each a
 * two-byte group code whose range `item_kind` maps to a value layout that `read_value` decodes. It
 * stops at the first unknown code or cut-off value and reports that through `complete`.
 * `read_xrecord` then reads handle references until the bits run out or a zero handle appears, and
 * hands them in order to the items coded 330 to 369.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/xrecord_reader.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "draftkit/text/code_page.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

enum class ItemKind : std::uint8_t {
  Handle,
  Text,
  Binary,
  Int16,
  Int32,
  Int64,
  Point,
  Double,
  Byte,
  Bool,
  Stop
};

constexpr bool in(std::uint16_t c, std::uint16_t lo, std::uint16_t hi) noexcept {
  return c >= lo && c <= hi;
}

// The first matching row decides: handles before texts before numbers.
constexpr ItemKind item_kind(std::uint16_t c) noexcept {
  if (c >= 32768 || c == 5 || c == 105) return ItemKind::Handle;
  if (in(c, 390, 399) || in(c, 320, 369)) return ItemKind::Handle;
  if (c == 480 || c == 481 || c == 1005) return ItemKind::Handle;
  if (in(c, 0, 9) || in(c, 100, 102) || in(c, 300, 309) || in(c, 410, 419) || in(c, 430, 439) ||
      in(c, 470, 479)) {
    return ItemKind::Text;
  }
  if (c == 999 || in(c, 1000, 1003)) return ItemKind::Text;
  if (c == 1004) return ItemKind::Binary;
  if (c == 1070) return ItemKind::Int16;
  if (c == 1071) return ItemKind::Int32;
  if (in(c, 10, 37) || in(c, 110, 139) || in(c, 210, 269) || in(c, 1010, 1039) ||
      in(c, 1043, 1069)) {
    return ItemKind::Point;
  }
  if (in(c, 38, 59) || in(c, 140, 149) || in(c, 460, 469) || in(c, 1040, 1042)) {
    return ItemKind::Double;
  }
  if (in(c, 150, 169)) return ItemKind::Int64;
  if (in(c, 60, 79) || in(c, 170, 179) || in(c, 270, 279) || in(c, 370, 389) || in(c, 400, 409)) {
    return ItemKind::Int16;
  }
  if (in(c, 80, 99) || in(c, 420, 429) || in(c, 440, 459)) return ItemKind::Int32;
  if (in(c, 280, 289)) return ItemKind::Byte;
  if (in(c, 290, 299)) return ItemKind::Bool;
  if (in(c, 310, 319)) return ItemKind::Binary;
  // A code that matches no row becomes Stop, which ends the parse.
  return ItemKind::Stop;
}

// The encoding a text item's code-page byte names, looked up once per byte value rather than
// once per item.
const dxf::LegacyEncoding& xrecord_item_encoding(std::uint8_t code_page) {
  // Built on the first call with all 256 code pages resolved; a function-local static is
  // initialised exactly once, even with concurrent callers.
  static const std::array<dxf::LegacyEncoding, 256> table = [] {
    std::array<dxf::LegacyEncoding, 256> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
      t[k] = dxf::encoding_from_dwg_code_page(static_cast<std::int32_t>(k));
    }
    return t;
  }();
  return table[code_page];
}

std::uint64_t little_endian(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t v = 0;
  // Folds from the last byte to the first, so bytes[0] ends up lowest: {0x34, 0x12} gives 0x1234.
  for (std::size_t k = bytes.size(); k-- > 0;) v = (v << 8) | bytes[k];
  return v;
}

double double_at(std::span<const std::uint8_t> bytes) noexcept {
  return std::bit_cast<double>(little_endian(bytes.first(8)));
}

// One item's value starting at `at` (just after its code); the bytes it took, or 0 when the
// value runs past the data.
std::size_t read_value(ItemKind kind, std::span<const std::uint8_t> data, std::size_t at,
                       bool unicode, XRecordValue& out) {
  const std::size_t left = data.size() - at;
  const auto rest = data.subspan(at);
  // `fixed(n)` is n when n bytes remain and 0 otherwise, so each fixed-size case returns 0 on a
  // short value.
  const auto fixed = [&](std::size_t n) { return left >= n ? n : 0; };
  switch (kind) {
    case ItemKind::Handle:
      if (!fixed(8)) return 0;
      out = Handle(little_endian(rest.first(8)));
      return 8;
    case ItemKind::Double:
      if (!fixed(8)) return 0;
      out = double_at(rest);
      return 8;
    case ItemKind::Int64:
      if (!fixed(8)) return 0;
      out = static_cast<std::int64_t>(little_endian(rest.first(8)));
      return 8;
    case ItemKind::Int16:
      if (!fixed(2)) return 0;
      out = static_cast<std::int16_t>(little_endian(rest.first(2)));
      return 2;
    case ItemKind::Int32:
      if (!fixed(4)) return 0;
      out = static_cast<std::int32_t>(little_endian(rest.first(4)));
      return 4;
    case ItemKind::Byte:
      if (!fixed(1)) return 0;
      out = rest[0];
      return 1;
    case ItemKind::Bool:
      if (!fixed(1)) return 0;
      out = rest[0] != 0;
      return 1;
    case ItemKind::Point:
      if (!fixed(24)) return 0;
      out = Vector3{double_at(rest), double_at(rest.subspan(8)), double_at(rest.subspan(16))};
      return 24;
    case ItemKind::Binary: {
      // Binary is one length byte followed by that many bytes: with 4 bytes left and a length of 3
      // it takes 4, and an empty value still takes 1.
      if (left < 1 || left - 1 < rest[0]) return 0;
      const auto bytes = rest.subspan(1, rest[0]);
      out = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
      return 1 + bytes.size();
    }
    case ItemKind::Text: {
      if (left < 2) return 0;
      // Text starts with a two-byte length. Unicode data then holds that many UTF-16LE units,
      // while older data holds a code-page byte and then that many bytes.
      const std::size_t n = little_endian(rest.first(2));
      if (unicode) {
        // Compares units rather than bytes: 5 bytes left after the length allow at most 2 units.
        // An empty Unicode text takes 2 bytes, never 0.
        if ((left - 2) / 2 < n) return 0;
        out = dxf::utf16le_to_utf8(rest.subspan(2, 2 * n), false);
        return 2 + 2 * n;
      }
      if (left < 3 || left - 3 < n) return 0;
      out = DwgBitReader::decode_legacy_text(xrecord_item_encoding(rest[2]),
                                             rest.subspan(3, n));
      return 3 + n;
    }
    case ItemKind::Stop:
      break;
  }
  return 0;
}

}  // namespace

std::vector<XRecordEntry> parse_xrecord_items(std::span<const std::uint8_t> data, bool unicode,
                                              bool& complete) {
  std::vector<XRecordEntry> items;
  complete = true;
  std::size_t at = 0;
  // Each pass needs at least the two code bytes; a single stray byte at the end ends the loop and
  // is caught below.
  while (data.size() - at >= 2) {
    const auto code = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    XRecordEntry item;
    item.code = static_cast<std::int16_t>(code);
    const ItemKind kind = item_kind(code);
    const std::size_t taken =
        kind == ItemKind::Stop ? 0 : read_value(kind, data, at + 2, unicode, item.value);
    // Every value takes at least one byte, so 0 means an unknown code or a value cut short.
    if (taken == 0) {
      complete = false;
      return items;
    }
    items.push_back(std::move(item));
    at += 2 + taken;
  }
  // Example: 5 bytes holding code 70 and its 2-byte value leave 1 byte over, so the items are kept
  // but marked incomplete.
  if (at != data.size()) complete = false;
  return items;
}

std::int64_t handle_bits_left(DwgMergedReader& r) {
  // References come from the handle stream when the reader has one, else from the main stream.
  const DwgBitReader& source = r.handles() != nullptr ? *r.handles() : r.main();
  return source.remaining_bits();
}

DwgXRecordData read_xrecord(DwgMergedReader& r) {
  DwgXRecordData d;
  // The count goes through `check_item_count` before any bytes are read, and its result is also
  // stored as the byte count.
  const std::int64_t count = r.check_item_count(r.read_bit_long(), 8);
  d.byte_count = static_cast<std::int32_t>(count);
  d.data = r.main().read_bytes(static_cast<std::uint64_t>(count));
  if (r.release() >= DxfVersion::AC1015) {
    d.cloning_flag = static_cast<std::uint16_t>(r.read_bit_short());
  }
  // From AC1021 text items are UTF-16LE; before that they are code-page text.
  d.items = parse_xrecord_items(d.data, r.release() >= DxfVersion::AC1021, d.complete);
  while (!r.has_error() && handle_bits_left(r) >= 8) {
    // `read_handle_reference` is given the object's own handle; a zero handle ends the list.
    const HandleReference ref = r.read_handle_reference(r.own_handle());
    if (ref.handle.value == 0) break;
    d.references.emplace_back(ref.handle.value, ProxyObjectReference::kind_from_dwg_code(ref.code));
  }
  std::size_t next = 0;
  // References replace, in order, the values of items coded 330 to 369. Items 330, 40 and 340 with
  // references A and B give 330 = A and 340 = B; items beyond the last reference keep their parsed
  // values.
  for (XRecordEntry& item : d.items) {
    if (item.code < 330 || item.code > 369) continue;
    if (next == d.references.size()) break;
    item.value = Handle(d.references[next++].first);
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
