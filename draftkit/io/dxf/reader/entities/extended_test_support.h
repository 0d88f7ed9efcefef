// Test helpers: one record of an extended kind read from DXF text, and its payload.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/entities/extended.h"

namespace draftkit::dxf::test {

// The payload of kind T of an extended entity; another kind fails the test.
template <class T>
const T& extended_payload(const ExtendedEntity& entity) {
  const T* payload = std::get_if<T>(&entity.payload);
  if (payload == nullptr) {
    ADD_FAILURE() << "payload kind " << entity.payload.index();
    std::abort();
  }
  return *payload;
}

// One record of an extended kind named `name`; a name the reader does not handle fails the test.
inline ExtendedEntity read_extended(std::string_view name, std::string text, std::string* next_name = nullptr) {
  return read_one(
      std::move(text),
      [name](SectionReader& reader) -> Result<ExtendedEntity> {
        auto read = read_extended_entity(reader, name);
        if (!read) return std::unexpected(std::move(read.error()));
        if (!*read) return std::unexpected(DxfError::invalid_entity_type(std::string(name)));
        return std::move(**read);
      },
      next_name);
}

}  // namespace draftkit::dxf::test
