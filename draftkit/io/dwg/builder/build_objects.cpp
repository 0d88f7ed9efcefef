// The DWG read driver's hand-off to the document builder.
#include "draftkit/io/dwg/builder/builder_entry.h"
#include "draftkit/io/dwg/dwg_read_driver.h"

namespace draftkit::dwg {

// Flattens the object map into (handle value, offset) pairs and hands them, with the section
// bytes, to build_document_objects. It then copies the build's notifications, diagnostics and
// counts into an ObjectsBuild. A build error is returned as it came.
Result<ObjectsBuild> build_objects(CadDocument& document, std::vector<std::uint8_t> section,
                                   DxfVersion release, const DwgObjectMap& object_map,
                                   const dxf::LegacyEncoding& encoding, bool failsafe,
                                   const ProgressCallback& progress) {
  std::vector<std::pair<std::uint64_t, std::int64_t>> pairs;
  pairs.reserve(object_map.size());
  for (const auto& [handle, offset] : object_map) pairs.emplace_back(handle.value, offset);
  auto built = build_document_objects(document, std::move(section), release, pairs, encoding,
                                      failsafe, progress);
  if (!built) return std::unexpected(built.error());
  ObjectsBuild out;
  out.notifications = std::move(built->notifications);
  out.diagnostics = std::move(built->diagnostics);
  out.processed = built->decoded;
  out.skipped = built->skipped;
  // reader_built is set only on the success path; an error return carries no ObjectsBuild.
  out.reader_built = true;
  return out;
}

}  // namespace draftkit::dwg
