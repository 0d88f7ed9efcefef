// What the phases of one build share: the failure reporting, the counters and the collections
// one phase leaves for the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/io/dwg/builder/builder.h"

namespace draftkit::dwg {

// Every record-level failure becomes an error notification and a diagnostic, in the order met.
struct FailureReporter {
  NotificationCollection* notifications = nullptr;
  ReadDiagnostics diagnostics;

  void report(std::string_view code, std::string message, std::uint64_t handle,
              std::optional<std::uint64_t> offset, std::optional<std::uint16_t> type_code);
};

// What the table-record pass hands on.
struct TablePassOutput {
  NameLookups names;
  std::uint64_t parsed_count = 0;  // table records decoded
  std::uint32_t failures = 0;
  // Entity handle -> the block whose header lists it; filled by link_declared_owners.
  absl::flat_hash_map<std::uint64_t, std::uint64_t> owner_links;
  // The entity lists the block headers declare, in pass order (a block listed twice, twice):
  // what owner_links is made from.
  std::vector<std::pair<std::uint64_t, std::vector<Handle>>> declared_members;
  // Of every block header in pass order: its handle and its first and last entity handles.
  struct BlockChain {
    std::uint64_t block = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  std::vector<BlockChain> block_chains;
  // Handles of the view, UCS, viewport and application-id records pass 1 decoded, one list per
  // kind: the repair phase tells the file's records from default ones by them.
  std::vector<std::uint64_t> view_handles;
  std::vector<std::uint64_t> ucs_handles;
  std::vector<std::uint64_t> vport_handles;
  std::vector<std::uint64_t> app_id_handles;
};

// Pass 1: table records and block headers, committed into the document's tables; the document's
// objects are emptied at its end.
TablePassOutput run_table_pass(const DwgObjectReader& reader,
                               const std::vector<CatalogEntry>& catalogue, CadDocument& document,
                               FailureReporter& reporter);
// Fills `tables.owner_links` from its declared members (a later block wins an entity) and lets go
// of them. Needed by the ownership phase only, so the build runs it alongside pass 2.
void link_declared_owners(TablePassOutput& tables);

// The dictionary pre-pass: whether the drawing's LIGHTINGUNITS variable is 2.
bool read_lighting_units_two(const DwgObjectReader& reader,
                             const std::vector<CatalogEntry>& pass2_records);

}  // namespace draftkit::dwg
