/*
 * Tests read_header against files made by FileBuilder: the CRC seed, acceptance of minimal AC and
 * AD files, the message of each rejection, descriptors with no records, the decoding rule of each
 * value kind, code page names and the encoding they select, and when VISRETAIN is read. Tests
 * either edit b.header before build or edit the built file and then call seal, so the CRC check
 * passes and only the check under test can fail.
 */
#include "draftkit/io/dwg/r12/r12_header.h"

#include <functional>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/r12/r12_file_test_support.h"

namespace draftkit::dwg::r12 {
namespace {

using test::Bytes;
using test::FileBuilder;
using test::put_u16;
using test::put_u32;

TEST(R12Header, CrcIsTheArcTableWithItsOwnStart) {
  // CRC-16/ARC of "123456789" is 0xBB3D from 0; this header starts at 0xC0C1.
  const std::string_view digits = "123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(digits.data()),
                                            digits.size());
  EXPECT_EQ(r12_crc16(bytes, 0), 0xBB3D);
  EXPECT_NE(r12_crc16(bytes, kCrcInitial), 0xBB3D);
  // Empty input leaves the seed unchanged.
  EXPECT_EQ(r12_crc16({}, kCrcInitial), kCrcInitial);
}

TEST(R12Header, MinimalFilesAreAccepted) {
  FileBuilder b;
  const Bytes file = b.build();
  // That is 1723 header bytes, 2 CRC bytes and the 16-byte sentinel, with no entity bytes.
  ASSERT_EQ(file.size(), 1741u);
  auto header = read_header(file);
  ASSERT_TRUE(header) << header.error().message();
  EXPECT_EQ(header->entities_start, 1741u);
  EXPECT_EQ(header->entities_end, 1741u);

  Bytes ad = file;
  ad[1] = 'D';
  // The signature lies inside the range the CRC covers, so the changed copy must be resealed.
  b.seal(ad);
  EXPECT_TRUE(read_header(ad));
}

TEST(R12Header, FailuresNameTheirCause) {
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    const char* message;
  };
  // Builds a file, applies change and reseals it, so every check before the intended one passes.
  const auto with = [](auto change) {
    return [change] {
      FileBuilder b;
      Bytes file = b.build();
      change(file);
      b.seal(file);
      return file;
    };
  };
  const Case cases[] = {
      {"short", [] { return Bytes(1740, 0); }, "Invalid AC1009 header"},
      {"release", with([](Bytes& f) { f[5] = '0'; }), "Invalid AC1009 header"},
      {"count", with([](Bytes& f) { put_u16(f, 17, 206); }),
       "Unsupported AC1009 header variable count: 206"},
      {"crc", [] {
         // Not resealed, so the flipped bit at 400 must make the CRC check fail.
         Bytes f = FileBuilder().build();
         f[400] ^= 1;
         return f;
       },
       "AC1009 header CRC mismatch"},
      {"sentinel", with([](Bytes& f) { f[1730] ^= 0xFF; }), "Missing AC1009 entity sentinel"},
      {"205 needs two more bytes", [] {
         FileBuilder b;
         b.variable_count = 205;
         Bytes f = b.build();  // 1743 bytes
         // 1741 bytes pass the minimum-size check, but with 205 variables the sentinel starts at
         // 1727 and needs 1743 bytes.
         f.resize(1741);
         b.seal(f);
         return f;
       },
       "Missing AC1009 entity sentinel"},
      {"table size 0", with([](Bytes& f) {
         // The second table's descriptor at 54 gets record size 0 with one record.
         put_u16(f, 54, 0);
         put_u16(f, 56, 1);
       }),
       "AC1009 table exceeds file bounds"},
      {"table past end", with([](Bytes& f) {
         // Record size 253, one record, offset 1489: the table would end at 1742, one byte past
         // the file.
         put_u16(f, 1280, 253);
         put_u16(f, 1282, 1);
         put_u32(f, 1286, 1741 - 252);
       }),
       "AC1009 table exceeds file bounds"},
      {"entities before header end", with([](Bytes& f) { put_u32(f, 20, 1740); }),
       "Invalid AC1009 entity bounds"},
      {"entities end past file", with([](Bytes& f) { put_u32(f, 24, 1742); }),
       "Invalid AC1009 entity bounds"},
  };
  // Each message is expected to start with "Invalid file format: ".
  for (const Case& c : cases) {
    auto header = read_header(c.make());
    ASSERT_FALSE(header) << c.what;
    EXPECT_EQ(header.error().message(), std::string("Invalid file format: ") + c.message) << c.what;
  }
}

TEST(R12Header, DescriptorWithoutRecordsIsNotChecked) {
  FileBuilder b;
  Bytes file = b.build();
  // Record size 0 at 54 and offset 0xFFFFFFFF at 60, but the count at 56 is still 0 from build, so
  // the descriptor is skipped.
  put_u16(file, 54, 0);
  put_u32(file, 60, 0xFFFFFFFF);
  b.seal(file);
  EXPECT_TRUE(read_header(file));
}

TEST(R12Header, VariablesFollowTheirRules) {
  FileBuilder b;
  // These edits are made before build, so the CRC that build writes covers them.
  test::put_f64(b.header, 306, 2.5);                  // $LTSCALE
  put_u16(b.header, 795, static_cast<std::uint16_t>(-5));  // $CECOLOR
  // 256, 0 and 300 cover the by-layer, the by-block and the out-of-range colour cases checked
  // below.
  put_u16(b.header, 1329, 256);                          // $DIMCLRD
  put_u16(b.header, 1331, 0);                            // $DIMCLRE
  put_u16(b.header, 1333, 300);                          // $DIMCLRT
  put_u32(b.header, 799, 2451545);                       // $TDCREATE day
  put_u32(b.header, 803, 43200000);                      // half a day
  put_u16(b.header, 400, static_cast<std::uint16_t>(-2));  // $OSMODE
  put_u16(b.header, 835, 7);                             // $SKPOLY
  b.header[505] = 200;                                   // $DIMTAD
  const std::uint8_t seed[8] = {0, 0, 0, 0, 0, 0, 0x02, 0x0F};
  std::copy(std::begin(seed), std::end(seed), b.header.begin() + 1262);
  test::put_text(b.header, 404, "acad\\U+00e9");     // $MENU with an escape
  auto header = read_header(b.build());
  ASSERT_TRUE(header) << header.error().message();
  const HeaderVariables& h = header->header;
  EXPECT_EQ(h.LTSCALE, 2.5);
  EXPECT_EQ(h.CECOLOR, Color::index(5));
  EXPECT_EQ(h.DIMCLRD, Color::by_layer());
  EXPECT_EQ(h.DIMCLRE, Color::by_block());
  EXPECT_EQ(h.DIMCLRT, Color::index(7));
  EXPECT_DOUBLE_EQ(h.TDCREATE, 2451545.5);
  EXPECT_EQ(h.OSMODE, -2);
  EXPECT_EQ(h.SKPOLY, 1);
  EXPECT_EQ(h.DIMTAD, 200);
  EXPECT_EQ(h.HANDSEED, Handle(0x20F));
  EXPECT_EQ(h.MENU, "acad\xC3\xA9");
  // The code page bytes are zero here, and zero names ANSI_1252.
  EXPECT_EQ(h.DWGCODEPAGE, "ANSI_1252");
  EXPECT_EQ(h.VISRETAIN, HeaderVariables::defaults().VISRETAIN);
  // Variables the header area does not hold keep their defaults.
  EXPECT_EQ(h.CLAYER, HeaderVariables::defaults().CLAYER);
}

TEST(R12Header, CodePageNamesAndTheirEncoding) {
  struct Case {
    std::uint16_t number;
    const char* name;
  };
  const Case cases[] = {{0, "ANSI_1252"}, {45, "ANSI_1252"}, {30, "ANSI_1252"},
                        {29, "ANSI_1251"}, {11, "DOS437"},   {1, "ASCII"}};
  for (const Case& c : cases) {
    FileBuilder b;
    put_u16(b.header, 1017, c.number);
    auto header = read_header(b.build());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->header.DWGCODEPAGE, c.name) << c.number;
  }
  // Header texts before the code page are decoded with it: 0xE0 is "а" in Windows-1251.
  FileBuilder b;
  put_u16(b.header, 1017, 29);
  // MENU comes before the code page at 1017, yet it is decoded with it.
  b.header[404] = 0xE0;
  auto header = read_header(b.build());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->header.MENU, "\xD0\xB0");
}

TEST(R12Header, VisretainOnlyWith205Variables) {
  for (std::uint16_t count : {204, 205}) {
    FileBuilder b;
    b.variable_count = count;
    // With 204 variables, byte 1723 lies past the copied header area and becomes the CRC, so the
    // zero is never read as VISRETAIN.
    put_u16(b.header, 1723, 0);  // default is true; 0 only counts with 205 variables
    auto header = read_header(b.build());
    ASSERT_TRUE(header) << header.error().message();
    EXPECT_EQ(header->header.VISRETAIN, count == 204) << count;
  }
}

}  // namespace
}  // namespace draftkit::dwg::r12
