// The binary layout of one raw extended-data block: type bytes followed by their values.
#include <bit>
#include <cstring>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg {

namespace {

std::uint64_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint64_t v = 0;
  for (int k = count - 1; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
  return v;
}

double double_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::bit_cast<double>(little_endian(bytes, at, 8));
}

Vector3 point_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {double_at(bytes, at), double_at(bytes, at + 8), double_at(bytes, at + 16)};
}

// The 8 bytes at `at`, most significant first.
std::uint64_t big_endian_handle(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t h = 0;
  for (std::size_t k = 0; k < 8; ++k) h = (h << 8) | bytes[at + k];
  return h;
}

}  // namespace

std::optional<std::vector<XDataValue>> parse_xdata_values(std::span<const std::uint8_t> bytes,
                                                          bool unicode,
                                                          const LayerNameTable* layers) {
  std::vector<XDataValue> values;
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  // True when `n` bytes starting at `from` lie inside the string.
  auto fits = [size](std::size_t from, std::size_t n) { return from <= size && n <= size - from; };
  while (i < size) {
    const std::uint8_t type = bytes[i];
    switch (type) {
      case 0: {
        if (!unicode) {
          if (!fits(i + 1, 3)) return std::nullopt;
          const std::size_t n = bytes[i + 1];
          if (!fits(i + 4, n)) return std::nullopt;
          const unsigned big = (unsigned{bytes[i + 2]} << 8) | bytes[i + 3];
          const unsigned little = (unsigned{bytes[i + 3]} << 8) | bytes[i + 2];
          const unsigned page = big > 44 && little < 45 ? little : big;
          const auto text = dxf::encoding_from_dwg_code_page(static_cast<std::int32_t>(page))
                                .decode(bytes.subspan(i + 4, n))
                                .text;
          values.emplace_back(XDataValue::String{dxf::decode_cif_escapes(dxf::decode_mif_escapes(text))});
          i += 4 + n;
        } else {
          if (!fits(i + 1, 2)) return std::nullopt;
          const std::size_t n = little_endian(bytes, i + 1, 2);
          if (!fits(i + 3, 2 * n)) return std::nullopt;
          values.emplace_back(
              XDataValue::String{dxf::utf16le_to_utf8(bytes.subspan(i + 3, 2 * n), false)});
          i += 3 + 2 * n;
        }
        break;
      }
      case 2:
        if (!fits(i + 1, 1)) return std::nullopt;
        values.emplace_back(XDataValue::ControlString{bytes[i + 1] == 1 ? "}" : "{"});
        i += 2;
        break;
      case 3: {
        if (!fits(i + 1, 8)) return std::nullopt;
        XDataValue::LayerName layer;
        if (layers != nullptr && !layers->empty()) {
          if (auto it = layers->find(big_endian_handle(bytes, i + 1)); it != layers->end()) {
            layer.value = it->second;
          }
        }
        values.emplace_back(std::move(layer));
        i += 9;
        break;
      }
      case 4: {
        if (!fits(i + 1, 1)) return std::nullopt;
        const std::size_t n = bytes[i + 1];
        if (!fits(i + 2, n)) return std::nullopt;
        values.emplace_back(XDataValue::BinaryData{
            std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(i + 2 + n))});
        i += 2 + n;
        break;
      }
      case 5: {
        if (!fits(i + 1, 8)) return std::nullopt;
        values.emplace_back(XDataValue::Handle{Handle(big_endian_handle(bytes, i + 1))});
        i += 9;
        break;
      }
      case 10:
      case 11:
      case 12:
      case 13: {
        if (!fits(i + 1, 24)) return std::nullopt;
        const Vector3 p = point_at(bytes, i + 1);
        if (type == 10) values.emplace_back(XDataValue::Point{p});
        if (type == 11) values.emplace_back(XDataValue::Position{p});
        if (type == 12) values.emplace_back(XDataValue::Displacement{p});
        if (type == 13) values.emplace_back(XDataValue::Direction{p});
        i += 25;
        break;
      }
      case 40:
      case 41:
      case 42: {
        if (!fits(i + 1, 8)) return std::nullopt;
        const double v = double_at(bytes, i + 1);
        if (type == 40) values.emplace_back(XDataValue::Real{v});
        if (type == 41) values.emplace_back(XDataValue::Distance{v});
        if (type == 42) values.emplace_back(XDataValue::ScaleFactor{v});
        i += 9;
        break;
      }
      case 70:
        if (!fits(i + 1, 2)) return std::nullopt;
        values.emplace_back(XDataValue::Integer16{
            static_cast<std::int16_t>(static_cast<std::uint16_t>(little_endian(bytes, i + 1, 2)))});
        i += 3;
        break;
      case 71:
        if (!fits(i + 1, 4)) return std::nullopt;
        values.emplace_back(XDataValue::Integer32{
            static_cast<std::int32_t>(static_cast<std::uint32_t>(little_endian(bytes, i + 1, 4)))});
        i += 5;
        break;
      default:
        return std::nullopt;
    }
  }
  return values;
}

bool is_noload_marker(std::vector<XDataValue> values) {
  if (values.size() != 1) return false;
  const auto* text = values[0].get_if<XDataValue::String>();
  return text != nullptr && ascii_iequals(text->value, "noload");
}

}  // namespace draftkit::dwg
