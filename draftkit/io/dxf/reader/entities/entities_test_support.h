// Test helper: one entity record read from DXF text that starts after its (0, name) pair.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/entities/drawn.h"

namespace draftkit::dxf::test {

// Reads one record with `read`; `next_name` receives the value of the pair that follows it
// ("<end>" at the end of the input).
template <class Read>
auto read_one(std::string text, Read read, std::string* next_name = nullptr) {
  XDataRecorder stream{DxfTextReader(std::move(text))};
  SectionReader reader(stream);
  auto record = read(reader);
  if (!record) {
    // Every record these tests read is expected to succeed; stop here rather than read garbage.
    ADD_FAILURE() << record.error().message();
    std::abort();
  }
  if (next_name != nullptr) {
    auto next = stream.read_pair();
    *next_name = next && *next ? std::string((*next)->text()) : std::string("<end>");
  }
  return std::move(*record);
}

}  // namespace draftkit::dxf::test
