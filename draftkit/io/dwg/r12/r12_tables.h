// The ten fixed-size record tables of an AC1009 drawing, turned into DXF table records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/r12/r12_header.h"
#include "draftkit/io/dwg/r12/r12_records.h"

namespace draftkit::dwg::r12 {

// The bytes of one table: empty without records, else exactly size × count bytes from the offset.
Result<std::span<const std::uint8_t>> table_bytes(std::span<const std::uint8_t> file,
                                                  const R12TableDescriptor& table);

// One table's records, in file order. `line_types` are the LTYPE names without defaults.
Result<std::vector<EntityRecord>> read_r12_table(std::string_view table_name,
                                                 std::span<const std::uint8_t> bytes,
                                                 std::uint16_t record_size,
                                                 std::uint16_t record_count,
                                                 const std::vector<std::string>& line_types,
                                                 std::string_view code_page);

// A layer's line type: 32767 / -1 "BYLAYER", 32766 / -2 "BYBLOCK", else the record's name.
Result<std::string> line_type_name(const std::vector<std::string>& line_types, std::int16_t index);

// Entry `index` of a name list; an index with bit 15 set or past the list fails.
Result<std::string> name_by_index(const std::vector<std::string>& names, std::int16_t index);

}  // namespace draftkit::dwg::r12
