// The rest of a record kept as it stands: the unread main-stream bits as a proxy payload and the
// handle references that follow. Stub objects and the wrapper payloads of class-named entities
// keep what no reader of ours decodes this way, so that nothing of the record is lost.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/objects/proxy.h"

namespace draftkit::dwg {

struct OpaquePayload {
  ProxyPayload payload;
  std::vector<ProxyObjectReference> references;
};

// Reads the rest of the record: the main-stream bits still unread (up to the main-data end,
// none once a stream holds an error) as a bit-stream payload, then handle references relative
// to `h` until a zero handle, an error or fewer than 8 bits in the handle stream.
OpaquePayload read_opaque_payload(DwgMergedReader& r, Handle h);

}  // namespace draftkit::dwg
