// The passes that finish a build once every record sits in the document: handle and root
// dictionary repairs, the extended-data markers that become fields of their records, the order
// of solids whose modeler data lives in the data store, and the late repairs of clashing default
// records, missing spaces, block entities and viewport numbers. None of them reports anything.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dwg/builder/build_state.h"

namespace draftkit::dwg {

// Raises HANDSEED past the largest handle of the object map, gives block records whose BLOCK
// or ENDBLK handle is missing or taken a free one, and makes sure the header names a root
// dictionary: kept when it is one, else the largest ownerless dictionary, else a rebuilt one
// that lists the standard dictionaries and those that answered to the lost root.
void repair_handles_and_root_dictionary(CadDocument& document, std::uint64_t largest_object_handle);

// Underlay definitions marked "noload" under "ACAD" lose the marker and are not loaded.
void clear_noload_markers(CadDocument& document, bool unicode);
// Text and dimension styles take the last "AcadAnnotative" 16-bit value as their flag.
void apply_annotative_markers(CadDocument& document, bool unicode);
// Text styles take the TrueType family name and flags of their first "ACAD" block, which goes.
void apply_true_type_font_markers(CadDocument& document, bool unicode);

// The handles, ascending, of the solids, regions, bodies and surfaces flagged as keeping their
// modeler data in the data store.
void record_acis_entity_order(CadDocument& document);

// The repair phase: default records whose handles clash with the file's records move to fresh
// handles, missing model and paper spaces are made, then the final document repairs.
void run_repair_phase(CadDocument& document, const std::vector<CatalogEntry>& catalogue,
                      const TablePassOutput& tables);

}  // namespace draftkit::dwg
