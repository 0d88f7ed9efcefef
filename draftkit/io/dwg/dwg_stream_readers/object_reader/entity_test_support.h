// Test support for the entity body readers: round trips through a framed record, and truncation
// of a record's body at every bit.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"

namespace draftkit::dwg::test {

// Frames an entity record with the default prefix and `write` as its body, reads the common data
// and then the body with `read`; expects a sound record whose main and handle data were consumed
// exactly.
template <class Read>
auto round_trip(Release rel, std::uint16_t type, const BodyWriter& write, Read read) {
  const BuiltRecord rec = entity_record(rel.family, rel.release, type, 0x2A, {}, write);
  OpenedEntity e = open_entity(rec, rel);
  auto result = read(e.record.reader);
  const auto status = e.record.reader.check_error();
  EXPECT_TRUE(status.has_value()) << rel.release.name() << ": "
                                  << (status ? std::string() : status.error().message());
  EXPECT_EQ(e.record.reader.main().position_in_bits(), rec.main_end) << rel.release.name();
  EXPECT_EQ(e.record.reader.handles()->position_in_bits(), rec.handles_end) << rel.release.name();
  return result;
}

// Cuts the body's main data after every bit (at most `max_cuts` evenly spread cuts) and reads it:
// each cut must end in a latched message, never a crash or a sound record.
template <class Read>
void expect_every_cut_latches(Release rel, std::uint16_t type, const BodyWriter& write, Read read,
                              std::int64_t max_cuts = 400) {
  const BuiltRecord rec = entity_record(rel.family, rel.release, type, 0x2A, {}, write);
  const std::int64_t start = open_entity(rec, rel).record.reader.main().position_in_bits();
  const std::int64_t body = rec.main_end - start;
  const std::int64_t step = body > max_cuts ? body / max_cuts : 1;
  for (std::int64_t cut = 0; cut < body; cut += step) {
    OpenedEntity e = open_entity(rec, rel);
    e.record.reader.set_main_data_end(start + cut);
    read(e.record.reader);
    EXPECT_TRUE(e.record.reader.has_error())
        << rel.release.name() << " body of " << body << " bits cut at " << cut;
  }
}

}  // namespace draftkit::dwg::test
