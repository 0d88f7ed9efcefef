// The DWG read driver (`DwgReader::read`): release dispatch, file header, the sections in their
// fixed order, the post-read passes and the read statistics. In failsafe mode a stage that fails
// leaves a coded notification and diagnostic and the read goes on; an unreadable file header
// gives the default document. The driver sits above the document builder and the R12 reader and
// calls them directly; the container readers below it know neither.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/notification/notification.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {

// Files smaller than this are read on the calling thread alone (see DwgReader::read).
inline constexpr std::size_t kPoolMinFileBytes = std::size_t{1} << 20;

// Progress values the driver reports itself (thousandths); the builder reports between
// kProgressObjects and kProgressObjectsDone.
inline constexpr std::uint16_t kProgressStart = 0;
inline constexpr std::uint16_t kProgressDocument = 20;
inline constexpr std::uint16_t kProgressClasses = 30;
inline constexpr std::uint16_t kProgressHeader = 40;
inline constexpr std::uint16_t kProgressObjects = 50;
inline constexpr std::uint16_t kProgressObjectsDone = 930;
inline constexpr std::uint16_t kProgressDataStore = 970;
inline constexpr std::uint16_t kProgressDone = 1000;

// The sentinel before the preview data and the largest preview size accepted.
inline constexpr std::uint8_t kPreviewSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36,
                                                      0x28, 0x28, 0x9D, 0x57, 0xCA, 0x3F,
                                                      0x9D, 0x44, 0x10, 0x2B};
inline constexpr std::uint64_t kMaxPreviewSize = 0x3FFFFFF;

// An error notification with the message, and the diagnostic with the code, the stage as its
// severity and the section when one is given (appended under the 1000-entry limit).
void report_read_error(NotificationCollection& notifications, ReadDiagnostics& diagnostics,
                       std::string_view code, ReadStage severity,
                       std::optional<std::string_view> section, std::string message);

// The preview bytes the file holds at `preview_address` (taken as signed): sentinel, size, data
// and end sentinel, with the address they start at; none when anything is missing or out of
// range.
struct PreviewBytes {
  std::span<const std::uint8_t> bytes;
  std::uint64_t address = 0;
};
std::optional<PreviewBytes> locate_preview(std::span<const std::uint8_t> file,
                                           std::uint32_t preview_address);

// ---- Post-read passes.

// Solid-model data kept in "AcDb:AcDsPrototype_1b", handed to the modeler entities
// (acds_data_store.cpp).
void apply_data_store(CadDocument& document, std::vector<std::uint8_t> section);

// Extended data the builder kept undecoded: FIELD objects, then block insertion units
// (post_read_xdata.cpp).
void decode_field_xdata(CadDocument& document);
void decode_block_units_xdata(CadDocument& document);

// Releases before AC1018: gradients and MTEXT backgrounds kept as round-trip data
// (dwg_read_handoffs.cpp).
void recover_roundtrip_gradients(CadDocument& document);
void recover_mtext_bg_roundtrip(CadDocument& document);

}  // namespace draftkit::dwg
