// DWG files of AC1012 to AC1015 (locator tables), read strictly and in failsafe mode.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  draftkit::fuzz::read_dwg(
      draftkit::fuzz::dwg_of_family(data, size, {"AC1015", "AC1012", "AC1014"}));
  return 0;
}
