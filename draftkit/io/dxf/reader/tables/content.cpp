// TABLECONTENT records and the nested blocks they are made of. The blocks are opened and closed by
// marker pairs; a code 0 pair inside any of them ends it and is given back, so the record ends too.
#include "draftkit/io/dxf/reader/tables/content.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// A geometry count is a number in the file: at most this many geometries are reserved from it,
// further ones are appended as they come.
constexpr std::uint32_t kMaxReservedGeometries = 1024;

// Both the raw code and the text must match exactly.
bool is_marker(const DxfCodePair& pair, std::int32_t code, std::string_view text) noexcept {
  return pair.raw_code() == code && pair.text() == text;
}

// The parsed integer when it lies in the signed 32-bit range (a flag counts as 0 or 1), else 0.
std::uint32_t integer_or_zero(const DxfCodePair& pair) noexcept {
  // A negative integer wraps in the cast, so -1 gives 4294967295.
  return static_cast<std::uint32_t>(pair_i32(pair).value_or(0));
}

// As integer_or_zero, but a negative number gives 0.
std::uint32_t count_of(const DxfCodePair& pair) noexcept {
  // Clamping before the cast keeps -5 from becoming a huge count.
  return static_cast<std::uint32_t>(std::max(pair_i32(pair).value_or(0), 0));
}

// A colour number; anything that is no 16-bit number is colour 0 (by block).
Color color_or_by_block(const DxfCodePair& pair) noexcept {
  return color_from_number(pair_i16(pair).value_or(0));
}

// A handle text; 0 and unreadable texts give none.
std::optional<Handle> handle_or_none(const DxfCodePair& pair) noexcept {
  const std::uint64_t value = parse_hex_handle(pair.text());
  if (value == 0) return std::nullopt;
  return Handle(value);
}

// The parsed integer when it lies in the signed 32-bit range; flags do not count.
std::optional<std::int32_t> strict_i32(const DxfCodePair& pair) noexcept {
  // This uses as_i64 directly, so a flag-style text gives none here. An out-of-range value such as
  // 3000000000 also gives none.
  const auto v = pair.as_i64();
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

// The pair loop every block shares: pulls pairs until `own(pair)` returns false (its closing
// marker), a code 0 pair (given back) or the end of the input. `own` returns Result<bool> so that
// nested readers can pass their errors up.
template <class Own>
Result<void> read_block(XDataRecorder& stream, Own&& own) {
  // Every nested reader calls this loop on the same stream. When a block hits a code-0 pair it
  // pushes the pair back and returns success, so each enclosing loop then reads that same pair and
  // stops too, up to the record. The end of the input also returns success, which keeps a partly
  // read block.
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      stream.push_back(std::move(pair));
      return {};
    }
    // own may itself read further pairs from the stream for a nested block before returning. Its
    // error is passed straight up and ends every enclosing loop.
    auto more = own(pair);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
  }
}

// Margin block: the first six 40 values replace the margins in file order.
Result<void> read_margins(XDataRecorder& stream, CellStyle& style) {
  // read keeps counting past the margin array's size, so extra 40 values are dropped rather than
  // overwriting the last margin.
  std::size_t read = 0;
  return read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    if (is_marker(pair, 309, "CELLMARGIN_END")) return false;
    if (pair.raw_code() == 40) {
      if (read < style.margins.size()) style.margins[read] = real_or(pair, 0.0);
      ++read;
    }
    return true;
  });
}

// Grid-format block: one border, filed under the current edge mask.
Result<void> read_grid_format(XDataRecorder& stream, CellStyle& style, std::uint32_t edge_mask) {
  // Each code overwrites its field, so a repeated code keeps its last value.
  CellBorder border;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    switch (pair.raw_code()) {
      case 309:
        // A 309 with any other text keeps the block open.
        return pair.text() != "GRIDFORMAT_END";
      case 40:
        border.double_line_spacing = real_or(pair, 0.0);
        break;
      case 62:
        border.color = color_or_by_block(pair);
        break;
      case 90:
        border.flags = integer_or_zero(pair);
        break;
      case 91: {
        const auto v = strict_i32(pair);
        // Only the low 16 bits are tested. For example, 0x10002 gives 2, while 3 or an unreadable
        // value gives 1.
        border.line_style = v && (static_cast<std::uint32_t>(*v) & 0xFFFFu) == 2 ? 2 : 1;
        break;
      }
      case 92:
        if (const auto v = pair_i32(pair)) {
          // The low 16 bits are reinterpreted as signed, so 65533 becomes -3 and -3 stays -3.
          border.line_weight =
              line_weight_from_number(static_cast<std::int16_t>(static_cast<std::uint16_t>(*v)));
        } else {
          border.line_weight = LineWeight::by_layer();
        }
        break;
      case 93:
        // A readable integer decides hidden by being nonzero. Otherwise a boolean text is tried,
        // and anything else gives false.
        if (const auto v = pair.as_i64()) {
          border.hidden = *v != 0;
        } else {
          border.hidden = pair.as_bool().value_or(false);
        }
        break;
      case 340:
        border.line_type_handle = handle_or_none(pair);
        break;
      default:
        break;
    }
    return true;
  });
  // On error nothing is filed and the edge mask is left unchanged.
  if (!done) return done;
  // The mask is the latest code 95 seen by read_table_format, or 0 if none came. Single-bit masks
  // 1, 2, 4 and 8 fill fixed slots, where a repeat overwrites. Any other mask, such as 0 or 3, is
  // appended to extra_borders.
  style.border_edge_mask |= edge_mask;
  switch (edge_mask) {
    case 1:
      style.borders[0] = border;
      break;
    case 2:
      style.borders[1] = border;
      break;
    case 4:
      style.borders[2] = border;
      break;
    case 8:
      style.borders[3] = border;
      break;
    default:
      style.extra_borders.push_back(EdgeBorder{edge_mask, border});
      break;
  }
  return {};
}

// The kind of a content: 1 value, 2 field, 4 block, anything else 0.
std::uint8_t content_kind(const DxfCodePair& pair) noexcept {
  // Only the low byte counts. For example, 0x104 gives 4, 3 gives 0, and a true boolean text gives
  // 1.
  std::uint32_t low = 0;
  if (const auto v = strict_i32(pair)) {
    low = static_cast<std::uint32_t>(*v) & 0xFFu;
  } else if (const auto b = pair.as_bool()) {
    low = *b ? 1 : 0;
  }
  return low == 1 || low == 2 || low == 4 ? static_cast<std::uint8_t>(low) : 0;
}

// Content block of a linked cell, after (302, "CONTENT").
Result<CellContent> read_cell_content(XDataRecorder& stream) {
  CellContent content;
  // content_mode is on between CELLCONTENT_BEGIN and CELLCONTENT_END, and formatted turns on after
  // FORMATTEDCELLCONTENT_BEGIN. pending marks an attribute opened by a 330 that can still take a
  // 301 and a 92.
  bool content_mode = false;
  bool formatted = false;
  bool pending = false;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    if (code == 1 && pair.text() == "CELLCONTENT_BEGIN") {
      content_mode = true;
      return true;
    }
    if (code == 1 && pair.text() == "FORMATTEDCELLCONTENT_BEGIN") {
      formatted = true;
      return true;
    }
    if (code == 309 && pair.text() == "CELLCONTENT_END") {
      content_mode = false;
      return true;
    }
    // Only FORMATTEDCELLCONTENT_END, a code 0 pair or the end of the input ends this block.
    // CELLCONTENT_END only leaves the content part.
    if (code == 309 && pair.text() == "FORMATTEDCELLCONTENT_END") return false;
    // Outside the content part, only a CONTENTFORMAT marker after the formatted begin is read. The
    // nested reader consumes pairs up to CONTENTFORMAT_END.
    if (!content_mode) {
      if (formatted && is_marker(pair, 300, "CONTENTFORMAT")) {
        auto format = read_table_content_format(stream);
        if (!format) return std::unexpected(std::move(format.error()));
        content.format = std::move(format->format);
      }
      return true;
    }
    switch (code) {
      case 90:
        content.content_type = content_kind(pair);
        break;
      case 300:
        if (pair.text() == "VALUE") {
          auto value = read_table_cell_value(stream);
          if (!value) return std::unexpected(std::move(value.error()));
          content.value = std::move(*value);
        }
        break;
      case 330: {
        // The attribute index defaults to its position and a later 92 replaces it. Because pending
        // guards both 301 and 92, back() is never called on an empty list, and once a 92 clears
        // pending, later 301s are ignored.
        const auto index = static_cast<std::uint32_t>(content.attributes.size());
        content.attributes.push_back(
            TableAttribute{{}, Handle(parse_hex_handle(pair.text())), index});
        pending = true;
        break;
      }
      case 301:
        if (pending) content.attributes.back().value.assign(pair.text());
        break;
      case 92:
        if (pending) {
          if (const auto v = pair_i32(pair))
            content.attributes.back().index = static_cast<std::uint32_t>(*v);
          pending = false;
        }
        break;
      case 340:
        // What a 340 means depends on the kind from an earlier 90: 2 gives a field handle and 4 a
        // block record handle. A 340 before the 90, or under any other kind, is dropped.
        if (content.content_type == 2) content.field_handle = handle_or_none(pair);
        if (content.content_type == 4) content.block_record_handle = handle_or_none(pair);
        break;
      default:
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return content;
}

// Cell block of a row, after (300, "CELL").
Result<TableCell> read_cell(XDataRecorder& stream) {
  TableCell cell;
  bool linked = false;
  bool table_cell = false;
  // seen_91 lets only the second and later 91s in the table-cell part set geometry_flags.
  bool seen_91 = false;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    if (code == 1) {
      const std::string_view text = pair.text();
      if (text == "LINKEDTABLEDATACELL_BEGIN") linked = true;
      if (text == "TABLECELL_BEGIN") table_cell = true;
      if (text == "TABLEFORMAT_BEGIN") {
        auto style = read_table_format(stream);
        if (!style) return std::unexpected(std::move(style.error()));
        cell.cell_style = std::move(*style);
        return true;
      }
    }
    if (code == 309) {
      if (pair.text() == "LINKEDTABLEDATACELL_END") linked = false;
      // TABLECELL_END closes the cell, while LINKEDTABLEDATACELL_END only leaves the linked part.
      if (pair.text() == "TABLECELL_END") return false;
    }
    // While the linked part is open, its codes take precedence over the table-cell part's meanings
    // of the same codes.
    if (linked) {
      switch (code) {
        case 90:
          cell.cell_flags = integer_or_zero(pair);
          break;
        case 91:
          cell.custom_data_value = integer_or_zero(pair);
          break;
        case 92:
          // has_linked_data gates codes 93, 94, 96 and 340, so those count only when a nonzero 92
          // came before them.
          if (const auto v = strict_i32(pair)) {
            cell.has_linked_data = *v != 0;
          } else {
            cell.has_linked_data = pair.as_bool().value_or(false);
          }
          break;
        case 93:
          if (cell.has_linked_data) cell.linked_row_count = integer_or_zero(pair);
          break;
        case 94:
          if (cell.has_linked_data) cell.linked_column_count = integer_or_zero(pair);
          break;
        case 96:
          if (cell.has_linked_data) cell.linked_value = integer_or_zero(pair);
          break;
        case 300:
          cell.tooltip.assign(pair.text());
          break;
        case 301:
          if (pair.text() == "CUSTOMDATA") {
            auto map = read_table_data_map(stream);
            if (!map) return std::unexpected(std::move(map.error()));
            cell.custom_data = std::move(*map);
          }
          break;
        case 302:
          if (pair.text() == "CONTENT") {
            auto content = read_cell_content(stream);
            if (!content) return std::unexpected(std::move(content.error()));
            cell.contents.push_back(std::move(*content));
          }
          break;
        case 340:
          if (cell.has_linked_data) cell.data_link_handle = handle_or_none(pair);
          break;
        default:
          break;
      }
      return true;
    }
    if (!table_cell) return true;
    // last is taken before the switch. Code 10 starts a new geometry, and the other geometry codes
    // go to the latest one, or are dropped while none exists yet.
    CellContentGeometry* last = cell.geometries.empty() ? nullptr : &cell.geometries.back();
    switch (code) {
      case 10:
        cell.geometries.emplace_back().first_point.x = real_or(pair, 0.0);
        break;
      case 20:
        if (last) last->first_point.y = real_or(pair, 0.0);
        break;
      case 30:
        if (last) last->first_point.z = real_or(pair, 0.0);
        break;
      case 11:
        if (last) last->second_point.x = real_or(pair, 0.0);
        break;
      case 21:
        if (last) last->second_point.y = real_or(pair, 0.0);
        break;
      case 31:
        if (last) last->second_point.z = real_or(pair, 0.0);
        break;
      case 43:
      case 44:
      case 45:
      case 46:
        // Codes 43 to 46 map to extents 0 to 3.
        if (last) last->extents[static_cast<std::size_t>(code - 43)] = real_or(pair, 0.0);
        break;
      case 95:
        if (last) last->flags = integer_or_zero(pair);
        break;
      case 40:
        cell.geometry_width = real_or(pair, 0.0);
        break;
      case 41:
        cell.geometry_height = real_or(pair, 0.0);
        break;
      case 90:
        cell.state = integer_or_zero(pair);
        break;
      case 91:
        // The first 91 of the cell's own block says nothing this model keeps.
        if (seen_91) cell.geometry_flags = integer_or_zero(pair);
        seen_91 = true;
        break;
      case 92:
        cell.geometry_count = count_of(pair);
        // The reservation is capped, so a declared count of 100000 reserves only 1024 entries.
        // count_of turns a negative count into 0.
        cell.geometries.reserve(std::min(cell.geometry_count, kMaxReservedGeometries));
        break;
      case 330:
        cell.geometry_handle = handle_or_none(pair);
        break;
      default:
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // When no count, or a zero count, was declared, the number of geometries actually read is used
  // instead.
  if (cell.geometry_count == 0)
    cell.geometry_count = static_cast<std::uint32_t>(cell.geometries.size());
  if (!cell.geometries.empty()) cell.geometry = cell.geometries.front();
  const bool block = std::any_of(cell.contents.begin(), cell.contents.end(),
                                 [](const CellContent& c) { return c.content_type == 4; });
  // The cell type is 2 when any content has kind 4 (block), and 1 otherwise, including when the
  // cell has no contents.
  cell.cell_type = block ? 2 : 1;
  return cell;
}

}  // namespace

void ensure_cell_content(TableCell& cell) {
  // Guarantees at least one content, so callers can use front() or back() without checking.
  if (cell.contents.empty()) cell.contents.emplace_back();
}

std::uint32_t cell_value_data_type(std::uint32_t raw) noexcept {
  // Keeps raw only when it is a power of two from 1 to 512, using the raw & (raw - 1) test. For
  // example, 8 is kept, while 0, 3 and 1024 give 0.
  return raw != 0 && raw <= 512 && (raw & (raw - 1)) == 0 ? raw : 0;
}

std::uint8_t cell_value_unit_type(std::uint32_t raw) noexcept {
  // The same power-of-two test, with a limit of 32.
  return raw != 0 && raw <= 32 && (raw & (raw - 1)) == 0 ? static_cast<std::uint8_t>(raw) : 0;
}

Result<CellValue> read_table_cell_value(XDataRecorder& stream) {
  CellValue value;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    // All hex chunks from codes 310 to 319 are appended to one byte buffer in reading order.
    if (code >= 310 && code <= 319) {
      append_hex_bytes(pair.text(), value.bytes);
      return true;
    }
    switch (code) {
      case 1:
      case 2:
        // Codes 1 and 2 are concatenated in reading order rather than replacing each other.
        value.text.append(pair.text());
        break;
      case 11:
        value.point.x = real_or(pair, 0.0);
        break;
      case 21:
        value.point.y = real_or(pair, 0.0);
        break;
      case 31:
        value.point.z = real_or(pair, 0.0);
        break;
      case 90:
        value.raw_data_type = integer_or_zero(pair);
        value.data_type = cell_value_data_type(value.raw_data_type);
        break;
      case 91:
        // Both 91 and 140 write number, so whichever comes last wins.
        value.number = static_cast<double>(pair_i32(pair).value_or(0));
        break;
      case 92:
        value.size = integer_or_zero(pair);
        break;
      case 93:
        value.flags = integer_or_zero(pair);
        break;
      case 94:
        value.raw_unit_type = integer_or_zero(pair);
        value.unit_type = cell_value_unit_type(value.raw_unit_type);
        break;
      case 140:
        value.number = real_or(pair, 0.0);
        break;
      case 300:
        value.format_string.assign(pair.text());
        break;
      case 302:
        // A unit type of 12 keeps its value string out of the file's text.
        if (value.raw_unit_type != 12) value.value_string.assign(pair.text());
        break;
      case 304:
        // Any 304 ends the value block, whatever its text.
        return false;
      case 330:
        value.handle = handle_or_none(pair);
        break;
      default:
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return value;
}

Result<std::vector<TableCustomData>> read_table_data_map(XDataRecorder& stream) {
  std::vector<TableCustomData> entries;
  std::string key;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    if (pair.raw_code() == 300) {
      key.assign(pair.text());
    } else if (is_marker(pair, 301, "DATAMAP_VALUE")) {
      auto value = read_table_cell_value(stream);
      if (!value) return std::unexpected(std::move(value.error()));
      // The key is moved into the entry and then cleared, so a value with no 300 of its own gets
      // an empty key rather than a moved-from string.
      entries.push_back(TableCustomData{std::move(key), std::move(*value)});
      key.clear();
    } else if (is_marker(pair, 309, "DATAMAP_END")) {
      return false;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return entries;
}

Result<CellContent> read_table_content_format(XDataRecorder& stream) {
  // Only the format part of the returned content is filled, and the callers take just that part.
  CellContent content;
  ContentFormat& format = content.format;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    switch (pair.raw_code()) {
      case 7:
        format.text_style_name.assign(pair.text());
        break;
      case 40:
        format.rotation = real_or(pair, 0.0);
        break;
      case 62:
        format.content_color = color_or_by_block(pair);
        break;
      case 90:
        format.property_override_flags = integer_or_zero(pair);
        break;
      case 91:
        format.property_flags = integer_or_zero(pair);
        break;
      case 92:
        format.value_data_type = integer_or_zero(pair);
        break;
      case 93:
        format.value_unit_type = integer_or_zero(pair);
        break;
      case 94:
        format.alignment = integer_or_zero(pair);
        break;
      case 140:
        // Unreadable texts give 1.0 for the scale and 0.18 for the height instead of 0.
        format.block_scale = real_or(pair, 1.0);
        break;
      case 144:
        format.text_height = real_or(pair, 0.18);
        break;
      case 300:
        format.value_format_string.assign(pair.text());
        break;
      case 340:
        format.text_style_handle = handle_or_none(pair);
        break;
      case 309:
        // Only CONTENTFORMAT_END closes the block; other 309 texts are skipped.
        return pair.text() != "CONTENTFORMAT_END";
      default:
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return content;
}

Result<std::optional<CellStyle>> read_table_format(XDataRecorder& stream) {
  CellStyle style;
  // The style is returned only when a nonzero 170 came. Otherwise the parsed values are dropped,
  // though the nested blocks have still been read through.
  bool has_data = false;
  std::uint32_t edge_mask = 0;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    switch (pair.raw_code()) {
      case 62:
        style.background_color = color_or_by_block(pair);
        style.background_filled =
            !style.background_color.is_by_block() && !style.background_color.is_none();
        break;
      case 90: {
        const auto v = strict_i32(pair);
        // An unreadable value gives 1, and a low byte outside 2 to 5 also gives 1. For example,
        // 0x103 gives 3 and 7 gives 1.
        const std::uint32_t low = v ? static_cast<std::uint32_t>(*v) & 0xFFu : 1;
        style.style_type = low >= 2 && low <= 5 ? low : 1;
        break;
      }
      case 91:
        style.property_override_flags = integer_or_zero(pair);
        break;
      case 92:
        style.property_mask = integer_or_zero(pair);
        break;
      case 93:
        style.content_layout = integer_or_zero(pair);
        break;
      case 95:
        // The mask must come before the GRIDFORMAT it applies to, and it stays in force for later
        // grid formats until another 95 arrives.
        edge_mask = integer_or_zero(pair);
        break;
      case 170:
        has_data = pair_i16(pair).value_or(0) != 0;
        break;
      case 171:
        // The 16-bit value is sign-extended first, so -1 becomes 0xFFFFFFFF.
        style.table_flags = static_cast<std::uint32_t>(std::int32_t{pair_i16(pair).value_or(0)});
        break;
      case 300:
        if (pair.text() == "CONTENTFORMAT") {
          auto format = read_table_content_format(stream);
          if (!format) return std::unexpected(std::move(format.error()));
          style.format = std::move(format->format);
        }
        break;
      case 301:
        if (pair.text() == "MARGIN") {
          if (auto margins = read_margins(stream, style); !margins)
            return std::unexpected(std::move(margins.error()));
        }
        break;
      case 302:
        if (pair.text() == "GRIDFORMAT") {
          if (auto grid = read_grid_format(stream, style, edge_mask); !grid) {
            return std::unexpected(std::move(grid.error()));
          }
        }
        break;
      case 309:
        return pair.text() != "TABLEFORMAT_END";
      default:
        break;
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  if (!has_data) return std::optional<CellStyle>();
  return std::optional<CellStyle>(std::move(style));
}

Result<TableColumn> read_table_column(XDataRecorder& stream) {
  TableColumn column;
  bool linked = false;
  bool column_mode = false;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    if (code == 1) {
      const std::string_view text = pair.text();
      if (text == "LINKEDTABLEDATACOLUMN_BEGIN") linked = true;
      if (text == "TABLECOLUMN_BEGIN") column_mode = true;
      if (text == "TABLEFORMAT_BEGIN") {
        auto style = read_table_format(stream);
        if (!style) return std::unexpected(std::move(style.error()));
        column.cell_style = std::move(*style);
        return true;
      }
    }
    if (code == 309) {
      if (pair.text() == "LINKEDTABLEDATACOLUMN_END") linked = false;
      if (pair.text() == "TABLECOLUMN_END") return false;
    }
    if (linked) {
      if (code == 91) column.custom_data_value = integer_or_zero(pair);
      if (code == 300) column.name.assign(pair.text());
      if (code == 301 && pair.text() == "CUSTOMDATA") {
        auto map = read_table_data_map(stream);
        if (!map) return std::unexpected(std::move(map.error()));
        column.custom_data = std::move(*map);
      }
    } else if (column_mode) {
      // An unreadable width keeps the previous value.
      if (code == 40) column.width = pair.as_f64().value_or(column.width);
      if (code == 90) column.cell_style_id = integer_or_zero(pair);
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return column;
}

Result<TableRow> read_table_row(XDataRecorder& stream) {
  TableRow row;
  bool linked = false;
  bool row_mode = false;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    if (code == 1) {
      const std::string_view text = pair.text();
      if (text == "LINKEDTABLEDATAROW_BEGIN") linked = true;
      if (text == "TABLEROW_BEGIN") row_mode = true;
      if (text == "TABLEFORMAT_BEGIN") {
        auto style = read_table_format(stream);
        if (!style) return std::unexpected(std::move(style.error()));
        row.cell_style = std::move(*style);
        return true;
      }
    }
    if (code == 309) {
      if (pair.text() == "LINKEDTABLEDATAROW_END") linked = false;
      // As with cells, only TABLEROW_END closes the row; the linked end marker just leaves the
      // linked part.
      if (pair.text() == "TABLEROW_END") return false;
    }
    if (linked) {
      if (code == 91) row.custom_data_value = integer_or_zero(pair);
      if (code == 300 && pair.text() == "CELL") {
        auto cell = read_cell(stream);
        if (!cell) return std::unexpected(std::move(cell.error()));
        row.cells.push_back(std::move(*cell));
      }
      if (code == 301 && pair.text() == "CUSTOMDATA") {
        auto map = read_table_data_map(stream);
        if (!map) return std::unexpected(std::move(map.error()));
        row.custom_data = std::move(*map);
      }
    } else if (row_mode) {
      if (code == 40) row.height = pair.as_f64().value_or(row.height);
      if (code == 90) row.cell_style_id = integer_or_zero(pair);
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return row;
}

Result<Table> read_table_content_object(SectionReader& reader) {
  XDataRecorder& stream = reader.stream();
  Table table(Vector3{}, 0, 0);
  std::string subclass;
  bool subclass_seen = false;
  // AcDbLinkedTableData.
  std::optional<std::uint32_t> declared_columns;
  std::optional<std::uint32_t> declared_rows;
  std::uint32_t pending_handles = 0;
  // AcDbFormattedTableData.
  std::uint32_t declared_ranges = 0;
  std::optional<CellRange> range;
  auto done = read_block(stream, [&](const DxfCodePair& pair) -> Result<bool> {
    const std::int32_t code = pair.raw_code();
    // Codes 5 and 102 go to the common-code reader in any subclass.
    if (code == 5 || code == 102) {
      auto taken = reader.read_common_entity_code(pair, table.common);
      if (!taken) return std::unexpected(std::move(taken.error()));
      return true;
    }
    if (code == 100) {
      subclass.assign(pair.text());
      subclass_seen = true;
      return true;
    }
    if (!subclass_seen) {
      // Before the first 100, the first 330 with a nonzero value becomes the owner. A "0" leaves
      // the owner at 0, so a later 330 can still fill it.
      if (code == 330 && table.common.owner_handle.value == 0) {
        table.common.owner_handle = Handle(parse_hex_handle(pair.text()));
      }
      return true;
    }
    // Subclass names are compared exactly, and values under any other subclass are ignored.
    if (subclass == "AcDbLinkedData") {
      if (code == 1) table.name.assign(pair.text());
      if (code == 300) table.description.assign(pair.text());
    } else if (subclass == "AcDbTableContent") {
      if (code == 340) table.table_style_handle = handle_or_none(pair);
    } else if (subclass == "AcDbLinkedTableData") {
      switch (code) {
        case 90:
          // Only the first 90 sets the column count.
          if (!declared_columns) declared_columns = count_of(pair);
          break;
        case 91:
          // A 91 is taken as the row count only once, and only after as many COLUMN blocks as were
          // declared have been read. For example: 90=2, two COLUMN blocks, then 91=3.
          if (declared_columns && !declared_rows && table.columns.size() == *declared_columns) {
            declared_rows = count_of(pair);
          }
          break;
        case 92:
          // A 92 counts handles only after every declared row has been read. Each following 330,
          // 340 or 360 uses up one of the count; a 0 handle uses one up without being stored.
          if (declared_rows && table.rows.size() == *declared_rows)
            pending_handles = count_of(pair);
          break;
        case 330:
        case 340:
        case 360:
          if (pending_handles > 0) {
            if (const std::uint64_t h = parse_hex_handle(pair.text()); h != 0) {
              table.reference_handles.push_back(Handle(h));
            }
            --pending_handles;
          }
          break;
        case 300:
          if (pair.text() == "COLUMN") {
            auto column = read_table_column(stream);
            if (!column) return std::unexpected(std::move(column.error()));
            table.columns.push_back(std::move(*column));
          }
          break;
        case 301:
          if (pair.text() == "ROW") {
            auto row = read_table_row(stream);
            if (!row) return std::unexpected(std::move(row.error()));
            table.rows.push_back(std::move(*row));
          }
          break;
        default:
          break;
      }
    } else if (subclass == "AcDbFormattedTableData") {
      switch (code) {
        case 1:
          if (pair.text() == "TABLEFORMAT_BEGIN") {
            auto style = read_table_format(stream);
            if (!style) return std::unexpected(std::move(style.error()));
            table.cell_style = std::move(*style);
          }
          break;
        case 90:
          // Trace: 90=1, then 91=0, 92=1, 93=2, 94=3 gives one merged range with rows 0 to 2 and
          // columns 1 to 3. A 91 starts a range only while declared ranges remain, and 94 closes
          // it.
          declared_ranges = count_of(pair);
          break;
        case 91:
          if (range) {
            range->first_row = count_of(pair);
          } else if (declared_ranges > 0) {
            range = CellRange{count_of(pair), 0, 0, 0};
          }
          break;
        case 92:
          if (range) range->first_column = count_of(pair);
          break;
        case 93:
          if (range) range->last_row = count_of(pair);
          break;
        case 94:
          if (range) {
            range->last_column = count_of(pair);
            table.merged_ranges.push_back(*range);
            range.reset();
            if (declared_ranges > 0) --declared_ranges;
          }
          break;
        default:
          break;
      }
    }
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Merged ranges are applied only after the whole record has been read, so all of them are known
  // when this runs.
  table.apply_merged_ranges(table.canonical_merged_ranges());
  return table;
}

}  // namespace draftkit::dxf
