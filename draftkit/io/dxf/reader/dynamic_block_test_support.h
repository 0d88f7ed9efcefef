// Test helpers for the gathered-object readers: one record gathered from (code, value) pairs.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf::test {

// The record of `pairs` gathered as the object `name`; the pairs are the record after its
// (0, name) pair.
inline GatheredObject gather_pairs(std::string_view name, const Pairs& pairs) {
  XDataRecorder stream{DxfTextReader(dxf_text(pairs))};
  auto gathered = SubclassPairIndex::gather(stream, name, dynamic_block_class_name(name));
  EXPECT_TRUE(gathered.has_value());
  return gathered ? std::move(*gathered) : GatheredObject{};
}

// The payload built for the record.
inline DynamicBlockData build_pairs(std::string_view name, const Pairs& pairs,
                                    DxfVersion version = DxfVersion::AC1032,
                                    const EmbeddedEntityDecoder& decoder = {}) {
  auto data = build_dynamic_block_data(gather_pairs(name, pairs), version, decoder);
  EXPECT_TRUE(data.has_value()) << name;
  return data ? std::move(*data) : DynamicBlockData{};
}

template <class T>
T built_as(std::string_view name, const Pairs& pairs, DxfVersion version = DxfVersion::AC1032,
           const EmbeddedEntityDecoder& decoder = {}) {
  DynamicBlockData data = build_pairs(name, pairs, version, decoder);
  const T* value = std::get_if<T>(&data.value);
  EXPECT_NE(value, nullptr) << name << " built kind " << static_cast<int>(data.kind());
  return value != nullptr ? *value : T{};
}

}  // namespace draftkit::dxf::test
