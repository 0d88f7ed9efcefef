// The round-trip restores the driver runs for releases before AC1018, handed to the document's
// own passes.
#include <utility>

#include "draftkit/document/roundtrip_restores_legacy.h"
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {

// The recoveries are the document's own; the DXF reader runs the same ones.
void recover_roundtrip_gradients(CadDocument& document) { ::draftkit::recover_roundtrip_gradients(document); }
void recover_mtext_bg_roundtrip(CadDocument& document) { ::draftkit::recover_mtext_bg_roundtrip(document); }

}  // namespace draftkit::dwg
