// A large DXF, text or binary, written by the benchmarks themselves: a header, a layer table, two
// block definitions and an ENTITIES section of mixed kinds in the proportions of ordinary plans
// (lines and polylines most, then arcs, circles, texts, inserts, a few ellipses, points, hatches).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "draftkit/text/group_code_value.h"

namespace bench {

// The form a generated drawing is written in.
enum class DxfForm : std::uint8_t { Text, Binary };

// Writes group pairs as text (a right-aligned code line and a value line) or as binary DXF (the
// 22-byte sentinel, then each code as a little-endian 16-bit number and its value by the code's
// value type: strings and handles up to a zero byte, flags in one byte, integers in 2, 4 or 8
// bytes, reals in 8). Both forms of one drawing read into the same document.
class DxfWriter {
 public:
  explicit DxfWriter(std::size_t reserve, DxfForm form = DxfForm::Text) : form_(form) {
    out_.reserve(reserve);
    if (form_ == DxfForm::Binary) out_.append(kBinarySentinel);
  }

  void pair(int code, std::string_view value) {
    if (form_ == DxfForm::Text) {
      fmt::format_to(std::back_inserter(out_), "{:>3}\n{}\n", code, value);
      return;
    }
    binary_code(code);
    out_.append(value);
    out_.push_back('\0');
  }
  void pair(int code, long long value) {
    if (form_ == DxfForm::Text) {
      fmt::format_to(std::back_inserter(out_), "{:>3}\n{}\n", code, value);
      return;
    }
    binary_code(code);
    switch (draftkit::dxf::group_code_value_type(code)) {
      case draftkit::dxf::GroupCodeValueType::Bool:
        out_.push_back(value != 0 ? '\1' : '\0');
        break;
      case draftkit::dxf::GroupCodeValueType::Int32:
        little_endian(static_cast<std::uint32_t>(value), 4);
        break;
      case draftkit::dxf::GroupCodeValueType::Int64:
        little_endian(static_cast<std::uint64_t>(value), 8);
        break;
      default:  // the 16-bit integers and bytes
        little_endian(static_cast<std::uint16_t>(value), 2);
        break;
    }
  }
  // Reals as drawings write them: shortest form with at least one decimal.
  void real(int code, double value) {
    if (form_ == DxfForm::Text) {
      fmt::format_to(std::back_inserter(out_), "{:>3}\n{:#}\n", code, value);
      return;
    }
    binary_code(code);
    little_endian(std::bit_cast<std::uint64_t>(value), 8);
  }
  void handle(std::uint64_t value) { pair(5, fmt::format("{:X}", value)); }
  void point(int code, double x, double y) {
    real(code, x);
    real(code + 10, y);
  }
  void point3(int code, double x, double y) {
    point(code, x, y);
    real(code + 20, 0.0);
  }
  std::string take() { return std::move(out_); }

 private:
  static constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

  void binary_code(int code) { little_endian(static_cast<std::uint16_t>(code), 2); }
  void little_endian(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }

  DxfForm form_;
  std::string out_;
};

// The kinds cycle through this table so every run writes the same file.
inline constexpr std::string_view kEntityMix = "LLLLLPPPAACCTMIIEOHL";

// `entities` drawn entities in model space, about 165 bytes each on average. Handles start above
// those a new document gives its default entries.
inline std::string generated_dxf(std::size_t entities, DxfForm form = DxfForm::Text) {
  static constexpr std::string_view kLayers[] = {"0", "Walls", "Doors", "Furniture", "Notes", "Grid"};
  DxfWriter w(entities * 140 + 4096, form);
  std::mt19937_64 rng(20240607);
  std::uniform_real_distribution<double> coord(0.0, 50000.0);
  const auto round3 = [](double v) { return static_cast<double>(static_cast<long long>(v * 1000.0)) / 1000.0; };
  const auto c = [&] { return round3(coord(rng)); };
  std::uint64_t next_handle = 0x100;

  w.pair(0, "SECTION");
  w.pair(2, "HEADER");
  w.pair(9, "$ACADVER");
  w.pair(1, "AC1015");
  w.pair(9, "$INSUNITS");
  w.pair(70, 4);
  w.pair(9, "$LTSCALE");
  w.real(40, 1.0);
  w.pair(0, "ENDSEC");

  w.pair(0, "SECTION");
  w.pair(2, "TABLES");
  w.pair(0, "TABLE");
  w.pair(2, "LAYER");
  w.handle(0x4F);
  w.pair(70, static_cast<long long>(std::size(kLayers)));
  for (std::size_t i = 0; i < std::size(kLayers); ++i) {
    w.pair(0, "LAYER");
    w.handle(0x50 + i);
    w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, "AcDbLayerTableRecord");
    w.pair(2, kLayers[i]);
    w.pair(70, 0);
    w.pair(62, static_cast<long long>(i + 1));
    w.pair(6, "Continuous");
  }
  w.pair(0, "ENDTAB");
  w.pair(0, "ENDSEC");

  w.pair(0, "SECTION");
  w.pair(2, "BLOCKS");
  w.pair(0, "BLOCK");
  w.handle(0x60);
  w.pair(8, "0");
  w.pair(2, "Door");
  w.pair(70, 0);
  w.point3(10, 0.0, 0.0);
  w.pair(0, "LINE");
  w.handle(0x61);
  w.pair(8, "Doors");
  w.point3(10, 0.0, 0.0);
  w.point3(11, 0.0, 900.0);
  w.pair(0, "ARC");
  w.handle(0x62);
  w.pair(8, "Doors");
  w.point3(10, 0.0, 0.0);
  w.real(40, 900.0);
  w.real(50, 0.0);
  w.real(51, 90.0);
  w.pair(0, "ENDBLK");
  w.handle(0x63);
  w.pair(8, "0");
  w.pair(0, "BLOCK");
  w.handle(0x70);
  w.pair(8, "0");
  w.pair(2, "Chair");
  w.pair(70, 0);
  w.point3(10, 0.0, 0.0);
  w.pair(0, "LWPOLYLINE");
  w.handle(0x71);
  w.pair(8, "Furniture");
  w.pair(90, 4);
  w.pair(70, 1);
  w.point(10, 0.0, 0.0);
  w.point(10, 450.0, 0.0);
  w.point(10, 450.0, 450.0);
  w.point(10, 0.0, 450.0);
  w.pair(0, "ENDBLK");
  w.handle(0x72);
  w.pair(8, "0");
  w.pair(0, "ENDSEC");

  w.pair(0, "SECTION");
  w.pair(2, "ENTITIES");
  for (std::size_t i = 0; i < entities; ++i) {
    const char kind = kEntityMix[i % kEntityMix.size()];
    const std::string_view layer = kLayers[1 + i % (std::size(kLayers) - 1)];
    const auto common = [&](std::string_view name, std::string_view subclass) {
      w.pair(0, name);
      w.handle(next_handle++);
      w.pair(100, "AcDbEntity");
      w.pair(8, layer);
      if (i % 7 == 0) w.pair(62, static_cast<long long>(1 + i % 250));
      w.pair(100, subclass);
    };
    switch (kind) {
      case 'L':
        common("LINE", "AcDbLine");
        w.point3(10, c(), c());
        w.point3(11, c(), c());
        break;
      case 'P': {
        common("LWPOLYLINE", "AcDbPolyline");
        const long long n = 3 + static_cast<long long>(i % 6);
        w.pair(90, n);
        w.pair(70, static_cast<long long>(i % 2));
        for (long long k = 0; k < n; ++k) {
          w.point(10, c(), c());
          if (k % 3 == 1) w.real(42, 0.4142);
        }
        break;
      }
      case 'A':
        common("ARC", "AcDbCircle");
        w.point3(10, c(), c());
        w.real(40, round3(coord(rng) / 100.0) + 1.0);
        w.pair(100, "AcDbArc");
        w.real(50, static_cast<double>(i % 360));
        w.real(51, static_cast<double>((i * 7) % 360));
        break;
      case 'C':
        common("CIRCLE", "AcDbCircle");
        w.point3(10, c(), c());
        w.real(40, round3(coord(rng) / 100.0) + 1.0);
        break;
      case 'T':
        common("TEXT", "AcDbText");
        w.point3(10, c(), c());
        w.real(40, 250.0);
        w.pair(1, fmt::format("Room {} %%c 600", i));
        w.pair(100, "AcDbText");
        break;
      case 'M':
        common("MTEXT", "AcDbMText");
        w.point3(10, c(), c());
        w.real(40, 200.0);
        w.real(41, 3000.0);
        w.pair(71, 1);
        w.pair(1, fmt::format("\\fArial|b0|i0;Note {}\\PSecond line", i));
        break;
      case 'I':
        common("INSERT", "AcDbBlockReference");
        w.pair(2, i % 3 == 0 ? "Chair" : "Door");
        w.point3(10, c(), c());
        if (i % 5 == 0) {  // a non-uniform scale expands inline
          w.real(41, 1.5);
          w.real(42, 1.0);
        }
        w.real(50, static_cast<double>(i % 4) * 90.0);
        break;
      case 'E':
        common("ELLIPSE", "AcDbEllipse");
        w.point3(10, c(), c());
        w.point3(11, 800.0, 0.0);
        w.real(40, 0.5);
        w.real(41, 0.0);
        w.real(42, 6.283185307179586);
        break;
      case 'O':
        common("POINT", "AcDbPoint");
        w.point3(10, c(), c());
        break;
      case 'H': {
        common("HATCH", "AcDbHatch");
        const double x = c(), y = c();
        w.point3(10, 0.0, 0.0);
        w.real(210, 0.0);
        w.real(220, 0.0);
        w.real(230, 1.0);
        w.pair(2, "SOLID");
        w.pair(70, 1);
        w.pair(71, 0);
        w.pair(91, 1);
        w.pair(92, 2);
        w.pair(72, 0);
        w.pair(73, 1);
        w.pair(93, 4);
        w.point(10, x, y);
        w.point(10, x + 500.0, y);
        w.point(10, x + 500.0, y + 300.0);
        w.point(10, x, y + 300.0);
        w.pair(97, 0);
        w.pair(75, 0);
        w.pair(76, 1);
        w.pair(98, 0);
        break;
      }
      default:
        break;
    }
  }
  w.pair(0, "ENDSEC");
  w.pair(0, "EOF");
  return w.take();
}

}  // namespace bench
