// The binary layout of one raw extended-data block: type bytes followed by their values.
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/ascii_case.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {

namespace {

// A handle stored most significant byte first.
std::uint64_t big_endian_handle(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0;
  // Each byte shifts the earlier ones up by 8 bits, so the first byte ends up highest: 00 00 00 00
  // 00 00 01 2F gives 0x12F.
  for (const std::uint8_t b : bytes) h = (h << 8) | b;
  return h;
}

// Consumes 24 bytes as x, y and z, in that order.
Vector3 xdata_point(ByteCursor& c) {
  const double x = c.f64();
  const double y = c.f64();
  return {x, y, c.f64()};
}

}  // namespace

// Reads entries until the input ends, each a type byte followed by a payload whose layout depends
// on the type. Any unknown type byte or payload that runs past the end yields nullopt for the
// whole block, so values already read are discarded. `unicode` only changes how type 0 text is
// read, and `layers` is consulted only for type 3.
std::optional<std::vector<XDataValue>> parse_xdata_values(std::span<const std::uint8_t> bytes,
                                                          bool unicode,
                                                          const LayerNameTable* layers) {
  std::vector<XDataValue> values;
  ByteCursor c(bytes);
  while (!c.at_end()) {
    const std::uint8_t type = c.u8();
    switch (type) {
      case 0: {
        if (!unicode) {
          // A byte length and the code page, stored in either byte order.
          const std::size_t n = c.u8();
          const auto page_bytes = c.take(2);
          const auto text_bytes = c.take(n);
          // A single ok() check after the three reads comes before any of their bytes are used.
          if (!c.ok()) return std::nullopt;
          const unsigned big = (unsigned{page_bytes[0]} << 8) | page_bytes[1];
          const unsigned little = (unsigned{page_bytes[1]} << 8) | page_bytes[0];
          // Big-endian is kept unless it exceeds 44 while little-endian stays below 45. Bytes 0x1E
          // 0x00 give big 7680 and little 30, so 30 is used; bytes 0x00 0x1E give big 30, which is
          // kept.
          const unsigned page = big > 44 && little < 45 ? little : big;
          const auto text = dxf::encoding_from_dwg_code_page(static_cast<std::int32_t>(page))
                                .decode(text_bytes)
                                .text;
          // MIF escapes are decoded first, and CIF escapes are then decoded in the result.
          values.emplace_back(XDataValue::String{dxf::decode_cif_escapes(dxf::decode_mif_escapes(text))});
        } else {
          // Here the count is in UTF-16 code units, so twice as many bytes are taken.
          const std::size_t n = c.u16();
          const auto text_bytes = c.take(2 * n);
          if (!c.ok()) return std::nullopt;
          values.emplace_back(XDataValue::String{dxf::utf16le_to_utf8(text_bytes, false)});
        }
        break;
      }
      case 2: {
        const std::uint8_t brace = c.u8();
        if (!c.ok()) return std::nullopt;
        // Only byte 1 gives a closing brace; any other value, including 0 and 7, gives an opening
        // one.
        values.emplace_back(XDataValue::ControlString{brace == 1 ? "}" : "{"});
        break;
      }
      case 3: {
        const auto handle = c.take(8);
        if (!c.ok()) return std::nullopt;
        XDataValue::LayerName layer;
        // When there is no table, an empty one, or no match, the LayerName keeps its default
        // value; the handle bytes are still consumed.
        if (layers != nullptr && !layers->empty()) {
          if (auto it = layers->find(big_endian_handle(handle)); it != layers->end()) {
            layer.value = it->second;
          }
        }
        values.emplace_back(std::move(layer));
        break;
      }
      case 4: {
        // The length byte is read first, and then that many bytes are taken.
        const auto data = c.take(c.u8());
        if (!c.ok()) return std::nullopt;
        values.emplace_back(
            XDataValue::BinaryData{std::vector<std::uint8_t>(data.begin(), data.end())});
        break;
      }
      case 5: {
        const auto handle = c.take(8);
        if (!c.ok()) return std::nullopt;
        values.emplace_back(XDataValue::Handle{Handle(big_endian_handle(handle))});
        break;
      }
      case 10:
      case 11:
      case 12:
      case 13: {
        const Vector3 p = xdata_point(c);
        if (!c.ok()) return std::nullopt;
        // All four kinds share the same 24-byte payload and differ only in the value type that is
        // stored.
        if (type == 10) values.emplace_back(XDataValue::Point{p});
        if (type == 11) values.emplace_back(XDataValue::Position{p});
        if (type == 12) values.emplace_back(XDataValue::Displacement{p});
        if (type == 13) values.emplace_back(XDataValue::Direction{p});
        break;
      }
      case 40:
      case 41:
      case 42: {
        const double v = c.f64();
        if (!c.ok()) return std::nullopt;
        if (type == 40) values.emplace_back(XDataValue::Real{v});
        if (type == 41) values.emplace_back(XDataValue::Distance{v});
        if (type == 42) values.emplace_back(XDataValue::ScaleFactor{v});
        break;
      }
      case 70: {
        const std::int16_t v = c.i16();
        if (!c.ok()) return std::nullopt;
        values.emplace_back(XDataValue::Integer16{v});
        break;
      }
      case 71: {
        const std::int32_t v = c.i32();
        if (!c.ok()) return std::nullopt;
        values.emplace_back(XDataValue::Integer32{v});
        break;
      }
      // This also covers types 1 and 46, so those bytes cannot be skipped.
      default:
        return std::nullopt;
    }
  }
  // Empty input never enters the loop and returns an empty vector, not nullopt.
  return values;
}

// True only for a block of exactly one value that is a String equal to "noload" under ASCII case
// folding; extra values or a trailing space make it false.
bool is_noload_marker(std::vector<XDataValue> values) {
  if (values.size() != 1) return false;
  const auto* text = values[0].get_if<XDataValue::String>();
  return text != nullptr && ascii_iequals(text->value, "noload");
}

}  // namespace draftkit::dwg
