/*
 * Builds default multiline, table, annotation-scale and draw-order objects, and turns raw read
 * values into their stored forms. Each factory starts from a default-constructed struct and sets
 * the name plus the fields whose defaults differ. SortEntitiesTable keeps `entries` and `index` in
 * step, so each entity handle is listed once.
 */
#include "draftkit/objects/styles.h"

#include <cmath>
#include <numbers>

namespace draftkit {

MLineStyle MLineStyle::create(std::string_view name) {
  MLineStyle style;
  style.name = std::string(name);
  // Both end angles start at a right angle (pi/2 radians); a default-constructed style has 0 here.
  style.start_angle = std::numbers::pi / 2.0;
  style.end_angle = std::numbers::pi / 2.0;
  return style;
}

MLineStyle MLineStyle::standard() {
  MLineStyle style = create("Standard");
  style.elements.push_back(MLineStyleElement{"BYLAYER", 0.5, Color::by_layer()});
  style.elements.push_back(MLineStyleElement{"BYLAYER", -0.5, Color::by_layer()});
  return style;
}

std::array<bool, 8> MLineStyle::flags_from_word(std::uint32_t word) noexcept {
  std::array<bool, 8> flags{};
  // Position i takes bit kFlagBits[i], and bits not in that table are dropped. For example, the
  // word 1|16|1024|4 sets positions 0, 2 and 7 and ignores bit 4.
  for (std::size_t i = 0; i < kFlagBits.size(); ++i) flags[i] = (word & kFlagBits[i]) != 0;
  return flags;
}

std::int16_t RowCellStyle::alignment_from(std::int64_t value) noexcept {
  // Example: 9 is kept, while 0, 10 and negative values all become 5.
  return (value >= 1 && value <= 9) ? static_cast<std::int16_t>(value) : 5;
}

TableStyle TableStyle::create(std::string_view name) {
  TableStyle style;
  style.name = std::string(name);
  for (std::size_t i = 0; i < style.row_styles.size(); ++i) {
    RowCellStyle& row = style.row_styles[i];
    row.text_style_name = "Standard";
    // Row 0 is the data row, so data text gets height 0.18 and alignment 5, while the header and
    // title rows get 0.25 and alignment 2.
    row.text_height = i == 0 ? 0.18 : 0.25;
    row.alignment = i == 0 ? 5 : 2;
    row.text_color = Color::index(7);
  }
  return style;
}

void TableStyle::set_all_text_styles(std::string_view text_style_name, Handle text_style_handle) {
  for (RowCellStyle& row : row_styles) {
    row.text_style_name = std::string(text_style_name);
    // Every row's optional text_style becomes engaged with the same handle.
    row.text_style = text_style_handle;
  }
}

Scale Scale::create(std::string_view name, double paper_units, double drawing_units) {
  Scale scale;
  scale.name = std::string(name);
  scale.paper_units = paper_units;
  scale.drawing_units = drawing_units;
  // Equality uses a 1e-10 tolerance, so 1.0 against 1.0 + 1e-12 still counts as a unit scale.
  scale.is_unit_scale = std::abs(paper_units - drawing_units) < 1e-10;
  scale.second_flag = false;
  return scale;
}

SortEntitiesTable SortEntitiesTable::create() {
  return SortEntitiesTable{};
}

std::optional<Handle> SortEntitiesTable::add_entry(Handle entity, Handle sort_handle) {
  // The position check means an index entry pointing past `entries` is not trusted; that case
  // falls through to an append, which rewrites the index entry.
  if (const auto it = index.find(entity); it != index.end() && it->second < entries.size()) {
    const Handle previous = entries[it->second].sort_handle;
    entries[it->second].sort_handle = sort_handle;
    return previous;
  }
  // The position is recorded before push_back, when entries.size() equals the new element's index.
  index[entity] = entries.size();
  entries.push_back(SortEntsEntry{entity, sort_handle});
  return std::nullopt;
}

}  // namespace draftkit
