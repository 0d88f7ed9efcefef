/*
 * Keeps a table's merged areas and its cells' span fields in step. canonical_merged_ranges gathers
 * the explicit ranges and the cell spans into a clamped list without duplicates,
 * apply_merged_ranges stores a list and rewrites every cell from it, and normalize_merged_ranges
 * runs the first and then the second.
 */
#include "draftkit/entities/table_entities.h"

#include <algorithm>
#include <utility>

#include "draftkit/types/numeric.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(TableCell);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Table);

namespace {

// Appends `r` after clamping it to rows x columns, unless it is invalid, covers one cell or is
// already listed.
void add_range(std::vector<CellRange>& out, CellRange r, std::uint64_t rows, std::uint64_t cols) {
  // Example with 3 rows and 3 columns: {1,1,5,5} is clamped to {1,1,2,2}, while {2,2,2,5} clamps
  // to a single cell and is dropped.
  if (r.first_row >= rows || r.first_column >= cols) return;
  if (r.last_row < r.first_row || r.last_column < r.first_column) return;
  r.last_row = std::min(r.last_row, rows - 1);
  r.last_column = std::min(r.last_column, cols - 1);
  if (r.last_row == r.first_row && r.last_column == r.first_column) return;
  // Duplicates are found after clamping, so ranges that differ only past the grid collapse into
  // one.
  if (std::find(out.begin(), out.end(), r) != out.end()) return;
  out.push_back(r);
}

// Counts the inclusive bounds: 2..4 gives 3, reversed bounds give 1, and a span wider than 32 bits
// saturates.
std::uint32_t span_of(std::uint64_t first, std::uint64_t last) {
  if (last < first) return 1;
  return saturating_cast<std::uint32_t>(saturating_add<std::uint64_t>(last - first, 1));
}

}  // namespace

Table::Table(Vector3 insertion, std::size_t row_count, std::size_t column_count)
    : insertion_point(insertion) {
  rows.resize(row_count);
  for (auto& row : rows) row.cells.resize(column_count);
  columns.resize(column_count);
}

std::vector<CellRange> Table::canonical_merged_ranges() const {
  std::vector<CellRange> out;
  const std::uint64_t row_count = rows.size();
  const std::uint64_t column_count = columns.size();
  if (row_count == 0 || column_count == 0) return out;
  for (const CellRange& r : merged_ranges) add_range(out, r, row_count, column_count);
  for (std::uint64_t j = 0; j < row_count; ++j) {
    const auto& cells = rows[j].cells;
    const std::uint64_t n = std::min<std::uint64_t>(column_count, cells.size());
    for (std::uint64_t k = 0; k < n; ++k) {
      const TableCell& cell = cells[k];
      if (cell.row_span < 2 && cell.column_span < 2) continue;
      // A zero span counts as 1, so a cell at (0,1) with row_span 3 and column_span 0 yields
      // {0,1,2,1}.
      const std::uint64_t rs = std::max<std::uint32_t>(cell.row_span, 1);
      const std::uint64_t cs = std::max<std::uint32_t>(cell.column_span, 1);
      // An end that overflows lies past the table; add_range clamps it.
      add_range(out, CellRange{j, k, saturating_add(j, rs - 1), saturating_add(k, cs - 1)},
                row_count, column_count);
    }
  }
  return out;
}

void Table::apply_merged_ranges(std::vector<CellRange> ranges) {
  // Every cell is reset first, so spans and marks from earlier ranges do not survive.
  for (auto& row : rows) {
    for (auto& cell : row.cells) {
      cell.column_span = 1;
      cell.row_span = 1;
      cell.is_merged = false;
    }
  }
  merged_ranges = std::move(ranges);
  // Ranges are stored unclamped; a later range that overlaps an earlier one can mark the earlier
  // top-left cell as merged.
  for (const CellRange& r : merged_ranges) {
    // Loops stop at the last existing row and cell, whatever the range says.
    if (r.first_row < rows.size()) {
      const std::uint64_t row_end = std::min<std::uint64_t>(r.last_row, rows.size() - 1);
      for (std::uint64_t j = r.first_row; j <= row_end; ++j) {
        auto& cells = rows[j].cells;
        if (r.first_column >= cells.size()) continue;
        const std::uint64_t col_end = std::min<std::uint64_t>(r.last_column, cells.size() - 1);
        for (std::uint64_t k = r.first_column; k <= col_end; ++k) cells[k].is_merged = true;
      }
    }
    // The top-left cell is unmarked after the marking loop and takes its spans from the unclamped
    // bounds, so a range reaching past the grid gives a span past it too.
    if (r.first_row < rows.size() && r.first_column < rows[r.first_row].cells.size()) {
      TableCell& top_left = rows[r.first_row].cells[r.first_column];
      top_left.is_merged = false;
      top_left.column_span = span_of(r.first_column, r.last_column);
      top_left.row_span = span_of(r.first_row, r.last_row);
    }
  }
}

// The canonical list is built from the current ranges and spans before apply_merged_ranges resets
// the cells.
void Table::normalize_merged_ranges() {
  apply_merged_ranges(canonical_merged_ranges());
}

}  // namespace draftkit
