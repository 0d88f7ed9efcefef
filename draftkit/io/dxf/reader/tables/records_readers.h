// The record readers of the TABLES section, one family per source file. Each is entered after
// the record's (0, name) pair, reads the record's pairs up to the next code-0 pair (given back),
// and stores the record by its kind's rule; the table loop counts it and files its extended data.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/io/dxf/reader/tables/section.h"

namespace draftkit::dxf {

// What a record reader tells the table loop beyond storing the record.
struct RecordContext {
  // Set by readers whose record handle is not the recorder's first 5 or 105 (DIMSTYLE): the
  // handle text to file the record's extended data under, none to file nothing.
  bool handle_text_decided = false;
  std::optional<std::string> handle_text;
};

using RecordReader = Result<void> (*)(DxfStreamReader&, TablesTarget&, RecordContext&);

Result<void> read_app_id_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_layer_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_line_type_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_vport_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_style_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_view_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_ucs_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_dim_style_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);
Result<void> read_block_record_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context);

// The header's model-space and paper-space handles as they were when the BLOCK_RECORD table
// began; the end of the table brings them, and the layouts that used them, up to date.
struct BlockRecordTableStart {
  Handle model_space;
  Handle paper_space;
};
void finish_block_record_table(TablesTarget& target, BlockRecordTableStart start);

// Calls `apply` with each pair of the record up to the next code-0 pair, which is given back.
// `apply` takes the pair by reference (it may move it back into the stream) and returns
// Result<void>. The end of the input ends the record.
template <class Apply>
Result<void> for_each_record_pair(DxfStreamReader& stream, Apply&& apply) {
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    if ((*pair)->raw_code() == 0) {
      stream.push_back(std::move(**pair));
      return {};
    }
    if (Result<void> applied = apply(**pair); !applied) return applied;
  }
}

}  // namespace draftkit::dxf
