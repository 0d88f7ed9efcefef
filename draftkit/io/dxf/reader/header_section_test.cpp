/*
 * Tests read_header_section by turning code/value pairs into DXF text and then checking the
 * header, the release and whatever pairs are left in the stream. Each case runs through
 * read_header, which reads one section and then drains the stream, so a test can see exactly where
 * the section stopped. The cases cover several rules. How the order of $ACADVER and $DWGCODEPAGE
 * decides the decoding of later text. The value rules of each variable kind. Point values with
 * missing components. How the section ends: on ENDSEC, at the end of the input, or on a stream
 * error.
 */
#include "draftkit/io/dxf/reader/header_section.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;

// Release starts at AC1032, so a case that never reaches a valid $ACADVER can check that the value
// was left alone.
struct HeaderRead {
  HeaderVariables header;
  DxfVersion release = DxfVersion::AC1032;
  std::vector<std::pair<int, std::string>> rest;  // the pairs left after the section
};

// Expects the section read to succeed, then collects every pair after it into `rest` until the
// stream fails or runs out.
HeaderRead read_header(const Pairs& pairs) {
  XDataRecorder stream(DxfTextReader(dxf_text(pairs)));
  HeaderRead out;
  const auto read = read_header_section(stream, out.header, out.release);
  // The ternary calls error() only when the read failed, since calling it on a success is not
  // allowed.
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message());
  for (;;) {
    auto pair = stream.read_pair();
    // `!pair` is a stream failure and `!*pair` is the end of the input; either one stops the
    // drain.
    if (!pair || !*pair) break;
    out.rest.emplace_back((*pair)->raw_code(), std::string((*pair)->text()));
  }
  return out;
}

// Every case sets a release and a code page in some order, then reads $PROJECTNAME. The expected
// result shows which encoding was active by the time that variable was read.
TEST(HeaderSection, CodePageDecidesTheEncodingByRelease) {
  struct Case {
    const char* name;
    Pairs pairs;
    const char* project;  // $PROJECTNAME read after the release and code page, as UTF-8
  };
  const Case cases[] = {
      {"release then code page", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}, "\xD0\x90"},
      {"code page then release",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1250"}, {9, "$ACADVER"}, {1, "AC1018"}},
       "\xC5\x94"},
      {"unknown release applies the code page seen",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {9, "$ACADVER"}, {1, "AC1033"}},
       "\xD0\x90"},
      {"AC1021 on decodes UTF-8", {{9, "$ACADVER"}, {1, "AC1024"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs pairs = c.pairs;
    pairs.push_back({9, "$PROJECTNAME"});
    // Legacy-encoding cases get a one-byte value that decodes through the chosen code page. The
    // UTF-8 case gets a two-byte UTF-8 sequence that must come through unchanged.
    pairs.push_back({1, c.project != nullptr ? "\xC0" : "\xD0\x96"});
    pairs.push_back({0, "ENDSEC"});
    const HeaderRead read = read_header(pairs);
    EXPECT_EQ(read.header.PROJECTNAME, c.project != nullptr ? c.project : "\xD0\x96");
    // Every case sets a code page other than ANSI_1252, so the stored code page must not equal it.
    EXPECT_NE(read.header.DWGCODEPAGE, "ANSI_1252");
  }
  EXPECT_EQ(read_header({{9, "$ACADVER"}, {1, "AC1015"}}).release, DxfVersion::AC1015);
  // An unrecognised release name gives Unknown rather than failing the section.
  EXPECT_EQ(read_header({{9, "$ACADVER"}, {1, "AC1033"}}).release, DxfVersion::Unknown);
  // "AD1018" still gives AC1018, so the release is picked without checking the two leading letters
  // exactly.
  EXPECT_EQ(read_header({{9, "$ACADVER"}, {1, "AD1018"}}).release, DxfVersion::AC1018);
}

// The same byte is read under $PROJECTNAME before $ACADVER and under $MENU after it. Only the
// second is decoded through the stored windows-1251 code page.
TEST(HeaderSection, CodePageBeforeTheReleaseWaitsForIt) {
  // The new document's release is AC1032, so a code page read first is only stored.
  const HeaderRead read = read_header({{9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {9, "$PROJECTNAME"}, {1, "\xC0"},
                                       {9, "$ACADVER"}, {1, "AC1015"}, {9, "$MENU"}, {1, "\xC0"}});
  EXPECT_EQ(read.header.PROJECTNAME, "\xC3\x80");  // not yet windows-1251: read as Latin-1
  // Once AC1015 is read, the code page seen earlier takes effect, so $MENU's byte is decoded
  // through it.
  EXPECT_EQ(read.header.MENU, "\xD0\x90");
  EXPECT_EQ(read.header.DWGCODEPAGE, "ANSI_1251");
}

TEST(HeaderSection, ValueRulesPerKind) {
  struct Case {
    const char* name;
    Pairs pairs;
    // The predicate sees the whole header, so one case can check several fields, for example
    // DIMASO together with DIMSHO.
    bool (*check)(const HeaderVariables&);
  };
  // Out-of-range LUNITS stays 2. A code-290 pair still sets LUNITS. Only 1 makes DIMASO true. A
  // code-40 pair does not set the DIMSHO flag. SKPOLY clamps to 0..2. DIMDSEP keeps the low byte
  // (300 is 0x12C, which gives 0x2C, that is 44). ANGBASE 90 is stored as π/2. SKTOLERANCE keeps
  // 0.5 on nan and otherwise clamps to 0..1. HANDSEED "-1", an empty value and " 1F" all leave 1,
  // while a 17-digit value with a leading zero still fits 64 bits.
  const Case cases[] = {
      {"LUNITS out of range", {{9, "$LUNITS"}, {70, "70000"}}, [](const HeaderVariables& h) { return h.LUNITS == 2; }},
      {"LUNITS from a flag code", {{9, "$LUNITS"}, {290, "1"}}, [](const HeaderVariables& h) { return h.LUNITS == 1; }},
      {"DIMASO 2 is false", {{9, "$DIMASO"}, {70, "2"}}, [](const HeaderVariables& h) { return !h.DIMASO; }},
      {"DIMASO 1 is true", {{9, "$DIMASO"}, {70, "1"}, {9, "$DIMSHO"}, {40, "1.0"}},
       [](const HeaderVariables& h) { return h.DIMASO && !h.DIMSHO; }},
      {"SKPOLY below", {{9, "$SKPOLY"}, {70, "-3"}}, [](const HeaderVariables& h) { return h.SKPOLY == 0; }},
      {"SKPOLY above", {{9, "$SKPOLY"}, {70, "9"}}, [](const HeaderVariables& h) { return h.SKPOLY == 2; }},
      {"DIMDSEP 44", {{9, "$DIMDSEP"}, {70, "44"}}, [](const HeaderVariables& h) { return h.DIMDSEP == U','; }},
      {"DIMDSEP 300 low byte", {{9, "$DIMDSEP"}, {70, "300"}}, [](const HeaderVariables& h) { return h.DIMDSEP == U','; }},
      {"ANGBASE degrees", {{9, "$ANGBASE"}, {50, "90"}},
       [](const HeaderVariables& h) { return std::abs(h.ANGBASE - std::numbers::pi / 2) < 1e-15; }},
      {"SKTOLERANCE nan", {{9, "$SKTOLERANCE"}, {40, "nan"}},
       [](const HeaderVariables& h) { return h.SKTOLERANCE == 0.5; }},
      {"SKTOLERANCE clamps up", {{9, "$SKTOLERANCE"}, {40, "2"}},
       [](const HeaderVariables& h) { return h.SKTOLERANCE == 1.0; }},
      {"SKTOLERANCE clamps down", {{9, "$SKTOLERANCE"}, {40, "-1"}},
       [](const HeaderVariables& h) { return h.SKTOLERANCE == 0.0; }},
      {"HANDSEED plus", {{9, "$HANDSEED"}, {5, "+1F"}}, [](const HeaderVariables& h) { return h.HANDSEED.value == 0x1F; }},
      {"HANDSEED minus", {{9, "$HANDSEED"}, {5, "-1"}}, [](const HeaderVariables& h) { return h.HANDSEED.value == 1; }},
      {"HANDSEED empty", {{9, "$HANDSEED"}, {5, ""}}, [](const HeaderVariables& h) { return h.HANDSEED.value == 1; }},
      {"HANDSEED blank", {{9, "$HANDSEED"}, {5, " 1F"}}, [](const HeaderVariables& h) { return h.HANDSEED.value == 1; }},
      {"HANDSEED 17 digits", {{9, "$HANDSEED"}, {5, "0FFFFFFFFFFFFFFFF"}},
       [](const HeaderVariables& h) { return h.HANDSEED.value == 0xFFFFFFFFFFFFFFFFu; }},
      {"INSUNITS", {{9, "$INSUNITS"}, {70, "1"}}, [](const HeaderVariables& h) { return h.INSUNITS == 1; }},
      {"LTSCALE", {{9, "$LTSCALE"}, {40, "2.5"}}, [](const HeaderVariables& h) { return h.LTSCALE == 2.5; }},
      {"CECOLOR", {{9, "$CECOLOR"}, {62, "5"}}, [](const HeaderVariables& h) { return h.CECOLOR == Color::index(5); }},
      {"DIMFIT and DIMATFIT share a field", {{9, "$DIMATFIT"}, {70, "1"}, {9, "$DIMFIT"}, {70, "2"}},
       [](const HeaderVariables& h) { return h.DIMFIT == 2; }},
      {"OSMODE 32-bit", {{9, "$OSMODE"}, {70, "4133"}}, [](const HeaderVariables& h) { return h.OSMODE == 4133; }},
      {"lower-case name is skipped", {{9, "$ltscale"}, {40, "3.0"}},
       [](const HeaderVariables& h) { return h.LTSCALE == 1.0; }},
      {"flag kind from an integer", {{9, "$XEDIT"}, {70, "1"}}, [](const HeaderVariables& h) { return !h.XEDIT; }},
      {"text", {{9, "$CLAYER"}, {8, " Walls "}}, [](const HeaderVariables& h) { return h.CLAYER == " Walls "; }},
  };
  // No case ends with ENDSEC, so each section ends at the end of the input, which read_header
  // still expects to be success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.check(read_header(c.pairs).header));
  }
}

// One section mixes an unknown variable, points missing their Z or all values, and a point cut
// short by the next name.
TEST(HeaderSection, PointsAndSkippedVariables) {
  const HeaderRead read = read_header({
      {9, "$UNKNOWNVAR"}, {10, "1"}, {20, "2"}, {30, "3"},   // skipped whole
      {9, "$EXTMIN"}, {10, "4"}, {20, "5"},                   // Z keeps its value
      {9, "$EXTMAX"}, {10, "6"}, {20, "7"}, {30, "8"},
      {9, "$INSBASE"},                                        // no value at all
      {9, "$LIMMIN"}, {10, "9"},                              // one value, then the next name
      {9, "$LIMMAX"}, {10, "11"}, {20, "12"},
      {0, "ENDSEC"}, {0, "SECTION"},
  });
  EXPECT_EQ(read.header.EXTMIN.x, 4.0);
  EXPECT_EQ(read.header.EXTMIN.y, 5.0);
  // $EXTMIN gave only X and Y, so Z is still 1e20.
  EXPECT_EQ(read.header.EXTMIN.z, 1e20);
  EXPECT_EQ(read.header.EXTMAX.z, 8.0);
  // $INSBASE is directly followed by a code-9 pair, so it reads no value and X stays 0.
  EXPECT_EQ(read.header.INSBASE.x, 0.0);
  EXPECT_EQ(read.header.LIMMIN.x, 9.0);
  // A code-9 pair is never a value: $LIMMAX is read as its own variable.
  EXPECT_EQ(read.header.LIMMAX.x, 11.0);
  EXPECT_EQ(read.header.LIMMAX.y, 12.0);
  // The reader consumes ENDSEC and nothing after it; the next SECTION pair is left for whoever
  // reads on.
  EXPECT_EQ(read.rest, (Pairs{{0, "SECTION"}}));
}

TEST(HeaderSection, AValueNeverSwallowsTheSectionEnd) {
  // "$ACADVER" directly followed by the section end keeps the release and ends the section there.
  const HeaderRead read = read_header({{9, "$ACADVER"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"}});
  // The release stays at the preset AC1032 because ENDSEC is given back instead of being read as
  // $ACADVER's value.
  EXPECT_EQ(read.release, DxfVersion::AC1032);
  EXPECT_EQ(read.rest, (Pairs{{0, "SECTION"}, {2, "TABLES"}}));
  // A misplaced (0, EOF) and stray value pairs are dropped; the end of the input is success.
  const HeaderRead eof = read_header({{9, "$LTSCALE"}, {40, "3"}, {40, "4"}, {0, "EOF"}, {9, "$TEXTSIZE"}, {40, "5"}});
  // The second code-40 value has no name before it, so it is dropped and LTSCALE keeps the first
  // value.
  EXPECT_EQ(eof.header.LTSCALE, 3.0);
  // Reading goes on past the misplaced (0, EOF), so $TEXTSIZE after it is still set.
  EXPECT_EQ(eof.header.TEXTSIZE, 5.0);
}

TEST(HeaderSection, StreamErrorsAreReturned) {
  // "xx" is not a valid group code, so the stream fails on the pair after LTSCALE's value.
  XDataRecorder stream(DxfTextReader("9\n$LTSCALE\n40\n2.0\nxx\nvalue\n"));
  HeaderVariables header;
  DxfVersion release = DxfVersion::AC1032;
  const auto read = read_header_section(stream, header, release);
  ASSERT_FALSE(read.has_value());
  // Values read before the failure stay in the header; the error does not undo them.
  EXPECT_EQ(header.LTSCALE, 2.0);
}

}  // namespace
}  // namespace draftkit::dxf
