// Test helper: the OBJECTS sections of a drawing, each read on its own into a fresh document.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf::test {

// Calls `visit(document)` after each OBJECTS section of `bytes`; a section the reader fails on
// fails the test. Files the stream cannot read to their end (the oldest releases) are the
// driver's tests' concern.
template <class Visit>
void for_each_objects_section(std::string bytes, const std::filesystem::path& path, Visit&& visit) {
  auto opened = open_dxf_stream(std::move(bytes));
  if (!opened) return;
  XDataRecorder& stream = *opened;
  for (;;) {
    auto next = stream.read_pair();
    if (!next || !*next) return;
    if ((*next)->raw_code() != 0 || (*next)->text() != "SECTION") continue;
    auto name = stream.read_pair();
    if (!name || !*name || (*name)->text() != "OBJECTS") continue;
    CadDocument document = CadDocument::create();
    SectionReader reader(stream);
    const auto read = read_objects_section(reader, document);
    ASSERT_TRUE(read.has_value()) << path << ": " << read.error().message();
    visit(document);
  }
}

}  // namespace draftkit::dxf::test
