// The builder's entry for the read driver. Kept apart from the object reader's header, whose
// object map type differs from the driver's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/code_page.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/notification/notification.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

struct DwgBuildResult {
  NotificationCollection notifications;
  ReadDiagnostics diagnostics;
  std::uint64_t decoded = 0;
  std::uint64_t skipped = 0;
};

// Makes the object reader over the section and its (handle, offset) pairs and runs a build;
// an error means the object reader could not be made.
Result<DwgBuildResult> build_document_objects(
    CadDocument& document, std::vector<std::uint8_t> section, DxfVersion release,
    const std::vector<std::pair<std::uint64_t, std::int64_t>>& object_map,
    const dxf::LegacyEncoding& encoding, bool failsafe,
    std::shared_ptr<const std::function<void(std::uint16_t)>> progress);

}  // namespace draftkit::dwg
