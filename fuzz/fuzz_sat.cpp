// SAT text: parsed, and what parsed written back. The writer's text must parse again (its first
// line is always a version and its header always has three lines).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using draftkit::acis::SatParser;
  using draftkit::acis::SatWriter;
  const auto document = SatParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const std::string text = SatWriter::write(*document);
  if (!SatParser::parse(text)) std::abort();
  return 0;
}
