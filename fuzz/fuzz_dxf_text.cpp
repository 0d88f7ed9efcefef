// DXF text files, read strictly and leniently.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The raw bytes go to the reader unframed; an odd length takes the lenient read, an even length
  // the strict one.
  draftkit::fuzz::read_dxf(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
