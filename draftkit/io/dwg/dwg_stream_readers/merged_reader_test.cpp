/*
 * Exercises DwgMergedReader on hand-built bit strings. The cases cover handle resolution against
 * the own handle, routing with and without a handle stream, and the count guards and their exact
 * messages. They also cover data-end and seek limits, header-style setup from the string-stream
 * flag, and colours before and after AC1018. A seeded random run then feeds hostile handle-stream
 * starts and counts. framed builds the AC1018 shape most cases use.
 */
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"

#include <gtest/gtest.h>

#include <limits>

#include "draftkit/io/dwg/dwg_stream_readers/bits_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bits;

// An AC1018 record framed as the object reader does: main and handle readers over one buffer.
DwgMergedReader framed(const Bits& bits, std::int64_t handle_start) {
  // One buffer for both readers, so they see the same record bytes at different positions.
  const auto buffer = bits.shared();
  DwgBitReader main(buffer, DwgVersion::AC18, DxfVersion::AC1018);
  DwgBitReader handles(buffer, DwgVersion::AC18, DxfVersion::AC1018);
  DwgMergedReader r(std::move(main), std::nullopt, std::move(handles), DxfVersion::AC1018);
  // With no string reader this also caps main at handle_start.
  r.reposition_handle_reader(handle_start);
  // The base for every relative reference read below.
  r.set_own_handle(Handle(0x100));
  return r;
}

TEST(DwgMergedReaderTest, RelativeHandlesResolveAgainstTheOwnHandle) {
  Bits bits;
  bits.bs(7).pad();  // 3 bytes of main data
  bits.bytes({0x61, 0x81, 0xA1, 0x05, 0xC1, 0x05, 0x31, 0x2A, 0x40});
  // The handles begin right after the three main bytes.
  DwgMergedReader r = framed(bits, 24);
  EXPECT_EQ(r.read_bit_short(), 7);
  EXPECT_EQ(r.read_handle(), Handle(0x101));
  EXPECT_EQ(r.read_handle(), Handle(0xFF));
  EXPECT_EQ(r.read_handle(), Handle(0x105));
  EXPECT_EQ(r.read_handle(), Handle(0xFB));
  const HandleReference ref = r.read_handle_reference(Handle(0x100));
  EXPECT_EQ(ref.handle, Handle(0x2A));
  EXPECT_EQ(ref.code, 3);
  EXPECT_EQ(r.read_handle_reference(Handle(0x100)).code, 4);
  EXPECT_TRUE(r.check_error());
  // The main stream ends where the handles begin.
  EXPECT_EQ(r.read_bit_short(), 0);
  // Main stopped at bit 20 with 4 of its 24 bits left, so a 16-bit read fails instead of running
  // into the handle bytes.
  EXPECT_EQ(r.check_error().error().message(),
            "Parse error: Truncated DWG stream at bit 20: requested 16 bits, 4 remain");
}

// Without a handle stream, read_handle and read_main_handle both consume main, in order.
TEST(DwgMergedReaderTest, HandlesInlineWithoutAHandleStream) {
  const auto buffer = Bits().bytes({0x61, 0xC1, 0x05}).shared();
  DwgMergedReader r(DwgBitReader(buffer, DwgVersion::AC15, DxfVersion::AC1015), std::nullopt,
                    std::nullopt, DxfVersion::AC1015);
  r.set_own_handle(Handle(0x100));
  EXPECT_EQ(r.read_handle(), Handle(0x101));
  EXPECT_EQ(r.read_main_handle(), Handle(0xFB));
}

TEST(DwgMergedReaderTest, ArrayCountsAgainstTheRecordBits) {
  // 64 bits: 40 of main data, 24 of handles.
  Bits bits;
  for (int k = 0; k < 8; ++k) bits.byte(0);
  {
    DwgMergedReader r = framed(bits, 40);
    // Budget is 40 main bits plus 24 handle bits.
    EXPECT_EQ(r.check_array_count(64), 64);
    EXPECT_EQ(r.check_array_count(65), 0);
    EXPECT_EQ(r.main().error_message(), "Invalid DWG array count 65: 64 record bits remain");
    EXPECT_EQ(r.check_array_count(1), 0);  // no budget once an error is held
    EXPECT_EQ(r.main().error_message(), "Invalid DWG array count 65: 64 record bits remain");
  }
  {
    DwgMergedReader r = framed(bits, 40);
    // A negative count is rejected even though the budget is large.
    EXPECT_EQ(r.check_array_count(-1), 0);
    EXPECT_EQ(r.main().error_message(), "Invalid DWG array count -1: 64 record bits remain");
  }
  {
    DwgMergedReader r = framed(bits, 40);
    r.read_byte();
    // 40 main bits minus the 8 just read.
    EXPECT_EQ(r.main_remaining_bits(), 32);
    EXPECT_EQ(r.check_item_count(4, 8), 4);
    EXPECT_EQ(r.check_item_count(5, 8), 0);
    EXPECT_EQ(r.main().error_message(),
              "Invalid DWG count 5: needs 8 main bits per item, 32 remain");
    // Once an error is held, the remaining bits read as 0.
    EXPECT_EQ(r.main_remaining_bits(), 0);
  }
  {
    DwgMergedReader r = framed(bits, 40);
    // Zero bits per item is rejected rather than divided by.
    EXPECT_EQ(r.check_item_count(3, 0), 0);
    EXPECT_EQ(r.main().error_message(),
              "Invalid DWG count 3: needs 0 main bits per item, 40 remain");
  }
  {
    // A BL count read from the main stream goes through the same guard.
    DwgMergedReader r = framed(Bits().bl(0x7FFFFFFF).pad().byte(0), 40);
    // 0x7FFFFFFF exceeds any budget this short buffer gives.
    EXPECT_EQ(r.read_array_count(), 0);
    EXPECT_TRUE(r.has_error());
  }
}

TEST(DwgMergedReaderTest, DataEndsAndBoundaries) {
  Bits bits;
  for (int k = 0; k < 4; ++k) bits.byte(0xFF);
  DwgMergedReader r = framed(bits, 32);
  r.set_main_data_end(8);
  EXPECT_EQ(r.main().bit_limit(), 8);
  EXPECT_EQ(r.main_remaining_bits(), 8);
  // Bit 33 lies past the 32-bit buffer.
  r.set_main_data_end(33);
  EXPECT_EQ(r.main().error_message(), "DWG stream boundary exceeds record data");

  DwgMergedReader seek = framed(bits, 32);
  // Bit 40 lies past the data. With no string reader, main's limit is also set to 40, so main
  // latches the boundary message that check_error reports first.
  seek.reposition_handle_reader(40);
  ASSERT_TRUE(seek.handles());
  EXPECT_EQ(seek.handles()->error_message(), "DWG bit seek exceeds input data");
  EXPECT_EQ(seek.check_error().error().message(),
            "Parse error: DWG stream boundary exceeds record data");
}

// The header section of AC1021 and later: a reader over its own bytes, strings located from the
// flag bit before the handle stream.
TEST(DwgMergedReaderTest, SetupTextAndHandleLocatesTheStreams) {
  Bits bits;
  bits.b("01").byte(9);                 // main: BS 9, bits 0-9
  bits.b("10").bl(0xC2010203).byte(1);  // CMC with a colour name, bits 10-53
  // Where the strings start, which is also where the main data must end.
  const std::int64_t strings = static_cast<std::int64_t>(bits.size_in_bits());
  bits.b("01").byte(2).bytes({'o', 0, 'k', 0});  // "ok"
  bits.b("01").byte(1).bytes({'c', 0});          // colour name "c"
  const auto size =
      static_cast<std::uint16_t>(bits.size_in_bits() - static_cast<std::size_t>(strings));
  // The string data's bit length, then a flag bit of 1 saying string data exists.
  bits.rs(size);
  bits.b("1");
  // The handles start right after the flag, so the flag sits at handle_start - 1.
  const std::int64_t handle_start = static_cast<std::int64_t>(bits.size_in_bits());
  bits.byte(0x61).pad();

  DwgMergedReader r =
      DwgMergedReader::over_bytes(bits.shared(), DwgVersion::AC21, DxfVersion::AC1021);
  r.setup_text_and_handle(handle_start);
  r.set_own_handle(Handle(0x20));
  EXPECT_EQ(r.main_data_end(), strings);
  EXPECT_EQ(r.handle_stream_start(), handle_start);
  EXPECT_EQ(r.read_bit_short(), 9);
  // The text comes from the string stream while main stays at bit 10, ready for the CMC.
  EXPECT_EQ(r.read_text(), "ok");
  const NamedColor c = r.read_cm_color_with_names();
  EXPECT_EQ(c.color, Color::rgb(1, 2, 3));
  EXPECT_EQ(c.color_name, "c");
  // The book-name flag bit is clear, so no book name is read.
  EXPECT_EQ(c.book_name, std::nullopt);
  EXPECT_EQ(r.read_handle(), Handle(0x21));
  EXPECT_TRUE(r.check_error()) << r.check_error().error().message();
  // The copy holds the whole buffer, not just the main data.
  EXPECT_EQ(r.raw_merged_data(), bits.vector());
}

TEST(DwgMergedReaderTest, SetupWithoutStringsEndsTheMainDataBeforeTheFlag) {
  Bits bits;
  bits.byte(0xAB).b("0");
  bits.byte(0x61).pad();
  DwgMergedReader r =
      DwgMergedReader::over_bytes(bits.shared(), DwgVersion::AC24, DxfVersion::AC1027);
  // The flag at bit 8 is 0, meaning no string data, so the main data ends at 8.
  r.setup_text_and_handle(9);
  EXPECT_EQ(r.main_data_end(), 8);
  EXPECT_EQ(r.read_byte(), 0xAB);
  EXPECT_EQ(r.read_handle(), Handle(1));
  EXPECT_TRUE(r.check_error());
}

// AC1015 reads a BS index only, so no names can appear.
TEST(DwgMergedReaderTest, ColoursBeforeAC1018HaveNoNames) {
  const auto buffer = Bits().b("01").byte(3).shared();
  DwgMergedReader r(DwgBitReader(buffer, DwgVersion::AC15, DxfVersion::AC1015), std::nullopt,
                    std::nullopt, DxfVersion::AC1015);
  const NamedColor c = r.read_cm_color_with_names();
  EXPECT_EQ(c.color, Color::index(3));
  EXPECT_FALSE(c.color_name);
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// A fixed-seed xorshift keeps the run reproducible. The starts include INT64_MIN, negatives, zero
// and far-out values to reach the underflow guard and failed seeks.
TEST(DwgMergedReaderTest, HostileStreamStartsAndCounts) {
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const std::int64_t starts[] = {std::numeric_limits<std::int64_t>::min(), -1, 0, 1, 7, 200,
                                 std::numeric_limits<std::int64_t>::max()};
  for (int round = 0; round < 300; ++round) {
    // Buffers range from 0 to 39 bytes, including empty ones.
    std::vector<std::uint8_t> data(next() % 40);
    for (auto& b : data) b = static_cast<std::uint8_t>(next());
    DwgMergedReader r =
        DwgMergedReader::over_bytes(std::make_shared<const std::vector<std::uint8_t>>(data),
                                    DwgVersion::AC24, DxfVersion::AC1032);
    const std::int64_t h = round % 2 == 0
                               ? starts[next() % 7]
                               : static_cast<std::int64_t>(next() % (data.size() * 8 + 9));
    r.setup_text_and_handle(h);
    for (int step = 0; step < 20; ++step) {
      switch (next() % 5) {
        case 0:
          r.read_text();
          break;
        case 1:
          r.read_handle();
          break;
        case 2:
          r.read_cm_color_with_names();
          break;
        case 3: {
          const std::int64_t count = r.read_array_count();
          ASSERT_GE(count, 0);
          ASSERT_LE(count, static_cast<std::int64_t>(data.size()) * 24);  // three streams at most
          break;
        }
        default:
          r.check_item_count(static_cast<std::int64_t>(next() % 100) - 10,
                             static_cast<std::int64_t>(next() % 20) - 2);
      }
      // The main budget must never go negative, whatever the earlier failures.
      ASSERT_GE(r.main_remaining_bits(), 0);
    }
    if (!r.check_error()) {
      EXPECT_EQ(r.check_array_count(0), 0);
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// The CMC asks for a colour name, but the flag bit says there is no string data.
TEST(DwgMergedReaderTest, RecordWithoutStringDataHasEmptyTexts) {
  // Main: a CMC naming a colour name, then a BS; the flag bit says there is no string data.
  Bits bits;
  bits.b("10").bl(0xC2010203).byte(1).b("01").byte(42);
  const std::int64_t flag = static_cast<std::int64_t>(bits.size_in_bits());
  bits.b("0").pad();
  DwgMergedReader r =
      DwgMergedReader::over_bytes(bits.shared(), DwgVersion::AC21, DxfVersion::AC1021);
  r.setup_text_and_handle(flag + 1);
  const NamedColor c = r.read_cm_color_with_names();
  EXPECT_EQ(c.color, Color::rgb(1, 2, 3));
  // The name is empty rather than absent because the flag asked for one. Main stays aligned, so
  // the BS still reads 42.
  EXPECT_EQ(c.color_name, "");
  EXPECT_EQ(r.read_bit_short(), 42);
  EXPECT_TRUE(r.check_error());
}

}  // namespace
}  // namespace draftkit::dwg
