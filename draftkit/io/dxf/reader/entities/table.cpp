// ACAD_TABLE (and TABLE): the table settings and overrides up to the first 171, then the cells one
// after another. The same codes mean different things at the table level, in a cell and in a
// cell's value block, so the order of the pairs decides where each value goes.
#include <algorithm>
#include <bit>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/io/dxf/reader/tables/content.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// A declared row count pads the row heights only this far, unless the cells read fill more rows:
// one record must not be able to ask for billions of rows.
constexpr std::size_t kMaxPaddedRows = 65536;

// The codes that set a cell-style property inside a cell, with the property bit each sets.
struct PropertyCode {
  std::int32_t code;
  std::uint32_t bit;
};
// Several codes share one bit. For example, 279 and 289 both give 1024, and 275 and 285 both give
// 2048. A cell's override flags therefore record which property was set, not which code set it.
constexpr PropertyCode kCellStyleCodes[] = {
    {170, 1},    {283, 2},    {63, 4},     {64, 8},     {7, 16},     {140, 32},
    {69, 64},    {65, 128},   {66, 256},   {68, 512},   {279, 1024}, {289, 1024},
    {275, 2048}, {285, 2048}, {276, 4096}, {286, 4096}, {278, 8192}, {288, 8192},
};

// The table is scanned in order and each code appears in it once. A return of 0 means the code
// sets no property, and apply treats that as "nothing to mark".
std::uint32_t cell_style_property_bit(std::int32_t code) noexcept {
  for (const PropertyCode& p : kCellStyleCodes) {
    if (p.code == code) return p.bit;
  }
  return 0;
}

// The property-mask bits a property bit stands for (alignment, content colour, text style, text
// height, background).
std::uint32_t derived_mask_bits(std::uint32_t property) noexcept {
  // Only the bits 1, 2, 4, 8, 16 and 32 carry a mask bit; every other property bit adds nothing.
  // For example, code 63 gives property bit 4, which maps to 1u << 9 (512), and code 140 gives 32,
  // which maps to 1u << 7 (128).
  switch (property) {
    case 1:
      return 1u << 4;
    case 8:
      return 1u << 5;
    case 16:
      return 1u << 6;
    case 32:
      return 1u << 7;
    case 2:
    case 4:
      return 1u << 9;
    default:
      return 0;
  }
}

// The cell-style border a code addresses: left, top, right, bottom in the style's order.
std::size_t border_slot(std::int32_t code) noexcept {
  // Only the last decimal digit counts. So 65, 275 and 285 go to top, 66, 276 and 286 to right,
  // and 68, 278 and 288 to bottom. The 9-codes, and any other digit, fall to left.
  switch (code % 10) {
    case 5:
      return 1;  // top
    case 6:
      return 2;  // right
    case 8:
      return 3;  // bottom
    default:
      return 0;  // left (9)
  }
}

// The number of set bits among bits first..first+2 of a flag word.
int bits_set(std::uint32_t flags, int first) noexcept {
  // For example, with flags = 0b0110'0000 and first = 5, shifting gives 0b011, masking keeps
  // 0b011, and the count is 2.
  return std::popcount((flags >> first) & 7u);
}

// A hexadecimal handle that parses; anything else changes nothing.
std::optional<Handle> hex_handle(const DxfCodePair& pair) noexcept {
  // Callers assign only when a handle is returned, so a text that fails to parse leaves the
  // earlier value in place.
  if (const auto h = pair.as_handle()) return Handle(*h);
  return std::nullopt;
}

// Holds the reading state of one record across its pairs. Pairs before the first 171 build the
// table settings, and each 171 opens a new cell. Inside a cell, the pairs between 301 and 304
// belong to the value block of the cell's last content.
class TableReading {
 public:
  // The placeholder table has a zero insertion point; finish writes the point accumulated from
  // codes 10/20/30 over it.
  explicit TableReading(SectionReader& reader) : reader_(reader), table_(Vector3{}, 0, 0) {}

  // read_record_pairs hands each pair of the record to the callback in file order. The first error
  // from apply stops the reading and is passed on unchanged, and finish only runs once every pair
  // has been applied without error.
  Result<Table> read() {
    auto read = read_record_pairs(reader_.stream(), [this](const DxfCodePair& pair) -> Result<RecordStep> {
      if (auto applied = apply(pair); !applied) return std::unexpected(std::move(applied.error()));
      return RecordStep::Next;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return finish();
  }

 private:
  // Once the first 171 has opened a cell, this stays true for the rest of the record, because
  // cell_ is only reset in finish.
  bool at_cell() const noexcept { return cell_.has_value(); }

  // Requires an open cell, since cell_ is dereferenced. ensure_cell_content is called on the cell
  // before back() is taken.
  CellContent& last_content() {
    ensure_cell_content(*cell_);
    return cell_->contents.back();
  }
  // The style is created on the first code that touches it, so a cell without style codes keeps no
  // style.
  CellStyle& cell_style() {
    if (!cell_->cell_style) cell_->cell_style.emplace();
    return *cell_->cell_style;
  }
  // Tests bit 1 of the value flags set by code 93. While it is set, the value writers below skip
  // number, point, byte and code-1 text data.
  bool value_empty() { return (last_content().value.flags & 1u) != 0; }

  // Order matters here. Proxy graphics are taken only while the latest subclass is AcDbEntity.
  // Style property bits are recorded before the shared switch, so a code such as 63 in a cell both
  // marks the override and, later, sets the colour.
  Result<void> apply(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (subclass_ == "AcDbEntity" && proxy_.take(pair)) return {};
    // Inside a value block the same codes carry value data, so no property bits are recorded
    // there. For example, code 140 in a cell outside a value sets bit 32 and mask bit 128.
    if (at_cell() && !in_value_) {
      if (const std::uint32_t bit = cell_style_property_bit(code)) {
        CellStyle& style = cell_style();
        style.property_override_flags |= bit;
        style.property_mask |= derived_mask_bits(bit);
        // Any one property code in a cell sets the marker; nothing here clears it.
        style.legacy_marker = 1;
      }
    }
    // Codes with the same meaning at every level.
    switch (code) {
      case 8:
        table_.common.layer.assign(pair.text());
        return {};
      case 10:
        insertion_.set_x(pair);
        return {};
      case 20:
        insertion_.set_y(pair);
        return {};
      case 30:
        insertion_.set_z(pair);
        return {};
      case 100:
        subclass_.assign(pair.text());
        return {};
      case 141:
        // Each 141 adds one row height in read order. A value that does not parse is dropped, so
        // the heights after it move up one row.
        if (const auto v = pair.as_f64()) heights_.push_back(*v);
        return {};
      case 142:
        if (const auto v = pair.as_f64()) widths_.push_back(*v);
        return {};
      // Code 171 opens a new cell whether or not a cell is already open.
      case 171:
        start_cell(pair);
        return {};
      // Clearing the pending attribute makes a following 300 go to the format string instead of an
      // attribute.
      case 179:
        attribute_pending_ = false;
        return {};
      case 210:
        normal_.set_x(pair);
        return {};
      case 220:
        normal_.set_y(pair);
        return {};
      case 230:
        normal_.set_z(pair);
        return {};
      case 342:
        if (const auto h = hex_handle(pair)) table_.table_style_handle = h;
        return {};
      // Extended data goes to the common entity reader at every level, even inside a cell.
      case 1001:
        return common_code(pair);
      default:
        break;
    }
    // Before the first 171, every remaining code is a table setting; after it, every remaining
    // code belongs to the cell.
    if (!at_cell()) return apply_table_level(pair);
    apply_cell_level(pair);
    return {};
  }

  Result<void> common_code(const DxfCodePair& pair) {
    auto taken = reader_.read_common_entity_code(pair, table_.common);
    if (!taken) return std::unexpected(std::move(taken.error()));
    return {};
  }

  // The previous cell is moved into cells_ first, so cells keep their file order. Any cell type
  // other than 2, including one that fails to parse, becomes 1. The value-block and attribute
  // state are reset so they cannot carry into the new cell.
  void start_cell(const DxfCodePair& pair) {
    if (cell_) cells_.push_back(std::move(*cell_));
    cell_.emplace();
    cell_->cell_type = pair_i16(pair) == std::optional<std::int16_t>(2) ? 2 : 1;
    in_value_ = false;
    attribute_pending_ = false;
  }

  Result<void> apply_table_level(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // over is null until a nonzero 93 has been read. Until then the override codes below are read
    // and dropped.
    TableOverride* over = table_.table_override ? &*table_.table_override : nullptr;
    switch (code) {
      case 1:
        return {};
      case 2:
        table_.block_name.assign(pair.text());
        return {};
      case 7:
        if (over) over->text_style_names.emplace_back(pair.text());
        return {};
      case 11:
        direction_.set_x(pair);
        return {};
      case 21:
        direction_.set_y(pair);
        return {};
      case 31:
        direction_.set_z(pair);
        return {};
      case 40:
        if (over) {
          if (const auto v = pair.as_f64()) over->horizontal_margin = *v;
        }
        return {};
      case 41:
        if (over) {
          if (const auto v = pair.as_f64()) over->vertical_margin = *v;
        }
        return {};
      case 62:
      case 370:
        take_direct_look(pair, table_.common);
        return {};
      case 63:
      // Each list takes as many values as the override has flag bits set, bits 11–13 for 63 and
      // bits 5–7 for 64. Any further value falls through to the border colour list. For example,
      // with bits 5 and 6 set, the first two 64s become content colours and a third goes to
      // border_color_override, if that exists.
      case 64: {
        const auto v = pair_i16(pair);
        if (!v) return {};
        const Color color = color_from_number(*v);
        if (over) {
          auto& list = code == 63 ? over->background_colors : over->content_colors;
          const int allowed = bits_set(over->flags, code == 63 ? 11 : 5);
          if (std::cmp_less(list.size(), allowed)) {
            list.push_back(color);
            return {};
          }
        }
        if (table_.border_color_override) table_.border_color_override->colors.push_back(color);
        return {};
      }
      case 65:
      case 66:
      case 68:
      case 69:
        // Border colours are stored in the order read, only while a nonzero 94 has created the
        // override.
        if (const auto v = pair_i16(pair); v && table_.border_color_override) {
          table_.border_color_override->colors.push_back(color_from_number(*v));
        }
        return {};
      case 70:
        if (over) {
          if (const auto v = pair_i16(pair)) over->flow_direction = *v;
        }
        return {};
      case 90:
        if (const auto v = pair_i32(pair)) table_.value_flags = *v;
        return {};
      case 91:
        // A negative count is clamped to 0, which finish treats as "not declared".
        if (const auto v = pair_i32(pair))
          declared_rows_ = static_cast<std::uint32_t>(std::max(*v, 0));
        return {};
      case 92:
        if (const auto v = pair_i32(pair))
          declared_columns_ = static_cast<std::uint32_t>(std::max(*v, 0));
        return {};
      case 93:
        if (const auto v = pair_i32(pair)) {
          // A new 93 replaces any earlier override with an empty one. A zero value leaves no
          // override, so later override codes are ignored.
          table_.table_override.reset();
          if (*v != 0) table_.table_override.emplace().flags = static_cast<std::uint32_t>(*v);
        }
        return {};
      case 94:
        if (const auto v = pair_i32(pair)) {
          table_.border_color_override.reset();
          if (*v != 0)
            table_.border_color_override.emplace().flags = static_cast<std::uint32_t>(*v);
        }
        return {};
      case 95:
        if (const auto v = pair_i32(pair)) {
          table_.border_line_weight_override.reset();
          if (*v != 0)
            table_.border_line_weight_override.emplace().flags = static_cast<std::uint32_t>(*v);
        }
        return {};
      case 96:
        if (const auto v = pair_i32(pair)) {
          table_.border_visibility_override.reset();
          if (*v != 0)
            table_.border_visibility_override.emplace().flags = static_cast<std::uint32_t>(*v);
        }
        return {};
      case 102:
        // A 102 brace group is read as a whole by the shared entity helper, which can return an
        // error.
        return read_entity_brace_group(reader_, pair, table_.common);
      case 140:
        if (over) {
          if (const auto v = pair.as_f64()) over->text_heights.push_back(*v);
        }
        return {};
      case 170:
        if (over) {
          if (const auto v = pair_i16(pair)) over->alignments.push_back(*v);
        }
        return {};
      case 274:
      case 275:
      case 276:
      case 277:
      case 278:
      case 279:
        if (const auto v = pair_i16(pair); v && table_.border_line_weight_override) {
          table_.border_line_weight_override->line_weights.push_back(line_weight_from_number(*v));
        }
        return {};
      case 280:
        // With an override present, 280 is taken as override data and is not treated as the data
        // version.
        if (!over) set_i16(pair, table_.data_version);
        return {};
      case 284:
      case 285:
      case 286:
      case 287:
      case 288:
      case 289:
        if (const auto v = pair_i16(pair); v && table_.border_visibility_override) {
          table_.border_visibility_override->visible.push_back(*v != 0);
        }
        return {};
      case 343:
        if (const auto h = hex_handle(pair)) table_.block_record_handle = h;
        return {};
      // These codes are consumed here with no effect, so they never reach the common entity
      // reader.
      case 144:
      case 145:
      case 172:
      case 173:
      case 174:
      case 175:
      case 176:
      case 177:
      case 178:
      case 281:
      case 283:
      case 300:
      case 301:
      case 302:
      case 304:
      case 331:
      case 340:
      case 344:
        return {};
      default:
        // 310 outside the entity subclass, 330 and every code this record does not use.
        return common_code(pair);
    }
  }

  // Cell codes never fail. Unknown codes are ignored, and malformed numbers leave the target
  // unchanged.
  void apply_cell_level(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    TableCell& cell = *cell_;
    switch (code) {
      case 1:
      case 2:
        // Code 1 inside an empty value only marks the content as text; code 2 always appends its
        // text.
        append_text(pair, code == 1 && in_value_ && value_empty());
        return;
      case 7:
        cell_style().format.text_style_name.assign(pair.text());
        return;
      case 11:
      case 21:
      case 31: {
        // Outside a value block these codes still feed the table's horizontal direction, the same
        // accumulator used at table level.
        if (!in_value_) {
          PointAccumulator& d = direction_;
          code == 11 ? d.set_x(pair) : code == 21 ? d.set_y(pair) : d.set_z(pair);
          return;
        }
        const auto v = pair.as_f64();
        // A point component is written only while the value is not marked empty.
        if (!v || value_empty()) return;
        Vector3& point = last_content().value.point;
        (code == 11 ? point.x : code == 21 ? point.y : point.z) = *v;
        return;
      }
      case 63:
      case 64:
      case 65:
      case 66:
      case 68:
      case 69: {
        const auto v = pair_i16(pair);
        if (!v) return;
        const Color color = color_from_number(*v);
        CellStyle& style = cell_style();
        if (code == 63) {
          style.background_color = color;
        } else if (code == 64) {
          style.format.content_color = color;
        } else {
          style.borders[border_slot(code)].color = color;
        }
        return;
      }
      case 90:
        // A data type outside a value block has no target and is ignored.
        if (!in_value_) return;
        if (const auto v = pair_i32(pair)) {
          CellValue& value = last_content().value;
          value.raw_data_type = static_cast<std::uint32_t>(*v);
          value.data_type = cell_value_data_type(value.raw_data_type);
        }
        return;
      case 91:
        // Outside a value, 91 sets the override flags, which code 177 also writes, so the later
        // code wins. Inside a value, it stores the integer as the number.
        if (const auto v = pair_i32(pair)) {
          if (!in_value_) {
            cell.override_flags = static_cast<std::uint32_t>(*v);
          } else if (!value_empty()) {
            last_content().value.number = static_cast<double>(*v);
          }
        }
        return;
      case 92:
        if (const auto v = pair_i32(pair)) {
          if (!in_value_) {
            cell.cell_flags = static_cast<std::uint32_t>(*v);
          } else {
            // The size is written even when the value is marked empty.
            last_content().value.size = static_cast<std::uint32_t>(*v);
          }
        }
        return;
      case 93:
        if (const auto v = pair_i32(pair); v && in_value_)
          last_content().value.flags = static_cast<std::uint32_t>(*v);
        return;
      case 94:
        if (const auto v = pair_i32(pair); v && in_value_) {
          CellValue& value = last_content().value;
          value.raw_unit_type = static_cast<std::uint32_t>(*v);
          value.unit_type = cell_value_unit_type(value.raw_unit_type);
        }
        return;
      case 140:
        // Outside a value, 140 is the text height; inside one, it is the number, kept only while
        // the value is not empty.
        if (const auto v = pair.as_f64()) {
          if (!in_value_) {
            cell_style().format.text_height = *v;
          } else if (!value_empty()) {
            last_content().value.number = *v;
          }
        }
        return;
      case 144:
        set_real(pair, cell.block_scale);
        return;
      case 145:
        set_real(pair, cell.rotation);
        return;
      case 170:
        // Widening to int32 first sign-extends, so −1 is stored as 0xFFFFFFFF rather than 0xFFFF.
        if (const auto v = pair_i16(pair))
          cell_style().cell_alignment = static_cast<std::uint32_t>(std::int32_t{*v});
        return;
      case 172:
        // Only the low 8 bits of the value are kept.
        if (const auto v = pair_i16(pair)) cell.edge_flags = static_cast<std::uint8_t>(*v);
        return;
      case 173:
        // The merged flag as read; the mark of a cell inside a merged range is set apart.
        if (const auto v = pair_i16(pair))
          cell.merge_state = static_cast<std::uint32_t>(std::int32_t{*v});
        return;
      case 174:
        if (const auto v = pair_i16(pair)) cell.auto_fit = *v != 0;
        return;
      case 175:
        if (const auto v = pair_i16(pair))
          cell.column_span = static_cast<std::uint32_t>(std::int32_t{*v});
        return;
      case 176:
        if (const auto v = pair_i16(pair))
          cell.row_span = static_cast<std::uint32_t>(std::int32_t{*v});
        return;
      case 177:
        if (const auto v = pair_i16(pair))
          cell.override_flags = static_cast<std::uint32_t>(std::int32_t{*v});
        return;
      case 178:
        if (const auto v = pair_i16(pair)) cell.virtual_edge = static_cast<std::uint16_t>(*v);
        return;
      case 275:
      case 276:
      case 278:
      case 279:
        if (const auto v = pair_i16(pair))
          cell_style().borders[border_slot(code)].line_weight = line_weight_from_number(*v);
        return;
      case 283:
        // The stored value is inverted: 0 means filled.
        if (const auto v = pair_i16(pair)) cell_style().background_filled = *v == 0;
        return;
      case 285:
      case 286:
      case 288:
      case 289:
        // Here, too, 0 means the border is hidden.
        if (const auto v = pair_i16(pair)) cell_style().borders[border_slot(code)].hidden = *v == 0;
        return;
      case 300:
        // This checks contents directly rather than calling last_content, so a 300 in a cell with
        // no content creates none. The text goes to the pending attribute when its index is still
        // valid, and otherwise to the format string. Either way, the pending state ends.
        if (!cell.contents.empty()) {
          CellContent& content = cell.contents.back();
          if (attribute_pending_ && pending_index_ < content.attributes.size()) {
            content.attributes[pending_index_].value.assign(pair.text());
          } else {
            content.value.format_string.assign(pair.text());
          }
        }
        attribute_pending_ = false;
        return;
      // Opens the value block of the last content and starts from a fresh value. The content
      // becomes text unless a field handle was already set. The block lasts until 304 or the next
      // 171.
      case 301: {
        CellContent& content = last_content();
        if (!content.field_handle) content.content_type = 1;
        content.value = CellValue{};
        in_value_ = true;
        return;
      }
      case 302:
        if (in_value_) {
          CellValue& value = last_content().value;
          // A value with raw unit type 12 keeps no value string.
          if (value.raw_unit_type != 12) value.value_string.assign(pair.text());
        }
        return;
      case 304:
        in_value_ = false;
        return;
      case 310:
        // Successive 310 lines append to the same byte vector.
        if (in_value_ && !value_empty()) append_hex_bytes(pair.text(), last_content().value.bytes);
        return;
      case 330:
        // Outside a value, 330 is consumed here without effect.
        if (!in_value_) return;
        if (const auto h = hex_handle(pair)) last_content().value.handle = h;
        return;
      // Each attribute records its own position as its index. It is then marked pending, so the
      // next 300 sets its value.
      case 331: {
        CellContent& content = last_content();
        if (const auto h = hex_handle(pair)) {
          pending_index_ = content.attributes.size();
          content.attributes.push_back(
              TableAttribute{{}, *h, static_cast<std::uint32_t>(pending_index_)});
          attribute_pending_ = true;
        }
        return;
      }
      case 340: {
        CellContent& content = last_content();
        if (const auto h = hex_handle(pair)) {
          content.block_record_handle = h;
          content.content_type = 4;
        }
        return;
      }
      case 344: {
        CellContent& content = last_content();
        if (const auto h = hex_handle(pair)) {
          // A zero handle is stored as no handle, but the content is still marked as a field. A
          // later 301 then resets the type to 1, because no field handle is held.
          content.field_handle = h->value != 0 ? h : std::nullopt;
          content.content_type = 2;
        }
        return;
      }
      default:
        return;
    }
  }

  // Codes 1 and 2 inside a cell: a value text. `kind_only` keeps the value of an empty value.
  void append_text(const DxfCodePair& pair, bool kind_only) {
    CellContent& content = last_content();
    content.content_type = 1;
    if (kind_only) return;
    CellValue& value = content.value;
    value.text.append(pair.text());
    if (value.data_type == 0) value.raw_data_type = value.data_type = 4;
  }

  // Builds the rows and columns. The declared column count, or else the number of widths, sets the
  // cells per row. For example, 7 cells at 3 per row fill 3 rows.
  Result<Table> finish() {
    if (cell_) cells_.push_back(std::move(*cell_));
    cell_.reset();
    table_.columns.reserve(widths_.size());
    for (const double width : widths_) table_.columns.emplace_back().width = width;

    const std::size_t per_row = declared_columns_ != 0 ? declared_columns_ : table_.columns.size();
    const std::size_t filled =
        per_row > 0 ? (cells_.size() + per_row - 1) / per_row : (cells_.empty() ? 0 : 1);
    // The declared row count is capped at the larger of 65536 and the filled rows. For example, 10
    // declared rows with 3 filled give 10.
    std::size_t padded = std::min<std::size_t>(declared_rows_, std::max(kMaxPaddedRows, filled));
    // Rows the heights or the cells fill are always made; the empty ones beyond them draw on the
    // section's budget.
    const std::size_t backed = std::max(filled, heights_.size());
    // Only the rows beyond backed are requested from the section, and only the rows it grants are
    // added. For example, with 10 padded and 3 backed, 7 are requested; if 4 are granted, padded
    // becomes 7.
    if (padded > backed) padded = backed + reader_.take_padded_rows(padded - backed);
    if (heights_.size() < padded) heights_.resize(padded, 0.0);
    table_.rows.reserve(heights_.size());
    // One row is made per height, so extra heights beyond padded still become rows, and padded
    // rows get height 0.
    for (const double height : heights_) table_.rows.emplace_back().height = height;

    // Cells fill rows in order, per_row at a time. Placement stops at the first cell whose row
    // index has no entry in rows.
    if (per_row > 0) {
      for (std::size_t n = 0; n < cells_.size(); ++n) {
        const std::size_t row = n / per_row;
        if (row >= table_.rows.size()) break;
        table_.rows[row].cells.push_back(std::move(cells_[n]));
      }
    } else if (!table_.rows.empty()) {
      // Without any column count, all cells go to the first row, provided a row exists.
      table_.rows.front().cells = std::move(cells_);
    }

    insertion_.finish(table_.insertion_point);
    direction_.finish(table_.horizontal_direction);
    normal_.finish(table_.normal);
    proxy_.finish(table_.common);
    // Merged ranges are computed only after every cell has been placed in its row.
    table_.merged_ranges = table_.canonical_merged_ranges();
    return std::move(table_);
  }

  SectionReader& reader_;
  Table table_;
  // The open cell, which is not yet moved into cells_.
  std::optional<TableCell> cell_;
  // Closed cells in file order; finish distributes them into rows.
  std::vector<TableCell> cells_;
  std::vector<double> heights_;
  std::vector<double> widths_;
  // Set from 91 at table level; 0 means no count was given.
  std::uint32_t declared_rows_ = 0;
  std::uint32_t declared_columns_ = 0;
  // The latest 100 text. It gates proxy graphics, so pairs are taken as proxy data only after an
  // AcDbEntity subclass marker.
  std::string subclass_;
  ProxyGraphics proxy_;
  PointAccumulator insertion_;
  PointAccumulator direction_;
  PointAccumulator normal_;
  // True from 301 until 304 or the next 171.
  bool in_value_ = false;
  bool attribute_pending_ = false;
  // The index into the last content's attributes for the value a following 300 fills; it is used
  // only while attribute_pending_ is set.
  std::size_t pending_index_ = 0;
};

}  // namespace

// Each record gets a fresh reading state, so nothing carries from one table to the next.
Result<Table> read_table_entity(SectionReader& reader) {
  return TableReading(reader).read();
}

}  // namespace draftkit::dxf
