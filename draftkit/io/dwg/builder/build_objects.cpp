// The DWG read driver's hand-off to the document builder.
#include "draftkit/io/dwg/dwg_read_driver.h"

namespace draftkit::dwg {

Result<ObjectsBuild> build_objects(CadDocument& /*document*/, std::vector<std::uint8_t> /*section*/,
                                   DxfVersion /*release*/, const DwgObjectMap& /*object_map*/,
                                   const dxf::LegacyEncoding& /*encoding*/, bool /*failsafe*/,
                                   const ProgressCallback& /*progress*/) {
  // No document builder yet: no object reader is made and no record is read.
  return ObjectsBuild{};
}

}  // namespace draftkit::dwg
