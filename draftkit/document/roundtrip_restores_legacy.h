// Settings that releases before AC1018 cannot store and that their writers keep as round-trip
// data: hatch gradients (in extended data and an extension record) and the background fill of
// multiline texts (in the "ACAD" extended data). The DXF reader runs both after reading a drawing
// of AC1015 or earlier; the DWG reader after one of a release before AC1018.
#pragma once

#include "draftkit/document/cad_document.h"

namespace draftkit {

// Solid hatches with "GradientColor1ACI" / "GradientColor2ACI" extended data and an
// "ACAD_XREC_ROUNDTRIP…" extension record become gradient hatches again.
void recover_roundtrip_gradients(CadDocument& document);

// Multiline texts without background fill take it from the "ACAD_MTEXT_BBRT" … "ACAD_MTEXT_BERT"
// run of their "ACAD" extended data.
void recover_mtext_bg_roundtrip(CadDocument& document);

}  // namespace draftkit
