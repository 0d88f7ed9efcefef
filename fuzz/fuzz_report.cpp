// The report: drawing bytes to the JSON the program prints. The bytes are written to a file of
// this process (the report reads a path, and picks the reader by its extension): a DWG release tag
// in front makes it a ".dwg", anything else a ".dxf".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "tarvik-drawscan/run.h"

namespace {

std::string input_path(bool dwg) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/draftkit-fuzz-report-" +
         std::to_string(::getpid()) + (dwg ? ".dwg" : ".dxf");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool dwg = size >= 2 && (data[0] == 'A') && (data[1] == 'C' || data[1] == 'D');
  const std::string path = input_path(dwg);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) std::abort();

  const drawscan::RunResult result = drawscan::run_drawing(path);
  // What the program prints is one JSON value whatever the drawing held.
  if (!nlohmann::json::accept(result.text)) std::abort();
  std::remove(path.c_str());
  return 0;
}
