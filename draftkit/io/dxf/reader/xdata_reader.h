// Extended data (groups 1001 to 1071) of a DXF record into an `ExtendedData` value.
#pragma once

#include <optional>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit::dxf {

struct XDataReadResult {
  ExtendedData data;
  // The pair that ended the run (code outside the extended-data codes); none when the input
  // ended. The caller gives it back to the stream so that the record's reader sees it next; like
  // every pair it may borrow its text from the stream and must not outlive it.
  std::optional<DxfCodePair> ending_pair;
};

// Reads one run of extended data, normally entered with its 1001 pair still unread. Values that
// do not parse are dropped without a trace; only a stream error fails, and then nothing read so
// far is kept.
Result<XDataReadResult> read_xdata(DxfStreamReader& stream);

// The bytes of a 1004 value: two-byte pieces from the start, each a hexadecimal number of at
// most two digits with an optional leading "+"; other pieces are skipped.
std::vector<std::uint8_t> xdata_chunk_bytes(std::string_view text);

}  // namespace draftkit::dxf
