// Test support: the objects section and object map of every DWG drawing of the shared corpus
// from AC1012 on, ready for a `DwgObjectReader`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/code_page.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg::test {

struct CorpusDrawing {
  std::string path;
  DxfVersion release;
  dxf::LegacyEncoding encoding;
  std::vector<std::uint8_t> objects;  // the decompressed objects section
  // (handle, byte offset in `objects`), ascending by handle.
  std::vector<std::pair<std::uint64_t, std::int64_t>> offsets;
  // (class number, DXF name) of the drawing's classes; empty when the section cannot be read.
  std::vector<std::pair<int, std::string>> classes;
};

// Calls `visit` once per drawing whose objects section and object map could be read; drawings
// that cannot are skipped (other tests report them).
template <class Visit>
void for_each_corpus_drawing(Visit&& visit);

// The drawings as a list; empty when the corpus is absent.
std::vector<std::string> corpus_dwg_paths();
bool load_corpus_drawing(const std::string& path, CorpusDrawing& out);

template <class Visit>
void for_each_corpus_drawing(Visit&& visit) {
  for (const std::string& path : corpus_dwg_paths()) {
    CorpusDrawing d;
    if (load_corpus_drawing(path, d)) visit(d);
  }
}

}  // namespace draftkit::dwg::test
