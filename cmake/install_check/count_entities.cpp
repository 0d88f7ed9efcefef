// Prints the number of entities of a DXF drawing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/version.h"

int main(int argc, char** argv) {
  // Exit status 2 means no path was given; status 1 means the bytes could not be opened as a DXF
  // stream or could not be read into a document.
  if (argc < 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  // A missing or unreadable file is not checked here; it simply yields an empty string.
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto stream = draftkit::dxf::open_dxf_stream(std::move(bytes));
  if (!stream) return 1;
  auto document = draftkit::dxf::DxfReader(std::move(*stream)).read();
  if (!document) return 1;
  std::printf("draftkit %s: %zu entities\n", DRAFTKIT_VERSION_STRING, document->entities.size());
  return 0;
}
