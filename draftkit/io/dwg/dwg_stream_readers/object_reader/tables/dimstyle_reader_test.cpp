/*
 * Tests read_dimstyle by writing DIMSTYLE bodies by hand in its two orders, write_r14 for the
 * AC1012/AC1014 family and write_r2000 for AC1015 on, and reading them back through
 * object_round_trip. Values are chosen so every variable is distinct: reals count up from 10.0 or
 * 20.0 and shorts from 100, so a step read out of place shows up as a wrong number. Other tests
 * check that fields a release does not store keep the struct defaults, what those defaults are,
 * and that data cut short gives zeros and a message.
 */
#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::tables {
namespace {

using namespace dwg::test;  // NOLINT

// Up to AC18 this writes flag64 true, an xref index of 0 and dependent false; later releases get
// only the BS. The R14 test expects flag64 to read back true.
void write_name_and_flags(Body& b) {
  b.t("ISO-25");
  if (b.family() <= DwgVersion::AC18) {
    b.b(true).bs(0).b(false);
  } else {
    b.bs(0);
  }
}

// The AC1012/AC1014 order: bits, bytes, shorts, reals, texts, colours.
void write_r14(Body& b) {
  write_name_and_flags(b);
  // Eleven bits in kR14Steps order; only DIMTOL and DIMSAH are true.
  b.b(true).b(false).b(false).b(false).b(true).b(false).b(false).b(false).b(false).b(false).b(
      false);                                   // DIMTOL .. DIMSOXD (DIMTIH, DIMTOH written false)
  b.rc(3).rc(8);                                // DIMALTD, DIMZIN
  b.b(true).b(false);                           // DIMSD1, DIMSD2
  b.rc(0).rc(2).rc(5);                          // DIMTOLJ, DIMJUST, DIMFIT
  b.b(true);                                    // DIMUPT
  b.rc(1).rc(2).rc(3).rc(4);                    // DIMTZIN, DIMALTZ, DIMALTTZ, DIMTAD
  b.bs(6).bs(1).bs(2).bs(3).bs(4).bs(5);        // DIMUNIT .. DIMALTTD
  // Seventeen reals 10 to 26, so DIMSCALE reads 10.0 and DIMGAP, the seventeenth, reads 26.0.
  for (int k = 0; k < 17; ++k) b.bd(10.0 + k);  // DIMSCALE .. DIMGAP
  b.t("<> mm").t("[]").t("ARCHTICK").t("DOT").t("OPEN");
  // Three colours by index 1, 2 and 3; DIMCLRT reads back as Color::index(3).
  b.cmc(1, 0).cmc(2, 0).cmc(3, 0);
  // The dropped bit, then the xref block and DIMTXSTY handles. The R14 family has no arrow
  // handles.
  b.b(false).h(0xB1).h(0xB2);
}

// The AC1015-and-later order with the AC1021 and AC1024 insertions.
void write_r2000(Body& b) {
  const DwgVersion f = b.family();
  write_name_and_flags(b);
  b.t("<>").t("");
  // Nine reals 10 to 18, so DIMTM reads 18.0.
  for (int k = 0; k < 9; ++k) b.bd(10.0 + k);  // DIMSCALE .. DIMTM
  // The AC21 insertions: DIMFXL 1.5, DIMJOGANG 0.7, DIMTFILL 2 and DIMTFILLCLR with index 4.
  if (f >= DwgVersion::AC21) b.bd(1.5).bd(0.7).bs(2).cmc(4, 0xC3000004);
  b.b(false).b(false).b(true).b(false).b(false).b(true);  // DIMTOL .. DIMSE2 (DIMTOH false)
  // DIMTAD is 300, which no byte can hold, so reading it back shows the BS form is used.
  b.bs(300).bs(8).bs(3);                                  // DIMTAD, DIMZIN, DIMAZIN
  if (f >= DwgVersion::AC21) b.bs(1);                     // DIMARCSYM
  // Nine reals 20 to 28, so DIMTXT reads 20.0 and DIMALTRND reads 28.0.
  for (int k = 0; k < 9; ++k) b.bd(20.0 + k);             // DIMTXT .. DIMALTRND
  b.b(true).bs(3).b(true).b(false).b(true).b(false);      // DIMALT .. DIMSOXD
  b.cmc(1, 0xC3000001).cmc(2, 0xC3000002).cmc(3, 0xC3000003);
  // Shorts 100 to 110 in table order: DIMADEC 100, DIMLUNIT 107, DIMDSEP 108, DIMTMOVE 109,
  // DIMJUST 110.
  for (int k = 0; k < 11; ++k) b.bs(static_cast<std::uint16_t>(100 + k));  // DIMADEC .. DIMJUST
  b.b(false).b(true);                                                      // DIMSD1, DIMSD2
  b.bs(0).bs(1).bs(2).bs(3);                                               // DIMTOLJ .. DIMALTTZ
  b.b(true).bs(1);                                                         // DIMUPT, DIMATFIT
  // DIMFXLON, present only from AC21.
  if (f >= DwgVersion::AC21) b.b(true);
  // The AC24 insertions: DIMTXTDIRECTION, DIMALTMZF, DIMALTMZS, DIMMZF and DIMMZS.
  if (f >= DwgVersion::AC24) b.b(true).bd(0.01).t("c").bd(0.1).t("m");
  // -2 goes through uint16_t as 0xFFFE and must read back as -2.
  b.bs(13).bs(static_cast<std::uint16_t>(-2));  // DIMLWD, DIMLWE
  // The dropped bit, the xref block and DIMTXSTY, then the four arrow handles with 0 for DIMLDRBLK
  // and DIMBLK1.
  b.b(false).h(0xB1).h(0xB2).h(0).h(0xB4).h(0).h(0xB6);
  // DIMLTYPE, DIMLTEX1 and DIMLTEX2, written only from AC21.
  if (f >= DwgVersion::AC21) b.h(0xB7).h(0xB8).h(0xB9);
}

// AC12 is the only family that gets the R14 writer; every other release is written in the AC1015
// order.
DwgDimStyleData read_back(Release rel) {
  return object_round_trip(
      rel, kTypeDimstyle,
      rel.family == DwgVersion::AC12 ? BodyWriter(write_r14) : BodyWriter(write_r2000),
      [&](DwgMergedReader& r) { return read_dimstyle(r, rel.family); });
}

// Besides the stored values, this test checks that variables and handles the R14 order lacks are
// left at their defaults or empty.
TEST(DimStyleReader, R14OrderKeepsLaterDefaults) {
  const DwgDimStyleData d = read_back(kAc1014);
  EXPECT_EQ(d.name, "ISO-25");
  EXPECT_TRUE(d.flags.flag64);
  EXPECT_TRUE(d.dimtol);
  EXPECT_FALSE(d.dimtih);
  EXPECT_TRUE(d.dimse1);
  EXPECT_EQ(d.dimaltd, 3);
  EXPECT_EQ(d.dimzin, 8);
  EXPECT_TRUE(d.dimsd1);
  EXPECT_EQ(d.dimjust, 2);
  EXPECT_EQ(d.dimfit, 5);
  EXPECT_TRUE(d.dimupt);
  EXPECT_EQ(d.dimtad, 4);
  EXPECT_EQ(d.dimunit, 6);
  EXPECT_EQ(d.dimalttd, 5);
  EXPECT_EQ(d.dimscale, 10.0);
  EXPECT_EQ(d.dimgap, 26.0);
  EXPECT_EQ(d.dimpost, "<> mm");
  EXPECT_EQ(d.dimblk_name, "ARCHTICK");
  EXPECT_EQ(d.dimblk2_name, "OPEN");
  EXPECT_EQ(d.dimclrt, Color::index(3));
  EXPECT_EQ(d.xref_block, Handle(0xB1));
  EXPECT_EQ(d.dimtxsty, Handle(0xB2));
  // Not stored by this release.
  EXPECT_EQ(d.dimatfit, 3);
  EXPECT_EQ(d.dimlunit, 2);
  EXPECT_EQ(d.dimdsep, 46);
  EXPECT_EQ(d.dimazin, 0);
  EXPECT_EQ(d.dimaltrnd, 0.0);
  EXPECT_FALSE(d.dimldrblk.has_value());
  EXPECT_FALSE(d.dimblk.has_value());
  EXPECT_FALSE(d.dimblk2.has_value());
}

TEST(DimStyleReader, R2000OrderPerRelease) {
  for (const Release rel : {kAc1015, kAc1018, kAc1021, kAc1024, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    const DwgDimStyleData d = read_back(rel);
    const bool r2007 = rel.family >= DwgVersion::AC21;
    const bool r2010 = rel.family >= DwgVersion::AC24;
    EXPECT_EQ(d.dimpost, "<>");
    EXPECT_EQ(d.dimtm, 18.0);
    EXPECT_EQ(d.dimtad, 300);  // a bit short from AC1015
    EXPECT_EQ(d.dimazin, 3);
    EXPECT_FALSE(d.dimtoh);
    EXPECT_TRUE(d.dimse2);
    EXPECT_EQ(d.dimtxt, 20.0);
    EXPECT_EQ(d.dimaltrnd, 28.0);
    EXPECT_EQ(d.dimaltd, 3);
    EXPECT_EQ(d.dimclrd, Color::index(1));
    EXPECT_EQ(d.dimadec, 100);
    EXPECT_EQ(d.dimdsep, 108);
    EXPECT_EQ(d.dimjust, 110);
    EXPECT_TRUE(d.dimsd2);
    EXPECT_EQ(d.dimalttz, 3);
    EXPECT_TRUE(d.dimupt);
    EXPECT_EQ(d.dimatfit, 1);
    EXPECT_EQ(d.dimlwd, 13);
    EXPECT_EQ(d.dimlwe, -2);
    // AC1012/AC1014-only variables keep their defaults, the arrow names stay empty.
    EXPECT_EQ(d.dimfit, 0);
    EXPECT_EQ(d.dimunit, 2);
    EXPECT_EQ(d.dimblk_name, "");
    // The four arrow handles are present even when 0.
    EXPECT_EQ(d.dimldrblk, Handle(0));
    EXPECT_EQ(d.dimblk, Handle(0xB4));
    EXPECT_EQ(d.dimblk1, Handle(0));
    EXPECT_EQ(d.dimblk2, Handle(0xB6));
    // AC1021 insertions.
    EXPECT_EQ(d.dimfxl, r2007 ? 1.5 : 0.0);
    EXPECT_EQ(d.dimjogang, r2007 ? 0.7 : 0.0);
    EXPECT_EQ(d.dimtfill, r2007 ? 2 : 0);
    // Before AC21 DIMTFILLCLR is never read, so it stays at its by-block default.
    EXPECT_EQ(d.dimtfillclr, r2007 ? Color::index(4) : Color::by_block());
    EXPECT_EQ(d.dimarcsym, r2007 ? 1 : 0);
    EXPECT_EQ(d.dimfxlon, r2007);
    EXPECT_EQ(d.dimltype, Handle(r2007 ? 0xB7 : 0));
    EXPECT_EQ(d.dimltex2, Handle(r2007 ? 0xB9 : 0));
    // AC1024 insertions.
    EXPECT_EQ(d.dimtxtdirection, r2010);
    EXPECT_EQ(d.dimaltmzf, r2010 ? 0.01 : 0.0);
    EXPECT_EQ(d.dimaltmzs, r2010 ? "c" : "");
    EXPECT_EQ(d.dimmzf, r2010 ? 0.1 : 0.0);
    EXPECT_EQ(d.dimmzs, r2010 ? "m" : "");
  }
}

// Checks the DwgDimStyleData defaults that the other tests rely on for fields a release does not
// store.
TEST(DimStyleReader, Defaults) {
  const DwgDimStyleData d;
  EXPECT_TRUE(d.dimtih);
  EXPECT_TRUE(d.dimtoh);
  EXPECT_FALSE(d.dimtol || d.dimlim || d.dimse1 || d.dimse2 || d.dimalt || d.dimtofl || d.dimsah ||
               d.dimtix || d.dimsoxd || d.dimsd1 || d.dimsd2 || d.dimupt || d.dimfxlon ||
               d.dimtxtdirection);
  EXPECT_EQ(d.dimclrd, Color::by_block());
  EXPECT_EQ(d.dimaltf, 25.4);
  EXPECT_EQ(d.dimtolj, 1);
}

// On AC1015 only the first two of the nine reals after DIMAZIN are written. Every later step is
// still run against the empty stream. Each of those reads returns zero, and run assigns it, which
// overwrites the defaults.
TEST(DimStyleReader, CutInsideSecondRealsZeroesTheRest) {
  const auto [d, message] = object_read_with_message(
      kAc1015, kTypeDimstyle,
      [](Body& b) {
        write_name_and_flags(b);
        b.t("").t("");
        for (int k = 0; k < 9; ++k) b.bd(1.0);
        b.b(false).b(false).b(true).b(true).b(false).b(false).bs(1).bs(0).bs(0);
        b.bd(2.5).bd(0.5);  // DIMTXT, DIMCEN; the data ends here
      },
      [](DwgMergedReader& r) { return read_dimstyle(r, DwgVersion::AC15); });
  EXPECT_NE(message, "(sound)");
  EXPECT_EQ(d.dimtxt, 2.5);
  EXPECT_EQ(d.dimcen, 0.5);
  // Reached but not there: zeros, not defaults.
  EXPECT_EQ(d.dimaltf, 0.0);
  EXPECT_EQ(d.dimtfac, 0.0);
  EXPECT_EQ(d.dimdec, 0);
  EXPECT_EQ(d.dimatfit, 0);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::tables
