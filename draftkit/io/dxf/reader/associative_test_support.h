// Test helper: one associative record read from (code, value) pairs.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf::test {

// The record of `pairs` (the pairs after its (0, name) pair) read as the object `name`.
inline AssociativeObject read_assoc_pairs(std::string_view name, const Pairs& pairs,
                                          DxfVersion version = DxfVersion::AC1032) {
  XDataRecorder stream{DxfTextReader(dxf_text(pairs))};
  SectionReader reader(stream);
  auto read = read_associative_object(reader, name, version);
  EXPECT_TRUE(read.has_value()) << name;
  return read ? std::move(*read) : AssociativeObject{};
}

// Its kind data, which must be of kind `T`.
template <class T>
T assoc_kind_of(std::string_view name, const Pairs& pairs,
                DxfVersion version = DxfVersion::AC1032) {
  AssociativeObject object = read_assoc_pairs(name, pairs, version);
  const T* value = std::get_if<T>(&object.data.value);
  EXPECT_NE(value, nullptr) << name << " read as kind " << static_cast<int>(object.data.kind());
  return value != nullptr ? *value : T{};
}

}  // namespace draftkit::dxf::test
