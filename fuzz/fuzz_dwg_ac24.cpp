// DWG files of AC1024, AC1027 and AC1032 (paged, like AC1018), read strictly and in failsafe mode.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  draftkit::fuzz::read_dwg(
      draftkit::fuzz::dwg_of_family(data, size, {"AC1032", "AC1024", "AC1027"}));
  return 0;
}
