// Body reader of TABLESTYLE objects, with the two cell-style forms it stores: the row cell styles
// of the layout up to R2007 and the named cell styles from R2010 (which cell-style maps use too).
//
// Each takes the record's merged reader standing at its first field and never fails: short data
// reads as zeros with the first message latched in the merged reader.
#pragma once

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/styles.h"

namespace draftkit::dwg::object_reader::objects {

// The most borders a named cell style keeps, and the most named styles a table style keeps.
inline constexpr std::int64_t kMaxNamedStyleBorders = 6;
inline constexpr std::int64_t kMaxNamedCellStyles = 64;

// A complete table style: `TableStyle::create("")` with what the record stores written over it.
TableStyle read_table_style(DwgMergedReader& r, DwgVersion family);
// One row cell style of the layout up to R2007.
RowCellStyle read_row_cell_style(DwgMergedReader& r, DwgVersion family);
// One named cell style of the R2010 form, with its trailing id, class and name.
NamedTableCellStyle read_named_cell_style(DwgMergedReader& r);
// Overwrites the parts of `row` that `named` decides: value type and format, text height, colour,
// alignment and style, fill, and the borders named by a single edge bit.
void apply_named_cell_style(RowCellStyle& row, const NamedTableCellStyle& named);

}  // namespace draftkit::dwg::object_reader::objects
