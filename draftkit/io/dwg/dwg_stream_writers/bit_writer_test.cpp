/*
 * Checks the DWG bit writer against fixed bit patterns, then writes a run of values one bit off
 * the byte grid and reads them back with the bit reader under the same family and release. A last
 * test checks that the merged writer keeps the main and handle streams apart and gives text its
 * own stream from AC21 on. Expected bytes are packed high bit first, and the unused tail of the
 * last byte is zero.
 */
#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/io/dwg/dwg_stream_writers/merged_writer.h"

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every test here writes in the AC18 family with release AC1018, so reader_over must read with the
// same pair.
DwgBitWriter writer() {
  return DwgBitWriter(DwgVersion::AC18, DxfVersion::AC1018);
}

// Reads the snapshot, which includes a partly filled last byte, so values that end mid-byte read
// back without flushing the writer.
DwgBitReader reader_over(const DwgBitWriter& w) {
  return DwgBitReader(std::make_shared<const ByteBuffer>(w.to_bytes_snapshot()), DwgVersion::AC18,
                      DxfVersion::AC1018);
}

TEST(DwgBitWriter, WritesTheCodesBitExactly) {
  struct Case {
    const char* what;
    void (*write)(DwgBitWriter&);
    std::uint64_t bits;
    Bytes bytes;
  };
  // Each expected byte list is the bits in write order, packed from the high bit. BS 7 is code 01
  // then 00000111, so 0100 0001 11 gives 0x41 0xC0. BL 256 is code 00 then the bytes 00 01 00 00,
  // low byte first, which puts its one set bit at bit 17 and so 0x40 in the third byte. H code 5
  // value 0x1A2 is the nibbles 5 and 2 (code, byte count) then 01 A2.
  const Case cases[] = {
      {"BS 256 is the code 11 alone", [](DwgBitWriter& w) { w.write_bit_short(256); }, 2, {0xC0}},
      {"BS 0", [](DwgBitWriter& w) { w.write_bit_short(0); }, 2, {0x80}},
      {"BS 7", [](DwgBitWriter& w) { w.write_bit_short(7); }, 10, {0x41, 0xC0}},
      {"BS 0x1234", [](DwgBitWriter& w) { w.write_bit_short(0x1234); }, 18, {0x0D, 0x04, 0x80}},
      {"BL 255", [](DwgBitWriter& w) { w.write_bit_long(255); }, 10, {0x7F, 0xC0}},
      {"BL 256",
       [](DwgBitWriter& w) { w.write_bit_long(256); },
       34,
       {0x00, 0x00, 0x40, 0x00, 0x00}},
      {"BL -1",
       [](DwgBitWriter& w) { w.write_bit_long(0xFFFFFFFFu); },
       34,
       {0x3F, 0xFF, 0xFF, 0xFF, 0xC0}},
      {"BD 1.0", [](DwgBitWriter& w) { w.write_bit_double(1.0); }, 2, {0x40}},
      {"BD -0.0", [](DwgBitWriter& w) { w.write_bit_double(-0.0); }, 2, {0x80}},
      {"BLL 0", [](DwgBitWriter& w) { w.write_bit_long_long(0); }, 3, {0x00}},
      {"BLL 0x0102",
       [](DwgBitWriter& w) { w.write_bit_long_long(0x0102); },
       19,
       {0x40, 0x40, 0x20}},
      {"H code 5 value 0x1A2",
       [](DwgBitWriter& w) { w.write_handle(5, 0x1A2); },
       24,
       {0x52, 0x01, 0xA2}},
      {"H code 4 value 0", [](DwgBitWriter& w) { w.write_handle(4, 0); }, 8, {0x40}},
      {"bits 1 0 1",
       [](DwgBitWriter& w) {
         w.write_bit(true);
         w.write_bit(false);
         w.write_bit(true);
       },
       3,
       {0xA0}},
      {"BB 10 at shift 7",
       [](DwgBitWriter& w) {
         for (int k = 0; k < 7; ++k) w.write_bit(false);
         w.write_2bits(2);
       },
       9,
       {0x01, 0x00}},
      {"RC at shift 3",
       [](DwgBitWriter& w) {
         w.write_bit(true);
         w.write_2bits(0);
         w.write_byte(0xFF);
       },
       11,
       {0x9F, 0xE0}},
  };
  // A fresh writer per case, so each case starts at shift 0 and bit_length counts only that case's
  // bits.
  for (const auto& c : cases) {
    auto w = writer();
    c.write(w);
    EXPECT_EQ(w.bit_length(), c.bits) << c.what;
    EXPECT_EQ(w.to_bytes_snapshot(), c.bytes) << c.what;
  }
}

TEST(DwgBitWriter, SnapshotLeavesThePendingBitsAndFlushCompletesThem) {
  auto w = writer();
  w.write_bit(true);
  w.write_bit(false);
  w.write_bit(true);
  // The three bits 1 0 1 padded with zeros give 0xA0; the snapshot shows the pending byte, while
  // buffer() holds only completed bytes.
  EXPECT_EQ(w.to_bytes_snapshot(), Bytes{0xA0});
  EXPECT_EQ(w.shift(), 3u);
  EXPECT_TRUE(w.buffer().empty());
  // flush moves the pending byte into the buffer and resets the shift to 0.
  w.flush();
  EXPECT_EQ(w.shift(), 0u);
  EXPECT_EQ(w.buffer(), Bytes{0xA0});
  w.flush();  // nothing pending: nothing added
  EXPECT_EQ(w.buffer(), Bytes{0xA0});

  // BB 10 at shift 7 completes a byte ending in 1 and leaves shift 1 with a zero pending byte.
  auto v = writer();
  for (int k = 0; k < 7; ++k) v.write_bit(false);
  v.write_2bits(2);
  // Seven zeros and the high bit of 10 fill the first byte to 0x01; the low 0 bit stays pending at
  // shift 1.
  EXPECT_EQ(v.buffer(), Bytes{0x01});
  EXPECT_EQ(v.shift(), 1u);
}

TEST(DwgBitWriter, ValuesReadBackThroughTheBitReader) {
  const std::uint16_t shorts[] = {0, 1, 255, 256, 257, 0x7FFF, 0x8000, 0xFFFF};
  const std::uint32_t longs[] = {0, 1, 255, 256, 0x12345678, 0x80000000u, 0xFFFFFFFFu};
  const std::uint64_t long_longs[] = {0, 1, 0xFF, 0x100, 0x123456789ABCull, 0x00FFFFFFFFFFFFFFull};
  // BD -0.0 writes the same two bits as 0.0 (0x80 in the table above), so it comes back with a
  // clear sign bit, which the read loop checks.
  const double doubles[] = {0.0, -0.0,  1.0,     -1.0,
                            2.5, 1e300, -1e-300, std::numeric_limits<double>::infinity()};
  const std::uint64_t handles[] = {0, 1, 0xFF, 0x1A2, 0xFFFFFFFFFFFFFFFFull};

  auto w = writer();
  w.write_bit(true);  // start off the byte grid so every multi-byte value straddles bytes
  for (auto v : shorts) w.write_bit_short(v);
  for (auto v : longs) w.write_bit_long(v);
  for (auto v : long_longs) w.write_bit_long_long(v);
  for (auto v : doubles) w.write_bit_double(v);
  // NaN is written outside the list because it never compares equal; it is checked with std::isnan
  // instead.
  w.write_bit_double(std::nan(""));
  w.write_3bit_double({1.5, 0.0, -3.25});
  for (auto v : handles) w.write_handle(3, v);
  w.write_bytes(Bytes{0xDE, 0xAD});

  auto r = reader_over(w);
  EXPECT_TRUE(r.read_bit());
  // Reads follow write order exactly; the casts bring the reader's results to the unsigned widths
  // the values were written with.
  for (auto v : shorts) EXPECT_EQ(static_cast<std::uint16_t>(r.read_bit_short()), v);
  for (auto v : longs) EXPECT_EQ(static_cast<std::uint32_t>(r.read_bit_long()), v);
  for (auto v : long_longs) EXPECT_EQ(r.read_bit_long_long(), v);
  for (auto v : doubles) {
    const double got = r.read_bit_double();
    EXPECT_EQ(got, v);
    EXPECT_FALSE(std::signbit(got) && v == 0.0) << "-0.0 reads back as +0.0";
  }
  EXPECT_TRUE(std::isnan(r.read_bit_double()));
  EXPECT_EQ(r.read_3bit_double(), (Vector3{1.5, 0.0, -3.25}));
  for (auto v : handles) {
    // Each handle was written with code 3; the reference handle 0 is passed in, and the expected
    // handle is the written value itself.
    const HandleReference ref = r.read_handle_reference(Handle(0));
    EXPECT_EQ(ref.handle, Handle(v));
  }
  EXPECT_EQ(r.read_bytes(2), (Bytes{0xDE, 0xAD}));
  EXPECT_TRUE(r.check_error().has_value());
}

TEST(DwgMergedWriter, TextGoesToItsOwnStreamFromAc1021) {
  EXPECT_FALSE(DwgMergedWriter(DwgVersion::AC18, DxfVersion::AC1018).separate_text_stream());
  EXPECT_TRUE(DwgMergedWriter(DwgVersion::AC21, DxfVersion::AC1021).separate_text_stream());
  EXPECT_TRUE(DwgMergedWriter(DwgVersion::AC24, DxfVersion::AC1032).separate_text_stream());
  DwgMergedWriter m(DwgVersion::AC24, DxfVersion::AC1032);
  m.write_byte(0x5A);
  m.handles().write_handle(5, 0x1A2);
  EXPECT_EQ(m.main().to_bytes_snapshot(), Bytes{0x5A});
  EXPECT_EQ(m.handles().to_bytes_snapshot(), (Bytes{0x52, 0x01, 0xA2}));
  EXPECT_TRUE(m.text().to_bytes_snapshot().empty());
}

}  // namespace
}  // namespace draftkit::dwg
