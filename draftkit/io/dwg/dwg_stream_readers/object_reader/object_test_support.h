// Test support for the table-record and object body readers: a non-entity record framed with
// the default object prefix, its common data read, then the body.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"

namespace draftkit::dwg::test {

struct OpenedObject {
  DwgObjectReader reader;
  DwgFramedRecord record;
  DwgCommonNonEntityData common;
};

inline OpenedObject open_object(const BuiltRecord& rec, Release rel, std::uint64_t handle = 0x2A) {
  DwgObjectReader reader = reader_for(rec, rel.release, handle);
  auto framed = reader.read_record_at(0);
  if (!framed) std::abort();
  DwgFramedRecord record = std::move(*framed);
  DwgCommonNonEntityData common =
      reader.read_common_non_entity_data(record.reader, record.type_code);
  return {std::move(reader), std::move(record), std::move(common)};
}

// Frames an object record with `write` as its body and reads it with `read`; expects a sound
// record whose main and handle data were consumed exactly.
template <class Read>
auto object_round_trip(Release rel, std::uint16_t type, const BodyWriter& write, Read read,
                       std::uint64_t handle = 0x2A) {
  const BuiltRecord rec = object_record(rel.family, rel.release, type, handle, {}, write);
  OpenedObject o = open_object(rec, rel, handle);
  auto result = read(o.record.reader);
  const auto status = o.record.reader.check_error();
  EXPECT_TRUE(status.has_value()) << rel.release.name() << ": "
                                  << (status ? std::string() : status.error().message());
  EXPECT_EQ(o.record.reader.main().position_in_bits(), rec.main_end) << rel.release.name();
  if (o.record.reader.handles() != nullptr) {
    EXPECT_EQ(o.record.reader.handles()->position_in_bits(), rec.handles_end) << rel.release.name();
  }
  return result;
}

// The record read with `read` and the first message its streams hold afterwards.
template <class Read>
auto object_read_with_message(Release rel, std::uint16_t type, const BodyWriter& write, Read read) {
  const BuiltRecord rec = object_record(rel.family, rel.release, type, 0x2A, {}, write);
  OpenedObject o = open_object(rec, rel);
  auto result = read(o.record.reader);
  return std::pair{std::move(result), first_message(o.record.reader)};
}

}  // namespace draftkit::dwg::test
