/*
 * Checks the header-section reader against a layout the test writes out on its own. kRows lists
 * each release's fields, write_header turns them into bits with Values supplying the named numbers
 * and texts, and the tests read the result back. Before AC1021 everything goes into one stream.
 * From AC1021 texts go to a string stream and most handles go to a handle stream, all joined
 * behind a leading RL. The tests compare read_header_fields on a bare SectionReader with
 * read_header_section_data on the framed bytes, then probe the flags word, the optional plot-style
 * handle, named colours, frame errors and cut or damaged data.
 */
#include "draftkit/io/dwg/dwg_stream_readers/header_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/section_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bits;
using test::kHeaderSentinel;
using V = DxfVersion;

// The published header layout, row by row, written out again for the tests in the form of the
// format's documentation: the releases of each row and its codes, a name after a colon where the
// test gives the value. "H*" is a handle of the main stream.
struct Row {
  // Selects the releases that carry the row; write_header leaves the row out when it returns
  // false.
  std::function<bool(V)> when;
  // Space-separated tokens "CODE" or "CODE:NAME"; the name keys Values and is otherwise only a
  // label.
  const char* codes;
};
// Release filters built on the ordering of DxfVersion; r13_14 takes both AC1012 and AC1014 here,
// and before2004 stops just under AC1018.
const auto all = [](V) { return true; };
const auto r13_14 = [](V v) { return v <= V::AC1014; };
const auto before2004 = [](V v) { return v < V::AC1018; };
const auto r2000 = [](V v) { return v >= V::AC1015; };
const auto r2004 = [](V v) { return v >= V::AC1018; };
const auto r2007 = [](V v) { return v >= V::AC1021; };
const auto r2010 = [](V v) { return v >= V::AC1024; };
const auto r2013 = [](V v) { return v >= V::AC1027; };

// The reader consumes fields strictly in this order, so moving a row shifts every later field.
// Some names sit in several rows under disjoint filters, such as DIMTXSTY, whose handle lies in
// different places for R13/R14, for AC1015 and AC1018, and from AC1021.
const std::vector<Row> kRows = {
    {r2013, "BLL:REQUIREDVERSIONS"},
    {all, "BD BD BD BD TV TV TV TV BL BL"},
    {r13_14, "BS"},
    {before2004, "H:CURRENT_VIEWPORT"},
    {all, "B:DIMASO B:DIMSHO"},
    {r13_14, "B"},
    {all, "B B:ORTHOMODE B B B B B:LIMCHECK"},
    {r13_14, "B:BLIPMODE"},
    {r2004, "B"},
    {all, "B B B:ANGDIR B"},
    {r13_14, "B B:ATTDIA"},
    {all, "B:MIRRTEXT B"},
    {r13_14, "B"},
    {all, "B:TILEMODE B B"},
    {r13_14, "B:DELOBJ"},
    {all, "B"},
    {all, "B"},
    {all, "BS:PROXYGRAPHICS"},
    {r13_14, "BS:DRAGMODE"},
    {all, "BS BS:LUNITS BS BS BS:AUPREC"},
    {r13_14, "BS:OSMODE"},
    {all, "BS"},
    {r13_14, "BS"},
    {all, "BS:PDMODE"},
    {r13_14, "BS"},
    {r2004, "BL BL BL"},
    {all, "BS:USERI1 BS BS BS BS BS BS BS BS BS BS BS BS BS:SHADEDIF"},
    {all, "BS"},
    {all, "BS BS:ISOLINES BS BS:TEXTQLTY"},
    {all, "BD:LTSCALE BD:TEXTSIZE BD BD BD BD BD BD BD BD BD BD BD BD:USERR5 BD BD BD BD BD BD "
          "BD:CELTSCALE"},
    {all, "TV:MENU"},
    {all, "DATE:TDCREATE"},
    {all, "DATE:TDUPDATE"},
    {r2004, "BL BL BL"},
    {all, "DATE:TDINDWG DATE"},
    {all, "CMC:CECOLOR"},
    {all, "H*:HANDSEED"},
    {all, "H:CLAYER H H:CELTYPE"},
    {r2007, "H:CMATERIAL"},
    {all, "H H:CMLSTYLE"},
    {r2000, "BD:PSVPSCALE"},
    {all, "3BD 3BD 3BD:PEXTMAX 2RD 2RD:PLIMMAX BD 3BD 3BD 3BD"},
    {all, "H"},
    {r2000, "H BS"},
    {r2000, "H 3BD 3BD 3BD 3BD 3BD 3BD"},
    {all, "3BD:INSBASE 3BD 3BD:EXTMAX 2RD 2RD:LIMMAX BD:ELEVATION 3BD 3BD 3BD:UCSYDIR"},
    {all, "H"},
    {r2000, "H:UCSORTHOREF BS"},
    {r2000, "H 3BD 3BD 3BD 3BD 3BD 3BD"},
    {r2000, "TV:DIMPOST TV"},
    {r13_14, "B:DIMTOL B B B B B B B B B B:DIMSOXD RC:DIMALTD RC B B RC RC RC:DIMFIT B RC RC RC "
             "RC:DIMTAD"},
    {r13_14, "BS"},
    {r13_14, "BS:DIMAUNIT BS BS BS BS H:DIMTXSTY"},
    {all, "BD:DIMSCALE BD BD BD BD BD BD BD BD:DIMTM"},
    {r2007, "BD BD BS CMC"},
    {r2000, "B:DIMTOL B B B B B BS:DIMTAD BS BS:DIMAZIN"},
    {r2007, "BS"},
    {all, "BD:DIMTXT BD BD BD BD BD BD BD:DIMGAP"},
    {r13_14, "TV:DIMPOST TV TV:DIMBLK TV TV"},
    {r2000, "BD B BS:DIMALTD B B B B:DIMSOXD"},
    {all, "CMC:DIMCLRD CMC CMC"},
    {r2000, "BS BS BS BS BS BS:DIMAUNIT BS BS:DIMLUNIT"},
    {r2000, "BS:DIMDSEP"},
    {r2000, "BS BS B B BS BS BS BS B BS:DIMFIT"},
    {[](V v) { return v == V::AC1015 || v == V::AC1018; }, "H:DIMTXSTY"},
    {[](V v) { return v == V::AC1015 || v == V::AC1018; }, "H H H H"},
    {r2007, "B"},
    {r2010, "B BD TV BD TV"},
    {r2007, "H:DIMTXSTY"},
    {r2007, "H H H H"},
    {r2007, "H H H:DIMLTEX2"},
    {r2000, "BS BS:DIMLWE"},
    {all, "H:BLOCK_CONTROL H:LAYER_CONTROL H H H H H H H:DIMSTYLE_CONTROL"},
    {[](V v) { return v <= V::AC1015; }, "H:VX_CONTROL"},
    {all, "H H H:NAMED_OBJECTS"},
    {r2000, "BS BS"},
    {r2000, "TV TV:STYLESHEET H:LAYOUTS H H"},
    {r2004, "H H:COLORS"},
    {r2007, "H:VISUALSTYLES"},
    {r2013, "H"},
    {r2000, "BL:FLAGS"},
    {r2000, "BS:INSUNITS BS:CEPSNTYPE"},
    {[](V v) { return v >= V::AC1015; }, "CPSNID"},
    {r2000, "TV TV:VERSIONGUID"},
    {r2004, "RC:SORTENTS RC RC RC RC RC:HALOGAP BS BS RC RC TV:PROJECTNAME"},
    {all, "H:PAPER_SPACE H:MODEL_SPACE H H H:CONTINUOUS"},
    {r2007, "B:CAMERADISPLAY"},
    {r2007, "BL BL BD"},
    {r2007, "BD BD:STEPSIZE"},
    {r2007, "BD"},
    {r2007, "BD:LENSLENGTH BD"},
    {r2007, "RC:SOLIDHIST RC:SHOWHIST"},
    {r2007, "BD BD"},
    {r2007, "BD BD BD BD BS RC BD:LATITUDE BD BD BL:TIMEZONE"},
    {r2007, "RC RC"},
    {r2007, "RC RC:DGNFRAME"},
    {r2007, "B CMC H H H RC"},
    {r2007, "BD:SHADOWPLANELOCATION"},
    {[](V v) { return v >= V::AC1014; }, "BS BS BS BS"},
    {r2004, "BL BL B"},
};

// Numbers and texts for the named fields; unnamed fields get 0 or an empty text.
struct Values {
  // Keyed by the names in kRows; also holds switches such as CECOLOR_NAMES that steer write_header
  // without being a field.
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
  // Missing names, including the empty name of an unnamed token, give 0, so every unnamed number
  // is written as zero.
  double num(const std::string& name) const {
    auto it = numbers.find(name);
    return it == numbers.end() ? 0.0 : it->second;
  }
};

// Writes a handle reference: a code byte 0x50 | n, then the n significant bytes of the value,
// highest first. 0x2A0 gives 0x52 0x02 0xA0; 0 gives the code byte alone.
void handle(Bits& b, std::uint64_t value) {
  unsigned n = 0;
  // Counts bytes until the value shifts down to zero, so n is at most 8.
  for (std::uint64_t v = value; v != 0; v >>= 8) ++n;
  b.byte(static_cast<std::uint8_t>(0x50 | n));  // code 5: an absolute reference
  for (unsigned k = n; k-- > 0;) b.byte(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The header data before framing, plus where the main stream ends.
struct Written {
  std::vector<std::uint8_t> data;
  std::size_t main_bits = 0;  // where the reader's main stream must stand after the last field
};

// The header data of `release`: one stream before AC1021, three from AC1021.
Written write_header(V release, const Values& values) {
  // For releases before AC1021, strings and handles stay empty and only main is emitted.
  Bits main, strings, handles;
  const bool merged = release >= V::AC1021;
  // Rows outside the release are left out entirely, not written as zeros.
  for (const Row& row : kRows) {
    if (!row.when(release)) continue;
    std::istringstream tokens(row.codes);
    std::string token;
    while (tokens >> token) {
      const auto colon = token.find(':');
      const std::string code = token.substr(0, colon);
      const std::string name = colon == std::string::npos ? "" : token.substr(colon + 1);
      // Unnamed tokens read 0 here; u is the same value as an unsigned integer for the byte,
      // handle and colour codes.
      const double x = values.num(name);
      const auto u = static_cast<std::uint64_t>(x);
      if (code == "B") {
        main.b(x != 0 ? "1" : "0");
      } else if (code == "BS") {
        // Goes through int64 so negative values such as USERI1 -7 wrap into 16 bits; the test
        // expects -7 back.
        main.bs(static_cast<std::uint16_t>(static_cast<std::int64_t>(x)));
      } else if (code == "BL" || code == "FLAGS") {
        main.bl(static_cast<std::uint32_t>(static_cast<std::int64_t>(x)));
      } else if (code == "BLL") {
        // A three-bit prefix and then the two low bytes of the value, low byte first: 0x1234 goes
        // out as 0x34, 0x12.
        main.b("010").byte(static_cast<std::uint8_t>(u)).byte(static_cast<std::uint8_t>(u >> 8));
      } else if (code == "BD") {
        main.bd(x);
      } else if (code == "RC") {
        main.byte(static_cast<std::uint8_t>(u));
      } else if (code == "2RD") {
        // The second coordinate is the first plus one, so PLIMMAX 12 reads back as (12, 13); 3BD
        // below adds 0, 1 and 2, giving PEXTMAX (40, 41, 42).
        main.rd(x).rd(x + 1);
      } else if (code == "3BD") {
        main.bd(x).bd(x + 1).bd(x + 2);
      } else if (code == "DATE") {
        // Day number, then milliseconds. The test expects half a day added, so TDCREATE 2459000
        // comes back as 2459000.5 and TDINDWG 3 as 3.5.
        main.bl(static_cast<std::uint32_t>(x)).bl(43200000);  // noon
      } else if (code == "CMC") {
        // From AC1018 a colour is a BS of 0, a BL carrying the index in its low bits under
        // 0xC1000000, and a flag byte; CECOLOR 5 reads back as Color::from_index(5). Earlier
        // releases store only the index as a BS.
        if (release >= V::AC1018) {
          // Only CECOLOR can carry names, and only when the CECOLOR_NAMES switch is set; the flag
          // byte is then 3 and two names follow.
          const bool names = name == "CECOLOR" && values.num("CECOLOR_NAMES") != 0;
          main.bs(0).bl(0xC1000000u | static_cast<std::uint32_t>(u)).byte(names ? 3 : 0);
          // Colour and book names of the current colour stay in the main stream.
          for (std::string_view text : {"Red", "Book"}) {
            if (!names) break;
            // TU form in the merged releases and TV before, yet always in the main stream, unlike
            // the TV fields.
            merged ? test::tu(main, text) : test::tv(main, text);
          }
        } else {
          main.bs(static_cast<std::uint16_t>(u));
        }
      } else if (code == "TV") {
        // Unnamed or unlisted texts are written empty.
        auto it = values.texts.find(name);
        const std::string text = it == values.texts.end() ? "" : it->second;
        // From AC1021 texts leave the main stream for the string stream, in TU form.
        if (merged) {
          test::tu(strings, text);
        } else {
          test::tv(main, text);
        }
      } else if (code == "H") {
        // Ordinary handles move to their own stream from AC1021; H* below stays in main for every
        // release, as HANDSEED does.
        handle(merged ? handles : main, u);
      } else if (code == "H*") {
        handle(main, u);
      } else if (code == "CPSNID") {
        // The plot-style handle exists only for CEPSNTYPE 3. Its value 0x77 is never checked; it
        // only has to keep the later handles aligned.
        if (values.num("CEPSNTYPE") == 3) handle(merged ? handles : main, 0x77);
      } else {
        // Flags a misspelt code in kRows rather than silently dropping a field.
        ADD_FAILURE() << "unknown code " << code;
      }
    }
  }
  Written out;
  // main_bits is taken before pad() rounds the stream up to whole bytes.
  if (!merged) {
    out.main_bits = main.size_in_bits();
    out.data = main.pad().vector();
    return out;
  }
  // RL bit size, main, strings, string size, flag bit, then the handle stream.
  Bits all_bits;
  // Bit position of the flag bit: 32 RL bits, then main, strings and the 16-bit string size. With
  // 1000 main and 200 string bits, flag is 1248 and the RL holds 1249.
  const std::size_t flag = 32 + main.size_in_bits() + strings.size_in_bits() + 16;
  // The RL value ends just past the flag bit, so the handle stream starts exactly at the bit it
  // names.
  all_bits.rl(static_cast<std::uint32_t>(flag + 1));
  test::append(all_bits, main);
  test::append(all_bits, strings);
  // The strings' bit size and the set flag bit close the string part.
  all_bits.rs(static_cast<std::uint16_t>(strings.size_in_bits())).b("1");
  test::append(all_bits, handles);
  // The reader's main position counts from the start of the data, RL included.
  out.main_bits = 32 + main.size_in_bits();
  out.data = all_bits.pad().vector();
  return out;
}

// Values differ from each field's default and from each other, so a field read from the wrong
// place shows up. DIMDSEP 0x22C checks that only its low byte is used.
Values sample_values() {
  Values v;
  v.numbers = {{"REQUIREDVERSIONS", 0x1234}, {"CURRENT_VIEWPORT", 0x4A}, {"DIMASO", 0},
               {"ORTHOMODE", 1}, {"LIMCHECK", 1}, {"BLIPMODE", 1}, {"ANGDIR", 1},
               {"ATTDIA", 0}, {"MIRRTEXT", 1}, {"TILEMODE", 0}, {"DELOBJ", 0},
               {"PROXYGRAPHICS", 0}, {"DRAGMODE", 1}, {"LUNITS", 4}, {"AUPREC", 3},
               {"OSMODE", 4133}, {"PDMODE", 35}, {"USERI1", -7}, {"SHADEDIF", 55},
               {"ISOLINES", 12}, {"TEXTQLTY", 40}, {"LTSCALE", 2.5}, {"TEXTSIZE", 0.2},
               {"USERR5", -1.25}, {"CELTSCALE", 0.75}, {"TDCREATE", 2459000},
               {"TDUPDATE", 2459100}, {"TDINDWG", 3}, {"CECOLOR", 5}, {"HANDSEED", 0x2A0},
               {"CLAYER", 0x10}, {"CELTYPE", 0x14}, {"CMATERIAL", 0x96}, {"CMLSTYLE", 0x18},
               {"PSVPSCALE", 0.5}, {"PEXTMAX", 40}, {"PLIMMAX", 12}, {"INSBASE", 1},
               {"EXTMAX", 100}, {"LIMMAX", 420}, {"ELEVATION", 4.5}, {"UCSYDIR", 7},
               {"UCSORTHOREF", 0x33}, {"DIMTOL", 1}, {"DIMSOXD", 1}, {"DIMALTD", 3},
               {"DIMFIT", 2}, {"DIMTAD", 1}, {"DIMAUNIT", 3}, {"DIMTXSTY", 0x11},
               {"DIMSCALE", 10}, {"DIMTM", 0.01}, {"DIMAZIN", 2}, {"DIMTXT", 0.35},
               {"DIMGAP", 0.6}, {"DIMCLRD", 3}, {"DIMLUNIT", 6}, {"DIMDSEP", 0x22C},
               {"DIMLTEX2", 0x99}, {"DIMLWE", 13}, {"BLOCK_CONTROL", 1}, {"LAYER_CONTROL", 2},
               {"DIMSTYLE_CONTROL", 0xA}, {"VX_CONTROL", 0xB}, {"NAMED_OBJECTS", 0xC},
               {"LAYOUTS", 0x1A}, {"COLORS", 0x1B}, {"VISUALSTYLES", 0x1C}, {"FLAGS", 0x2A9D},
               {"INSUNITS", 4}, {"CEPSNTYPE", 1}, {"SORTENTS", 0x35}, {"HALOGAP", 9},
               {"PAPER_SPACE", 0x1E}, {"MODEL_SPACE", 0x1F}, {"CONTINUOUS", 0x16},
               {"CAMERADISPLAY", 1}, {"STEPSIZE", 8}, {"LENSLENGTH", 35}, {"SOLIDHIST", 2},
               {"SHOWHIST", 7}, {"LATITUDE", 48.5}, {"TIMEZONE", 1000}, {"DGNFRAME", 1},
               {"SHADOWPLANELOCATION", -3}};
  // Every TV not listed here is written empty.
  v.texts = {{"MENU", "acad"}, {"DIMPOST", "<> mm"}, {"DIMBLK", "_DOT"},
             {"STYLESHEET", "mono.ctb"}, {"VERSIONGUID", "{GUID}"}, {"PROJECTNAME", "Bridge"}};
  return v;
}

// One release under test, with the maintenance number and high_word flag handed to the framing
// helper and the reader.
struct Release {
  V release;
  std::uint8_t maintenance;
  bool high_word;
};
// Spans each filter boundary of kRows: R13 and R14 rows, rows only for AC1015 and AC1018, the
// merged layout from AC1021, and the AC1024 and AC1027 rows.
const std::vector<Release> kReleases = {
    {V::AC1012, 0, false}, {V::AC1014, 0, false}, {V::AC1015, 0, false},
    {V::AC1018, 4, false},  // a maintenance release above 3 moves the data only from AC1024 on
    {V::AC1021, 0, false}, {V::AC1024, 4, true},  {V::AC1027, 3, false},
    {V::AC1032, 0, true},
};

TEST(HeaderSection, EveryReleaseReadsItsLayout) {
  const Values values = sample_values();
  for (const auto& r : kReleases) {
    const V v = r.release;
    SCOPED_TRACE(std::string(v.name()));
    const Written w = write_header(v, values);

    // The reader stops exactly where the layout ends.
    auto reader = header_reader::SectionReader::with_encoding(w.data, v, {});
    ASSERT_TRUE(reader.has_value());
    // The merged reader is chosen exactly from AC1021.
    EXPECT_EQ(reader->is_merged(), v >= V::AC1021);
    HeaderVariables h;
    // Reads fields straight from the unframed data into a default HeaderVariables, without frame
    // checks.
    header_reader::read_header_fields(*reader, v, h);
    ASSERT_TRUE(reader->check_error().has_value()) << reader->check_error().error().message();
    // Equal positions mean the reader consumed exactly the layout's main-stream bits, no more and
    // no fewer.
    EXPECT_EQ(reader->main().position_in_bits(), static_cast<std::int64_t>(w.main_bits));

    // The full path through the frame must give the same header as the direct read.
    auto got = read_header_section_data(test::framed(kHeaderSentinel, w.data, r.high_word, 0),
                                        v, r.maintenance, {});
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, h);

    // Fields outside a release's layout keep HeaderVariables defaults, which is why some
    // expectations switch between the sample value and a default such as DRAGMODE 2, SORTENTS 127
    // or LATITUDE 37.795.
    const bool r14 = v <= V::AC1014, r2000 = v >= V::AC1015, r2004 = v >= V::AC1018,
               r2007 = v >= V::AC1021;
    EXPECT_EQ(h.REQUIREDVERSIONS, v >= V::AC1027 ? 0x1234 : 0);
    // CURRENT_VIEWPORT is only in a before2004 row, so from AC1018 the handle stays 0.
    EXPECT_EQ(h.CURRENT_VIEWPORT_HANDLE, Handle(r2004 ? 0 : 0x4A));
    EXPECT_FALSE(h.DIMASO);
    EXPECT_TRUE(h.ORTHOMODE && h.LIMCHECK && h.MIRRTEXT);
    EXPECT_EQ(h.BLIPMODE, r14);
    EXPECT_EQ(h.ANGDIR, 1);
    EXPECT_EQ(h.ATTDIA, !r14);   // read (as 0) only by R13/R14
    EXPECT_EQ(h.DELOBJ, !r14);
    EXPECT_FALSE(h.TILEMODE);
    EXPECT_EQ(h.PROXYGRAPHICS, 0);
    EXPECT_EQ(h.DRAGMODE, r14 ? 1 : 2);
    EXPECT_EQ(h.OSMODE, r14 ? 4133 : 0);
    EXPECT_EQ(h.LUNITS, 4);
    EXPECT_EQ(h.AUPREC, 3);
    EXPECT_EQ(h.PDMODE, 35);
    EXPECT_EQ(h.USERI1, -7);
    EXPECT_EQ(h.SHADEDIF, 55);
    EXPECT_EQ(h.ISOLINES, 12);
    EXPECT_EQ(h.TEXTQLTY, 40);
    EXPECT_EQ(h.LTSCALE, 2.5);
    EXPECT_EQ(h.TEXTSIZE, 0.2);
    EXPECT_EQ(h.USERR5, -1.25);
    EXPECT_EQ(h.CELTSCALE, 0.75);
    EXPECT_EQ(h.MENU, "acad");
    EXPECT_EQ(h.TDCREATE, 2459000.5);
    // No row names TDUCREATE or TDUUPDATE, yet they match the local dates, so they are filled from
    // the same stored values.
    EXPECT_EQ(h.TDUCREATE, 2459000.5);
    EXPECT_EQ(h.TDUPDATE, 2459100.5);
    EXPECT_EQ(h.TDUUPDATE, 2459100.5);
    EXPECT_EQ(h.TDINDWG, 3.5);
    EXPECT_EQ(h.CECOLOR, Color::from_index(5));
    EXPECT_EQ(h.HANDSEED, Handle(0x2A0));
    EXPECT_EQ(h.CLAYER_HANDLE, Handle(0x10));
    EXPECT_EQ(h.CELTYPE_HANDLE, Handle(0x14));
    EXPECT_EQ(h.CMATERIAL_HANDLE, Handle(r2007 ? 0x96 : 0));
    EXPECT_EQ(h.CMLSTYLE_HANDLE, Handle(0x18));
    EXPECT_EQ(h.PSVPSCALE, r2000 ? 0.5 : 0.0);
    EXPECT_EQ(h.PEXTMAX, (Vector3{40, 41, 42}));
    EXPECT_EQ(h.PLIMMAX, (Vector2{12, 13}));
    EXPECT_EQ(h.INSBASE, (Vector3{1, 2, 3}));
    EXPECT_EQ(h.EXTMAX, (Vector3{100, 101, 102}));
    EXPECT_EQ(h.LIMMAX, (Vector2{420, 421}));
    EXPECT_EQ(h.ELEVATION, 4.5);
    EXPECT_EQ(h.UCSYDIR, (Vector3{7, 8, 9}));
    EXPECT_EQ(h.UCSORTHOREF_HANDLE, Handle(r2000 ? 0x33 : 0));
    EXPECT_EQ(h.DIMPOST, "<> mm");
    EXPECT_TRUE(h.DIMTOL);
    EXPECT_TRUE(h.DIMSOXD);
    EXPECT_EQ(h.DIMALTD, 3);
    EXPECT_EQ(h.DIMFIT, 2);
    EXPECT_EQ(h.DIMTAD, 1);
    // DIMAUNIT: row of R13/R14, or of R2000 and later.
    EXPECT_EQ(h.DIMAUNIT, 3);
    EXPECT_EQ(h.DIMTXSTY_HANDLE, Handle(0x11));
    EXPECT_EQ(h.DIMSCALE, 10.0);
    EXPECT_EQ(h.DIMTM, 0.01);
    EXPECT_EQ(h.DIMAZIN, r2000 ? 2 : 0);
    EXPECT_EQ(h.DIMTXT, 0.35);
    EXPECT_EQ(h.DIMGAP, 0.6);
    // DIMBLK is only in the R13/R14 text row.
    EXPECT_EQ(h.DIMBLK, r14 ? "_DOT" : "");
    EXPECT_EQ(h.DIMCLRD, Color::from_index(3));
    EXPECT_EQ(h.DIMLUNIT, r2000 ? 6 : 2);
    EXPECT_EQ(h.DIMDSEP, r2000 ? U',' : U'.');  // the low byte of 0x22C
    EXPECT_EQ(h.DIMLTEX2_HANDLE, Handle(r2007 ? 0x99 : 0));
    // DIMLWE comes only from AC1015 rows; earlier releases keep the default -2.
    EXPECT_EQ(h.DIMLWE, r2000 ? 13 : -2);
    EXPECT_EQ(h.BLOCK_CONTROL_HANDLE, Handle(1));
    EXPECT_EQ(h.LAYER_CONTROL_HANDLE, Handle(2));
    EXPECT_EQ(h.DIMSTYLE_CONTROL_HANDLE, Handle(0xA));
    // The VX_CONTROL row stops at AC1015.
    EXPECT_EQ(h.VX_CONTROL_HANDLE, Handle(v <= V::AC1015 ? 0xB : 0));
    EXPECT_EQ(h.NAMED_OBJECTS_DICTIONARY_HANDLE, Handle(0xC));
    EXPECT_EQ(h.STYLESHEET, r2000 ? "mono.ctb" : "");
    EXPECT_EQ(h.ACAD_LAYOUT_HANDLE, Handle(r2000 ? 0x1A : 0));
    EXPECT_EQ(h.ACAD_COLOR_HANDLE, Handle(r2004 ? 0x1B : 0));
    EXPECT_EQ(h.ACAD_VISUALSTYLE_HANDLE, Handle(r2007 ? 0x1C : 0));
    EXPECT_EQ(h.INSUNITS, r2000 ? 4 : 0);
    EXPECT_EQ(h.VERSIONGUID, r2000 ? "{GUID}" : "");
    // SORTENTS is an RC from AC1018; earlier releases keep the default 127.
    EXPECT_EQ(h.SORTENTS, r2004 ? 0x35 : 127);
    EXPECT_EQ(h.HALOGAP, r2004 ? 9 : 0);
    EXPECT_EQ(h.PROJECTNAME, r2004 ? "Bridge" : "");
    EXPECT_EQ(h.PAPER_SPACE_BLOCK_HANDLE, Handle(0x1E));
    EXPECT_EQ(h.MODEL_SPACE_BLOCK_HANDLE, Handle(0x1F));
    EXPECT_EQ(h.CONTINUOUS_LINETYPE_HANDLE, Handle(0x16));
    EXPECT_EQ(h.CAMERADISPLAY, r2007);
    // Each field of the AC1021 rows falls back to its default below AC1021: 6, 50, 37.795 and
    // -8000 here.
    EXPECT_EQ(h.STEPSIZE, r2007 ? 8.0 : 6.0);
    EXPECT_EQ(h.LENSLENGTH, r2007 ? 35.0 : 50.0);
    EXPECT_TRUE(h.SOLIDHIST == r2007);
    EXPECT_EQ(h.SHOWHIST, r2007 ? 2 : 1);
    EXPECT_EQ(h.LATITUDE, r2007 ? 48.5 : 37.795);
    EXPECT_EQ(h.TIMEZONE, r2007 ? 1000 : -8000);
    EXPECT_EQ(h.DGNFRAME, r2007 ? 1 : 0);
    EXPECT_EQ(h.SHADOWPLANELOCATION, r2007 ? -3.0 : 0.0);
  }
}

TEST(HeaderSection, FlagsWord) {
  struct Case {
    std::uint32_t flags;
    std::int16_t celweight;
    std::int16_t endcaps, joinstyle;
    bool lwdisplay, xedit, extnames, pstylemode, olestartup;
  };
  // The first seven rows vary only bits below 0x20, so they check CELWEIGHT alone; the other
  // fields stay as they are with those bits.
  const std::vector<Case> cases = {
      {0x1D, -1, 0, 0, true, true, false, false, false},
      {0x1C, -1, 0, 0, true, true, false, false, false},
      {0x1E, -2, 0, 0, true, true, false, false, false},
      {0x1F, -3, 0, 0, true, true, false, false, false},
      {0x18, -3, 0, 0, true, true, false, false, false},
      {0x05, 18, 0, 0, true, true, false, false, false},
      {0x17, 211, 0, 0, true, true, false, false, false},
      // ENDCAPS 2, JOINSTYLE 1, every switch bit set.
      {0x40 | 0x80 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x4000, 0, 2, 1, false, false, true, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Values values = sample_values();
    // Replaces only the flags word; the rest of the AC1015 layout stays the sample.
    values.numbers["FLAGS"] = c.flags;
    auto h = read_header_section_data(
        test::framed(kHeaderSentinel, write_header(V::AC1015, values).data, false, 0),
        V::AC1015, 0, {});
    ASSERT_TRUE(h.has_value()) << h.error().message();
    EXPECT_EQ(h->CELWEIGHT, c.celweight);
    EXPECT_EQ(h->ENDCAPS, c.endcaps);
    EXPECT_EQ(h->JOINSTYLE, c.joinstyle);
    // LWDISPLAY and XEDIT read true when the switch bits are all clear and false when all are set;
    // the other three go the other way.
    EXPECT_EQ(h->LWDISPLAY, c.lwdisplay);
    EXPECT_EQ(h->XEDIT, c.xedit);
    EXPECT_EQ(h->EXTNAMES, c.extnames);
    EXPECT_EQ(h->PSTYLEMODE, c.pstylemode);
    EXPECT_EQ(h->OLESTARTUP, c.olestartup);
  }
}

// Type 3 alone writes the extra handle. A reader that read it for any other type, or skipped it
// for 3, would shift the handles checked below.
TEST(HeaderSection, PlotStyleHandleOnlyForTypeThree) {
  // Plain AC1015 and AC1018, where the handle sits in main, and merged releases, where it sits in
  // the handle stream.
  for (V v : {V::AC1015, V::AC1018, V::AC1021, V::AC1032}) {
    for (int type : {0, 1, 2, 3}) {
      SCOPED_TRACE(fmt::format("{} CEPSNTYPE {}", v.name(), type));
      Values values = sample_values();
      values.numbers["CEPSNTYPE"] = type;
      auto h = read_header_section_data(
          test::framed(kHeaderSentinel, write_header(v, values).data, v == V::AC1032, 0), v, 0,
          {});
      ASSERT_TRUE(h.has_value()) << h.error().message();
      EXPECT_EQ(h->CEPSNTYPE, type);
      // The handles after the optional one still land in their fields.
      EXPECT_EQ(h->MODEL_SPACE_BLOCK_HANDLE, Handle(0x1F));
      EXPECT_EQ(h->CONTINUOUS_LINETYPE_HANDLE, Handle(0x16));
    }
  }
}

TEST(HeaderSection, ColourNamesOfTheCurrentColourAreReadFromTheMainStream) {
  for (V v : {V::AC1018, V::AC1021, V::AC1032}) {
    SCOPED_TRACE(std::string(v.name()));
    Values values = sample_values();
    // Adds flag byte 3 and two names after CECOLOR. HANDSEED, PROJECTNAME and CONTINUOUS come
    // later, in main, strings and handles from AC1021, so each one checks that its stream still
    // lines up.
    values.numbers["CECOLOR_NAMES"] = 1;
    const Written w = write_header(v, values);
    auto h = read_header_section_data(test::framed(kHeaderSentinel, w.data, v == V::AC1032, 0),
                                      v, 0, {});
    ASSERT_TRUE(h.has_value()) << h.error().message();
    EXPECT_EQ(h->CECOLOR, Color::from_index(5));
    EXPECT_EQ(h->HANDSEED, Handle(0x2A0));
    EXPECT_EQ(h->PROJECTNAME, "Bridge");
    EXPECT_EQ(h->CONTINUOUS_LINETYPE_HANDLE, Handle(0x16));
  }
}

TEST(HeaderSection, FrameFailures) {
  const std::vector<std::uint8_t> no_data;
  const auto empty = test::framed(kHeaderSentinel, no_data, false, 16);  // 36 bytes
  auto bad_sentinel = empty;
  // Flips the top bit of byte 15, inside the sentinel before the size at 16.
  bad_sentinel[15] ^= 0x80;
  auto negative = empty;
  // Bytes 16 to 19 hold the size low byte first, as too_long shows, so 0x80 in byte 19 sets its
  // sign bit.
  negative[19] = 0x80;
  auto too_long = empty;
  too_long[16] = 17;  // 20 + 17 > 36
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    V release;
    std::uint8_t maintenance;
    DxfErrorKind kind;
    std::string message;
  };
  // The 35-byte case is one under the 36 the empty frame needs. The unknown release passes the
  // frame checks on the empty frame and fails when the section reader is made.
  const std::vector<Case> cases = {
      {"35 bytes", std::vector<std::uint8_t>(empty.begin(), empty.begin() + 35), V::AC1015, 0,
       DxfErrorKind::Parse, "Parse error: Header section too short"},
      {"sentinel", bad_sentinel, V::AC1015, 0, DxfErrorKind::InvalidSentinel,
       "Invalid sentinel: Header section start sentinel mismatch"},
      {"negative size", negative, V::AC1018, 0, DxfErrorKind::Parse,
       "Parse error: Header section has a negative size"},
      {"past input", too_long, V::AC1015, 0, DxfErrorKind::Parse,
       "Parse error: Header section extends past input: offset=20, size=17, data_len=36"},
      {"past input at 24", [&] {
         auto b = empty;
         // From AC1024 with maintenance 5 the data starts at 24, so size 13 overruns: 24 + 13 = 37
         // > 36.
         b[16] = 13;
         return b;
       }(), V::AC1024, 5, DxfErrorKind::Parse,
       "Parse error: Header section extends past input: offset=24, size=13, data_len=36"},
      {"unknown release", empty, V::Unknown, 0, DxfErrorKind::UnsupportedVersion,
       "Unsupported CAD version: \"Unknown\""},
  };
  // Each case must fail with the exact kind and message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read_header_section_data(c.bytes, c.release, c.maintenance, {});
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), c.kind);
    EXPECT_EQ(got.error().message(), c.message);
  }
  // Size 0: the frame is sound and the first read reports the truncation.
  auto truncated = read_header_section_data(empty, V::AC1015, 0, {});
  // Size 0 passes the frame checks, so the error comes from the first field read, at bit 0.
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error().kind(), DxfErrorKind::Parse);
  EXPECT_TRUE(truncated.error().message().starts_with("Parse error: Truncated DWG stream at bit 0"))
      << truncated.error().message();
}

TEST(HeaderSection, CutOrDamagedDataFailsCleanly) {
  const Values values = sample_values();
  // The fixed seed picks the same damaged bytes on every run.
  std::mt19937 rng(22);
  for (const auto& r : kReleases) {
    SCOPED_TRACE(std::string(r.release.name()));
    const auto data = write_header(r.release, values).data;
    // Every cut of the data is a Parse error, never a crash.
    for (std::size_t keep = 0; keep < data.size(); keep += 1 + data.size() / 40) {
      // The step 1 + size / 40 keeps to about forty cuts; with 800 bytes it is 21. The frame is
      // built around the cut data, so only the field reads can notice the missing bits.
      const std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep));
      auto got = read_header_section_data(test::framed(kHeaderSentinel, cut, r.high_word, 0),
                                          r.release, r.maintenance, {});
      ASSERT_FALSE(got.has_value()) << keep;
      EXPECT_EQ(got.error().kind(), DxfErrorKind::Parse);
    }
    // Damaged data may decode or fail; the result is ignored, and only a crash would fail the
    // test.
    for (int round = 0; round < 60; ++round) {
      auto damaged = data;
      // Six bytes are each XORed with a random value, which may be zero and leave that byte
      // unchanged.
      for (int k = 0; k < 6; ++k) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(rng());
      (void)read_header_section_data(test::framed(kHeaderSentinel, damaged, r.high_word, 0),
                                     r.release, r.maintenance, {});
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
