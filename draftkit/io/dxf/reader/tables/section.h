// The TABLES section of a DXF file: every symbol table with its records, the tables' own handles,
// and the extended data of each record filed under the record's handle.
#pragma once

#include <cstdint>
#include <vector>

#include <tsl/ordered_map.h>

#include "draftkit/document/header_variables.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/tables/table_records.h"
#include "draftkit/types/handle.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// The parts of the document the TABLES section fills (the document's own members, borrowed).
struct TablesTarget {
  HeaderVariables& header;
  SymbolTable<Layer>& layers;
  SymbolTable<LineType>& line_types;
  SymbolTable<TextStyle>& text_styles;
  SymbolTable<BlockRecord>& block_records;
  SymbolTable<DimStyle>& dim_styles;
  SymbolTable<AppId>& app_ids;
  SymbolTable<View>& views;
  SymbolTable<VPort>& vports;
  SymbolTable<Ucs>& ucss;
  // Consulted for objects that keep their own extended data, and for the layouts that follow the
  // model-space and paper-space block records.
  ObjectMap& objects;
  RecordXDataMap& record_extended_data;
  tsl::ordered_map<Handle, Handle>& extension_dictionaries;
  tsl::ordered_map<Handle, std::vector<Handle>>& reactor_lists;
  // The section reader's count of stored records; it stops at its largest value.
  std::uint64_t& record_count;
};

// The document's own tables and maps, with the caller's record count.
TablesTarget tables_target(CadDocument& document, std::uint64_t& record_count);

// Reads the section up to and including (0, "ENDSEC"), entered after (2, "TABLES"). Only the
// stream (and the extended-data reads on it) fails; the end of the input ends the section.
Result<void> read_tables_section(DxfStreamReader& stream, TablesTarget& target);

// The VPORT table, entered after (2, "VPORT"): the viewport table is emptied first and every
// record is kept, several of one name included.
Result<void> read_vport_entry(DxfStreamReader& stream, TablesTarget& target);
// The STYLE table, entered after (2, "STYLE"): named styles replace each other by name, unnamed
// ones (shape files) are all kept.
Result<void> read_style_entries(DxfStreamReader& stream, TablesTarget& target);

}  // namespace draftkit::dxf
