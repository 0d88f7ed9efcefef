/*
 * Decodes ACAD_TABLE entity records and the table-content structures those records share.
 * `read_table` first reads the block-reference part, then picks one of two layouts by family. From
 * AC24 on, the newer layout is read: table content made of columns, rows, content cells, merged
 * ranges and a style, followed by break data. Earlier families use the legacy layout: column
 * widths, row heights, row-major legacy cells with optional per-cell overrides, and then
 * table-level and border override masks. Every function reads from one `DwgMergedReader` in stream
 * order, so the order of statements is the record layout. List loops reserve space through
 * `reserve_items`, using the minimum bit sizes below, and advance only while `more_items` allows.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acad_table.h"

#include <algorithm>
#include <bit>
#include <span>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::optional_handle;
using detail::read_rd;
using detail::reserve_items;

namespace {

// The least main-stream bits an item of each list can take; only bounds for up-front
// reservations (a `TableCell` is hundreds of bytes, so one item per record bit is far too many).
constexpr std::int64_t kMinColumnBits = 10;    // counts, style, id and width codes
constexpr std::int64_t kMinRowBits = 14;       // as a column, plus its cell count
constexpr std::int64_t kMinCellBits = 18;      // flags, counts, style, id and geometry flag
constexpr std::int64_t kMinContentBits = 6;    // type, attribute count, format flag
constexpr std::int64_t kMinGeometryBits = 22;  // ten BD and a BL
constexpr std::int64_t kMinRangeBits = 8;      // four BL
constexpr std::int64_t kMinLegacyCellBits = 19;
constexpr std::int64_t kMinBreakBits = 10;  // a 3BD, then a BD or BL and a BL

// Reinterprets the signed bit-long as unsigned, so a stored -1 becomes 0xFFFFFFFF rather than
// being clamped.
std::uint32_t read_bl(DwgMergedReader& r) {
  return static_cast<std::uint32_t>(r.read_bit_long());
}

// True only for a single set bit from 1 up to `highest`, because `value & (value - 1)` clears the
// lowest set bit. For example, 4 passes, 6 fails (6 & 5 = 4), 0 is rejected explicitly, and 1024
// fails against 512.
bool is_single_bit_up_to(std::uint32_t value, std::uint32_t highest) {
  return value != 0 && value <= highest && (value & (value - 1)) == 0;
}

// Copies each decoded format field into the cell's `ContentFormat`. `in` is taken by value, so its
// format string is moved rather than copied.
void apply_format(ContentFormat& out, DwgContentFormatData in) {
  out.text_style_handle = in.text_style_handle;
  out.value_format_string = std::move(in.value_format_string);
  out.text_height = in.text_height;
  out.rotation = in.rotation;
  out.block_scale = in.block_scale;
  out.content_color = in.content_color;
  out.property_override_flags = in.property_override_flags;
  out.property_flags = in.property_flags;
  out.value_data_type = in.value_data_type;
  out.value_unit_type = in.value_unit_type;
  out.alignment = in.alignment;
}

// Appends to `out` without clearing it. Each item is a name followed by a cell value read with
// 0x200 kept.
void read_custom_data(DwgMergedReader& r, DwgVersion family, std::vector<TableCustomData>& out) {
  const std::int64_t count = r.read_array_count();
  // An item is at least its value's data-type code.
  reserve_items(out, count, 2, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    TableCustomData item;
    item.name = r.read_text();
    item.value = read_cell_value(r, family, true);
    out.push_back(std::move(item));
  }
}

// What columns and rows both carry: custom data, a cell style and its id.
template <class Line>
void read_line_format(DwgMergedReader& r, DwgVersion family, Line& line) {
  // Columns and rows store this block in the same order: a BL value, the custom data, an optional
  // cell style, and the style id.
  line.custom_data_value = read_bl(r);
  read_custom_data(r, family, line.custom_data);
  line.cell_style = read_table_cell_style(r);
  line.cell_style_id = read_bl(r);
}

// Reads two points, then each entry of `extents` as a BD, then a flag word.
CellContentGeometry read_geometry(DwgMergedReader& r) {
  CellContentGeometry g;
  g.first_point = r.read_3bit_double();
  g.second_point = r.read_3bit_double();
  for (double& v : g.extents) v = r.read_bit_double();
  g.flags = read_bl(r);
  return g;
}

CellContent read_content(DwgMergedReader& r, DwgVersion family) {
  CellContent c;
  // The content type selects the payload: 1 is a cell value, 2 a field handle and 4 a block-record
  // handle. Any other code reads no payload and leaves `content_type` at its default, and the
  // attribute list follows in every case.
  switch (r.read_bit_long()) {
    case 1:
      c.content_type = 1;
      c.value = read_cell_value(r, family, true);
      break;
    case 2:
      c.content_type = 2;
      c.field_handle = optional_handle(r.read_handle());
      break;
    case 4:
      c.content_type = 4;
      c.block_record_handle = optional_handle(r.read_handle());
      break;
    default:
      break;
  }
  const std::int64_t attributes = r.read_array_count();
  reserve_items(c.attributes, attributes, 2, r);
  for (std::int64_t k = 0; more_items(r, k, attributes); ++k) {
    TableAttribute a;
    a.attribute_definition_handle = r.read_handle();
    a.value = r.read_text();
    a.index = read_bl(r);
    c.attributes.push_back(std::move(a));
  }
  // The format block is present only when this short is non-zero; otherwise `c.format` keeps its
  // defaults.
  if (r.read_bit_short() != 0) apply_format(c.format, read_content_format(r));
  return c;
}

// Reads one cell in fixed order: flags, tooltip, custom data, an optional linked-data block, the
// contents, an optional style, and an optional geometry block.
TableCell read_content_cell(DwgMergedReader& r, DwgVersion family) {
  TableCell cell;
  cell.cell_flags = read_bl(r);
  cell.tooltip = r.read_text();
  cell.custom_data_value = read_bl(r);
  read_custom_data(r, family, cell.custom_data);
  // The linked-data block is present only when this BL is exactly 1.
  if (r.read_bit_long() == 1) {
    cell.has_linked_data = true;
    cell.data_link_handle = optional_handle(r.read_handle());
    cell.linked_row_count = read_bl(r);
    cell.linked_column_count = read_bl(r);
    cell.linked_value = read_bl(r);
  }
  const std::int64_t contents = r.read_array_count();
  reserve_items(cell.contents, contents, kMinContentBits, r);
  for (std::int64_t k = 0; more_items(r, k, contents); ++k) {
    cell.contents.push_back(read_content(r, family));
  }
  cell.cell_style = read_table_cell_style(r);
  cell.cell_style_id = read_bl(r);
  if (r.read_bit_long() != 0) {
    cell.geometry_flags = read_bl(r);
    cell.geometry_width = r.read_bit_double();
    cell.geometry_height = r.read_bit_double();
    cell.geometry_handle = optional_handle(r.read_handle());
    const std::int64_t geometries = r.read_array_count();
    // The stored count is kept as read, even if fewer geometries are read below.
    cell.geometry_count = static_cast<std::uint32_t>(geometries);
    reserve_items(cell.geometries, geometries, kMinGeometryBits, r);
    for (std::int64_t k = 0; more_items(r, k, geometries); ++k) {
      cell.geometries.push_back(read_geometry(r));
      // Geometries are paired with contents by index. With three contents and two geometries,
      // contents 0 and 1 each get a copy and content 2 gets none; geometries beyond the contents
      // stay only in `cell.geometries`.
      if (static_cast<std::size_t>(k) < cell.contents.size()) {
        cell.contents[static_cast<std::size_t>(k)].geometry = cell.geometries.back();
      }
    }
    if (!cell.geometries.empty()) cell.geometry = cell.geometries.front();
  }
  return cell;
}

// Negative bounds clamp to 0, so -1 reads as 0 and 7 stays 7.
std::uint64_t range_bound(DwgMergedReader& r) {
  const std::int32_t v = r.read_bit_long();
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

// ---- The older ACAD_TABLE layout

// A cell's override part: the flag word picks which fields follow, in a fixed order.
CellStyle read_cell_override(DwgMergedReader& r, TableCell& cell) {
  // Beyond reading the fields, this derives `merge_flags` from the override flags. For example,
  // flags 0x09 give mask 0x30 (bit 0 maps to 0x10 and bit 3 to 0x20), and either bit 1 or bit 2
  // adds 0x200.
  CellStyle s;
  s.legacy_marker = 1;
  const std::uint32_t flags = read_bl(r);
  s.property_override_flags = flags;
  cell.virtual_edge = r.read_byte();
  std::uint32_t mask = 0;
  if ((flags & 0x01) != 0) mask |= 0x10;
  if ((flags & 0x08) != 0) mask |= 0x20;
  if ((flags & 0x10) != 0) mask |= 0x40;
  if ((flags & 0x20) != 0) mask |= 0x80;
  if ((flags & 0x06) != 0) mask |= 0x200;
  s.merge_flags = mask;
  // Tests bit k of the override flags. The fields below are read in the order the bits are tested.
  auto bit = [flags](unsigned k) { return ((flags >> k) & 1u) != 0; };
  if (bit(0)) s.format.alignment = static_cast<std::uint16_t>(r.read_bit_short());
  // The stored bit is inverted, so a stored 0 means the background is filled.
  if (bit(1)) s.background_filled = !r.read_bit();
  if (bit(2)) s.background_color = r.read_cm_color_with_names().color;
  if (bit(3)) s.format.content_color = r.read_cm_color_with_names().color;
  if (bit(4)) s.format.text_style_handle = optional_handle(r.read_handle());
  if (bit(5)) s.format.text_height = r.read_bit_double();
  // Top, right, bottom and left: the borders of edges 1, 2, 4 and 8.
  for (unsigned side = 0; side < 4; ++side) {
    CellBorder& border = s.borders[side];
    if (bit(6 + side)) border.color = r.read_cm_color_with_names().color;
    if (bit(10 + side)) {
      border.line_weight = LineWeight::from_number(r.read_bit_short());
      // Visible when the stored value is 0, unlike the table-level visibility overrides.
      border.visible = r.read_bit_short() == 0;
    }
  }
  return s;
}

// Any stored type other than 2 is recorded as cell type 1, but content is only read for a stored
// type of exactly 1 or 2.
TableCell read_legacy_cell(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  TableCell cell;
  const std::int16_t type = r.read_bit_short();
  cell.cell_type = type == 2 ? 2 : 1;
  cell.edge_flags = r.read_byte();
  cell.merged_value = r.read_bit();
  cell.auto_fit = r.read_bit();
  cell.merged_width = r.read_bit_long();
  cell.merged_height = r.read_bit_long();
  cell.rotation = r.read_bit_double();
  cell.cell_handle = optional_handle(r.read_handle());
  if (type == 1) {
    // Inline text follows only before AC1021, and only when the cell has no handle.
    if (!cell.cell_handle && release < DxfVersion::AC1021) {
      CellContent c;
      c.content_type = 1;
      c.value.data_type = 4;
      c.value.text = r.read_text();
      c.value.value_string = c.value.text;
      cell.contents.push_back(std::move(c));
    }
  } else if (type == 2) {
    cell.block_scale = r.read_bit_double();
    CellContent c;
    c.content_type = 4;
    // A block cell's content reuses the cell handle as its block-record handle.
    c.block_record_handle = cell.cell_handle;
    if (r.read_bit()) {
      const std::int64_t count = r.check_array_count(r.read_bit_short());
      reserve_items(c.attributes, count, 2, r);
      for (std::int64_t k = 0; more_items(r, k, count); ++k) {
        TableAttribute a;
        a.attribute_definition_handle = r.read_handle();
        // Legacy attributes store the index before the text, the reverse of the newer layout in
        // `read_content`.
        a.index = static_cast<std::uint16_t>(r.read_bit_short());
        a.value = r.read_text();
        c.attributes.push_back(std::move(a));
      }
    }
    cell.contents.push_back(std::move(c));
  }
  // The override part is present only when this bit is set, and it also sets `cell.virtual_edge`.
  if (r.read_bit()) cell.cell_style = read_cell_override(r, cell);
  // In the AC21 family, an extra BL and one more value content follow, appended after any content
  // read above.
  if (family == DwgVersion::AC21) {
    cell.legacy_extra = r.read_bit_long();
    CellContent c;
    c.content_type = 1;
    c.value = read_cell_value(r, DwgVersion::AC21, true);
    cell.contents.push_back(std::move(c));
  }
  return cell;
}

// Optional fields follow in bit order of the mask, with one field read per set bit.
DwgTableOverrides read_table_overrides(DwgMergedReader& r) {
  DwgTableOverrides o;
  o.mask = read_bl(r);
  auto bit = [&o](unsigned k) { return ((o.mask >> k) & 1u) != 0; };
  if (bit(0)) o.title_suppressed = r.read_bit();
  if (bit(1)) o.header_suppressed = r.read_bit();
  if (bit(2)) o.flow_direction = r.read_bit_short();
  if (bit(3)) o.horizontal_cell_margin = r.read_bit_double();
  if (bit(4)) o.vertical_cell_margin = r.read_bit_double();
  // Bits 5 to 22: six groups of three (title, header and data row), in bit order.
  for (unsigned k = 5; k <= 22; ++k) {
    if (!bit(k)) continue;
    // `(k - 5) / 3` picks the group: bits 5-7 are text colors, 8-10 fill-none flags, 11-13 fill
    // colors, 14-16 alignments, 17-19 style handles and 20-22 text heights. Each vector holds only
    // the set bits, so the mask is needed to tell which row an entry belongs to; for example, bits
    // 5 and 7 give two text colors, for the title and the data row.
    switch ((k - 5) / 3) {
      case 0:
        o.row_text_colors.push_back(r.read_cm_color_with_names().color);
        break;
      case 1:
        o.fill_none.push_back(r.read_bit());
        break;
      case 2:
        o.fill_colors.push_back(r.read_cm_color_with_names().color);
        break;
      case 3:
        o.alignments.push_back(r.read_bit_short());
        break;
      case 4:
        o.text_style_handles.push_back(r.read_handle());
        break;
      default:
        o.text_heights.push_back(r.read_bit_double());
        break;
    }
  }
  return o;
}

template <class T, class Read>
std::optional<DwgBorderOverrides<T>> read_border_overrides(DwgMergedReader& r, Read read) {
  if (!r.read_bit()) return std::nullopt;
  DwgBorderOverrides<T> o;
  o.mask = read_bl(r);
  for (unsigned k = 0; k <= 17; ++k) {
    if (((o.mask >> k) & 1u) != 0) o.values.push_back(read(r));
  }
  return o;
}

void read_legacy_layout(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                        DwgTableData& d) {
  d.table_value_flags = r.read_bit_short();
  d.horizontal_direction = r.read_3bit_double();
  std::int64_t columns = r.read_array_count();
  std::int64_t rows = r.read_array_count();
  // If `check_array_count` changes the product, both counts are zeroed, so no columns, rows or
  // cells are read.
  if (r.check_array_count(columns * rows) != columns * rows) columns = rows = 0;
  auto& content = d.content;
  reserve_items(content.columns, columns, 2, r);
  for (std::int64_t k = 0; more_items(r, k, columns); ++k) {
    TableColumn column;
    column.width = r.read_bit_double();
    content.columns.push_back(std::move(column));
  }
  reserve_items(content.rows, rows, 2, r);
  for (std::int64_t k = 0; more_items(r, k, rows); ++k) {
    TableRow row;
    row.height = r.read_bit_double();
    content.rows.push_back(std::move(row));
  }
  content.table_style_handle = r.read_handle();
  // Cells are stored row-major, each row holding `columns` cells, and they come after the table
  // style handle.
  if (columns >= 1 && rows >= 1) {
    for (TableRow& row : content.rows) {
      // Once an error is latched, the remaining rows are left without cells.
      if (r.has_error()) break;
      reserve_items(row.cells, columns, kMinLegacyCellBits, r);
      for (std::int64_t k = 0; more_items(r, k, columns); ++k) {
        row.cells.push_back(read_legacy_cell(r, family, release));
      }
    }
  }
  if (r.read_bit()) d.table_overrides = read_table_overrides(r);
  d.border_colors = read_border_overrides<Color>(
      r, [](DwgMergedReader& m) { return m.read_cm_color_with_names().color; });
  d.border_line_weights = read_border_overrides<LineWeight>(
      r, [](DwgMergedReader& m) { return LineWeight::from_number(m.read_bit_short()); });
  d.border_visibility = read_border_overrides<bool>(
      r, [](DwgMergedReader& m) { return m.read_bit_short() != 0; });
}

void read_newer_layout(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                       DwgTableData& d) {
  d.leading_byte = r.read_byte();
  d.leading_handle = r.read_handle();
  d.leading_long = r.read_bit_long();
  // The layout flag is a single bit before AC1027 and a BL from AC1027 on.
  d.layout_flag = release < DxfVersion::AC1027 ? (r.read_bit() ? 1 : 0) : r.read_bit_long();
  d.content = read_table_content(r, family);
  d.trailing_short = r.read_bit_short();
  d.horizontal_direction = r.read_3bit_double();
  // The break block is present only when this BL is exactly 1.
  if (r.read_bit_long() == 1) {
    d.break_options = r.read_bit_long();
    d.break_flow_direction = r.read_bit_long();
    d.break_spacing = r.read_bit_double();
    // These two BLs are read only to move past them; their values are not kept.
    r.read_bit_long();
    r.read_bit_long();
    const std::int64_t heights = r.read_array_count();
    reserve_items(d.break_heights, heights, kMinBreakBits, r);
    for (std::int64_t k = 0; more_items(r, k, heights); ++k) {
      TableBreakData b;
      b.position = r.read_3bit_double();
      b.height = r.read_bit_double();
      b.flags = r.read_bit_long();
      d.break_heights.push_back(std::move(b));
    }
  }
  // Break row ranges are read whether or not the break block above was present.
  const std::int64_t ranges = r.read_array_count();
  reserve_items(d.break_row_ranges, ranges, kMinBreakBits, r);
  for (std::int64_t k = 0; more_items(r, k, ranges); ++k) {
    TableBreakRange b;
    b.position = r.read_3bit_double();
    b.first_row = r.read_bit_long();
    b.last_row = r.read_bit_long();
    d.break_row_ranges.push_back(b);
  }
}

}  // namespace

CellValue read_cell_value(DwgMergedReader& r, DwgVersion family, bool keep_0x200) {
  CellValue v;
  // The flags word, unit type and format strings exist only from the AC21 family on.
  const bool flagged = family >= DwgVersion::AC21;
  bool empty = false;
  if (flagged) {
    v.flags = read_bl(r);
    // When bit 0 of the flags is set, the payload is skipped, but the type before it and the
    // fields after it are still read.
    empty = (v.flags & 1) != 0;
  }
  v.raw_data_type = read_bl(r);
  // With `keep_0x200` false, 0x200 is stripped before dispatch, so a raw 0x204 reads as text. With
  // it true, 0x204 matches no case, reads no payload and gets data type 0. In every call shown
  // here it is true.
  const std::uint32_t type = keep_0x200 ? v.raw_data_type : v.raw_data_type & ~0x200u;
  // The raw code is always kept in `raw_data_type`. `data_type` keeps only a single bit from 1 to
  // 512 and is 0 otherwise.
  v.data_type = is_single_bit_up_to(type, 512) ? type : 0;
  if (!empty) {
    switch (type) {
      case 0:
      case 1:
        v.number = r.read_bit_long();
        break;
      case 2:
        v.number = r.read_bit_double();
        break;
      case 4:
      case 512:
        v.text = read_value_string(r, family);
        break;
      case 8: {
        const std::int32_t size = r.read_bit_long();
        v.size = static_cast<std::uint32_t>(size);
        // Bytes are read only for a positive size, but `size` still stores the cast of whatever
        // was read.
        if (size >= 1) v.bytes = r.main().read_bytes(static_cast<std::uint64_t>(size));
        break;
      }
      case 16:
      case 32: {
        const std::int32_t size = r.read_bit_long();
        v.size = static_cast<std::uint32_t>(size);
        if (size >= 1) {
          v.point.x = read_rd(r);
          v.point.y = read_rd(r);
          // Both 16 and 32 read x and y as raw doubles; only 32 adds z.
          if (type == 32) v.point.z = read_rd(r);
        }
        break;
      }
      case 64:
        v.handle = r.read_handle();
        break;
      default:
        break;
    }
  }
  if (flagged) {
    v.raw_unit_type = read_bl(r);
    v.unit_type =
        is_single_bit_up_to(v.raw_unit_type, 32) ? static_cast<std::uint8_t>(v.raw_unit_type) : 0;
    v.format_string = r.read_text();
    // The value string is absent when the raw unit type is 12.
    if (v.raw_unit_type != 12) v.value_string = r.read_text();
  }
  return v;
}

// The byte count comes first. Before AC21, the bytes are single-byte text in the reader's legacy
// encoding, with one trailing NUL dropped. From AC21 on, they are UTF-16LE.
std::string read_value_string(DwgMergedReader& r, DwgVersion family) {
  const std::int64_t count = r.read_array_count();
  if (count <= 0) return {};
  const std::vector<std::uint8_t> bytes = r.main().read_bytes(static_cast<std::uint64_t>(count));
  if (family < DwgVersion::AC21) {
    // `min` guards against `read_bytes` returning fewer bytes than the count asked for.
    std::size_t n = std::min(static_cast<std::size_t>(count), bytes.size());
    if (n > 0 && bytes[n - 1] == 0) --n;
    return DwgBitReader::decode_legacy_text(r.main().encoding(), {bytes.data(), n});
  }
  // The last two bytes of the count are the terminator, whatever they hold.
  std::size_t n = count >= 2 ? static_cast<std::size_t>(count - 2) : 0;
  // Rounding down to an even length keeps whole UTF-16 units. A count of 10 gives 8 bytes (four
  // units), and a count of 3 gives 1, which rounds down to 0.
  n = std::min(n, bytes.size()) & ~std::size_t{1};
  return dxf::utf16le_to_utf8({bytes.data(), n}, false);
}

// Reads every field unconditionally, in this fixed order. `apply_format` then copies the result
// into cell-level formats.
DwgContentFormatData read_content_format(DwgMergedReader& r) {
  DwgContentFormatData f;
  f.property_override_flags = read_bl(r);
  f.property_flags = read_bl(r);
  f.value_data_type = read_bl(r);
  f.value_unit_type = read_bl(r);
  f.value_format_string = r.read_text();
  f.rotation = r.read_bit_double();
  f.block_scale = r.read_bit_double();
  f.alignment = read_bl(r);
  f.content_color = r.read_cm_true_color();
  f.text_style_handle = optional_handle(r.read_handle());
  f.text_height = r.read_bit_double();
  return f;
}

std::optional<CellStyle> read_table_cell_style(DwgMergedReader& r) {
  // Only the low byte of the type is kept. When the following short is 0, both fields have still
  // been consumed, and no style follows.
  const std::uint32_t type = read_bl(r) & 0xFF;
  if (r.read_bit_short() == 0) return std::nullopt;
  CellStyle s;
  // Style types outside 1 to 5 become 1.
  s.style_type = type >= 1 && type <= 5 ? type : 1;
  s.property_override_flags = read_bl(r);
  s.merge_flags = read_bl(r);
  s.background_color = r.read_cm_true_color();
  // The background counts as filled unless its color is by-block.
  s.background_filled = !s.background_color.is_by_block();
  s.content_layout = read_bl(r);
  apply_format(s.format, read_content_format(r));
  s.margin_flags = static_cast<std::uint16_t>(r.read_bit_short());
  // Four margins follow only when bit 0 of the margin flags is set.
  if ((s.margin_flags & 1) != 0) {
    for (double& m : s.margins) m = r.read_bit_double();
  }
  const std::int64_t borders = r.read_array_count();
  for (std::int64_t k = 0; more_items(r, k, borders); ++k) {
    const std::uint32_t edge = read_bl(r);
    if (edge != 1 && edge != 2 && edge != 4 && edge != 8 && edge != 16 && edge != 32) continue;
    s.border_edge_mask |= edge;
    CellBorder b;
    b.flags = read_bl(r);
    b.line_style = (read_bl(r) & 0xFFFF) == 2 ? 2 : 1;
    b.color = r.read_cm_true_color();
    b.line_weight = LineWeight::from_number(static_cast<std::int16_t>(r.read_bit_long()));
    b.line_type_handle = optional_handle(r.read_handle());
    b.visible = r.read_bit_long() != 0;
    b.double_line_spacing = r.read_bit_double();
    // Edges 1, 2, 4 and 8 map to `borders[0..3]` through their bit position (1 gives 0, 8 gives
    // 3). Edges 16 and 32 go to `extra_borders` along with their edge code.
    if (edge <= 8) {
      s.borders[static_cast<std::size_t>(std::countr_zero(edge))] = std::move(b);
    } else {
      s.extra_borders.push_back({edge, std::move(b)});
    }
  }
  return s;
}

// Reads the layout in fixed order: name, description, columns, rows (each with its cells first),
// field references, table cell style, merged ranges, and table style handle.
DwgTableContentData read_table_content(DwgMergedReader& r, DwgVersion family) {
  DwgTableContentData d;
  d.name = r.read_text();
  d.description = r.read_text();

  const std::int64_t columns = r.read_array_count();
  reserve_items(d.columns, columns, kMinColumnBits, r);
  for (std::int64_t k = 0; more_items(r, k, columns); ++k) {
    TableColumn column;
    column.name = r.read_text();
    read_line_format(r, family, column);
    column.width = r.read_bit_double();
    d.columns.push_back(std::move(column));
  }

  const std::int64_t rows = r.read_array_count();
  reserve_items(d.rows, rows, kMinRowBits, r);
  for (std::int64_t k = 0; more_items(r, k, rows); ++k) {
    TableRow row;
    // Each row's cells come before that row's line format and height.
    const std::int64_t cells = r.read_array_count();
    reserve_items(row.cells, cells, kMinCellBits, r);
    for (std::int64_t c = 0; more_items(r, c, cells); ++c) {
      row.cells.push_back(read_content_cell(r, family));
    }
    read_line_format(r, family, row);
    row.height = r.read_bit_double();
    d.rows.push_back(std::move(row));
  }

  // Handles only: each one takes handle-stream bits, so the list grows with what is there.
  const std::int64_t references = r.read_array_count();
  for (std::int64_t k = 0; more_items(r, k, references); ++k) {
    d.field_references.push_back(r.read_handle());
  }

  d.table_cell_style = read_table_cell_style(r);
  const std::int64_t ranges = r.read_array_count();
  reserve_items(d.merged_ranges, ranges, kMinRangeBits, r);
  for (std::int64_t k = 0; more_items(r, k, ranges); ++k) {
    CellRange range;
    range.first_row = range_bound(r);
    range.first_column = range_bound(r);
    range.last_row = range_bound(r);
    range.last_column = range_bound(r);
    d.merged_ranges.push_back(range);
  }
  d.table_style_handle = r.read_handle();
  return d;
}

// The block-reference part comes first in both layouts. The AC24 family and later read the newer
// layout; earlier families read the legacy one.
DwgTableData read_table(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgTableData d;
  d.block_reference = read_insert(r, family);
  if (family >= DwgVersion::AC24) {
    read_newer_layout(r, family, release, d);
  } else {
    read_legacy_layout(r, family, release, d);
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
