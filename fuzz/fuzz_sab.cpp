// SAB bytes: read, and what read written back. The writer's bytes must read again, to their end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "draftkit/entities/acis/sab.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using draftkit::acis::SabReader;
  using draftkit::acis::SabWriter;
  const auto read = SabReader::read_with_consumed(std::span(data, size));
  if (!read) return 0;
  if (read->consumed > size) std::abort();
  const std::vector<std::uint8_t> bytes = SabWriter::write(read->document);
  const auto again = SabReader::read_with_consumed(bytes);
  if (!again || again->consumed != bytes.size()) std::abort();
  return 0;
}
