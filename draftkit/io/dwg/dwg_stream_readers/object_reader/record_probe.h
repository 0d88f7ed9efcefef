// Reading a class-named record on a copy of its reader, for the document builder: a body that
// does not read without a message gives none and leaves the record's reader where it was, so a
// layout that does not fit a drawing keeps the record as an unknown object instead of losing it
// to a decode failure.
#pragma once

#include <optional>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"

namespace draftkit::dwg::object_reader::objects {

// `read(copy)` returns an optional payload.
template <class Read>
auto read_whole_record(DwgMergedReader& r, Read&& read) -> decltype(read(r)) {
  DwgMergedReader probe = r;
  auto payload = read(probe);
  if (!payload || probe.has_error()) return std::nullopt;
  r = std::move(probe);
  return payload;
}

}  // namespace draftkit::dwg::object_reader::objects
