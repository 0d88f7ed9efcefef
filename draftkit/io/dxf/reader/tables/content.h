// Table data of the DXF reader: the cell-value helpers the ACAD_TABLE entity reader shares, and
// the TABLECONTENT object with its nested blocks (cell values, data maps, content formats, table
// formats, columns and rows). Each block reader is entered after the pair that opens its block,
// reads up to its closing marker (consumed), a code 0 pair (given back, so every enclosing block
// ends in turn) or the end of the input, and fails only with the stream's error.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draftkit/entities/table_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {

// Gives a cell its first content (kind 0, empty value, block scale 1.0, text height 0.18) when it
// has none; a cell with contents is left alone.
void ensure_cell_content(TableCell& cell);

// The data type code when it is one of the ten one-bit values 1..512, else 0.
std::uint32_t cell_value_data_type(std::uint32_t raw) noexcept;
// The unit type code when it is one of the six one-bit values 1..32, else 0.
std::uint8_t cell_value_unit_type(std::uint32_t raw) noexcept;

// After (300, "VALUE") or (301, "DATAMAP_VALUE"): a value up to its 304.
Result<CellValue> read_table_cell_value(XDataRecorder& stream);
// After (301, "CUSTOMDATA"): the named values up to (309, "DATAMAP_END").
Result<std::vector<TableCustomData>> read_table_data_map(XDataRecorder& stream);
// After (300, "CONTENTFORMAT"): a content whose format fields are filled, the rest at defaults.
Result<CellContent> read_table_content_format(XDataRecorder& stream);
// After (1, "TABLEFORMAT_BEGIN"): the cell style, or none when the block did not say (170) that
// it holds data.
Result<std::optional<CellStyle>> read_table_format(XDataRecorder& stream);

// After (300, "COLUMN") and (301, "ROW") of a TABLECONTENT record.
Result<TableColumn> read_table_column(XDataRecorder& stream);
Result<TableRow> read_table_row(XDataRecorder& stream);

// A TABLECONTENT record, entered after its (0, name) pair: the table data without placement,
// its merged ranges normalised and the merge marks of its cells set.
Result<Table> read_table_content_object(SectionReader& reader);

}  // namespace draftkit::dxf
