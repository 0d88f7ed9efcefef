// The BLOCKS section of a DXF file: block definitions (BLOCK, the block's entities, ENDBLK) into
// the block records of the document and its entity store.
#pragma once

#include "draftkit/entities/block_entities.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/read/read_diagnostic.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// Reads definitions up to and including (0, "ENDSEC"), entered after (2, "BLOCKS"); adds the
// number of completed definitions to the reader's record count, also when an error ends it.
// A BLOCK entry that belongs (330) to the model space's or a paper space's block record but
// carries another name, one no block record has, is stored under the record's name: the layout
// records keep their names and their entities. Each such name is noted in `notes` when given.
Result<void> read_blocks_section(SectionReader& reader, CadDocument& document,
                                 ReadDiagnostics* notes = nullptr);

// One definition, entered after (0, "BLOCK"). True when it was stored; false when the input ended
// inside it (nothing of it is stored then).
Result<bool> read_block(SectionReader& reader, CadDocument& document, ReadDiagnostics* notes = nullptr);

// The ENDBLK record: only its handle (5, untrimmed) and layer (8) are read.
Result<BlockEnd> read_endblk_entity(DxfStreamReader& stream);

}  // namespace draftkit::dxf
