// Binary DXF files, read strictly and leniently. An input without the binary sentinel gets it in
// front, so the mutations stay on the binary code-pair reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "draftkit/io/dxf/reader/binary_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using draftkit::dxf::kBinaryDxfSentinel;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with(kBinaryDxfSentinel)) {
    draftkit::fuzz::read_dxf(input);
  } else {
    std::string bytes(kBinaryDxfSentinel);
    bytes.append(input);
    draftkit::fuzz::read_dxf(bytes);
  }
  return 0;
}
