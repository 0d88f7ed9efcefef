/*
 * Checks the XRECORD body reader by writing records field by field with the test bit writer,
 * framing them, and reading them back through the object reader. Each test writes the byte count,
 * the packed data and, from AC1015, the cloning flag, then optional handle-stream references after
 * the common object data. The tests cover both text encodings, the value kind chosen by each group
 * code, where parsing stops, how pointer items take handle references, and the release and count
 * rules.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT
using Bytes = std::vector<std::uint8_t>;

// Count, data bytes and (from AC1015) the cloning flag.
void write_xrecord(Body& b, const Bytes& data, std::uint16_t cloning = 0) {
  // The count goes out as a BL ahead of the raw data bytes; the cloning flag follows only from
  // AC1015, matching the reader, which takes no flag on AC1014.
  b.bl(static_cast<std::uint32_t>(data.size()));
  b.main().write_bytes(data);
  if (b.release() >= DxfVersion::AC1015) b.bs(cloning);
}

// The optional `handles` writer adds references to the handle stream after the common object data,
// where the reader looks for the references of pointer items.
DwgXRecordData xrecord(Release rel, const Bytes& data, std::uint16_t cloning = 0,
                       const std::function<void(Body&)>& handles = {}) {
  return object_round_trip(
      rel, kTypeXrecord,
      [&](Body& b) {
        write_xrecord(b, data, cloning);
        if (handles) handles(b);
      },
      [](DwgMergedReader& r) { return read_xrecord(r); });
}

TEST(XRecordReader, TextItemsInBothEncodings) {
  // Little-endian group code 1, then text length 3, one byte ahead of the text, then the three
  // bytes: 2 + 2 + 1 + 3 = 8 bytes in all.
  const Bytes legacy{0x01, 0x00, 0x03, 0x00, 0x1E, 'a', 'b', 'c'};
  const DwgXRecordData old = xrecord(kAc1015, legacy, 3);
  ASSERT_EQ(old.items.size(), 1u);
  EXPECT_EQ(old.items[0], (XRecordEntry{std::string("abc"), 1}));
  EXPECT_TRUE(old.complete);
  // The flag is written after the data bytes, so reading 3 here shows the reader took exactly the
  // counted bytes first.
  EXPECT_EQ(old.cloning_flag, 3);  // read after the data
  EXPECT_EQ(old.data, legacy);
  EXPECT_EQ(old.byte_count, 8);

  // From AC1021 no byte precedes the text, and length 3 counts UTF-16 units: 2 + 2 + 6 = 10 bytes.
  const Bytes wide{0x01, 0x00, 0x03, 0x00, 'a', 0, 'b', 0, 'c', 0};
  const DwgXRecordData now = xrecord(kAc1021, wide);
  ASSERT_EQ(now.items.size(), 1u);
  EXPECT_EQ(now.items[0], (XRecordEntry{std::string("abc"), 1}));
  EXPECT_TRUE(now.complete);

  // An unpaired surrogate becomes U+FFFD.
  const DwgXRecordData broken = xrecord(kAc1021, {0x01, 0x00, 0x01, 0x00, 0x00, 0xD8});
  ASSERT_EQ(broken.items.size(), 1u);
  EXPECT_EQ(std::get<std::string>(broken.items[0].value), "\xEF\xBF\xBD");
}

TEST(XRecordReader, KindsFollowTheGroupCode) {
  // Codes are little-endian: 0x0413 is 1043, and its point takes 24 bytes of three doubles.
  Bytes data{0x13, 0x04};  // 1043: a point
  for (int k = 0; k < 24; ++k) data.push_back(0);
  data.insert(data.end(), {0x10, 0x04, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});  // 1040: 1.0
  data.insert(data.end(), {0x46, 0x00, 0xFE, 0xFF});                    // 70: -2
  data.insert(data.end(), {0x1A, 0x01, 0x05});                          // 282: a byte
  data.insert(data.end(), {0x22, 0x01, 0x02});                          // 290: true
  data.insert(data.end(), {0x36, 0x01, 0x02, 0xAA, 0xBB});              // 310: two bytes
  data.insert(data.end(), {0x96, 0x00, 1, 0, 0, 0, 0, 0, 0, 0x80});     // 150: a 64-bit integer
  data.insert(data.end(), {0x5A, 0x00, 7, 0, 0, 0});                    // 90: 7
  // Code bytes 0x00, 0x80 read as a signed 16-bit value, giving -32768, followed by an 8-byte
  // handle 0x1F.
  data.insert(data.end(), {0x00, 0x80, 0x1F, 0, 0, 0, 0, 0, 0, 0});     // 32768: a handle
  const DwgXRecordData d = xrecord(kAc1018, data);
  EXPECT_TRUE(d.complete);
  const std::vector<XRecordEntry> expected{
      {Vector3{0, 0, 0}, 1043},
      {1.0, 1040},
      {std::int16_t{-2}, 70},
      {std::uint8_t{5}, 282},
      {true, 290},
      {Bytes{0xAA, 0xBB}, 310},
      {static_cast<std::int64_t>(0x8000000000000001ull), 150},
      {std::int32_t{7}, 90},
      {Handle(0x1F), -32768},
  };
  EXPECT_EQ(d.items, expected);
}

TEST(XRecordReader, ParsingStopsAtUnknownCodesAndShortValues) {
  struct Case {
    const char* what;
    Bytes data;
    std::size_t items;
    bool complete;
  };
  // Code 103 (0x67) and code 1072 (0x0430) are unknown, so parsing stops there. A 40 needs 8 bytes
  // but has 3. A text claims 5 characters but has 1, and a 310 chunk claims 3 bytes but has 1.
  const Case cases[] = {
      {"empty", {}, 0, true},
      {"code 103", {0x67, 0x00}, 0, false},
      {"trailing byte", {0x46, 0x00, 0x01, 0x00, 0x09}, 1, false},
      {"code 1072 after an item", {0x46, 0x00, 0x01, 0x00, 0x30, 0x04, 0, 0}, 1, false},
      {"double cut short", {0x28, 0x00, 0, 0, 0}, 0, false},
      {"text longer than the data", {0x01, 0x00, 0x05, 0x00, 0x1E, 'a'}, 0, false},
      {"chunk longer than the data", {0x36, 0x01, 0x03, 0xAA}, 0, false},
  };
  for (const Case& c : cases) {
    const DwgXRecordData d = xrecord(kAc1018, c.data);
    EXPECT_EQ(d.items.size(), c.items) << c.what;
    EXPECT_EQ(d.complete, c.complete) << c.what;
  }
}

// 0x014A is code 330 and 0x0140 is code 320; only one reference is written, with handle code 4.
TEST(XRecordReader, PointerItemsTakeTheHandleStreamReferencesInOrder) {
  // 330 with 8 data bytes, 320 (never takes a reference), then a second 330.
  Bytes data{0x4A, 0x01, 9, 0, 0, 0, 0, 0, 0, 0};
  data.insert(data.end(), {0x40, 0x01, 0x33, 0, 0, 0, 0, 0, 0, 0});
  data.insert(data.end(), {0x4A, 0x01, 0x44, 0, 0, 0, 0, 0, 0, 0});
  const DwgXRecordData one =
      xrecord(kAc1018, data, 0, [](Body& b) { b.h(0x1F, 4); });
  ASSERT_EQ(one.items.size(), 3u);
  EXPECT_EQ(one.items[0].value, XRecordValue(Handle(0x1F)));
  EXPECT_EQ(one.items[1].value, XRecordValue(Handle(0x33)));
  // The second 330 keeps the handle from its own data bytes because the stream's one reference is
  // used up.
  EXPECT_EQ(one.items[2].value, XRecordValue(Handle(0x44)));  // no reference left
  EXPECT_EQ(one.references, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0x1F, 3}}));

  // A zero reference ends the list even with more handle bits behind it; kinds by code.
  const BuiltRecord rec = object_record(kAc1018.family, kAc1018.release, kTypeXrecord, 0x2A, {},
                                        [&](Body& b) {
                                          write_xrecord(b, data);
                                          // Kinds come out as the handle code minus one (2→1, 3→2,
                                          // 5→4); the zero reference ends the list, so 0x60 is
                                          // never taken.
                                          b.h(0x50, 2).h(0x51, 3).h(0x52, 5).h(0, 4).h(0x60, 4);
                                        });
  OpenedObject o = open_object(rec, kAc1018);
  const DwgXRecordData d = read_xrecord(o.record.reader);
  EXPECT_EQ(d.references,
            (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0x50, 1}, {0x51, 2}, {0x52, 4}}));
  EXPECT_EQ(d.items[0].value, XRecordValue(Handle(0x50)));
  // The 320 item between them takes no reference, so the second 330 gets 0x51.
  EXPECT_EQ(d.items[2].value, XRecordValue(Handle(0x51)));
}

TEST(XRecordReader, ReleaseAndCountRules) {
  // AC1014 stores no cloning flag.
  const DwgXRecordData old = xrecord(kAc1014, {0x46, 0x00, 0x02, 0x00});
  EXPECT_EQ(old.cloning_flag, 0);
  EXPECT_EQ(old.items.size(), 1u);

  // A byte count beyond the main stream is rejected before anything is allocated.
  const auto [d, message] = object_read_with_message(
      kAc1018, kTypeXrecord, [](Body& b) { b.bl(100000).rc(1); },
      [](DwgMergedReader& r) { return read_xrecord(r); });
  EXPECT_TRUE(d.data.empty());
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.byte_count, 0);
  EXPECT_NE(message.find("Invalid DWG count 100000: needs 8 main bits per item"),
            std::string::npos)
      << message;
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
