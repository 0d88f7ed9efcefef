// The steps that finish a document after the section loop of a DXF read: handle seed, default
// entries whose handles the file reuses, reference resolution, dangling text styles of dimension
// and multileader styles, layouts without a block record, the model layout and the round-trip
// data of old releases.
#pragma once

#include <span>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/types/handle.h"

namespace draftkit::dxf {

// (table, entry name as stored) to the handle a new document gave the entry; entries with
// handle 0 are left out.
using DefaultEntries = absl::flat_hash_map<std::string, Handle>;

// Taken from a new document before anything is read into it.
DefaultEntries default_entries(const CadDocument& document);

// Runs every finishing step up to and including the round-trip recoveries of old releases, in
// their fixed order. `inner_handles` are the handles of the records the file keeps inside their
// parents (vertices, attributes, sequence ends): taken like entity handles. Nothing here fails:
// what cannot be matched stays as read.
void finish_document(CadDocument& document, const DefaultEntries& defaults,
                     std::span<const Handle> inner_handles = {});

// The single steps, for callers and tests that need one of them alone.
void renumber_colliding_defaults(CadDocument& document, const DefaultEntries& defaults,
                                 std::span<const Handle> inner_handles = {});
void repair_dimension_text_styles(CadDocument& document);
void repair_multileader_text_styles(CadDocument& document);
void repair_layout_block_records(CadDocument& document);

}  // namespace draftkit::dxf
