// Pass 1: the symbol-table control objects and table records, read in catalogue order on the
// calling thread before any entity is decoded.
#include <fmt/format.h>

#include <cstdlib>

#include "draftkit/io/dwg/builder/build_state.h"

namespace draftkit::dwg {

namespace {

constexpr std::uint16_t kBlockControl = 48;
constexpr std::uint16_t kLastTableCode = 71;

// The latched message of the record's streams, or the fallback when a fault was caught alone.
std::optional<std::string> record_failure(const DwgMergedReader& record, bool faulted,
                                          std::string_view fallback) {
  if (auto status = record.check_error(); !status) return status.error().message();
  if (faulted) return std::string(fallback);
  return std::nullopt;
}

void note_control_object(CadDocument& document, std::uint16_t type, Handle handle) {
  HeaderVariables& h = document.header;
  switch (type) {
    case 48:
      document.block_records.handle = handle;
      h.BLOCK_CONTROL_HANDLE = handle;
      break;
    case 50:
      document.layers.handle = handle;
      h.LAYER_CONTROL_HANDLE = handle;
      break;
    case 52:
      document.text_styles.handle = handle;
      h.STYLE_CONTROL_HANDLE = handle;
      break;
    case 56:
      document.line_types.handle = handle;
      h.LINETYPE_CONTROL_HANDLE = handle;
      break;
    case 60:
      document.views.handle = handle;
      h.VIEW_CONTROL_HANDLE = handle;
      break;
    case 62:
      document.ucss.handle = handle;
      h.UCS_CONTROL_HANDLE = handle;
      break;
    case 64:
      document.vports.handle = handle;
      h.VPORT_CONTROL_HANDLE = handle;
      break;
    case 66:
      document.app_ids.handle = handle;
      h.APPID_CONTROL_HANDLE = handle;
      break;
    case 68:
      document.dim_styles.handle = handle;
      h.DIMSTYLE_CONTROL_HANDLE = handle;
      break;
    case 70:
      document.vx_table.handle = handle;
      h.VX_CONTROL_HANDLE = handle;
      break;
    default:
      break;
  }
}

}  // namespace

TablePassOutput run_table_pass(const DwgObjectReader& reader,
                               const std::vector<CatalogEntry>& catalogue, CadDocument& document,
                               FailureReporter& reporter) {
  TablePassOutput out;
  const bool raw_all = std::getenv("DRAFTKIT_RAW_ALL") != nullptr;
  for (const CatalogEntry& entry : catalogue) {
    if (entry.type < kBlockControl || entry.type > kLastTableCode) continue;
    auto framed = reader.read_record_at(static_cast<std::int64_t>(entry.offset));
    if (!framed) {
      reporter.report(kRecordReadFailedCode,
                      fmt::format("Could not read table record at handle 0x{:X}: {}", entry.handle,
                                  framed.error().message()),
                      entry.handle, entry.offset, entry.type);
      ++out.failures;
      continue;
    }
    DwgMergedReader& record = framed->reader;
    if (raw_all) {
      auto raw = std::make_shared<RawRecord>();
      raw->bytes = record.raw_merged_data();
      if (reader.family() >= DwgVersion::AC24) {
        const std::int64_t total = static_cast<std::int64_t>(raw->bytes.size()) * 8;
        const std::int64_t start = record.handle_stream_start();
        if (start >= 0 && start <= total) raw->size = static_cast<std::uint64_t>(total - start);
      }
      raw->version = reader.release().byte();
      document.raw_records.insert_or_assign(Handle(entry.handle),
                                            KeptRawRecord{entry.raw_type, std::move(raw)});
    }

    DwgCommonNonEntityData common;
    bool faulted = false;
    try {
      common = reader.read_common_non_entity_data(record, entry.type);
    } catch (...) {
      faulted = true;
    }
    if (auto failure = record_failure(record, faulted, "record decoder panicked")) {
      reporter.report(kRecordDecodeFailedCode,
                      fmt::format("Invalid table common data at handle 0x{:X}: {}", entry.handle,
                                  *failure),
                      entry.handle, entry.offset, entry.type);
      ++out.failures;
      continue;
    }
    const Handle own = common.common.handle;
    note_control_object(document, entry.type, own);
    if (!common.common.extended_data.empty()) {
      RawExtendedDataList list;
      for (auto& block : common.common.extended_data) {
        list.emplace_back(block.application.value, std::move(block.bytes));
      }
      document.raw_extended_data.insert_or_assign(own, std::move(list));
    }
    if (common.xdictionary) document.extension_dictionaries.insert_or_assign(own, *common.xdictionary);
    if (!common.reactors.empty()) document.reactor_lists.insert_or_assign(own, common.reactors);
  }

  // The document's own model-space and paper-space block records give way to the file's.
  document.block_records.remove("*Model_Space");
  document.block_records.remove("*Paper_Space");
  // From here on the document's objects are those the file's records give.
  document.objects.clear();
  return out;
}

bool read_lighting_units_two(const DwgObjectReader& /*reader*/,
                             const std::vector<CatalogEntry>& /*pass2_records*/) {
  return false;
}

}  // namespace draftkit::dwg
