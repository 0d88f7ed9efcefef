// The builder's entry for the read driver: the object reader over the objects section, then one
// build into the document.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/notification/notification.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

struct DwgBuildResult {
  NotificationCollection notifications;
  ReadDiagnostics diagnostics;
  std::uint64_t decoded = 0;
  std::uint64_t skipped = 0;
};

// Makes the object reader over the section and the object map (both taken over) and runs a
// build; an error means the object reader could not be made.
Result<DwgBuildResult> build_document_objects(CadDocument& document,
                                              std::vector<std::uint8_t> section, DxfVersion release,
                                              DwgObjectMap object_map,
                                              const dxf::LegacyEncoding& encoding, bool failsafe,
                                              const ProgressCallback& progress);

}  // namespace draftkit::dwg
