/*
 * Decodes TABLESTYLE record bodies in one of two layouts, picked by the version family. Up to AC21
 * the three row cell styles are stored directly. Later families store the table's own named cell
 * style and then a keyed list of named styles. Named styles are read with their border entries and
 * then laid over the row styles by apply_named_cell_style: the table's own style goes on the data
 * row, then any "_DATA", "_HEADER" or "_TITLE" style. Both paths end by merging the suppression
 * bits with the flags.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/table_style_reader.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::more_items;
using entities::detail::reserve_items;

// A border entry with its edge flags set: eight numeric codes of at least two bits each.
constexpr std::int64_t kMinBorderBits = 16;
// A named style: its key, type, data flags, id and class codes.
constexpr std::int64_t kMinNamedStyleBits = 10;

std::uint32_t read_bl(DwgMergedReader& r) {
  return static_cast<std::uint32_t>(r.read_bit_long());
}

// An entry whose edge flags are zero stores nothing more, so its other fields stay at their
// defaults.
TableGridFormat read_border_entry(DwgMergedReader& r) {
  TableGridFormat b;
  b.edge_flags = read_bl(r);
  if (b.edge_flags == 0) return b;
  b.property_overrides = read_bl(r);
  b.border_type = read_bl(r) == 2 ? 2 : 1;
  b.color = r.read_cm_true_color();
  // The weight is a bit long truncated to 16 bits, so a stored 65535 reaches from_number as -1.
  b.line_weight = LineWeight::from_number(static_cast<std::int16_t>(r.read_bit_long()));
  b.line_type = r.read_handle();
  // A stored 0 means hidden; any other value means visible.
  b.invisible = r.read_bit_long() == 0;
  b.double_line_spacing = r.read_bit_double();
  return b;
}

}  // namespace

RowCellStyle read_row_cell_style(DwgMergedReader& r, DwgVersion family) {
  RowCellStyle s;
  const Handle text_style = r.read_handle();
  if (!text_style.is_null()) s.text_style = text_style;
  s.text_style_name = "Standard";
  s.text_height = r.read_bit_double();
  s.alignment = RowCellStyle::alignment_from(r.read_bit_short());
  s.text_color = r.read_cm_true_color();
  s.fill_color = r.read_cm_true_color();
  s.fill_enabled = r.read_bit();
  for (TableCellBorder& border : s.borders) {
    border = TableCellBorder{};
    border.line_weight = LineWeight::from_number(r.read_bit_short());
    // The stored bit marks a hidden border, hence the negation.
    border.visible = !r.read_bit();
    border.color = r.read_cm_true_color();
  }
  // Only AC21 stores value type, unit type and format; older families get 512, 0 and an empty
  // format.
  if (family == DwgVersion::AC21) {
    s.data_type = r.read_bit_long();
    s.unit_type = r.read_bit_long();
    s.format = r.read_text();
  } else {
    s.data_type = 512;
    s.unit_type = 0;
    s.format.clear();
  }
  return s;
}

NamedTableCellStyle read_named_cell_style(DwgMergedReader& r) {
  NamedTableCellStyle s;
  s.style_type = read_bl(r);
  s.data_flags = static_cast<std::uint16_t>(r.read_bit_short());
  s.background_color = Color::by_layer();
  s.content_layout = 0;
  s.value_data_type = 512;
  s.value_unit_type = 0;
  s.rotation = 0.0;
  s.block_scale = 1.0;
  s.cell_alignment = 5;
  s.content_color = Color::by_block();
  s.text_height = 0.18;
  // With data flags zero, only the style type, flags, id, class and name are stored, which is why
  // the defaults above are set first.
  if (s.data_flags != 0) {
    s.property_override_flags = read_bl(r);
    s.merge_flags = read_bl(r);
    s.background_color = r.read_cm_true_color();
    s.content_layout = read_bl(r);
    s.content_property_override_flags = read_bl(r);
    s.content_property_flags = read_bl(r);
    s.value_data_type = r.read_bit_long();
    s.value_unit_type = r.read_bit_long();
    s.value_format = r.read_text();
    s.rotation = r.read_bit_double();
    s.block_scale = r.read_bit_double();
    s.cell_alignment = read_bl(r);
    s.content_color = r.read_cm_true_color();
    s.text_style = r.read_handle();
    s.text_height = r.read_bit_double();
    s.margin_override_flags = static_cast<std::uint16_t>(r.read_bit_short());
    if (s.margin_override_flags != 0) {
      s.margin_vertical = r.read_bit_double();
      s.margin_horizontal = r.read_bit_double();
      s.margin_bottom = r.read_bit_double();
      s.margin_right = r.read_bit_double();
      s.margin_horizontal_spacing = r.read_bit_double();
      s.margin_vertical_spacing = r.read_bit_double();
    }
    // Entries past the sixth are read and dropped, so that the id, class and name after them
    // (and every style after this one) come from their own bits.
    const std::int64_t count = r.read_array_count();
    reserve_items(s.borders, std::min(count, kMaxNamedStyleBorders), 2, r);
    // Example: eight stored edges {1, 0, 4, 8, 16, 32, 2, 5} keep the six up to edge 32.
    for (std::int64_t k = 0; more_items(r, k, count); ++k) {
      TableGridFormat border = read_border_entry(r);
      if (k < kMaxNamedStyleBorders) s.borders.push_back(std::move(border));
    }
  }
  s.id = read_bl(r);
  s.style_class = read_bl(r);
  s.name = r.read_text();
  return s;
}

void apply_named_cell_style(RowCellStyle& row, const NamedTableCellStyle& named) {
  row.data_type = named.value_data_type;
  row.unit_type = named.value_unit_type;
  row.format = named.value_format;
  row.text_height = named.text_height;
  row.text_color = named.content_color;
  row.alignment = RowCellStyle::alignment_from(static_cast<std::uint16_t>(named.cell_alignment));
  if (named.text_style.is_null()) {
    row.text_style.reset();
  } else {
    row.text_style = named.text_style;
  }
  // A background of none turns the fill off but leaves the row's fill colour as it was.
  if (named.background_color.is_none()) {
    row.fill_enabled = false;
  } else {
    row.fill_color = named.background_color;
    row.fill_enabled = true;
  }
  for (const TableGridFormat& border : named.borders) {
    // Only a single bit from 1 to 0x20 names a border, and its position is the index: edge 4 sets
    // border 2 and edge 0x20 border 5. Zero and two-bit flags such as 5 leave the row untouched.
    if (!std::has_single_bit(border.edge_flags) || border.edge_flags > 0x20) continue;
    TableCellBorder& out = row.borders[static_cast<std::size_t>(std::countr_zero(border.edge_flags))];
    out.double_line_spacing = border.double_line_spacing;
    out.line_weight = border.line_weight;
    out.color = border.color;
    out.property_overrides = border.property_overrides;
    out.border_type = border.border_type;
    out.visible = !border.invisible;
  }
}

TableStyle read_table_style(DwgMergedReader& r, DwgVersion family) {
  TableStyle s = TableStyle::create("");
  auto& [data, header, title] = s.row_styles;
  if (family <= DwgVersion::AC21) {
    s.name = r.read_text();
    s.flow_direction = r.read_bit_short() == 1;
    s.flags = r.read_bit_short();
    s.horizontal_margin = r.read_bit_double();
    s.vertical_margin = r.read_bit_double();
    s.title_suppressed = r.read_bit();
    s.header_suppressed = r.read_bit();
    // The stored order is data, title, header, unlike the order of the bindings.
    data = read_row_cell_style(r, family);
    title = read_row_cell_style(r, family);
    header = read_row_cell_style(r, family);
  } else {
    s.leading_byte = r.read_byte();
    s.name = r.read_text();
    s.flags_as_read = r.read_bit_long();
    // flags_as_read keeps the full bit long; flags holds it truncated to 16 bits.
    s.flags = static_cast<std::int16_t>(s.flags_as_read);
    s.second_value = r.read_bit_long();
    s.style_handle = r.read_handle();
    s.table_cell_style = read_named_cell_style(r);
    s.horizontal_margin = s.table_cell_style->margin_horizontal;
    s.vertical_margin = s.table_cell_style->margin_vertical;
    // This is applied before the list is read, so a "_DATA" style further on overwrites it.
    apply_named_cell_style(data, *s.table_cell_style);
    // Nothing follows the styles, so a list past the limit simply ends there.
    const std::int64_t count = std::min(r.read_array_count(), kMaxNamedCellStyles);
    reserve_items(s.cell_styles, count, kMinNamedStyleBits, r);
    for (std::int64_t k = 0; more_items(r, k, count); ++k) {
      const std::int32_t key = r.read_bit_long();
      NamedTableCellStyle named = read_named_cell_style(r);
      named.map_key = key;
      s.cell_styles.push_back(std::move(named));
    }
    // Names match exactly, so "_data" is ignored. Matches apply in list order, so a later
    // duplicate overwrites what both decide.
    for (const NamedTableCellStyle& named : s.cell_styles) {
      const std::string_view name = named.name;
      if (name == "_DATA") {
        apply_named_cell_style(data, named);
      } else if (name == "_HEADER") {
        apply_named_cell_style(header, named);
      } else if (name == "_TITLE") {
        apply_named_cell_style(title, named);
      }
    }
  }
  // Merges the suppression bits into the flags (title 1, header 2) and derives them back, so
  // either source can set them: flags 2 with both bits false ends with the header suppressed.
  auto flags = static_cast<std::uint16_t>(s.flags);
  if (s.title_suppressed) flags |= 1;
  if (s.header_suppressed) flags |= 2;
  s.flags = static_cast<std::int16_t>(flags);
  s.title_suppressed = (flags & 1) != 0;
  s.header_suppressed = (flags & 2) != 0;
  return s;
}

}  // namespace draftkit::dwg::object_reader::objects
