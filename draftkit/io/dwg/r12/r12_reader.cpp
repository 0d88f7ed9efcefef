// The R12 reader's entry point for the DWG read driver.
#include "draftkit/io/dwg/dwg_read_driver.h"

namespace draftkit::dwg {

Result<CadDocument> read_r12_drawing(std::span<const std::uint8_t> /*file*/) {
  return std::unexpected(DxfError::not_implemented("R12 (AC1009) drawings are not read yet"));
}

}  // namespace draftkit::dwg
