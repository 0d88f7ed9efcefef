// The places where the read driver hands work to readers that are not part of the package yet:
// the data-store step and the post-read passes over extended data. Each body is replaced by the
// call into its reader when that reader lands; until then the driver runs every other stage.
#include <utility>

#include "draftkit/document/roundtrip_restores_legacy.h"
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {

// Without a builder the document holds no modeler entities to give the data to.
void apply_data_store(CadDocument& /*document*/, std::vector<std::uint8_t> /*section*/) {}

// Without a builder the document holds no undecoded extended data.
void decode_field_xdata(CadDocument& /*document*/) {}
void decode_block_units_xdata(CadDocument& /*document*/) {}

// The recoveries are the document's own; the DXF reader runs the same ones.
void recover_roundtrip_gradients(CadDocument& document) { ::draftkit::recover_roundtrip_gradients(document); }
void recover_mtext_bg_roundtrip(CadDocument& document) { ::draftkit::recover_mtext_bg_roundtrip(document); }

}  // namespace draftkit::dwg
