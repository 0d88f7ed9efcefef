// TABLESTYLE: the style's own values, up to three cell-style blocks started by group 7, and every
// pair kept raw so the post-read steps can rebuild details from them.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"

namespace draftkit::dxf {
namespace {

// Groups 62 and 63: above 256 only the low 8 bits count; then 0 by block, 256 by layer, 1..255
// an index, a negative value the index of its magnitude (at most 255).
Color table_color(std::int16_t number) noexcept {
  std::int32_t v = number;
  if (v > 256) v &= 0xFF;
  if (v == 0) return Color::by_block();
  if (v == 256) return Color::by_layer();
  if (v < 0) return Color::index(static_cast<std::uint8_t>(std::min(-v, 255)));
  return Color::index(static_cast<std::uint8_t>(v));
}

RowCellStyle new_cell_block(std::string_view text_style) {
  RowCellStyle block;
  block.text_style_name.assign(text_style);
  block.text_color = Color::by_block();
  return block;
}

// Applies one group to the cell-style block it belongs to.
void apply_cell_group(RowCellStyle& block, const DxfCodePair& pair) {
  const std::int32_t code = pair.raw_code();
  const auto small = pair_i16(pair);
  if (code >= 274 && code <= 279) {
    if (small)
      block.borders[static_cast<std::size_t>(code - 274)].line_weight =
          line_weight_from_number(*small);
  } else if (code >= 284 && code <= 289) {
    if (small) block.borders[static_cast<std::size_t>(code - 284)].visible = *small != 0;
  } else if (code >= 64 && code <= 69) {
    if (small) block.borders[static_cast<std::size_t>(code - 64)].color = Color::from_index(*small);
  } else if (code >= 422 && code <= 427) {
    if (const auto c = table_value::true_color(pair))
      block.borders[static_cast<std::size_t>(code - 422)].color = *c;
  }
  switch (code) {
    case 1:
      block.format.assign(pair.text());
      break;
    case 140:
      if (const auto v = pair.as_f64()) block.text_height = *v;
      break;
    case 170:
      if (small) block.alignment = RowCellStyle::alignment_from(*small);
      break;
    case 62:
      if (small) block.text_color = table_color(*small);
      break;
    case 63:
      if (small) block.fill_color = table_color(*small);
      break;
    case 420:
      if (const auto c = table_value::true_color(pair)) block.text_color = *c;
      break;
    case 421:
      if (const auto c = table_value::true_color(pair)) block.fill_color = *c;
      break;
    case 283:
      if (small) block.fill_enabled = *small != 0;
      break;
    case 90:
      if (const auto v = pair_i32(pair)) block.data_type = *v;
      break;
    case 91:
      if (const auto v = pair_i32(pair)) block.unit_type = *v;
      break;
    default:
      break;
  }
}

}  // namespace

Result<TableStyle> read_table_style_object(SectionReader& reader) {
  TableStyle style = TableStyle::create("Standard");
  for (RowCellStyle& row : style.row_styles) row.text_color = Color::by_block();
  RawPairs raw;
  std::vector<RowCellStyle> blocks;
  bool description_read = false;
  XDataRecorder& stream = reader.stream();
  auto read = read_object_pairs(stream, [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    raw.push_back(RawPair{code, std::string(pair.text())});
    if (take_handle_and_owner(pair, style.handle, style.owner)) return {};
    const auto small = pair_i16(pair);
    switch (code) {
      case 3:
        style.description.assign(pair.text());
        description_read = true;
        return {};
      case 70:
        if (small) style.flow_direction = *small == 1;
        return {};
      case 71:
        if (small) style.flags = *small;
        return {};
      case 40:
        if (const auto v = pair.as_f64()) style.horizontal_margin = *v;
        return {};
      case 41:
        if (const auto v = pair.as_f64()) style.vertical_margin = *v;
        return {};
      case 280:
        if (small && description_read) style.title_suppressed = *small != 0;
        if (small && !description_read) style.version = *small;
        return {};
      case 281:
        if (small) style.header_suppressed = *small != 0;
        return {};
      case 1001: {
        if (pair.text() != "AcadAnnotative") return {};
        // The extended data after it is read here and not kept with the raw pairs.
        auto annotative = read_annotative_flag(stream, pair);
        if (!annotative) return std::unexpected(std::move(annotative.error()));
        style.annotative = *annotative;
        return {};
      }
      case 7:
        // A fourth block is not started; what follows goes on filling the third.
        if (blocks.size() < 3) blocks.push_back(new_cell_block(pair.text()));
        return {};
      default:
        break;
    }
    if (!blocks.empty()) apply_cell_group(blocks.back(), pair);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));

  // The blocks come in the order data, title, header.
  constexpr std::array<std::size_t, 3> kRowOfBlock{0, 2, 1};
  for (std::size_t i = 0; i < blocks.size(); ++i) style.row_styles[kRowOfBlock[i]] = blocks[i];

  style.title_suppressed = (style.flags & 1) != 0 || style.title_suppressed;
  style.header_suppressed = (style.flags & 2) != 0 || style.header_suppressed;
  if (style.title_suppressed) style.flags = static_cast<std::int16_t>(style.flags | 1);
  if (style.header_suppressed) style.flags = static_cast<std::int16_t>(style.flags | 2);
  style.raw_pairs = std::move(raw);
  return style;
}

}  // namespace draftkit::dxf
