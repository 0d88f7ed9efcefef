// The R12 (AC1009) reader: the binary header, tables and entity sections are written as DXF text
// in memory and read back by the DXF reader; the binary header's variables then replace the
// header that read produced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/r12/r12_header.h"
#include "draftkit/io/dwg/r12/r12_records.h"

namespace draftkit::dwg::r12 {

Result<CadDocument> read_document(std::span<const std::uint8_t> file);

// The checked header and the DXF text the drawing becomes (every step before the DXF read).
struct R12Text {
  R12Header header;
  std::string text;
};
Result<R12Text> write_r12_text(std::span<const std::uint8_t> file);

// The whole DXF text: a HEADER holding only $ACADVER, the non-empty tables, ENTITIES, BLOCKS
// when there are blocks, and the end-of-file marker.
std::string write_dxf_text(const std::vector<EntityRecord>& entities,
                           const std::vector<EntityRecord>& blocks, const R12Tables& tables);

// Appends one section of records. Values are escaped with the caret escapes the DXF text reader
// undoes ("^" as "^ ", line feed as "^J", carriage return as "^M"), so a text comes back exactly
// and can never start a record of its own.
void write_record_section(std::string& out, std::string_view section,
                          const std::vector<EntityRecord>& records);

// The value of each record's first code-2 pair (empty when it has none).
std::vector<std::string> record_names(const R12Tables& tables, std::size_t table);
R12NameLists collect_name_lists(const R12Tables& tables);
// One default entry in each empty list ("0", "CONTINUOUS", "STANDARD", "*MODEL_SPACE",
// "STANDARD", "ACAD").
void fill_default_names(R12NameLists& names);

}  // namespace draftkit::dwg::r12
