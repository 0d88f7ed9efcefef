/*
 * Turns the binary R12 symbol tables into EntityRecords of DXF group-code/value pairs. table_bytes
 * cuts a table's bytes out of the file. read_r12_table picks one of ten fixed layouts by table
 * name, checks each record's size and CRC, reads the common head of flags, 32-byte name and an
 * unread int16, and then walks the layout's fields through read_field. read_field appends pairs as
 * it goes and carries the LTYPE dash count from the DashCount field to the Dashes field of the
 * same record. Any failing record fails the whole table.
 */
#include "draftkit/io/dwg/r12/r12_tables.h"

#include <cmath>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_header.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg::r12 {

namespace {

enum class TableFieldKind : std::uint8_t {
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

// text_length is used only by Text fields: it is the byte width of the fixed field, which is read
// whole whatever the text's length.
struct TableField {
  TableFieldKind kind;
  std::int32_t code;
  std::uint8_t text_length = 0;
};

struct TableLayout {
  std::string_view record_name;
  std::uint16_t record_size;
  // The common head is 1 flag byte, 32 name bytes and an int16, 35 bytes in all, and the CRC adds
  // 2. So APPID, with no fields, is 37 bytes, and LAYER, with two int16 fields, is 35 + 4 + 2 =
  // 41.
  std::vector<TableField> fields;  // after the common head, in file order
};

// The layouts in table order (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE, VX).
// Each ends exactly at the record's CRC.
const std::array<TableLayout, 10>& table_layouts() {
  static const std::array<TableLayout, 10> layouts = {{
      {"BLOCK_RECORD", 45, {{TableFieldKind::U32, 90}, {TableFieldKind::I16, 91}, {TableFieldKind::I16, 92}}},
      {"LAYER", 41, {{TableFieldKind::I16, 62}, {TableFieldKind::LineType, 6}}},
      {"STYLE",
       198,
       {{TableFieldKind::Real, 40},
        {TableFieldKind::Real, 41},
        {TableFieldKind::Angle, 50},
        {TableFieldKind::U8, 71},
        {TableFieldKind::Real, 42},
        {TableFieldKind::Text, 3, 64},
        {TableFieldKind::Text, 4, 64}}},
      {"LTYPE",
       191,
       {{TableFieldKind::Text, 3, 48}, {TableFieldKind::U8, 72}, {TableFieldKind::DashCount, 73}, {TableFieldKind::Real, 40},
        {TableFieldKind::Dashes, 49}}},
      {"VIEW",
       153,
       {{TableFieldKind::Real, 40},
        {TableFieldKind::Real, 10},
        {TableFieldKind::Real, 20},
        {TableFieldKind::Real, 41},
        {TableFieldKind::Point3, 11},
        {TableFieldKind::I16, 90},
        {TableFieldKind::Point3, 12},
        {TableFieldKind::I16, 71},
        {TableFieldKind::Real, 42},
        {TableFieldKind::Real, 43},
        {TableFieldKind::Real, 44},
        {TableFieldKind::Angle, 50}}},
      {"UCS", 109, {{TableFieldKind::Point3, 10}, {TableFieldKind::Point3, 11}, {TableFieldKind::Point3, 12}}},
      {"VPORT",
       253,
       {{TableFieldKind::Point2, 10},   {TableFieldKind::Point2, 11},   {TableFieldKind::Point3, 17}, {TableFieldKind::Point3, 16},
        {TableFieldKind::Angle, 51},    {TableFieldKind::Real, 40},     {TableFieldKind::Point2, 12}, {TableFieldKind::Real, 41},
        {TableFieldKind::Real, 42},     {TableFieldKind::Real, 43},     {TableFieldKind::Real, 44},   {TableFieldKind::I16, 71},
        {TableFieldKind::I16, 72},      {TableFieldKind::I16, 73},      {TableFieldKind::ViewMode, 74}, {TableFieldKind::I16, 75},
        {TableFieldKind::I16, 76},      {TableFieldKind::I16, 77},      {TableFieldKind::I16, 78},    {TableFieldKind::Angle, 50},
        {TableFieldKind::Point2, 13},   {TableFieldKind::Point2, 14},   {TableFieldKind::Point2, 15}}},
      {"APPID", 37, {}},
      {"DIMSTYLE",
       324,
       {{TableFieldKind::Real, 40},    {TableFieldKind::Real, 41},    {TableFieldKind::Real, 42},    {TableFieldKind::Real, 43},
        {TableFieldKind::Real, 44},    {TableFieldKind::Real, 45},    {TableFieldKind::Real, 46},    {TableFieldKind::Real, 47},
        {TableFieldKind::Real, 48},    {TableFieldKind::Real, 140},   {TableFieldKind::Real, 141},   {TableFieldKind::Real, 142},
        {TableFieldKind::Real, 143},   {TableFieldKind::Real, 144},   {TableFieldKind::Real, 145},   {TableFieldKind::U8, 71},
        {TableFieldKind::U8, 72},      {TableFieldKind::U8, 73},      {TableFieldKind::U8, 74},      {TableFieldKind::U8, 75},
        {TableFieldKind::U8, 76},      {TableFieldKind::U8, 77},      {TableFieldKind::U8, 78},      {TableFieldKind::U8, 170},
        {TableFieldKind::U8, 171},     {TableFieldKind::U8, 172},     {TableFieldKind::U8, 173},     {TableFieldKind::U8, 174},
        {TableFieldKind::U8, 175},     {TableFieldKind::Text, 3, 16}, {TableFieldKind::Text, 4, 16}, {TableFieldKind::Text, 5, 16},
        {TableFieldKind::Text, 6, 16}, {TableFieldKind::Text, 7, 66}, {TableFieldKind::I16, 176},    {TableFieldKind::I16, 177},
        {TableFieldKind::I16, 178},    {TableFieldKind::U8, 288},     {TableFieldKind::Real, 146},   {TableFieldKind::Real, 147}}},
      {"VX", 43, {{TableFieldKind::U16, 90}, {TableFieldKind::I16, 91}, {TableFieldKind::I16, 92}}},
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
    case TableFieldKind::U32:
      record.add(field.code, int_text(cursor.u32()));
      break;
    case TableFieldKind::U16:
      record.add(field.code, int_text(cursor.u16()));
      break;
    case TableFieldKind::I16:
      record.add(field.code, int_text(cursor.i16()));
      break;
    case TableFieldKind::U8:
      record.add(field.code, int_text(cursor.u8()));
      break;
    case TableFieldKind::Real:
    case TableFieldKind::Angle: {
      // Angle fields are stored in radians and multiplied by kDegreesPerRadian here. Real fields
      // pass through with a scale of 1.
      auto text = finite_text(cursor.f64(), field.kind == TableFieldKind::Angle ? kDegreesPerRadian : 1.0);
      if (!text) return std::unexpected(text.error());
      record.add(field.code, std::move(*text));
      break;
    }
    case TableFieldKind::Point2:
    case TableFieldKind::Point3: {
      const int axes = field.kind == TableFieldKind::Point3 ? 3 : 2;
      // The axes go to code, code + 10 and code + 20. For example, a Point3 with code 11 gives
      // codes 11, 21 and 31.
      for (int axis = 0; axis < axes; ++axis) {
        auto text = finite_text(cursor.f64());
        if (!text) return std::unexpected(text.error());
        record.add(field.code + 10 * axis, std::move(*text));
      }
      break;
    }
    case TableFieldKind::Text:
      record.add(field.code, fixed_text(cursor.take(field.text_length), encoding, false));
      break;
    case TableFieldKind::LineType: {
      // Special indices resolve to BYLAYER or BYBLOCK, and any other index must name an existing
      // line type, or the whole table fails.
      auto name = line_type_name(line_types, cursor.i16());
      if (!name) return std::unexpected(name.error());
      record.add(field.code, std::move(*name));
      break;
    }
    case TableFieldKind::ViewMode: {
      std::int16_t mode = cursor.i16();
      // Only 1 and 2 are exchanged. Every other mode, such as 0 or 3, is written unchanged.
      if (mode == 1) {
        mode = 2;
      } else if (mode == 2) {
        mode = 1;
      }
      record.add(field.code, int_text(mode));
      break;
    }
    case TableFieldKind::DashCount:
      // The count is kept in the caller's dash_count so the Dashes field of the same record can
      // read it. The layout must therefore list DashCount before Dashes.
      dash_count = cursor.u8();
      if (dash_count > 12) return std::unexpected(invalid("Invalid AC1009 linetype dash count"));
      record.add(field.code, int_text(dash_count));
      break;
    case TableFieldKind::Dashes:
      // All twelve slots are always consumed, 96 bytes in all, so the fields after them stay in
      // place. Only the first dash_count values become code-49 pairs, yet every slot must be
      // finite.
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
  // Bits 0 and 2 swap, and the rest are kept. 0x01 becomes 0x04, 0x03 becomes 0x06, and 0x05 stays
  // 0x05.
  return static_cast<std::uint8_t>((flags & ~0x05u) | (bit0 << 2) | bit2);
}

}  // namespace

Result<std::span<const std::uint8_t>> table_bytes(std::span<const std::uint8_t> file,
                                                  const R12TableDescriptor& table) {
  // An empty table gives an empty span before its offset is looked at, so a zero offset is
  // accepted when the table has no records.
  if (table.record_count == 0) return std::span<const std::uint8_t>{};
  if (table.offset < 16) return std::unexpected(invalid("AC1009 table begins before file"));
  // The size and the end are computed in 64 bits, so a large record count or offset is rejected
  // here rather than wrapping past the file size.
  const std::uint64_t length = std::uint64_t{table.record_size} * table.record_count;
  if (length + table.offset > file.size()) {
    return std::unexpected(invalid("AC1009 table exceeds file bounds"));
  }
  return file.subspan(table.offset, static_cast<std::size_t>(length));
}

Result<std::string> name_by_index(const std::vector<std::string>& names, std::int16_t index) {
  // Negative indices and indices past the end fail, and the message reports the index as given.
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
    return std::unexpected(invalid(fmt::format("Invalid R12 table index {}", index)));
  }
  return names[static_cast<std::size_t>(index)];
}

Result<std::string> line_type_name(const std::vector<std::string>& line_types, std::int16_t index) {
  // These special values are checked before the range check, so -1 and -2 never reach the
  // negative-index error.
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
    // Names match ASCII letters without regard to case, so "layer" finds the LAYER layout. The
    // loop does not stop at a match, but the ten names are distinct.
    if (known.size() == table_name.size() &&
        std::equal(known.begin(), known.end(), table_name.begin(), [](char a, char b) {
          auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
          return upper(a) == upper(b);
        })) {
      layout = &table_layouts()[i];
    }
  }
  // The record size must equal the layout's exactly. A different size would move every field, so
  // it is rejected rather than read.
  if (layout == nullptr || record_size != layout->record_size) {
    return std::unexpected(
        invalid(fmt::format("Unsupported AC1009 {} record size {}", table_name, record_size)));
  }
  // This repeats the bounds check for callers whose span did not come from table_bytes, so each
  // record subspan below stays inside the bytes.
  if (std::uint64_t{record_size} * record_count > bytes.size()) {
    return std::unexpected(invalid("AC1009 table exceeds file bounds"));
  }

  const bool is_style = layout == &table_layouts()[kStyleTable];
  const dxf::LegacyEncoding encoding = encoding_for_code_page(code_page);
  records.reserve(record_count);
  for (std::size_t i = 0; i < record_count; ++i) {
    // The record's fields, then the CRC of them.
    ByteCursor whole(bytes.subspan(i * record_size, record_size));
    // record_size is at least 37 here, since it matched a layout, so subtracting the 2 CRC bytes
    // cannot wrap.
    const auto body = whole.take(record_size - 2u);
    // The CRC covers the head and the fields but not its own 2 bytes. The error names the record
    // by its zero-based position in the table.
    if (r12_crc16(body, kCrcInitial) != whole.u16()) {
      return std::unexpected(
          invalid(fmt::format("AC1009 {} record {} CRC mismatch", table_name, i)));
    }
    ByteCursor cursor(body);
    EntityRecord record{std::string(layout->record_name), {}};
    std::uint8_t flags = cursor.u8();
    // Only STYLE records store bits 0 and 2 of their flags swapped, so only they are passed
    // through style_flags before code 70 is written.
    if (is_style) flags = style_flags(flags);
    record.add(2, fixed_text(cursor.take(32), encoding, false));
    record.add(70, int_text(flags));
    cursor.i16();  // not taken
    // The count is reset for each record, so a Dashes field never uses the previous record's
    // count.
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
