// Settings that drawings keep in extension records, moved back into the records they belong to:
// table-style cell styles and row formats, and the package's private loft and surface-history
// records. Each pass collects its candidates first, then writes to targets that still qualify.
#pragma once

#include "draftkit/document/cad_document.h"

namespace draftkit {

// Named cell styles from "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP" and the row formats after
// the marker "ACAD_ROUNDTRIP_PRE2007_TABLESTYLE" of "ACAD_XREC_ROUNDTRIP", for table styles
// that have no named cell styles yet.
void restore_table_style_roundtrip(CadDocument& document);

// Old-form visual styles get their full property list back, then table styles their cell styles
// and row formats: the style restores both readers run after a read.
void restore_style_roundtrips(CadDocument& document);

// The passes ReadOutcome::create runs, in this order.
void restore_loft_references(CadDocument& document);
void restore_loft_curves(CadDocument& document, const EmbeddedEntityDecoder& decoder);
void restore_surface_history(CadDocument& document);
void restore_loft_options(CadDocument& document, const EmbeddedEntityDecoder& decoder);

}  // namespace draftkit
