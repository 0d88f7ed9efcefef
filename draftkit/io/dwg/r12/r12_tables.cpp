#include "draftkit/io/dwg/r12/r12_tables.h"

#include <cmath>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_header.h"

namespace draftkit::dwg::r12 {

namespace {

enum class Kind : std::uint8_t {
  U32,
  U16,
  I16,
  U8,
  Real,
  Angle,
  Point2,
  Point3,
  Text,
  LineType,   // int16 line-type index, written as the line type's name
  ViewMode,   // int16 with 1 and 2 exchanged
  DashCount,  // uint8, at most 12
  Dashes,     // twelve float64 slots, the first `dash count` written
};

struct TableField {
  Kind kind;
  std::int32_t code;
  std::uint8_t text_length = 0;
};

struct TableLayout {
  std::string_view record_name;
  std::uint16_t record_size;
  std::vector<TableField> fields;  // after the common head, in file order
};

// The layouts in table order (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX).
// Each ends exactly at the record's CRC.
const std::array<TableLayout, 10>& table_layouts() {
  static const std::array<TableLayout, 10> layouts = {{
      {"BLOCK_RECORD", 45, {{Kind::U32, 90}, {Kind::I16, 91}, {Kind::I16, 92}}},
      {"LAYER", 41, {{Kind::I16, 62}, {Kind::LineType, 6}}},
      {"STYLE",
       198,
       {{Kind::Real, 40},
        {Kind::Real, 41},
        {Kind::Angle, 50},
        {Kind::U8, 71},
        {Kind::Real, 42},
        {Kind::Text, 3, 64},
        {Kind::Text, 4, 64}}},
      {"LTYPE",
       191,
       {{Kind::Text, 3, 48}, {Kind::U8, 72}, {Kind::DashCount, 73}, {Kind::Real, 40},
        {Kind::Dashes, 49}}},
      {"VIEW",
       153,
       {{Kind::Real, 40},
        {Kind::Real, 10},
        {Kind::Real, 20},
        {Kind::Real, 41},
        {Kind::Point3, 11},
        {Kind::I16, 90},
        {Kind::Point3, 12},
        {Kind::I16, 71},
        {Kind::Real, 42},
        {Kind::Real, 43},
        {Kind::Real, 44},
        {Kind::Angle, 50}}},
      {"UCS", 109, {{Kind::Point3, 10}, {Kind::Point3, 11}, {Kind::Point3, 12}}},
      {"VPORT",
       253,
       {{Kind::Point2, 10},   {Kind::Point2, 11},   {Kind::Point3, 17}, {Kind::Point3, 16},
        {Kind::Angle, 51},    {Kind::Real, 40},     {Kind::Point2, 12}, {Kind::Real, 41},
        {Kind::Real, 42},     {Kind::Real, 43},     {Kind::Real, 44},   {Kind::I16, 71},
        {Kind::I16, 72},      {Kind::I16, 73},      {Kind::ViewMode, 74}, {Kind::I16, 75},
        {Kind::I16, 76},      {Kind::I16, 77},      {Kind::I16, 78},    {Kind::Angle, 50},
        {Kind::Point2, 13},   {Kind::Point2, 14},   {Kind::Point2, 15}}},
      {"APPID", 37, {}},
      {"DIMSTYLE",
       324,
       {{Kind::Real, 40},    {Kind::Real, 41},    {Kind::Real, 42},    {Kind::Real, 43},
        {Kind::Real, 44},    {Kind::Real, 45},    {Kind::Real, 46},    {Kind::Real, 47},
        {Kind::Real, 48},    {Kind::Real, 140},   {Kind::Real, 141},   {Kind::Real, 142},
        {Kind::Real, 143},   {Kind::Real, 144},   {Kind::Real, 145},   {Kind::U8, 71},
        {Kind::U8, 72},      {Kind::U8, 73},      {Kind::U8, 74},      {Kind::U8, 75},
        {Kind::U8, 76},      {Kind::U8, 77},      {Kind::U8, 78},      {Kind::U8, 170},
        {Kind::U8, 171},     {Kind::U8, 172},     {Kind::U8, 173},     {Kind::U8, 174},
        {Kind::U8, 175},     {Kind::Text, 3, 16}, {Kind::Text, 4, 16}, {Kind::Text, 5, 16},
        {Kind::Text, 6, 16}, {Kind::Text, 7, 66}, {Kind::I16, 176},    {Kind::I16, 177},
        {Kind::I16, 178},    {Kind::U8, 288},     {Kind::Real, 146},   {Kind::Real, 147}}},
      {"VX", 43, {{Kind::U16, 90}, {Kind::I16, 91}, {Kind::I16, 92}}},
  }};
  return layouts;
}

DxfError non_finite() { return invalid("Non-finite AC1009 table number"); }

// A finite float64 as value text.
Result<std::string> finite_text(double value, double scale = 1.0) {
  if (!std::isfinite(value)) return std::unexpected(non_finite());
  return float_text(value * scale);
}

Result<void> read_field(ByteCursor& cursor, const TableField& field,
                        const dxf::LegacyEncoding& encoding,
                        const std::vector<std::string>& line_types, std::uint8_t& dash_count,
                        EntityRecord& record) {
  switch (field.kind) {
    case Kind::U32:
      record.add(field.code, int_text(cursor.u32()));
      break;
    case Kind::U16:
      record.add(field.code, int_text(cursor.u16()));
      break;
    case Kind::I16:
      record.add(field.code, int_text(cursor.i16()));
      break;
    case Kind::U8:
      record.add(field.code, int_text(cursor.u8()));
      break;
    case Kind::Real:
    case Kind::Angle: {
      auto text = finite_text(cursor.f64(), field.kind == Kind::Angle ? kDegreesPerRadian : 1.0);
      if (!text) return std::unexpected(text.error());
      record.add(field.code, std::move(*text));
      break;
    }
    case Kind::Point2:
    case Kind::Point3: {
      const int axes = field.kind == Kind::Point3 ? 3 : 2;
      for (int axis = 0; axis < axes; ++axis) {
        auto text = finite_text(cursor.f64());
        if (!text) return std::unexpected(text.error());
        record.add(field.code + 10 * axis, std::move(*text));
      }
      break;
    }
    case Kind::Text:
      record.add(field.code, fixed_text(cursor.take(field.text_length), encoding, false));
      break;
    case Kind::LineType: {
      auto name = line_type_name(line_types, cursor.i16());
      if (!name) return std::unexpected(name.error());
      record.add(field.code, std::move(*name));
      break;
    }
    case Kind::ViewMode: {
      std::int16_t mode = cursor.i16();
      if (mode == 1) {
        mode = 2;
      } else if (mode == 2) {
        mode = 1;
      }
      record.add(field.code, int_text(mode));
      break;
    }
    case Kind::DashCount:
      dash_count = cursor.u8();
      if (dash_count > 12) return std::unexpected(invalid("Invalid AC1009 linetype dash count"));
      record.add(field.code, int_text(dash_count));
      break;
    case Kind::Dashes:
      for (std::uint8_t k = 0; k < 12; ++k) {
        auto text = finite_text(cursor.f64());
        if (!text) return std::unexpected(text.error());
        if (k < dash_count) record.add(field.code, std::move(*text));
      }
      break;
  }
  return {};
}

// Bits 0 and 2 of a text style's flags are stored the other way round.
std::uint8_t style_flags(std::uint8_t flags) {
  const std::uint8_t bit0 = flags & 1u;
  const std::uint8_t bit2 = (flags >> 2) & 1u;
  return static_cast<std::uint8_t>((flags & ~0x05u) | (bit0 << 2) | bit2);
}

}  // namespace

Result<std::span<const std::uint8_t>> table_bytes(std::span<const std::uint8_t> file,
                                                  const R12TableDescriptor& table) {
  if (table.record_count == 0) return std::span<const std::uint8_t>{};
  if (table.offset < 16) return std::unexpected(invalid("AC1009 table begins before file"));
  const std::uint64_t length = std::uint64_t{table.record_size} * table.record_count;
  if (length + table.offset > file.size()) {
    return std::unexpected(invalid("AC1009 table exceeds file bounds"));
  }
  return file.subspan(table.offset, static_cast<std::size_t>(length));
}

Result<std::string> name_by_index(const std::vector<std::string>& names, std::int16_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
    return std::unexpected(invalid(fmt::format("Invalid R12 table index {}", index)));
  }
  return names[static_cast<std::size_t>(index)];
}

Result<std::string> line_type_name(const std::vector<std::string>& line_types, std::int16_t index) {
  if (index == 32767 || index == -1) return std::string("BYLAYER");
  if (index == 32766 || index == -2) return std::string("BYBLOCK");
  if (index < 0 || static_cast<std::size_t>(index) >= line_types.size()) {
    return std::unexpected(invalid(fmt::format("Invalid AC1009 linetype index {}", index)));
  }
  return line_types[static_cast<std::size_t>(index)];
}

Result<std::vector<EntityRecord>> read_r12_table(std::string_view table_name,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::uint16_t record_size,
                                                 std::uint16_t record_count,
                                                 const std::vector<std::string>& line_types,
                                                 std::string_view code_page) {
  std::vector<EntityRecord> records;
  if (record_count == 0) return records;

  const TableLayout* layout = nullptr;
  for (std::size_t i = 0; i < R12_TABLE_NAMES.size(); ++i) {
    const std::string_view known = R12_TABLE_NAMES[i];
    if (known.size() == table_name.size() &&
        std::equal(known.begin(), known.end(), table_name.begin(), [](char a, char b) {
          auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
          return upper(a) == upper(b);
        })) {
      layout = &table_layouts()[i];
    }
  }
  if (layout == nullptr || record_size != layout->record_size) {
    return std::unexpected(
        invalid(fmt::format("Unsupported AC1009 {} record size {}", table_name, record_size)));
  }
  if (std::uint64_t{record_size} * record_count > bytes.size()) {
    return std::unexpected(invalid("AC1009 table exceeds file bounds"));
  }

  const bool is_style = layout == &table_layouts()[kStyleTable];
  const dxf::LegacyEncoding encoding = encoding_for_code_page(code_page);
  records.reserve(record_count);
  for (std::size_t i = 0; i < record_count; ++i) {
    const auto record_bytes = bytes.subspan(i * record_size, record_size);
    const auto body = record_bytes.first(record_size - 2u);
    if (r12_crc16(body, kCrcInitial) != load_u16(record_bytes, record_size - 2u)) {
      return std::unexpected(
          invalid(fmt::format("AC1009 {} record {} CRC mismatch", table_name, i)));
    }
    ByteCursor cursor(body);
    EntityRecord record{std::string(layout->record_name), {}};
    std::uint8_t flags = cursor.u8();
    if (is_style) flags = style_flags(flags);
    record.add(2, fixed_text(cursor.take(32), encoding, false));
    record.add(70, int_text(flags));
    cursor.i16();  // not taken
    std::uint8_t dash_count = 0;
    for (const TableField& field : layout->fields) {
      if (auto read = read_field(cursor, field, encoding, line_types, dash_count, record); !read) {
        return std::unexpected(read.error());
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace draftkit::dwg::r12
