/*
 * Decodes XRECORD bodies: a byte count and that many bytes of tagged items, an optional cloning
 * flag, then handle references. parse_xrecord_items splits the items: each 16-bit group code picks
 * a value kind through item_kind, and read_value reads that kind from a ByteCursor. Afterwards,
 * items with codes 330 to 369 have their values replaced, in order, by the handles read from the
 * handle stream.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"

#include <array>
#include <string>

#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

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
  // Example: 1005 and 330 are handles, 1000 is text, 10 a point, 40 a double, 280 a byte and 290 a
  // bool.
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
  // Any code outside these ranges ends parsing as incomplete.
  return ItemKind::Stop;
}

// The encoding a text item's code-page byte names, looked up once per byte value rather than
// once per item.
const dxf::LegacyEncoding& xrecord_item_encoding(std::uint8_t code_page) {
  static const std::array<dxf::LegacyEncoding, 256> table = [] {
    std::array<dxf::LegacyEncoding, 256> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
      t[k] = dxf::encoding_from_dwg_code_page(static_cast<std::int32_t>(k));
    }
    return t;
  }();
  return table[code_page];
}

// One item's value, just after its code; false for a value that runs past the data (the
// cursor's error) or an unknown code.
bool read_value(ItemKind kind, ByteCursor& c, bool unicode, XRecordValue& out) {
  switch (kind) {
    case ItemKind::Handle:
      out = Handle(c.u64());
      break;
    case ItemKind::Double:
      out = c.f64();
      break;
    case ItemKind::Int64:
      out = c.i64();
      break;
    case ItemKind::Int16:
      out = c.i16();
      break;
    case ItemKind::Int32:
      out = c.i32();
      break;
    case ItemKind::Byte:
      out = c.u8();
      break;
    case ItemKind::Bool:
      out = c.u8() != 0;
      break;
    case ItemKind::Point: {
      const double x = c.f64();
      const double y = c.f64();
      out = Vector3{x, y, c.f64()};
      break;
    }
    case ItemKind::Binary: {
      // A binary item is a one-byte length followed by that many bytes, so it holds at most 255.
      const auto bytes = c.take(c.u8());
      out = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
      break;
    }
    case ItemKind::Text: {
      // A text item starts with its length in characters. Unicode text then takes 2n bytes of
      // UTF-16LE; otherwise a code-page byte precedes n bytes of legacy text.
      const std::size_t n = c.u16();
      if (unicode) {
        out = dxf::utf16le_to_utf8(c.take(2 * n), false);
        break;
      }
      const std::uint8_t code_page = c.u8();
      out = DwgBitReader::decode_legacy_text(xrecord_item_encoding(code_page), c.take(n));
      break;
    }
    case ItemKind::Stop:
      return false;
  }
  // Every kind but Stop ends here, so a read that ran short fails through the cursor's latched
  // state.
  return c.ok();
}

}  // namespace

std::vector<XRecordEntry> parse_xrecord_items(std::span<const std::uint8_t> data, bool unicode,
                                              bool& complete) {
  std::vector<XRecordEntry> items;
  complete = true;
  ByteCursor c(data);
  // A single trailing byte can't hold a code, so the loop stops and the check below marks the data
  // incomplete.
  while (c.remaining() >= 2) {
    const std::uint16_t code = c.u16();
    XRecordEntry item;
    item.code = static_cast<std::int16_t>(code);
    // On failure the partial item is dropped and the items read so far are returned.
    if (!read_value(item_kind(code), c, unicode, item.value)) {
      complete = false;
      return items;
    }
    items.push_back(std::move(item));
  }
  if (!c.at_end()) complete = false;
  return items;
}

std::int64_t handle_bits_left(DwgMergedReader& r) {
  // Handles come from the separate handle stream when the reader has one, otherwise from the main
  // stream.
  const DwgBitReader& source = r.handles() != nullptr ? *r.handles() : r.main();
  return source.remaining_bits();
}

DwgXRecordData read_xrecord(DwgMergedReader& r) {
  DwgXRecordData d;
  const std::int64_t count = r.check_item_count(r.read_bit_long(), 8);
  d.byte_count = static_cast<std::int32_t>(count);
  d.data = r.main().read_bytes(static_cast<std::uint64_t>(count));
  if (r.release() >= DxfVersion::AC1015) {
    d.cloning_flag = static_cast<std::uint16_t>(r.read_bit_short());
  }
  d.items = parse_xrecord_items(d.data, r.release() >= DxfVersion::AC1021, d.complete);
  // References are read while at least 8 bits remain and no error is latched, each with the
  // object's own handle passed in; a null handle ends the list.
  while (!r.has_error() && handle_bits_left(r) >= 8) {
    const HandleReference ref = r.read_handle_reference(r.own_handle());
    if (ref.handle.value == 0) break;
    d.references.emplace_back(ref.handle.value, ProxyObjectReference::kind_from_dwg_code(ref.code));
  }
  std::size_t next = 0;
  // Matches items with codes 330 to 369 to the references in order; once the references run out,
  // the remaining items keep the values read from the data. Example: items 330, 340 and 360 with
  // two references leave 360 as stored.
  for (XRecordEntry& item : d.items) {
    if (item.code < 330 || item.code > 369) continue;
    if (next == d.references.size()) break;
    item.value = Handle(d.references[next++].first);
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
