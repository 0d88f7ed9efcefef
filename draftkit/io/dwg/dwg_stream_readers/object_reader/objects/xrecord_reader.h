// Body reader of XRECORD objects: the packed (group code, value) data, the cloning flag and the
// handle references that the items of groups 330 to 369 take in order.
//
// Takes the record's merged reader standing just after the common non-entity data and never
// fails: a byte count the record cannot hold gives no data, and parsing stops quietly at an
// unknown group code or a value cut short (the complete flag then reads false).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/objects/dictionary.h"

namespace draftkit::dwg::object_reader::objects {

struct DwgXRecordData {
  std::vector<std::uint8_t> data;
  std::vector<XRecordEntry> items;
  // (handle, reference kind): 1 soft owner, 2 hard owner, 3 soft pointer, 4 hard pointer, 0 other.
  std::vector<std::pair<std::uint64_t, std::uint8_t>> references;
  std::int32_t byte_count = 0;
  std::uint16_t cloning_flag = 0;
  bool complete = true;
};

// The items of an extension record's data bytes; `complete` tells whether they cover the bytes
// exactly. `unicode`: texts are UTF-16 (AC1021 and later) instead of code-page bytes.
std::vector<XRecordEntry> parse_xrecord_items(std::span<const std::uint8_t> data, bool unicode,
                                              bool& complete);

// The bits left in the stream the record's handle references come from.
std::int64_t handle_bits_left(DwgMergedReader& r);

DwgXRecordData read_xrecord(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::objects
