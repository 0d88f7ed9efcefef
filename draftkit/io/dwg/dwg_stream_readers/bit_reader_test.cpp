/*
 * Checks DwgBitReader against bit strings built by hand with test::Bits, one value code at a time.
 * Each case gives the bits, the release, the expected value and the number of bits the read must
 * consume. Most cases run twice, once over data of exact length and once with zero bytes appended,
 * and both runs must agree. Further tests cover truncation and seek messages, handle references,
 * code-page and UTF-16 texts, the string stream found from a record's end flag, CMC and EN
 * colours, shared buffers and random input. Once a reader holds an error message, later reads must
 * yield zero and keep that first message.
 */
#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "draftkit/io/dwg/dwg_stream_readers/bits_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bits;

// Builds a reader over a copy of the bits. The release defaults to AC1018 and the encoding to a
// default-constructed LegacyEncoding.
DwgBitReader reader_over(const Bits& bits, DxfVersion release = DxfVersion::AC1018,
                         dxf::LegacyEncoding encoding = {}) {
  // The DWG family comes from the DXF release; a release with no family falls back to AC15 instead
  // of failing.
  const auto family = DwgVersion::from_dxf_version(release).value_or(DwgVersion::AC15);
  return DwgBitReader(bits.shared(), family, release, encoding);
}

// Reinterprets the bytes of a u8 literal as a std::string, so UTF-8 expectations compare directly
// with the std::string the reader returns.
std::string u8(const char8_t* s) {
  return std::string(reinterpret_cast<const char*>(s));
}

// Every numeric value code: the bits, the value and the bits it takes.
TEST(DwgBitReaderTest, NumericValueCodes) {
  using Read = std::function<double(DwgBitReader&)>;
  // consumed is the expected position_in_bits after the single read, counted from bit 0.
  struct Case {
    const char* name;
    Bits bits;
    DxfVersion release;
    Read read;
    double value;
    std::int64_t consumed;
  };
  // Every read is wrapped to return double so that one table can hold all codes; the results are
  // compared below by bit pattern.
  const Read B = [](DwgBitReader& r) { return r.read_bit() ? 1.0 : 0.0; };
  const Read BB = [](DwgBitReader& r) { return r.read_2bits(); };
  // 3B reads at most three bits and stops at the first 0. "0" gives 0 after one bit, "10" gives 2
  // after two, and "110" and "111" give 6 and 7 after three, so any fourth bit stays unread.
  const Read B3 = [](DwgBitReader& r) { return r.read_3bits(); };
  const Read RC = [](DwgBitReader& r) { return r.read_byte(); };
  const Read RS = [](DwgBitReader& r) { return r.read_raw_short(); };
  const Read RL = [](DwgBitReader& r) { return r.read_raw_long(); };
  const Read RD = [](DwgBitReader& r) { return r.read_raw_double(); };
  // In a BS, code 00 is a raw short (18 bits) and 01 is one unsigned byte (10 bits); 10 means 0
  // and 11 means 256, each in 2 bits.
  const Read BS = [](DwgBitReader& r) { return r.read_bit_short(); };
  // In a BL, 00 is a raw long (34 bits) and 01 is one byte (10 bits); 10 and 11 both give 0 in 2
  // bits.
  const Read BL = [](DwgBitReader& r) { return r.read_bit_long(); };
  // A BLL is a 3-bit byte count followed by that many bytes, lowest first: "011" with 1,2,3 gives
  // 0x030201 in 3 + 24 = 27 bits.
  const Read BLL = [](DwgBitReader& r) { return static_cast<double>(r.read_bit_long_long()); };
  const Read BD = [](DwgBitReader& r) { return r.read_bit_double(); };
  // DD patches its default, here 1.0. Code 01 replaces the low four bytes: 1,2,3,4 gives
  // 0x3FF0000004030201. Code 10 first puts two bytes into bits 32..47 (0xAA,0xBB become 0xBBAA),
  // then four low bytes, giving 0x3FF0BBAA04030201. Code 00 keeps the default and 11 reads a raw
  // double.
  const Read DD1 = [](DwgBitReader& r) { return r.read_bit_double_with_default(1.0); };
  // From AC1015 on, BT starts with a flag bit: 1 means 0.0 and 0 means a BD follows. Before AC1015
  // it is a plain BD.
  const Read BT = [](DwgBitReader& r) { return r.read_bit_thickness(); };
  // From AC1024 on, OT code 00 is one byte, 01 a byte plus 0x1F0 (5 becomes 0x1F5) and 10 a raw
  // short. Earlier releases read a BS, so "01" with 5 gives 5.
  const Read OT = [](DwgBitReader& r) { return r.read_object_type(); };
  // MC stores the lowest 7-bit group first. 0x80 marks a following byte and 0x40 in the last byte
  // is the sign. So 0x82,0x24 gives 2 + 36·128 = 4610, and 0x80,0x41 gives −(1·128) = −128.
  const Read MC = [](DwgBitReader& r) { return static_cast<double>(r.read_modular_char()); };
  // UMC uses all seven low bits of each byte: 0xFF,0x7F gives 0x7F + 0x7F·128 = 0x3FFF. Ten bytes
  // exceed 64 bits, and the result is expected to be the uint64 maximum.
  const Read UMC = [](DwgBitReader& r) {
    return static_cast<double>(r.read_unsigned_modular_char());
  };
  // MS uses 16-bit words with 0x8000 as the continuation bit: 0xFFFF then 0x0001 gives 0x7FFF + (1
  // << 15) = 0xFFFF.
  const Read MS = [](DwgBitReader& r) { return static_cast<double>(r.read_modular_short()); };

  // Expected DD results as raw bit patterns: the default 1.0 with the bytes patched in by the DD
  // 10 and DD 01 cases.
  const auto dd10 = std::bit_cast<double>(std::uint64_t{0x3FF0BBAA04030201});
  const auto dd01 = std::bit_cast<double>(std::uint64_t{0x3FF0000004030201});
  const auto v = DxfVersion::AC1018;
  const Case cases[] = {
      {"B 1", Bits().b("1"), v, B, 1, 1},
      {"BB 10", Bits().b("10"), v, BB, 2, 2},
      {"3B 0", Bits().b("0111"), v, B3, 0, 1},
      {"3B 10", Bits().b("10"), v, B3, 2, 2},
      {"3B 110", Bits().b("110"), v, B3, 6, 3},
      {"3B 111", Bits().b("1111"), v, B3, 7, 3},
      {"RC", Bits().byte(0xA5), v, RC, 0xA5, 8},
      {"RS at shift 3", Bits().b("111").rs(0x8001), v,
       [](DwgBitReader& r) {
         r.read_3bits();
         return static_cast<double>(r.read_raw_short());
       },
       -32767, 19},
      {"RL negative", Bits().rl(0xFFFFFFFE), v, RL, -2, 32},
      {"RD", Bits().rd(-2.5), v, RD, -2.5, 64},
      {"BS 00", Bits().bs(0x1234), v, BS, 0x1234, 18},
      {"BS 00 negative", Bits().bs(0xFFFF), v, BS, -1, 18},
      {"BS 01", Bits().b("01").byte(0xFF), v, BS, 255, 10},
      {"BS 10", Bits().b("10"), v, BS, 0, 2},
      {"BS 11", Bits().b("11"), v, BS, 256, 2},
      {"BL 00", Bits().bl(0x12345678), v, BL, 0x12345678, 34},
      {"BL 00 negative", Bits().bl(0xFFFFFFFF), v, BL, -1, 34},
      {"BL 01", Bits().b("01").byte(0x80), v, BL, 128, 10},
      {"BL 10", Bits().b("10"), v, BL, 0, 2},
      {"BL 11", Bits().b("11"), v, BL, 0, 2},
      {"BLL 3 bytes", Bits().b("011").bytes({1, 2, 3}), v, BLL, 0x030201, 27},
      {"BLL 0", Bits().b("000"), v, BLL, 0, 3},
      {"BD 00", Bits().bd(3.25), v, BD, 3.25, 66},
      {"BD 01", Bits().b("01"), v, BD, 1.0, 2},
      {"BD 10", Bits().b("10"), v, BD, 0.0, 2},
      {"BD 11", Bits().b("11"), v, BD, 0.0, 2},
      {"DD 00", Bits().b("00"), v, DD1, 1.0, 2},
      {"DD 01", Bits().b("01").bytes({1, 2, 3, 4}), v, DD1, dd01, 34},
      {"DD 10", Bits().b("10").bytes({0xAA, 0xBB, 1, 2, 3, 4}), v, DD1, dd10, 50},
      {"DD 11", Bits().b("11").rd(7.0), v, DD1, 7.0, 66},
      {"BT flag", Bits().b("1"), v, BT, 0.0, 1},
      {"BT value", Bits().b("0").b("01"), v, BT, 1.0, 3},
      {"BT before AC1015", Bits().b("01"), DxfVersion::AC1014, BT, 1.0, 2},
      {"OT 00", Bits().b("00").byte(0x05), DxfVersion::AC1024, OT, 0x05, 10},
      {"OT 01", Bits().b("01").byte(0x05), DxfVersion::AC1024, OT, 0x1F5, 10},
      {"OT 10", Bits().b("10").bytes({0x34, 0x12}), DxfVersion::AC1032, OT, 0x1234, 18},
      {"OT before AC1024", Bits().b("01").byte(0x05), DxfVersion::AC1021, OT, 5, 10},
      {"MC", Bits().bytes({0x82, 0x24}), v, MC, 4610, 16},
      {"MC negative", Bits().bytes({0x80, 0x41}), v, MC, -128, 16},
      {"MC -1", Bits().bytes({0x41}), v, MC, -1, 8},
      {"UMC", Bits().bytes({0xFF, 0x7F}), v, UMC, 0x3FFF, 16},
      {"UMC saturates", Bits().bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       v, UMC, static_cast<double>(std::numeric_limits<std::uint64_t>::max()), 80},
      {"MS", Bits().rs(0x0031), v, MS, 0x31, 16},
      {"MS two words", Bits().rs(0xFFFF).rs(0x0001), v, MS, 0xFFFF, 32},
  };
  for (const auto& c : cases) {
    // Exact-length data takes the checked paths, padded data the fast ones.
    for (const bool padded : {false, true}) {
      Bits bits = c.bits;
      // Appends ten zero bytes. The value and the consumed count must not change, because a read
      // has to stop where its code ends.
      if (padded) bits.bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      DwgBitReader r = reader_over(bits, c.release);
      const double got = c.read(r);
      // Comparing bit patterns separates −0.0 from 0.0 and requires integer results to convert
      // exactly.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.value))
          << c.name << (padded ? " padded: " : ": ") << got << " != " << c.value;
      // Checks how far each read went; for example, 3B 111 stops after three of the four bits
      // supplied.
      EXPECT_EQ(r.position_in_bits(), c.consumed) << c.name << padded;
      EXPECT_FALSE(r.has_error()) << c.name << ": " << r.error_message();
    }
  }
}

// The 2-bit code spans two bytes. 0x01 ends in a 1, and the top bit of the second byte decides
// between 3 ("11") and 2 ("10").
TEST(DwgBitReaderTest, TwoBitCodeAcrossAByteBoundary) {
  for (const auto& [second, expected] : {std::pair{0x80, 3}, std::pair{0x00, 2}}) {
    DwgBitReader r = reader_over(Bits().bytes({0x01, second}));
    for (int k = 0; k < 7; ++k) EXPECT_FALSE(r.read_bit());
    EXPECT_EQ(r.read_2bits(), expected);
    EXPECT_EQ(r.position_in_bits(), 9);
  }
}

// After three leading bits, every byte of the run is split across two stored bytes; the run must
// still come back byte for byte.
TEST(DwgBitReaderTest, UnalignedByteRunsMatchBitByBitReading) {
  Bits bits;
  bits.b("101");
  for (int k = 0; k < 40; ++k) bits.byte(static_cast<std::uint8_t>(k * 37 + 11));
  DwgBitReader r = reader_over(bits);
  for (int k = 0; k < 3; ++k) r.read_bit();
  const std::vector<std::uint8_t> run = r.read_bytes(40);
  ASSERT_EQ(run.size(), 40u);
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(run[static_cast<std::size_t>(k)], static_cast<std::uint8_t>(k * 37 + 11));
  // 3 skipped bits plus 40·8 = 320 bits read.
  EXPECT_EQ(r.position_in_bits(), 3 + 320);
}

TEST(DwgBitReaderTest, VectorsAndExtrusion) {
  // The layout is a 3BD of BD 1.5, "01" (1.0) and "10" (0.0), then extrusion flag 1, then flag 0
  // followed by the BD codes 10, 01, 10.
  DwgBitReader r = reader_over(Bits().bd(1.5).b("01").b("10").b("1").b("0").b("10 01 10"));
  EXPECT_EQ(r.read_3bit_double(), (Vector3{1.5, 1.0, 0.0}));
  // In AC1018 a set flag gives unit Z after one bit; a clear flag reads three BD values.
  EXPECT_EQ(r.read_bit_extrusion(), Vector3::unit_z());
  EXPECT_EQ(r.read_bit_extrusion(), (Vector3{0.0, 1.0, 0.0}));
  EXPECT_FALSE(r.has_error());
  // Before AC1015 the flag bit does not exist: the same bits are three BD.
  const Bits same = Bits().b("10 10 01");
  DwgBitReader old = reader_over(same, DxfVersion::AC1014);
  // The BD codes "10","10","01" read as 0, 0, 1, six bits in all.
  EXPECT_EQ(old.read_bit_extrusion(), (Vector3{0.0, 0.0, 1.0}));
  EXPECT_EQ(old.position_in_bits(), 6);
  DwgBitReader now = reader_over(same, DxfVersion::AC1015);
  // From AC1015 on, the first bit is the flag, so the same bits stop after one bit.
  EXPECT_EQ(now.read_bit_extrusion(), Vector3::unit_z());
  EXPECT_EQ(now.position_in_bits(), 1);
}

TEST(DwgBitReaderTest, TruncationKeepsTheFirstMessageOnly) {
  DwgBitReader r = reader_over(Bits().byte(0xFE));
  for (int k = 0; k < 7; ++k) r.read_bit();
  // After seven reads, 0xFE leaves one bit (its final 0). The BS code needs two bits, so the read
  // returns 0 and the position stays at 7.
  EXPECT_EQ(r.read_bit_short(), 0);
  EXPECT_EQ(r.position_in_bits(), 7);
  EXPECT_EQ(r.error_message(), "Truncated DWG stream at bit 7: requested 2 bits, 1 remain");
  // Later reads fail too but do not overwrite the first message.
  EXPECT_EQ(r.read_bit_long(), 0);
  EXPECT_EQ(r.read_bit(), false);
  EXPECT_EQ(r.error_message(), "Truncated DWG stream at bit 7: requested 2 bits, 1 remain");
  // check_error turns the held message into a failed result whose message carries a "Parse error:
  // " prefix.
  const auto check = r.check_error();
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().message(),
            "Parse error: Truncated DWG stream at bit 7: requested 2 bits, 1 remain");
}

TEST(DwgBitReaderTest, CompositeValuesCheckEachPiece) {
  // The code of the BS is there, its two bytes are not.
  DwgBitReader r = reader_over(Bits().b("00").byte(0x12));
  // Only the 2-bit code is consumed. Ten bits of data stored in 2 bytes leave 14 bits after the
  // code, fewer than the 16 the short needs.
  EXPECT_EQ(r.read_bit_short(), 0);
  EXPECT_EQ(r.position_in_bits(), 2);
  EXPECT_EQ(r.error_message(), "Truncated DWG stream at bit 2: requested 16 bits, 14 remain");

  DwgBitReader d = reader_over(Bits().b("01").bytes({1, 2}));
  // DD code 01 needs four bytes but only two exist, so the result is 0.0, not the default 1.0.
  EXPECT_EQ(d.read_bit_double_with_default(1.0), 0.0);
  EXPECT_TRUE(d.has_error());

  // A default-constructed reader has no data, so the first BD code already fails at bit 0.
  DwgBitReader empty;
  EXPECT_EQ(empty.read_bit_double(), 0.0);
  EXPECT_EQ(empty.error_message(), "Truncated DWG stream at bit 0: requested 2 bits, 0 remain");
}

TEST(DwgBitReaderTest, SeekingToTheEndThenReading) {
  DwgBitReader r = reader_over(Bits().bytes({1, 2}));
  // Seeking exactly to the end (2 bytes = 16 bits) succeeds; only a read from there fails.
  EXPECT_TRUE(r.set_position_in_bits(16));
  EXPECT_FALSE(r.has_error());
  EXPECT_EQ(r.read_byte(), 0);
  EXPECT_EQ(r.error_message(), "Truncated DWG stream at bit 16: requested 8 bits, 0 remain");

  DwgBitReader s = reader_over(Bits().bytes({1, 2}));
  // Positions past the end or below zero are refused; the position keeps its value and a seek
  // message is held.
  EXPECT_FALSE(s.set_position_in_bits(17));
  EXPECT_FALSE(s.set_position_in_bits(-1));
  EXPECT_EQ(s.position_in_bits(), 0);
  EXPECT_EQ(s.error_message(), "DWG bit seek exceeds input data");
}

TEST(DwgBitReaderTest, ByteListsAndHandleValues) {
  DwgBitReader r = reader_over(Bits().bytes({0x12, 0x34, 0x56}));
  // Zero handle bytes give 0 without an error.
  EXPECT_EQ(r.read_handle_value(0), 0u);
  EXPECT_FALSE(r.has_error());
  // Handle bytes are read most significant first: 0x12, 0x34 gives 0x1234.
  EXPECT_EQ(r.read_handle_value(2), 0x1234u);
  // Nine bytes cannot fit a 64-bit handle, so the read gives 0 and holds a message.
  EXPECT_EQ(r.read_handle_value(9), 0u);
  EXPECT_EQ(r.error_message(), "DWG handle exceeds 64 bits");

  DwgBitReader big = reader_over(Bits().bytes({1}));
  // A length of 2^62 bytes yields an empty vector and the overflow message.
  EXPECT_TRUE(big.read_bytes(std::uint64_t{1} << 62).empty());
  EXPECT_EQ(big.error_message(), "DWG byte length overflows stream bounds");

  DwgBitReader short_list = reader_over(Bits().bytes({1, 2}));
  // A list longer than the data reads nothing and leaves the position at 0.
  EXPECT_TRUE(short_list.read_bytes(3).empty());
  EXPECT_EQ(short_list.position_in_bits(), 0);
  std::uint8_t buffer[3] = {9, 9, 9};
  // After the same failure, fill_raw_bytes leaves the destination zeroed, not holding its old
  // contents.
  short_list.fill_raw_bytes(buffer, 3);
  EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0);
}

// In each reference byte, the high nibble is the code and the low nibble the byte count. Relative
// codes work from the base handle 0x100.
TEST(DwgBitReaderTest, HandleReferenceCodes) {
  struct Case {
    Bits bits;
    std::uint64_t handle;
    std::uint8_t code;
    std::int64_t consumed;
  };
  // Codes 6 and 8 step the base by +1 and −1 (0x101, 0xFF) and read one byte in all. 0xA and 0xC
  // add or subtract an offset byte (0x105, 0xFB). Code 3 gives its byte 0x2A as an absolute handle
  // and keeps code 3. Code 1 reads 0x01,0x02 as 0x102 but reports code 0. Code 5 with count 0
  // gives handle 0. Codes 7 and 0xF give handle 0 and code 0 after one byte.
  const Case cases[] = {
      {Bits().byte(0x61), 0x101, 0, 8},
      {Bits().byte(0x81), 0xFF, 0, 8},
      {Bits().bytes({0xA1, 0x05}), 0x105, 0, 16},
      {Bits().bytes({0xC1, 0x05}), 0xFB, 0, 16},
      {Bits().bytes({0x31, 0x2A}), 0x2A, 3, 16},
      {Bits().bytes({0x12, 0x01, 0x02}), 0x102, 0, 24},  // code 1 reports 0
      {Bits().bytes({0x50}), 0, 5, 8},
      {Bits().bytes({0x71, 0x05}), 0, 0, 8},
      {Bits().bytes({0xF1, 0x05}), 0, 0, 8},
  };
  for (const auto& c : cases) {
    // Short data takes the checked path, padded data the fast one; both must agree.
    for (const bool padded : {false, true}) {
      Bits bits = c.bits;
      if (padded) bits.bytes({0, 0, 0, 0, 0, 0, 0, 0});
      DwgBitReader r = reader_over(bits);
      const HandleReference ref = r.read_handle_reference(Handle(0x100));
      EXPECT_EQ(ref.handle.value, c.handle) << padded;
      EXPECT_EQ(ref.code, c.code) << padded;
      EXPECT_EQ(r.position_in_bits(), c.consumed) << padded;
      EXPECT_FALSE(r.has_error()) << padded;
    }
  }
  // Eight counter bytes and a counter above 8.
  DwgBitReader eight = reader_over(Bits().byte(0x08).bytes({1, 2, 3, 4, 5, 6, 7, 8}).byte(0x09));
  // Eight counter bytes, most significant first, fill exactly 64 bits.
  EXPECT_EQ(eight.read_handle_reference(Handle()).handle.value, 0x0102030405060708u);
  // A count of 9 gives handle 0 and the message.
  EXPECT_EQ(eight.read_handle_reference(Handle()).handle.value, 0u);
  EXPECT_EQ(eight.error_message(), "DWG handle exceeds 64 bits");
  // A counter byte missing.
  DwgBitReader cut = reader_over(Bits().bytes({0x52, 0x01}));
  // Code 5 asks for two bytes but one remains. The whole reference comes back default, and the
  // message reports the failure at bit 8, just after the reference byte.
  EXPECT_EQ(cut.read_handle_reference(Handle()), HandleReference{});
  EXPECT_EQ(cut.error_message(), "Truncated DWG stream at bit 8: requested 16 bits, 8 remain");
  // Relative steps wrap in 64 bits.
  DwgBitReader wrap = reader_over(Bits().byte(0x81));
  // With code 8 and base 0, 0 − 1 wraps to all ones.
  EXPECT_EQ(wrap.read_handle_reference(Handle(0)).handle.value, ~std::uint64_t{0});
}

TEST(DwgBitReaderTest, CodePageTexts) {
  struct Case {
    Bits bits;
    int skip;  // leading bits before the text
    dxf::LegacyEncoding encoding;
    std::string text;
  };
  // BS length 0 (code 10) gives "", and so does the negative length 0xFFFE. The zero byte inside
  // "A\0B" is dropped. In DOS code page 437, 0x80 becomes U+00C7. A \U+ escape becomes the code
  // point it names. The \M+ form here yields U+3000. With the default encoding, byte 0xE9 becomes
  // U+00E9.
  const Case cases[] = {
      {Bits().b("10"), 0, {}, ""},
      {Bits().bs(0xFFFE), 0, {}, ""},
      {Bits().b("01").byte(3).bytes({'A', 0, 'B'}), 0, {}, "AB"},
      {Bits().b("1").b("01").byte(3).bytes({'A', 0, 'B'}), 1, {}, "AB"},
      {Bits().b("01").byte(2).bytes({0x80, 'x'}), 0, *dxf::LegacyEncoding::dos(437),
       u8(u8"\u00C7x")},
      {Bits().b("01").byte(7).bytes({'\\', 'U', '+', '0', '0', 'E', '9'}), 0, {}, u8(u8"\u00E9")},
      {Bits().b("01").byte(8).bytes({'\\', 'M', '+', '1', '8', '1', '4', '0'}),
       0,
       {},
       u8(u8"\u3000")},
      {Bits().b("01").byte(1).bytes({0xE9}), 0, {}, u8(u8"\u00E9")},
  };
  for (const auto& c : cases) {
    DwgBitReader r = reader_over(c.bits, DxfVersion::AC1018, c.encoding);
    // Skipped bits make the text start off a byte boundary.
    for (int k = 0; k < c.skip; ++k) r.read_bit();
    EXPECT_EQ(r.read_variable_text(), c.text);
    EXPECT_FALSE(r.has_error()) << r.error_message();
  }
  // A length the data cannot hold gives an empty text and the truncation message.
  DwgBitReader r = reader_over(Bits().b("01").byte(5).bytes({'a', 'b'}));
  EXPECT_EQ(r.read_variable_text(), "");
  EXPECT_TRUE(r.has_error());
}

TEST(DwgBitReaderTest, UnicodeTextsInline) {
  // From AC1021 on, a text is a BS count of 16-bit little-endian units. The first text holds 'A',
  // a zero unit that is dropped, and the surrogate pair D83D DE00. The second holds one lone high
  // surrogate, D800.
  DwgBitReader r = reader_over(Bits()
                                   .b("01")
                                   .byte(4)
                                   .bytes({'A', 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE})
                                   .b("01")
                                   .byte(1)
                                   .bytes({0x00, 0xD8}),
                               DxfVersion::AC1021);
  EXPECT_EQ(r.read_variable_text(), u8(u8"A\U0001F600"));
  // The lone surrogate becomes U+FFFD without setting an error.
  EXPECT_EQ(r.read_variable_text(), u8(u8"\uFFFD"));
  EXPECT_FALSE(r.has_error());
}

// A record of AC1021 or later: main data, then string data, its size word and the flag bit.
TEST(DwgBitReaderTest, StringStreamFromTheEndFlag) {
  Bits bits;
  bits.b("01").byte(7);                          // main: BS 7 (10 bits)
  bits.b("01").byte(2).bytes({'h', 0, 'i', 0});  // string data: TU "hi" (42 bits)
  bits.b("1");                                   // a text-stream bit (1 bit)
  bits.rs(43);                                   // size of the string data
  bits.b("1");                                   // flag: strings present
  // The flag is the last bit written: 10 + 42 + 1 + 16 + 1 − 1 = 69.
  const std::int64_t flag = static_cast<std::int64_t>(bits.size_in_bits()) - 1;
  bits.pad();

  DwgBitReader text = reader_over(bits, DxfVersion::AC1024);
  // The size word sits 16 bits before the flag at 69, so at 53. A size of 43 puts the string
  // stream at 53 − 43 = 10, which is returned.
  EXPECT_EQ(text.set_position_by_flag(flag), 10);
  EXPECT_EQ(text.string_stream_position(), 10);
  EXPECT_EQ(text.string_stream_end(), flag - 16);
  // The string stream ends at the size word, and the read limit moves there too.
  EXPECT_EQ(text.bit_limit(), flag - 16);
  EXPECT_EQ(text.read_variable_text(), "hi");
  EXPECT_TRUE(text.read_text_stream_bit());
  // The TU ends at 52; the text-stream bit brings the position to 53, the end of the string
  // stream.
  EXPECT_EQ(text.string_stream_position(), 53);
  EXPECT_FALSE(text.has_error()) << text.error_message();

  DwgBitReader main = reader_over(bits, DxfVersion::AC1024);
  // A second reader starts at bit 0 and reads the main data, BS 7, unaffected.
  EXPECT_EQ(main.read_bit_short(), 7);

  // Flag bit 0: no string stream.
  Bits none;
  none.byte(0xFF).b("0").pad();
  DwgBitReader n = reader_over(none, DxfVersion::AC1024);
  // With a clear flag, the call returns the flag position itself, string_stream_position reports
  // −1 and read_text_stream_bit yields false.
  EXPECT_EQ(n.set_position_by_flag(8), 8);
  EXPECT_EQ(n.string_stream_position(), -1);
  EXPECT_EQ(n.string_stream_end(), 8);
  EXPECT_FALSE(n.read_text_stream_bit());

  // A size larger than the record.
  Bits bad;
  bad.byte(0).rs(500).b("1").pad();
  DwgBitReader b = reader_over(bad, DxfVersion::AC1024);
  // The size word occupies bits 8..23, so only 8 bits precede it. A size of 500 cannot fit, and
  // the call returns 0 and holds a message.
  EXPECT_EQ(b.set_position_by_flag(24), 0);
  EXPECT_EQ(b.error_message(), "Invalid DWG text-stream size");
}

TEST(DwgBitReaderTest, StringStreamWithTwoSizeWords) {
  Bits bits;
  bits.b("01").byte(1).bytes({'z', 0});  // 26 bits of string data
  bits.rs(0);                            // high word of the size
  bits.rs(0x8000 | 26);                  // low word with the continuation bit
  bits.b("1");
  const std::int64_t flag = static_cast<std::int64_t>(bits.size_in_bits()) - 1;
  bits.pad();
  DwgBitReader r = reader_over(bits, DxfVersion::AC1027);
  // The low word, carrying 0x8000, sits 16 bits before the flag and the high word 16 bits before
  // that. The 26-bit size then reaches back from bit 26 to bit 0.
  EXPECT_EQ(r.set_position_by_flag(flag), 0);
  // Both size words belong to the trailer, so the stream ends 32 bits before the flag.
  EXPECT_EQ(r.string_stream_end(), flag - 32);
  EXPECT_EQ(r.read_variable_text(), "z");
  EXPECT_FALSE(r.has_error()) << r.error_message();
}

TEST(DwgBitReaderTest, CmcColours) {
  struct Case {
    Bits bits;
    DxfVersion release;
    Color color;
  };
  // In AC1015 the colour is a bare BS index. From AC1018 on, a BS index is followed by a BL, whose
  // top byte selects the kind, and a name-flag byte. 0xC0 means by layer and 0xC8 none. 0xC3 with
  // low byte 3 gives index 3, and with low byte 0 by block. 0xC2 takes RGB from the low 24 bits.
  const Case cases[] = {
      {Bits().b("01").byte(5), DxfVersion::AC1015, Color::index(5)},
      {Bits().bs(0xFFF6), DxfVersion::AC1015, Color::index(10)},  // -10: layer off
      {Bits().b("11"), DxfVersion::AC1015, Color::by_layer()},
      {Bits().b("10").bl(0xC0000000).byte(0), DxfVersion::AC1018, Color::by_layer()},
      {Bits().b("10").bl(0xC8000000).byte(0), DxfVersion::AC1018, Color::none()},
      {Bits().b("01").byte(3).bl(0xC3000003).byte(0), DxfVersion::AC1018, Color::index(3)},
      {Bits().b("10").bl(0xC3000000).byte(0), DxfVersion::AC1018, Color::by_block()},
      {Bits().b("10").bl(0xC2102030).byte(0), DxfVersion::AC1018, Color::rgb(0x10, 0x20, 0x30)},
      // Flag 3: colour name and book name follow and are dropped.
      {Bits().b("10").bl(0xC2010203).byte(3).b("01").byte(1).byte('n').b("01").byte(1).byte('b'),
       DxfVersion::AC1018, Color::rgb(1, 2, 3)},
  };
  for (const auto& c : cases) {
    DwgBitReader r = reader_over(c.bits, c.release);
    EXPECT_EQ(r.read_cm_color(), c.color);
    // Comparing the remaining bits with the byte padding checks that every written bit, dropped
    // names included, was consumed.
    EXPECT_EQ(r.remaining_bits(),
              static_cast<std::int64_t>(r.length() * 8 - c.bits.size_in_bits()));
    EXPECT_FALSE(r.has_error()) << r.error_message();
  }
}

TEST(DwgBitReaderTest, EnColours) {
  struct Case {
    Bits bits;
    DxfVersion release;
    EnColor expected;
  };
  // From AC1018 on, the BS carries flags. 0x4000 marks a colour handle. 0x8000 is followed by a BL
  // colour read as in CMC. 0x2000 is followed by a BL transparency: with top byte 2 or 3 the
  // amount is 0xFF minus the low byte (0xFF gives 0, 0x40 gives 0xBF), 1 means by block, and 5
  // leaves the default. A plain 0x0FFF reads as index 7.
  const Case cases[] = {
      {Bits().b("01").byte(7), DxfVersion::AC1015, {Color::index(7), {}, false}},
      {Bits().b("10"), DxfVersion::AC1018, {Color::by_block(), {}, false}},
      {Bits().b("11"), DxfVersion::AC1018, {Color::by_layer(), {}, false}},
      {Bits().b("01").byte(1), DxfVersion::AC1018, {Color::index(1), {}, false}},
      {Bits().bs(0x4000 | 5), DxfVersion::AC1018, {Color::index(5), {}, true}},
      {Bits().bs(0x8000).bl(0xC2112233),
       DxfVersion::AC1018,
       {Color::rgb(0x11, 0x22, 0x33), {}, false}},
      {Bits().bs(0x8000).bl(0xC0000000), DxfVersion::AC1018, {Color::by_layer(), {}, false}},
      {Bits().bs(0x8000).bl(0xC3000009), DxfVersion::AC1018, {Color::index(9), {}, false}},
      {Bits().bs(0x2000 | 3).bl(0x020000FF),
       DxfVersion::AC1018,
       {Color::index(3), Transparency::amount(0), false}},
      {Bits().bs(0x2000 | 3).bl(0x03000040),
       DxfVersion::AC1018,
       {Color::index(3), Transparency::amount(0xBF), false}},
      {Bits().bs(0x2000 | 3).bl(0x01000000),
       DxfVersion::AC1018,
       {Color::index(3), Transparency{TransparencyKind::ByBlock, 1}, false}},
      {Bits().bs(0x2000 | 3).bl(0x05000000), DxfVersion::AC1018, {Color::index(3), {}, false}},
      {Bits().bs(0x0FFF), DxfVersion::AC1018, {Color::index(7), {}, false}},
  };
  for (const auto& c : cases) {
    DwgBitReader r = reader_over(c.bits, c.release);
    const EnColor got = r.read_en_color();
    EXPECT_EQ(got.color, c.expected.color);
    EXPECT_EQ(got.transparency, c.expected.transparency);
    EXPECT_EQ(got.has_color_handle, c.expected.has_color_handle);
    EXPECT_FALSE(r.has_error()) << r.error_message();
  }
}

TEST(DwgBitReaderTest, ReadersOverASharedSpan) {
  auto owner =
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0x40, 0});
  // The span covers only owner[1], 0x40. The reader takes its own shared_ptr, so the buffer
  // outlives owner.
  DwgBitReader r(owner, std::span(*owner).subspan(1, 1), DwgVersion::AC18, DxfVersion::AC1018);
  owner.reset();  // the reader keeps the buffer alive
  EXPECT_EQ(r.length(), 1u);
  // 0x40 is 0100 0000, so the first two bits give 1 and six bits remain.
  EXPECT_EQ(r.read_2bits(), 1);
  EXPECT_EQ(r.remaining_bits(), 6);
}

// A record's reader may load words past its end when the section goes on, but what follows the
// record never shows in a value: every read near the end matches a reader over a copy of the
// record alone.
TEST(DwgBitReaderTest, BytesAfterTheRecordNeverShow) {
  // A five-byte (40-bit) record, followed in the section by sixteen 0xFF bytes that would show in
  // any value that read them.
  const std::vector<std::uint8_t> record = {0x5A, 0x3C, 0x81, 0x40, 0x12};
  auto section = std::make_shared<std::vector<std::uint8_t>>(record);
  section->insert(section->end(), 16, 0xFF);
  const std::span<const std::uint8_t> in_section(section->data(), record.size());
  auto alone = std::make_shared<const ByteBuffer>(record);
  using Read = std::function<double(DwgBitReader&)>;
  const Read reads[] = {
      [](DwgBitReader& r) { return r.read_bit_short(); },
      [](DwgBitReader& r) { return r.read_bit_long(); },
      [](DwgBitReader& r) { return r.read_bit_double(); },
      [](DwgBitReader& r) { return r.read_byte(); },
      [](DwgBitReader& r) {
        return static_cast<double>(r.read_handle_reference(Handle(0x100)).handle.value);
      },
  };
  for (std::int64_t start = 0; start <= 40; ++start) {
    for (const Read& read : reads) {
      // The last argument lets the windowed reader load up to the section's full size, while its
      // span ends at the record.
      DwgBitReader windowed(section, in_section, DwgVersion::AC18, DxfVersion::AC1018, {},
                            section->size());
      DwgBitReader exact(alone, DwgVersion::AC18, DxfVersion::AC1018);
      windowed.set_position_in_bits(start);
      exact.set_position_in_bits(start);
      // Reads are compared at every start bit from 0 to 40, including starts where the value
      // straddles or passes the record's end.
      EXPECT_EQ(read(windowed), read(exact)) << start;
      EXPECT_EQ(windowed.position_in_bits(), exact.position_in_bits()) << start;
      EXPECT_EQ(windowed.error_message(), exact.error_message()) << start;
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// Random bytes read with random value codes and seeks: no read may leave the data, and once a
// message is held every read yields zero and the message stays.
TEST(DwgBitReaderTest, HostileBytesNeverEscapeTheBuffer) {
  // An xorshift generator with a fixed seed, so each run replays the same 400 rounds.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const DxfVersion releases[] = {DxfVersion::AC1014, DxfVersion::AC1018, DxfVersion::AC1021,
                                 DxfVersion::AC1032};
  for (int round = 0; round < 400; ++round) {
    // Data lengths run from 0 to 47 bytes, empty included.
    std::vector<std::uint8_t> data(next() % 48);
    for (auto& b : data) b = static_cast<std::uint8_t>(next());
    const DxfVersion release = releases[next() % 4];
    DwgBitReader r(std::make_shared<const std::vector<std::uint8_t>>(data),
                   DwgVersion::from_dxf_version(release).value(), release);
    for (int step = 0; step < 60; ++step) {
      switch (next() % 14) {
        case 0:
          r.read_bit_short();
          break;
        case 1:
          r.read_bit_long();
          break;
        case 2:
          r.read_bit_double();
          break;
        case 3:
          r.read_handle_reference(Handle(next()));
          break;
        case 4:
          r.read_variable_text();
          break;
        case 5:
          r.read_cm_color();
          break;
        case 6:
          r.read_en_color();
          break;
        case 7:
          r.read_bit_long_long();
          break;
        case 8:
          r.read_modular_char();
          break;
        case 9:
          r.read_bytes(next() % 64);
          break;
        case 10:
          // Flag and seek targets range from −50 to 449, many of them outside the data.
          r.set_position_by_flag(static_cast<std::int64_t>(next() % 500) - 50);
          break;
        case 11:
          r.set_position_in_bits(static_cast<std::int64_t>(next() % 500) - 50);
          break;
        case 12:
          r.read_bit_double_with_default(2.0);
          break;
        default:
          r.read_text_stream_bit();
          break;
      }
      // After every step, the position and the read limit must stay within the data.
      ASSERT_GE(r.position_in_bits(), 0);
      ASSERT_LE(r.position_in_bits(), r.data_bits());
      ASSERT_LE(r.bit_limit(), r.data_bits());
    }
    // Once an error is held, further reads must give zero values and the first message must
    // survive.
    if (r.has_error()) {
      const std::string first = r.error_message();
      EXPECT_EQ(r.read_bit_long(), 0);
      EXPECT_EQ(r.read_bit_double(), 0.0);
      EXPECT_EQ(r.read_variable_text(), "");
      EXPECT_EQ(r.read_handle_reference(Handle(5)).handle, Handle());
      EXPECT_EQ(r.error_message(), first);
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
