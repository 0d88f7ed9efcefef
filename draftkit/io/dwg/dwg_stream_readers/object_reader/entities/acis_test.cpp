/*
 * Tests the ACIS and surface readers by building exact bit sequences with the Bits helper,
 * wrapping them in a DwgMergedReader for a chosen family and release, and checking both the fields
 * returned and the bit position where reading stops. In the helper, b writes literal bits while
 * byte, rs, rl, bd and bytes append values. In the bit strings, "10" alone is a zero BS, BL or BD,
 * "01" followed by a byte is an 8-bit BS or BL, and "00" followed by rs or rl is a full value. SAT
 * input is stored with the same 159 - c swap the reader undoes, and SAB input comes from writing
 * back a small parsed SAT document.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/io/dwg/dwg_stream_readers/bits_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/surface.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using test::Bits;

// A minimal SAT document of header lines and two point records, small enough to round-trip through
// the SAT parser and the SAB writer.
constexpr std::string_view kSolidSat =
    "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
    "point $-1 -1 $-1 1 0 0 #\npoint $-1 -1 $-1 -1 4 2 #\n";

std::vector<std::uint8_t> solid_sab() {
  // The parse result is checked but then dereferenced regardless, so a parse failure shows as a
  // failed expectation in whichever test called this.
  auto document = acis::SatParser::parse(kSolidSat);
  EXPECT_TRUE(document.has_value());
  return acis::SabWriter::write(*document);
}

// Text as a DWG SAT block stores it: bytes from 33 to 126 swapped by 159 - c.
std::vector<std::uint8_t> stored_sat(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (const char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    // The reader swaps every byte from 33 up, while this swaps only 33 to 126; for the ASCII text
    // used here both agree, and the swap is its own inverse, since 159 - (159 - c) = c.
    out.push_back(c >= 33 && c <= 126 ? static_cast<std::uint8_t>(159 - c) : c);
  }
  return out;
}

Bits& append_bytes(Bits& bits, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) bits.byte(b);
  return bits;
}

DwgMergedReader reader_over(const Bits& bits, DwgVersion family, DxfVersion release) {
  // Each test reads from the start of the shared bytes with the family and release given here,
  // which can differ from the release passed to the reader functions.
  return DwgMergedReader::over_bytes(bits.shared(), family, release);
}

TEST(AcisData, SatBytesMapAndStopAtTheEndMarker) {
  // 53 becomes 106 and 33 becomes 126, while 32 and 10 are below 33 and stay as they are.
  EXPECT_EQ(sat_text_from_dwg_bytes({53, 33, 32, 10}), "j~ \n");
  // 200 becomes 215, which with 224 (becoming 191) is one UTF-8 character.
  EXPECT_EQ(sat_text_from_dwg_bytes({200, 224}), "\xD7\xBF\n");
  // The bytes 104 and 111 become 55 and 48, and the result gains a trailing newline even though
  // the input has none.
  EXPECT_EQ(sat_text_from_dwg_bytes({'h', 'o', 'o'}), "700\n");
  // The CRLF becomes LF, and everything from the end marker on is dropped.
  EXPECT_EQ(sat_text_from_dwg_bytes(stored_sat("a b\r\nEnd-of-ACIS-data\r\nrest")), "a b\n");
}

TEST(AcisData, ModelerDataBlockFailuresGoBackToTheLeadingBit) {
  std::vector<std::uint8_t> wrong_magic = solid_sab();
  wrong_magic[14] = 'f';  // "ACIS BinaryFilf"
  struct Case {
    const char* name;
    Bits bits;
  };
  Bits sat_zero;
  // Leading bit 1, BS 1 and a zero BL: SAT format with no block at all.
  sat_zero.b("1").b("01").byte(1).b("10");  // format 1, first block length 0
  Bits binary;
  binary.b("0").b("01").byte(2);
  append_bytes(binary, wrong_magic);
  Bits format_three;
  format_three.b("0").b("01").byte(3);
  // Each case is copied bit by bit behind three bits "101", so the block starts at bit 3, off a
  // byte boundary, and a failure must rewind exactly there.
  for (Case c : {Case{"zero first block", sat_zero}, Case{"wrong magic", binary},
                 Case{"format 3", format_three}}) {
    SCOPED_TRACE(c.name);
    Bits bits;
    bits.b("101");
    for (std::size_t k = 0; k < c.bits.size_in_bits(); ++k) {
      // Bits are taken most significant first from each byte of the case's bytes.
      bits.b(((c.bits.vector()[k / 8] >> (7 - k % 8)) & 1) != 0 ? "1" : "0");
    }
    DwgMergedReader r = reader_over(bits.pad(), DwgVersion::AC18, DxfVersion::AC1018);
    r.set_position_in_bits(3);
    EXPECT_FALSE(read_acis_modeler_data(r, false, 0));
    EXPECT_EQ(r.main().position_in_bits(), 3);
  }

  // Sound blocks: SAT text in two blocks, and SAB data that ends before the stream does.
  Bits text;
  const auto stored = stored_sat("ab\ncd\n");
  // Leading bit, BS 1 and two blocks of 3 stored bytes each, then a zero BL ending the blocks.
  text.b("0").b("01").byte(1).b("01").byte(3);
  append_bytes(text, {stored.begin(), stored.begin() + 3}).b("01").byte(3);
  append_bytes(text, {stored.begin() + 3, stored.end()}).b("10");
  DwgMergedReader rt = reader_over(text, DwgVersion::AC18, DxfVersion::AC1018);
  // Bounded by the whole stream, so both 3-byte blocks fit.
  const auto sat = read_acis_modeler_data(rt, true, static_cast<std::int64_t>(text.size_in_bits()));
  ASSERT_TRUE(sat);
  EXPECT_EQ(sat->sat, "ab\ncd\n");
  EXPECT_EQ(sat->modeler_format, kModelerFormatText);

  const std::vector<std::uint8_t> sab = solid_sab();
  Bits bytes;
  bytes.b("0").b("01").byte(2);
  // The two 0xEE bytes lie past the SAB data and must stay unread: 11 bits is the leading bit plus
  // the 10-bit BS.
  append_bytes(bytes, sab).byte(0xEE).byte(0xEE);
  DwgMergedReader rb = reader_over(bytes, DwgVersion::AC18, DxfVersion::AC1018);
  const auto block = read_acis_modeler_data(rb, false, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->sab, sab);
  EXPECT_TRUE(block->is_binary);
  EXPECT_EQ(rb.main().position_in_bits(), static_cast<std::int64_t>(11 + 8 * sab.size()));
}

TEST(AcisData, DataStoreAndEmptyFlagsFromAc1027) {
  // AC1032 with the data-store flag: no empty bit and no data; the wireframe flag comes first.
  Bits ds;
  // With the data-store flag set at AC1032 there is no empty bit and no payload, so the first bit
  // is the wireframe flag.
  ds.b("1").b("0").b("01").byte(5).b("0").b("10");  // wireframe, no point, 5 isolines, -, 0 sil.
  ds.b("1");                                          // trailing flag
  ds.b("10");                                         // material word dropped
  ds.b("0").b("10").b("10").b("10").bytes({1, 2, 3, 4, 5, 6, 7, 8}).b("10");  // extension
  DwgMergedReader r = reader_over(ds, DwgVersion::AC24, DxfVersion::AC1032);
  const DwgAcisData d = read_acis_entity(r, DwgVersion::AC24, DxfVersion::AC1032, true);
  // The expectation is that check_error reports a value once this stream has been read.
  EXPECT_TRUE(r.check_error().has_value());
  EXPECT_FALSE(d.empty);
  EXPECT_TRUE(d.binary);
  EXPECT_EQ(d.modeler_version, 2);
  EXPECT_TRUE(d.wireframe_present);
  EXPECT_EQ(d.isoline_count, 5);
  EXPECT_TRUE(d.trailing_empty_flag);
  EXPECT_EQ(d.extension_bytes[7], 8);
  // Every bit, through the final extension BL, must be consumed.
  EXPECT_EQ(r.main().position_in_bits(), static_cast<std::int64_t>(ds.size_in_bits()));

  // AC1027 without the flag: empty, and the first bit is the wireframe flag.
  Bits plain;
  // Wireframe 0 and then, at AC1027 outside embedded mode, no trailing bit: the material BL
  // (version 0) and the extension block follow directly.
  plain.b("0").b("10").b("0").b("10").b("10").b("10").bytes({0, 0, 0, 0, 0, 0, 0, 0}).b("10");
  DwgMergedReader rp = reader_over(plain, DwgVersion::AC24, DxfVersion::AC1027);
  const DwgAcisData e = read_acis_entity(rp, DwgVersion::AC24, DxfVersion::AC1027, false);
  EXPECT_TRUE(e.empty);
  EXPECT_FALSE(e.wireframe_present);
  EXPECT_EQ(e.modeler_version, 0);
  EXPECT_EQ(rp.main().position_in_bits(), static_cast<std::int64_t>(plain.size_in_bits()));
}

TEST(AcisData, SabThatFillsTheRecordEndsIt) {
  const std::vector<std::uint8_t> sab = solid_sab();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint16_t format;
    bool history;
  };
  for (const Case& c : {Case{"parses whole", sab, 2, false},
                        Case{"does not parse", {'n', 'o', 't', ' ', 's', 'a', 'b'}, 2, false},
                        Case{"history format 7", sab, 7, true}}) {
    SCOPED_TRACE(c.name);
    Bits bits;
    // Empty bit 0, leading bit 1 and the format as an 8-bit BS, then the bytes and padding at
    // AC1024 in the AC24 family.
    bits.b("0").b("1").b("01").byte(static_cast<std::uint8_t>(c.format));
    append_bytes(bits, c.bytes).pad();
    DwgMergedReader r = reader_over(bits, DwgVersion::AC24, DxfVersion::AC1024);
    const DwgAcisData d = c.history ? read_history_acis_data(r, DwgVersion::AC24, DxfVersion::AC1024)
                                    : read_acis_entity(r, DwgVersion::AC24, DxfVersion::AC1024, false);
    EXPECT_TRUE(r.check_error().has_value());
    EXPECT_EQ(d.sab_bytes, c.bytes);
    EXPECT_TRUE(d.binary);
    EXPECT_EQ(d.modeler_version, c.format);
    EXPECT_FALSE(d.wireframe_present);
    // 12 bits of header plus the bytes: whether or not the bytes parse, they fill the main data,
    // so the record ends before any padding is read.
    EXPECT_EQ(r.main().position_in_bits(), static_cast<std::int64_t>(12 + 8 * c.bytes.size()));
  }
}

// An embedded region of the AC1018 layout holding "ab\n" as SAT text, no display data and no
// second block, then `tail` (padding or more).
Bits embedded_region(std::string_view tail) {
  Bits bits;
  const auto stored = stored_sat("ab\r\n");
  // Empty 0, leading 1, format 1 and one BL block length of 4 for the stored "ab\r\n"; at AC1018
  // in the AC18 family there are no materials and no extension.
  bits.b("0").b("1").b("01").byte(1).b("01").byte(static_cast<std::uint8_t>(stored.size()));
  append_bytes(bits, stored).b("10");  // end of blocks
  bits.b("0").b("1");                  // no wireframe; trailing flag set, so no second block
  return bits.b(tail);
}

TEST(AcisData, EmbeddedDataMustEndAtItsBitCount) {
  const std::int64_t body = static_cast<std::int64_t>(embedded_region("").size_in_bits());
  struct Case {
    const char* name;
    std::string tail;
    std::int64_t count;
    bool accepted;
  };
  // Three zero pad bits pass, a set pad bit fails, eight leftover bits exceed the seven allowed,
  // and 64 extra bits reach past the bit limit.
  for (const Case& c : {Case{"exact", "", body, true}, Case{"000 pad", "000", body + 3, true},
                        Case{"010 pad", "010", body + 3, false},
                        Case{"8 bits early", "00000000", body + 8, false},
                        Case{"past the stream", "", body + 64, false}}) {
    SCOPED_TRACE(c.name);
    Bits bits = embedded_region(c.tail);
    DwgMergedReader r = reader_over(bits, DwgVersion::AC18, DxfVersion::AC1018);
    // The limit is the stream size, so the past-the-stream count is refused before anything is
    // read.
    r.main().set_bit_limit(static_cast<std::int64_t>(bits.size_in_bits()));
    const auto d = read_embedded_acis_data(r, DwgVersion::AC18, DxfVersion::AC1018, c.count);
    EXPECT_EQ(d.has_value(), c.accepted);
    if (d) {
      EXPECT_EQ(d->sat_text, "ab\n");
    }
  }

  // Format 3 is no embedded data.
  Bits three;
  // Empty 0, leading 1 and BS 3, which embedded mode refuses.
  three.b("0").b("1").b("01").byte(3).b("0").b("1");
  DwgMergedReader r3 = reader_over(three, DwgVersion::AC18, DxfVersion::AC1018);
  EXPECT_FALSE(read_embedded_acis_data(r3, DwgVersion::AC18, DxfVersion::AC1018,
                                       static_cast<std::int64_t>(three.size_in_bits())));
}

TEST(AcisData, WiresAndSilhouettesWithTheirGuardedCounts) {
  Bits bits;
  // The empty bit is 1, so no payload is read, yet the display data that follows is still parsed.
  bits.b("1").b("1").b("1").b("10").b("10").b("10");  // empty, wireframe, point (0, 0, 0)
  bits.b("01").byte(4);                                // 4 isolines
  bits.b("1").b("01").byte(1);                                      // one wire
  // Type byte 7, BL selection marker 9, a full BS colour of 300, a zero BL ACIS index, and a BL
  // point count of 1.
  bits.byte(7).b("01").byte(9).b("00").rs(300).b("10").b("01").byte(1);
  bits.b("10").b("10").b("01");                                     // point (0, 0, 1)
  bits.b("0");                                                      // no transform
  bits.b("01").byte(1);                                             // one silhouette
  // Viewport BL 3 (a BL before AC1027), then nine zero BD for the target, direction and up
  // vectors.
  bits.b("01").byte(3).b("10").b("10").b("10").b("10").b("10").b("10").b("10").b("10").b("10");
  bits.b("1").b("0");                                               // perspective, no wires
  bits.b("1");                                                      // trailing flag
  DwgMergedReader r = reader_over(bits, DwgVersion::AC18, DxfVersion::AC1018);
  const DwgAcisData d = read_acis_entity(r, DwgVersion::AC18, DxfVersion::AC1018, false);
  EXPECT_TRUE(r.check_error().has_value());
  EXPECT_TRUE(d.empty);
  EXPECT_TRUE(d.point_present);
  EXPECT_EQ(d.isoline_count, 4);
  ASSERT_EQ(d.wires.size(), 1u);
  EXPECT_EQ(d.wires[0].wire_type, 0);  // 7 is no wire type
  EXPECT_EQ(d.wires[0].selection_marker, 9);
  // 300 & 0xFF = 44.
  EXPECT_EQ(d.wires[0].color, Color::index(44));  // the low byte of 300
  EXPECT_EQ(d.wires[0].points, std::vector<Vector3>{Vector3(0, 0, 1)});
  ASSERT_EQ(d.silhouettes.size(), 1u);
  EXPECT_EQ(d.silhouettes[0].viewport_id, 3);
  EXPECT_TRUE(d.silhouettes[0].perspective);
  EXPECT_TRUE(d.trailing_empty_flag);

  // A wire count larger than the record: the count is refused and no wire is read.
  Bits huge;
  // Empty, wireframe, no point, zero isolines, wires present, then a full BL count of 0x7FFFFFFF
  // that the count check refuses.
  huge.b("1").b("1").b("0").b("10").b("1").b("00").rl(0x7FFFFFFF).pad();
  DwgMergedReader rh = reader_over(huge, DwgVersion::AC18, DxfVersion::AC1018);
  const DwgAcisData h = read_acis_entity(rh, DwgVersion::AC18, DxfVersion::AC1018, false);
  EXPECT_TRUE(h.wires.empty());
  EXPECT_NE(rh.main().error_message().find("Invalid DWG array count"), std::string::npos);
}

TEST(AcisData, ModelerVersionKeepsSixteenBitsAndItsSuccessor) {
  DwgAcisData in;
  // 0xFFFF is the largest 16-bit version, so the successor would wrap if it were kept in 16 bits.
  in.modeler_version = 0xFFFF;
  in.sat_text = "x\n";
  const AcisData a = acis_data_from(std::move(in), DxfVersion::AC1018);
  EXPECT_EQ(a.modeler_version, 0xFFFF);
  EXPECT_EQ(a.modeler_version_next, 0x10000u);
  EXPECT_EQ(a.modeler_format, kModelerFormatText);
  // Release AC1018 is before AC1027, so no trailer is kept.
  EXPECT_FALSE(a.trailer);
}

// ---- Surfaces

TEST(SurfaceRecords, MatrixIsStoredRowByRow) {
  Bits bits;
  for (int v = 1; v <= 16; ++v) bits.bd(v);
  DwgMergedReader r = reader_over(bits, DwgVersion::AC24, DxfVersion::AC1024);
  const Matrix4 m = read_surface_matrix(r);
  // The values read are placed transposed: the second value read, 2, lands at index 4.
  const std::array<double, 16> expected{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  EXPECT_EQ(m.m, expected);
}

TEST(SurfaceRecords, PlaneAndNurbsBeforeAc1027ReadOnlyDataAndIsolines) {
  for (std::uint32_t kind : {1u, 6u}) {
    SCOPED_TRACE(kind);
    Bits bits;
    // At AC1024 in the AC24 family the dropped BL comes after the trailing bit because
    // modeler_version is 0.
    bits.b("1").b("0").b("1").b("10");     // empty, no wireframe, trailing flag, material word
    bits.b("01").byte(6).b("01").byte(7);  // isolines
    bits.bytes({0xFF, 0xFF});
    DwgMergedReader r = reader_over(bits, DwgVersion::AC24, DxfVersion::AC1024);
    const DwgSurfaceData d = read_surface(r, DwgVersion::AC24, DxfVersion::AC1024, false, kind);
    EXPECT_EQ(d.u_isolines, 6);
    EXPECT_EQ(d.v_isolines, 7);
    // 25 bits = 5 bits of ACIS data plus two 10-bit BL isoline counts, and the 0xFF bytes stay
    // unread.
    EXPECT_EQ(r.main().position_in_bits(), 25);
  }
}

TEST(SurfaceRecords, SecondModelerBlockAfterAZeroTrailingBit) {
  // The AC1018 layout of a lofted surface saved by the CAD application: SAB data, no display
  // data, a trailing bit of 0 and a second SAB block; the isoline counts follow that block.
  const std::vector<std::uint8_t> sab = solid_sab();
  for (const bool second : {true, false}) {
    SCOPED_TRACE(second);
    Bits bits;
    // Empty 0, leading 0, BS 2 and the SAB bytes, then wireframe flag 0.
    bits.b("0").b("0").b("01").byte(2);
    append_bytes(bits, sab).b("0");
    if (second) {
      // Trailing bit 0, then the second block's leading bit 0 and BS 2.
      bits.b("0").b("0").b("01").byte(2);
      append_bytes(bits, sab);
    } else {
      // A set trailing bit means no second block, and it is kept as trailing_empty_flag.
      bits.b("1");
    }
    bits.b("01").byte(6).b("01").byte(7);
    const auto end = static_cast<std::int64_t>(bits.size_in_bits());
    DwgMergedReader r = reader_over(bits.pad(), DwgVersion::AC18, DxfVersion::AC1018);
    const DwgSurfaceData d = read_surface(r, DwgVersion::AC18, DxfVersion::AC1018, false, 1);
    EXPECT_TRUE(r.check_error().has_value());
    EXPECT_EQ(d.acis.sab_bytes, sab);
    ASSERT_EQ(d.acis.modeler_data.has_value(), second);
    if (second) {
      EXPECT_EQ(d.acis.modeler_data->sab, sab);
    }
    EXPECT_EQ(d.acis.trailing_empty_flag, !second);
    EXPECT_EQ(d.u_isolines, 6);
    EXPECT_EQ(d.v_isolines, 7);
    // The older family trims each SAB block to the parsed length, so reading stops right after the
    // isoline counts.
    EXPECT_EQ(r.main().position_in_bits(), end);
  }
}

// A matrix of sixteen zero BD.
Bits& zero_matrix(Bits& bits) {
  for (int k = 0; k < 16; ++k) bits.b("10");
  return bits;
}

TEST(SurfaceRecords, LoftedCountsAndProfileEntities) {
  // A cross-section count of 0xFFFF is refused; the guide count is still read.
  Bits loft;
  loft.b("1").b("0").b("1").b("10").b("10").b("10");  // ACIS data, isolines
  // After the matrix comes a full BS of 0xFFFF, read as -1 and refused, then a guide BL of 1 and
  // one 0 bit.
  zero_matrix(loft).b("00").rs(0xFFFF).b("01").byte(1).b("0");
  DwgMergedReader r = reader_over(loft.pad(), DwgVersion::AC24, DxfVersion::AC1024);
  const DwgSurfaceData d = read_surface(r, DwgVersion::AC24, DxfVersion::AC1024, false, 3);
  const auto* lofted = std::get_if<DwgLoftedSurfaceData>(&d.kind_data);
  ASSERT_NE(lofted, nullptr);
  EXPECT_TRUE(lofted->cross_sections.empty());
  EXPECT_TRUE(lofted->guides.empty());
  EXPECT_NE(r.main().error_message().find("Invalid DWG array count -1"), std::string::npos);

  // Type 15 with flag 1: empty ACIS data and nothing more. Type 16 whose block has format 3:
  // the position goes back to just after the flag.
  Bits fifteen;
  // BS 15 and flag 1: 11 bits in all, with nothing read after the flag.
  fifteen.b("01").byte(15).b("1");
  DwgMergedReader r15 = reader_over(fifteen, DwgVersion::AC24, DxfVersion::AC1024);
  const auto p15 = read_surface_entity(r15, DwgVersion::AC24, DxfVersion::AC1024);
  ASSERT_TRUE(p15);
  const auto* body15 = std::get_if<EmbeddedEntity::AcisBody>(&p15->value);
  ASSERT_NE(body15, nullptr);
  EXPECT_EQ(body15->type_code, 15u);
  EXPECT_TRUE(body15->acis.empty());
  EXPECT_EQ(r15.main().position_in_bits(), 11);

  Bits sixteen;
  // BS 16, flag 0, then a leading bit 0 and BS 3, which fails and rewinds to bit 11.
  sixteen.b("01").byte(16).b("0").b("0").b("01").byte(3).pad();
  DwgMergedReader r16 = reader_over(sixteen, DwgVersion::AC24, DxfVersion::AC1024);
  const auto p16 = read_surface_entity(r16, DwgVersion::AC24, DxfVersion::AC1024);
  ASSERT_TRUE(p16);
  EXPECT_TRUE(std::get<EmbeddedEntity::AcisBody>(p16->value).acis.empty());
  EXPECT_EQ(r16.main().position_in_bits(), 11);

  // Any other type code: an entity embedded as that many bits (a LINE of nine 0.0 / 1.0).
  Bits line;
  // Type code 19 as an 8-bit BS, a bit count of 18, then nine BD codes giving 1,0,0 / 0,0,0 /
  // 0,0,1.
  line.b("01").byte(19).b("01").byte(18).b("011010101010101001");
  DwgMergedReader rl = reader_over(line, DwgVersion::AC24, DxfVersion::AC1024);
  const auto pl = read_surface_entity(rl, DwgVersion::AC24, DxfVersion::AC1024);
  ASSERT_TRUE(pl);
  EXPECT_EQ(std::get<Line>(pl->value).start, Vector3(1, 0, 0));
  // 38 bits = two 10-bit BS values plus the 18 embedded bits.
  EXPECT_EQ(rl.main().position_in_bits(), 38);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
