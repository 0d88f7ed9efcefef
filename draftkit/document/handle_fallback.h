// The document's last-resort handle source, used once a file has pushed the handle counters to
// the top of the 64-bit range: it hands out the lowest handles that nothing in the document uses.
#pragma once

#include <cstdint>

#include <absl/container/flat_hash_set.h>

#include "draftkit/document/cad_document.h"

namespace draftkit {

struct CadDocument::HandleFallback {
  // Handles of table records, tables, BLOCK/ENDBLK and block lists, plus every handle this
  // source gave out; entities and objects are checked live through their own maps.
  absl::flat_hash_set<Handle> used;
  std::uint64_t table_fingerprint = 0;
  std::uint64_t cursor = 1;
};

}  // namespace draftkit
