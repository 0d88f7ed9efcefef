// Writes the small DXF drawings that seed the whole-file DXF fuzz targets:
//   seed_writer <folder>     (scripts/fuzz.sh passes fuzz/seeds)
// Each drawing holds one theme (header variables, tables, two groups of entities, a hatch, blocks,
// objects, classes) in a few hundred bytes to 2 KB, for each release it applies to, as text into
// <folder>/fuzz_dxf_text and for two releases also as binary into <folder>/fuzz_dxf_binary. A
// mutation of a seed this small reads in about a millisecond under the sanitizers, where one of a
// public drawing of 30-130 KB takes 30-100 ms; the fuzzer's cross-overs join the themes.
// The output is the same on every run, so the files kept in the repository can be checked by
// writing them again.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/generated_drawing.h"

namespace {

using bench::DxfForm;
using bench::DxfWriter;

// What one theme writes for a release; `modern` is false for AC1009 (no subclass markers, no
// classes or objects sections).
struct Release {
  // The six-character release name, written as $ACADVER.
  std::string_view tag;
  // Decides whether records get handles and subclass markers, whether the header gets its later
  // variables, and whether main skips the themes marked modern_only.
  bool modern;
};

// Builds one seed drawing on a DxfWriter and holds the release by reference, so the Release must
// outlive the Drawing; main passes elements of the static kReleases table.
class Drawing {
 public:
  Drawing(const Release& release, DxfForm form) : release_(release), w_(2048, form) {}

  // The themes write most pairs straight through this writer and use the helpers below only where
  // the release changes the output.
  DxfWriter& w() { return w_; }
  bool modern() const { return release_.modern; }
  std::string_view tag() const { return release_.tag; }

  // Every section opened here must be closed by end_section before the next one starts; each theme
  // pairs the two calls itself.
  void section(std::string_view name) {
    w_.pair(0, "SECTION");
    w_.pair(2, name);
  }
  void end_section() { w_.pair(0, "ENDSEC"); }
  // A record: its name, a handle (not on AC1009 files, which may leave them out) and the
  // subclass markers of later releases.
  void record(std::string_view name, std::initializer_list<std::string_view> subclasses = {}) {
    // The record name always comes first, so a record is one 0 pair followed by its fields.
    w_.pair(0, name);
    if (release_.modern) {
      // Handles count up from next_handle_ in record order (0x100, 0x101, ...), so the same theme
      // always gives the same bytes.
      w_.handle(next_handle_++);
      for (std::string_view s : subclasses) w_.pair(100, s);
    }
  }
  // Dropped on AC1009, so themes can call it without checking the release.
  void subclass(std::string_view name) {
    if (release_.modern) w_.pair(100, name);
  }
  // The short header every drawing starts with: the release and the handle seed.
  void header() {
    // Used by every theme except header_theme, which writes a fuller HEADER section of its own.
    section("HEADER");
    w_.pair(9, "$ACADVER");
    w_.pair(1, release_.tag);
    if (release_.modern) {
      w_.pair(9, "$HANDSEED");
      w_.pair(5, "FFFF");
    }
    end_section();
  }
  // Call once, after the theme has written everything; EOF is the last pair of every seed.
  std::string finish() {
    w_.pair(0, "EOF");
    return w_.take();
  }

 private:
  const Release& release_;
  DxfWriter w_;
  // Starts above the fixed handles written by hand in objects_theme and classes_theme (D0 is 0xD0
  // = 208, below 0x100 = 256), so generated and fixed handles never clash.
  std::uint64_t next_handle_ = 0x100;
};

// Writes the common part of an entity (name, handle, AcDbEntity marker, layer) and then its own
// subclass marker; SEQEND passes an empty subclass and gets none.
void entity_start(Drawing& d, std::string_view name, std::string_view subclass, const char* layer) {
  d.record(name, {"AcDbEntity"});
  d.w().pair(8, layer);
  if (!subclass.empty()) d.subclass(subclass);
}

// Writes the HEADER section by hand because it carries many more variables than Drawing::header,
// with $ACADVER first as in the short form.
void header_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.section("HEADER");
  w.pair(9, "$ACADVER");
  w.pair(1, d.tag());
  w.pair(9, "$DWGCODEPAGE");
  w.pair(3, "ANSI_1252");
  w.pair(9, "$INSBASE");
  w.point3(10, 1.5, -2.0);
  w.pair(9, "$EXTMIN");
  w.point3(10, 0.0, 0.0);
  w.pair(9, "$EXTMAX");
  w.point3(10, 100.0, 50.0);
  w.pair(9, "$LTSCALE");
  w.real(40, 2.5);
  w.pair(9, "$CLAYER");
  w.pair(8, "Walls");
  w.pair(9, "$TEXTSTYLE");
  w.pair(7, "Standard");
  w.pair(9, "$CECOLOR");
  w.pair(62, 256);
  w.pair(9, "$LUNITS");
  w.pair(70, 2);
  w.pair(9, "$ANGBASE");
  w.real(50, 0.0);
  w.pair(9, "$PDMODE");
  w.pair(70, 3);
  w.pair(9, "$DIMSCALE");
  w.real(40, 1.0);
  w.pair(9, "$DIMTXT");
  w.real(40, 0.18);
  // Variables left out of AC1009 drawings, which also have no handles to seed.
  if (d.modern()) {
    w.pair(9, "$HANDSEED");
    w.pair(5, "FFFF");
    w.pair(9, "$INSUNITS");
    w.pair(70, 4);
    w.pair(9, "$MEASUREMENT");
    w.pair(70, 1);
    w.pair(9, "$CELWEIGHT");
    w.pair(370, -1);
    w.pair(9, "$UCSORG");
    w.point3(10, 0.0, 0.0);
    w.pair(9, "$TDCREATE");
    w.real(40, 2459000.5);
    w.pair(9, "$FINGERPRINTGUID");
    w.pair(2, "{00000000-0000-0000-0000-000000000001}");
  }
  d.end_section();
  // A single LINE on the current layer, so the drawing has an ENTITIES section as well.
  d.section("ENTITIES");
  entity_start(d, "LINE", "AcDbLine", "Walls");
  w.point3(10, 0.0, 0.0);
  w.point3(11, 10.0, 5.0);
  d.end_section();
}

void tables_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("TABLES");
  // Each table's code 70 count must equal the entries written before its ENDTAB, for example 2 for
  // LTYPE with CONTINUOUS and DASHED.
  const auto table = [&](std::string_view name, int count) {
    d.record("TABLE", {"AcDbSymbolTable"});
    w.pair(2, name);
    w.pair(70, count);
  };
  // Every entry carries the symbol table record marker and then its own subclass marker, both of
  // them dropped on AC1009.
  const auto entry = [&](std::string_view kind, std::string_view subclass, std::string_view name) {
    d.record(kind, {"AcDbSymbolTableRecord", subclass});
    w.pair(2, name);
    w.pair(70, 0);
  };
  table("VPORT", 1);
  entry("VPORT", "AcDbViewportTableRecord", "*ACTIVE");
  // The viewport corners are written as 2D points, unlike most points in these seeds.
  w.point(10, 0.0, 0.0);
  w.point(11, 1.0, 1.0);
  w.point(12, 50.0, 25.0);
  w.real(40, 60.0);
  w.real(41, 2.0);
  w.pair(0, "ENDTAB");
  table("LTYPE", 2);
  entry("LTYPE", "AcDbLinetypeTableRecord", "CONTINUOUS");
  w.pair(3, "Solid line");
  w.pair(72, 65);
  w.pair(73, 0);
  w.real(40, 0.0);
  entry("LTYPE", "AcDbLinetypeTableRecord", "DASHED");
  w.pair(3, "__ __ __");
  w.pair(72, 65);
  w.pair(73, 2);
  w.real(40, 0.75);
  // Two dash lengths follow, matching the 73 count of 2; the 74 after each one is written only on
  // later releases.
  w.real(49, 0.5);
  if (d.modern()) w.pair(74, 0);
  w.real(49, -0.25);
  if (d.modern()) w.pair(74, 0);
  w.pair(0, "ENDTAB");
  table("LAYER", 2);
  entry("LAYER", "AcDbLayerTableRecord", "0");
  w.pair(62, 7);
  w.pair(6, "CONTINUOUS");
  entry("LAYER", "AcDbLayerTableRecord", "Walls");
  w.pair(62, -1);
  w.pair(6, "DASHED");
  if (d.modern()) w.pair(370, 25);
  w.pair(0, "ENDTAB");
  table("STYLE", 1);
  entry("STYLE", "AcDbTextStyleTableRecord", "Standard");
  w.real(40, 0.0);
  w.real(41, 1.0);
  w.real(50, 0.0);
  w.pair(71, 0);
  w.real(42, 0.2);
  w.pair(3, "txt");
  w.pair(4, "");
  w.pair(0, "ENDTAB");
  table("VIEW", 1);
  entry("VIEW", "AcDbViewTableRecord", "Front");
  w.real(40, 10.0);
  w.point(10, 5.0, 5.0);
  w.real(41, 20.0);
  w.point3(11, 0.0, 0.0);
  w.pair(0, "ENDTAB");
  table("UCS", 1);
  entry("UCS", "AcDbUCSTableRecord", "Tilted");
  w.point3(10, 1.0, 2.0);
  w.point3(11, 0.0, 1.0);
  w.point3(12, -1.0, 0.0);
  w.pair(0, "ENDTAB");
  table("APPID", 1);
  entry("APPID", "AcDbRegAppTableRecord", "ACAD");
  w.pair(0, "ENDTAB");
  table("DIMSTYLE", 1);
  entry("DIMSTYLE", "AcDbDimStyleTableRecord", "Standard");
  w.real(40, 1.0);
  w.real(41, 0.18);
  w.real(140, 0.18);
  w.pair(77, 1);
  w.pair(0, "ENDTAB");
  // Written only on later releases, to match the *Model_Space and *Paper_Space blocks that
  // blocks_theme writes for them.
  if (d.modern()) {
    table("BLOCK_RECORD", 2);
    entry("BLOCK_RECORD", "AcDbBlockTableRecord", "*Model_Space");
    entry("BLOCK_RECORD", "AcDbBlockTableRecord", "*Paper_Space");
    w.pair(0, "ENDTAB");
  }
  d.end_section();
}

// Entities that AC1009 also has come first; the ones after the modern() check appear only in later
// releases.
void basic_entities_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("ENTITIES");
  entity_start(d, "LINE", "AcDbLine", "0");
  w.pair(62, 1);
  w.point3(10, 0.0, 0.0);
  w.point3(11, 10.0, 0.0);
  entity_start(d, "CIRCLE", "AcDbCircle", "0");
  w.point3(10, 5.0, 5.0);
  w.real(40, 2.5);
  entity_start(d, "ARC", "AcDbCircle", "0");
  w.point3(10, 0.0, 0.0);
  w.real(40, 3.0);
  d.subclass("AcDbArc");
  w.real(50, 10.0);
  w.real(51, 200.0);
  entity_start(d, "POINT", "AcDbPoint", "0");
  w.point3(10, 7.0, 8.0);
  entity_start(d, "SOLID", "AcDbTrace", "0");
  w.point3(10, 0.0, 0.0);
  w.point3(11, 1.0, 0.0);
  w.point3(12, 0.0, 1.0);
  w.point3(13, 1.0, 1.0);
  entity_start(d, "3DFACE", "AcDbFace", "0");
  w.point3(10, 0.0, 0.0);
  w.point3(11, 1.0, 0.0);
  w.point3(12, 1.0, 1.0);
  w.point3(13, 0.0, 1.0);
  w.pair(70, 1);
  if (d.modern()) {
    entity_start(d, "ELLIPSE", "AcDbEllipse", "0");
    w.point3(10, 0.0, 0.0);
    w.point3(11, 4.0, 0.0);
    w.real(40, 0.5);
    w.real(41, 0.0);
    w.real(42, 6.283185307179586);
    entity_start(d, "LWPOLYLINE", "AcDbPolyline", "0");
    // The count 3 matches the three code 10 vertices that follow; the 42 after the second vertex
    // gives that vertex its bulge.
    w.pair(90, 3);
    w.pair(70, 1);
    w.point(10, 0.0, 0.0);
    w.point(10, 5.0, 0.0);
    w.real(42, 0.5);
    w.point(10, 5.0, 5.0);
    entity_start(d, "SPLINE", "AcDbSpline", "0");
    w.pair(70, 8);
    // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots, which matches the 72 count and the
    // eight code 40 values.
    w.pair(71, 3);
    w.pair(72, 8);
    w.pair(73, 4);
    for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) w.real(40, k);
    w.point3(10, 0.0, 0.0);
    w.point3(10, 1.0, 2.0);
    w.point3(10, 3.0, 2.0);
    w.point3(10, 4.0, 0.0);
    entity_start(d, "RAY", "AcDbRay", "0");
    w.point3(10, 0.0, 0.0);
    w.point3(11, 1.0, 0.0);
    entity_start(d, "XLINE", "AcDbXline", "0");
    w.point3(10, 0.0, 0.0);
    w.point3(11, 0.0, 1.0);
  }
  d.end_section();
}

// Text and dimension records: a TEXT entity, an MTEXT on later releases, a POLYLINE with its
// VERTEX and SEQEND records, a DIMENSION and, on later releases, a LEADER.
void annotation_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("ENTITIES");
  entity_start(d, "TEXT", "AcDbText", "0");
  w.point3(10, 1.0, 1.0);
  w.real(40, 0.25);
  w.pair(1, "Room %%c 12");
  w.real(50, 30.0);
  w.pair(72, 1);
  w.point3(11, 2.0, 1.0);
  // TEXT carries its subclass marker a second time after the alignment point.
  d.subclass("AcDbText");
  if (d.modern()) {
    entity_start(d, "MTEXT", "AcDbMText", "0");
    w.point3(10, 0.0, 10.0);
    w.real(40, 0.2);
    w.real(41, 5.0);
    w.pair(71, 1);
    w.pair(1, "{\\fArial|b1;Bold}\\P\\H2x;big \\U+00E9\\S1/2;");
  }
  entity_start(d, "POLYLINE", "AcDb2dPolyline", "0");
  // The 66 flag announces the VERTEX records that follow, and the SEQEND record closes them.
  w.pair(66, 1);
  w.point3(10, 0.0, 0.0);
  w.pair(70, 1);
  for (double x : {0.0, 4.0, 4.0}) {
    entity_start(d, "VERTEX", "AcDbVertex", "0");
    d.subclass("AcDb2dVertex");
    // For x = 0 the y is 0 and for both x = 4 vertices it is 3, giving (0,0), (4,3) and (4,3).
    w.point3(10, x, x > 0.0 && x < 5.0 ? 3.0 : 0.0);
  }
  entity_start(d, "SEQEND", "", "0");
  // The aligned and rotated markers each follow the points of their own subclass.
  entity_start(d, "DIMENSION", "AcDbDimension", "0");
  w.pair(2, "*D1");
  w.point3(10, 10.0, 2.0);
  w.point3(11, 5.0, 2.0);
  w.pair(70, 32);
  w.pair(3, "Standard");
  d.subclass("AcDbAlignedDimension");
  w.point3(13, 0.0, 0.0);
  w.point3(14, 10.0, 0.0);
  d.subclass("AcDbRotatedDimension");
  if (d.modern()) {
    entity_start(d, "LEADER", "AcDbLeader", "0");
    w.pair(3, "Standard");
    w.pair(71, 1);
    w.pair(76, 2);
    w.point3(10, 0.0, 0.0);
    w.point3(10, 3.0, 3.0);
  }
  d.end_section();
}

// Writes a single HATCH whose counts must agree with the groups that follow them.
void hatch_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("ENTITIES");
  entity_start(d, "HATCH", "AcDbHatch", "0");
  w.point3(10, 0.0, 0.0);
  w.point3(210, 0.0, 0.0);
  w.pair(2, "ANSI31");
  w.pair(70, 0);
  w.pair(71, 0);
  // Two loops, matching the two 92 groups below.
  w.pair(91, 2);
  // A polyline loop with a bulge, then a loop of a line and an arc.
  w.pair(92, 3);
  w.pair(72, 1);
  w.pair(73, 1);
  // Three vertices, each written as a point followed by its 42 bulge.
  w.pair(93, 3);
  w.point(10, 0.0, 0.0);
  w.real(42, 0.0);
  w.point(10, 10.0, 0.0);
  w.real(42, 0.4);
  w.point(10, 10.0, 10.0);
  w.real(42, 0.0);
  w.pair(97, 0);
  w.pair(92, 1);
  // Two edges, matching the two 72 groups that follow: a line from 10 to 11, then an arc from
  // centre, radius and angles.
  w.pair(93, 2);
  w.pair(72, 1);
  w.point(10, 2.0, 2.0);
  w.point(11, 4.0, 2.0);
  w.pair(72, 2);
  w.point(10, 3.0, 2.0);
  w.real(40, 1.0);
  w.real(50, 0.0);
  w.real(51, 180.0);
  w.pair(73, 1);
  w.pair(97, 0);
  w.pair(75, 1);
  w.pair(76, 1);
  w.real(52, 0.0);
  w.real(41, 1.0);
  w.pair(77, 0);
  // One pattern line, then 98 = 1 for the single seed point written last.
  w.pair(78, 1);
  w.real(53, 45.0);
  w.point(43, 0.0, 0.0);
  w.point(45, -0.1, 0.1);
  w.pair(79, 0);
  w.pair(98, 1);
  w.point(10, 1.0, 1.0);
  d.end_section();
}

// Writes the blocks a drawing needs: the space blocks on later releases, then DOOR with an ATTDEF
// and a LINE, and an INSERT of DOOR in ENTITIES.
void blocks_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("BLOCKS");
  // The block name is written both as code 2 and as code 3.
  const auto block = [&](std::string_view name, int flags) {
    d.record("BLOCK", {"AcDbEntity"});
    w.pair(8, "0");
    d.subclass("AcDbBlockBegin");
    w.pair(2, name);
    w.pair(70, flags);
    w.point3(10, 0.0, 0.0);
    w.pair(3, name);
  };
  const auto end_block = [&] {
    d.record("ENDBLK", {"AcDbEntity"});
    w.pair(8, "0");
    d.subclass("AcDbBlockEnd");
  };
  if (d.modern()) {
    block("*Model_Space", 0);
    end_block();
    block("*Paper_Space", 0);
    end_block();
  }
  block("DOOR", 2);
  entity_start(d, "ATTDEF", "AcDbText", "0");
  w.point3(10, 0.0, 1.0);
  w.real(40, 0.2);
  w.pair(1, "D1");
  d.subclass("AcDbAttributeDefinition");
  w.pair(3, "Number?");
  w.pair(2, "NUMBER");
  w.pair(70, 0);
  entity_start(d, "LINE", "AcDbLine", "0");
  w.point3(10, 0.0, 0.0);
  w.point3(11, 0.9, 0.0);
  end_block();
  d.end_section();
  d.section("ENTITIES");
  entity_start(d, "INSERT", "AcDbBlockReference", "0");
  // The 66 flag announces the ATTRIB that follows; the ATTRIB reuses the ATTDEF tag NUMBER, and a
  // SEQEND ends the INSERT.
  w.pair(66, 1);
  w.pair(2, "DOOR");
  w.point3(10, 3.0, 4.0);
  w.real(41, 2.0);
  w.real(50, 90.0);
  entity_start(d, "ATTRIB", "AcDbText", "0");
  w.point3(10, 3.0, 5.0);
  w.real(40, 0.2);
  w.pair(1, "D7");
  d.subclass("AcDbAttribute");
  w.pair(2, "NUMBER");
  w.pair(70, 0);
  entity_start(d, "SEQEND", "", "0");
  d.end_section();
}

// Only the root dictionary goes through record and gets a generated handle; the other objects
// write fixed handles with code 5, and each child's 330 points back to the dictionary that names
// it.
void objects_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("OBJECTS");
  d.record("DICTIONARY", {"AcDbDictionary"});
  w.pair(281, 1);
  // Each name maps to a fixed handle that an object further down carries, from D0 for the group
  // dictionary to D4 for the DICTIONARYVAR.
  for (auto [name, handle] : {std::pair{"ACAD_GROUP", "D0"}, std::pair{"ACAD_LAYOUT", "D1"},
                              std::pair{"ACAD_MLINESTYLE", "D2"}, std::pair{"NOTES", "D3"},
                              std::pair{"SETTING", "D4"}}) {
    w.pair(3, name);
    w.pair(350, handle);
  }
  w.pair(0, "DICTIONARY");
  w.pair(5, "D0");
  w.pair(100, "AcDbDictionary");
  w.pair(3, "G1");
  w.pair(350, "E0");
  w.pair(0, "GROUP");
  w.pair(5, "E0");
  w.pair(330, "D0");
  w.pair(100, "AcDbGroup");
  w.pair(300, "a group");
  w.pair(70, 0);
  w.pair(71, 1);
  w.pair(0, "DICTIONARY");
  w.pair(5, "D1");
  w.pair(100, "AcDbDictionary");
  w.pair(3, "Model");
  w.pair(350, "E1");
  w.pair(0, "LAYOUT");
  w.pair(5, "E1");
  w.pair(330, "D1");
  w.pair(100, "AcDbPlotSettings");
  w.pair(1, "");
  w.pair(4, "A4");
  w.pair(6, "");
  w.real(40, 7.5);
  w.real(41, 20.0);
  w.pair(70, 1712);
  w.pair(100, "AcDbLayout");
  w.pair(1, "Model");
  w.pair(70, 1);
  w.pair(71, 0);
  w.point(10, 0.0, 0.0);
  w.point(11, 420.0, 297.0);
  w.pair(0, "DICTIONARY");
  w.pair(5, "D2");
  w.pair(100, "AcDbDictionary");
  w.pair(3, "Standard");
  w.pair(350, "E2");
  w.pair(0, "MLINESTYLE");
  w.pair(5, "E2");
  w.pair(330, "D2");
  w.pair(100, "AcDbMlineStyle");
  w.pair(2, "STANDARD");
  w.pair(70, 0);
  w.pair(3, "");
  w.pair(62, 256);
  w.real(51, 90.0);
  w.real(52, 90.0);
  w.pair(71, 2);
  w.real(49, 0.5);
  w.pair(62, 256);
  w.pair(6, "BYLAYER");
  w.real(49, -0.5);
  w.pair(62, 256);
  w.pair(6, "BYLAYER");
  w.pair(0, "XRECORD");
  w.pair(5, "D3");
  w.pair(100, "AcDbXrecord");
  w.pair(280, 1);
  w.pair(1, "note");
  w.real(40, 3.25);
  w.pair(70, 12);
  w.point3(10, 1.0, 2.0);
  w.pair(0, "DICTIONARYVAR");
  w.pair(5, "D4");
  w.pair(100, "DictionaryVariables");
  w.pair(280, 0);
  w.pair(1, "2");
  d.end_section();
}

// Declares three classes, two of which name object types (ACDBDICTIONARYWDFLT and SCALE) that then
// appear in OBJECTS, so the reader meets objects known only through a class record.
void classes_theme(Drawing& d) {
  DxfWriter& w = d.w();
  d.header();
  d.section("CLASSES");
  for (auto [record, name, entity] :
       {std::tuple{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0},
        std::tuple{"SCALE", "AcDbScale", 0}, std::tuple{"WIPEOUT", "AcDbWipeout", 1}}) {
    w.pair(0, "CLASS");
    w.pair(1, record);
    w.pair(2, name);
    w.pair(3, "ObjectDBX Classes");
    w.pair(90, 1153);
    w.pair(91, 1);
    w.pair(280, 0);
    // 0 for the two object classes and 1 for WIPEOUT.
    w.pair(281, entity);
  }
  d.end_section();
  d.section("OBJECTS");
  d.record("DICTIONARY", {"AcDbDictionary"});
  w.pair(3, "ACAD_SCALELIST");
  w.pair(350, "F0");
  w.pair(0, "ACDBDICTIONARYWDFLT");
  w.pair(5, "F0");
  w.pair(100, "AcDbDictionary");
  w.pair(3, "A0");
  w.pair(350, "F1");
  w.pair(100, "AcDbDictionaryWithDefault");
  // The default entry and the single named entry A0 both point at the SCALE record F1, which is
  // owned by F0.
  w.pair(340, "F1");
  w.pair(0, "SCALE");
  w.pair(5, "F1");
  w.pair(330, "F0");
  w.pair(100, "AcDbScale");
  w.pair(70, 0);
  w.pair(300, "1:2");
  w.real(140, 1.0);
  w.real(141, 2.0);
  w.pair(290, 0);
  d.end_section();
}

using Theme = void (*)(Drawing&);
struct NamedTheme {
  std::string_view name;
  Theme write;
  // When true, main skips the theme for releases whose modern field is false, which here means
  // AC1009.
  bool modern_only;
};
// The names become part of the file names, so each must be unique.
constexpr NamedTheme kThemes[] = {
    {"header", header_theme, false},        {"tables", tables_theme, false},
    {"entities", basic_entities_theme, false}, {"annotation", annotation_theme, false},
    {"hatch", hatch_theme, true},           {"blocks", blocks_theme, false},
    {"objects", objects_theme, true},       {"classes", classes_theme, true},
};
// AC1009 is the only release without handles, subclass markers, classes or objects.
constexpr Release kReleases[] = {
    {"AC1009", false}, {"AC1015", true}, {"AC1018", true}, {"AC1024", true}, {"AC1032", true}};

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  // The file is truncated, so writing the seeds again replaces the files with identical bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Exits with 2 on a wrong argument count and with 1 on the first file it cannot write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_writer <seed folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  int written = 0;
  // The text pass writes 5 AC1009 seeds (the themes not marked modern_only) and 8 for each of the
  // four later releases, 37 in all; the binary pass writes 8 each for AC1015 and AC1032, so 53
  // files are written.
  for (const auto& [form, folder] : {std::pair{DxfForm::Text, "fuzz_dxf_text"},
                                     std::pair{DxfForm::Binary, "fuzz_dxf_binary"}}) {
    std::filesystem::create_directories(root / folder);
    for (const Release& release : kReleases) {
      // Binary files for two releases are enough: the binary stream is what that target adds.
      if (form == DxfForm::Binary && release.tag != "AC1015" && release.tag != "AC1032") continue;
      for (const NamedTheme& theme : kThemes) {
        if (theme.modern_only && !release.modern) continue;
        // A new Drawing for each file restarts the handles at 0x100.
        Drawing drawing(release, form);
        theme.write(drawing);
        // For example "AC1015-hatch.dxf"; binary seeds also take the .dxf extension.
        const std::string name = std::string(release.tag) + "-" + std::string(theme.name) + ".dxf";
        if (!write_file(root / folder / name, drawing.finish())) {
          std::fprintf(stderr, "seed_writer: cannot write %s\n", name.c_str());
          return 1;
        }
        ++written;
      }
    }
  }
  std::printf("%d seed drawings written under %s\n", written, root.c_str());
  return 0;
}
