// Test support: the objects section and object map of every DWG drawing of the shared corpus
// from AC1012 on, ready for a `DwgObjectReader`.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/text/code_page.h"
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

// Calls `visit(d, reader, handle, r, name)` for every record of a class-numbered type whose
// class `name_of(dxf_name)` keeps (a non-empty upper-case name), with `r` placed after the
// common non-entity data; records whose common data does not read are left out. Returns the
// number of drawings that hold such a class.
template <class NameOf, class Visit>
std::size_t for_each_class_record(NameOf&& name_of, Visit&& visit) {
  std::size_t drawings = 0;
  for_each_corpus_drawing([&](CorpusDrawing& d) {
    std::map<int, std::string> names;
    for (const auto& [number, dxf_name] : d.classes) {
      std::string name = name_of(dxf_name);
      if (!name.empty()) names[number] = std::move(name);
    }
    if (names.empty()) return;
    RecordOffsetMap map;
    for (const auto& [h, offset] : d.offsets) map[h] = offset;
    auto reader =
        DwgObjectReader::create(d.objects, d.release, std::move(map), d.encoding);
    if (!reader) return;
    ++drawings;
    for (const auto& [h, offset] : d.offsets) {
      auto framed = reader->read_record_at(offset);
      if (!framed) continue;
      const auto it = names.find(framed->type_code);
      if (it == names.end()) continue;
      DwgMergedReader& r = framed->reader;
      reader->read_common_non_entity_data(r, framed->type_code);
      if (r.has_error()) continue;  // the common data is not what these tests check
      visit(d, *reader, h, r, it->second);
    }
  });
  return drawings;
}

// Empty when `r` holds no latched message and stands where its main data ends; else what is
// wrong, for a test failure.
std::string record_end_problem(DwgMergedReader& r);

}  // namespace draftkit::dwg::test
