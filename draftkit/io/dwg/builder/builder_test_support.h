// Test support for the builder: an objects section assembled from test records, and a decoding
// context over it for the chunk decoder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::test {

// An objects section holding the records one after the other, with the handle -> offset map.
struct Section {
  std::vector<std::uint8_t> bytes;
  RecordOffsetMap map;
  DxfVersion release = kAc1018.release;

  Section& add(std::uint64_t handle, const BuiltRecord& record) {
    map[handle] = static_cast<std::int64_t>(bytes.size());
    bytes.insert(bytes.end(), record.section.begin(), record.section.end());
    return *this;
  }
  DwgObjectReader reader() const {
    return std::move(*DwgObjectReader::create(bytes, release, map, {}));
  }
};

// A decoding context over a section, with layer 0x10 named "Walls" and model space 0x1F.
struct ChunkFixture {
  Section section;
  ClassLookups classes;
  NameLookups names;
  DwgObjectReader reader;
  DecodeContext context;

  explicit ChunkFixture(Section s) : section(std::move(s)), reader(section.reader()) {
    names.layer_names[0x10] = "Walls";
    context.reader = &reader;
    context.classes = &classes;
    context.names = &names;
    context.model_space_block_handle = 0x1F;
    context.document_version = section.release;
  }
  CatalogEntry entry(std::uint64_t handle, std::uint16_t type = kTypeLine) const {
    const auto it = section.map.find(handle);
    const std::uint64_t offset = it == section.map.end() ? 1'000'000 : it->second;
    return {handle, offset, type, type};
  }
};

// The object a chunk holds under `handle` as a T (the first one), or null.
template <class T>
const T* chunk_object(const DecodedChunk& chunk, std::uint64_t handle) {
  for (const auto& [h, o] : chunk.objects) {
    if (h == handle) return object_as<T>(o);
  }
  return nullptr;
}

// The chunk's failure messages, one a line.
inline std::string chunk_failures(const DecodedChunk& chunk) {
  std::string all;
  for (const auto& f : chunk.failures) all += f.message + "\n";
  return all;
}

}  // namespace draftkit::dwg::test
