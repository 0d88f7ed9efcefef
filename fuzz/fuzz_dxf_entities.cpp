// Records of the DXF ENTITIES section: the input is the section's content (text code pairs),
// framed into a drawing that holds only that section; read strictly and leniently (odd lengths).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  draftkit::fuzz::read_dxf_section("ENTITIES",
                                   std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
