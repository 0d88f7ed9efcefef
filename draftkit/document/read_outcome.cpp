/*
 * Turns a finished read into its result. `from_document` counts entities, objects, table records
 * and errors straight from the document, while counters, flags and diagnostics are copied as the
 * driver passes them. `create` builds the outcome inside the returned Result and then runs
 * `restore_roundtrips` on the stored document. That function calls the four restores in a fixed
 * order: loft references, loft curves, surface history, loft options.
 */
#include "draftkit/document/read_outcome.h"

#include <limits>
#include <utility>

#include "draftkit/document/roundtrip_restores.h"

namespace draftkit {

ReadStats ReadStats::from_document(const CadDocument& document, bool dxf_reader,
                                   const std::array<std::uint64_t, 4>& counters,
                                   const std::array<bool, 3>& flags, ReadDiagnostics diagnostics) {
  ReadStats stats;
  stats.version = std::string(document.version.name());
  stats.diagnostics = std::move(diagnostics);
  stats.reader_counts = counters;
  // Null slots are skipped.
  for (const SharedEntity& slot : document.entities) {
    if (!slot) continue;
    const EntityKind kind = slot->kind();
    if (kind != EntityKind::Block && kind != EntityKind::BlockEnd) ++stats.entity_count;
  }
  stats.object_count = document.objects.size();
  // Sum of the record counts of all ten tables.
  stats.table_record_count = document.layers.len() + document.line_types.len() +
                             document.text_styles.len() + document.block_records.len() +
                             document.dim_styles.len() + document.app_ids.len() +
                             document.views.len() + document.vports.len() + document.ucss.len() +
                             document.vx_table.len();
  std::uint64_t errors = 0;
  for (const Notification& n : document.notifications) {
    if (n.kind == NotificationType::Error) ++errors;
  }
  const std::uint64_t dropped = document.notifications.dropped_errors();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Clamped addition: 10 kept plus 5 dropped gives 15, but any sum that would pass the 64-bit
  // maximum stays at the maximum instead of wrapping.
  stats.error_count = errors > kMax - dropped ? kMax : errors + dropped;
  stats.reader_flags = {flags[0], flags[1], flags[2], dxf_reader};
  stats.read_flag = document.read_flag;
  return stats;
}

Result<ReadOutcome> ReadOutcome::create(CadDocument&& document, ReadStats&& stats,
                                        const EmbeddedEntityDecoder& decoder) {
  // The outcome is constructed inside the Result, so the restores below work on the document that
  // is returned.
  Result<ReadOutcome> outcome(std::in_place, std::move(document), std::move(stats));
  outcome->restore_roundtrips(decoder);
  return outcome;
}

void ReadOutcome::restore_roundtrips(const EmbeddedEntityDecoder& decoder) {
  restore_loft_references(document);
  restore_loft_curves(document, decoder);
  restore_surface_history(document);
  restore_loft_options(document, decoder);
}

}  // namespace draftkit
