/*
 * Tests the TABLES section reader on pair lists built in memory. Each case reads through an
 * XDataRecorder on a fresh document from CadDocument::create, then checks the stored records, the
 * filed extended data, the handles and what is left of the stream. The fixture's `records` counter
 * is the section's record count. The final test calls store_recorded_xdata directly to check which
 * objects have their data filed.
 */
#include "draftkit/io/dxf/reader/tables/section.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;

// One table with its records, framed as the TABLES section holds it.
Pairs table(const std::string& name, const std::vector<Pairs>& records, const std::string& record_name = "") {
  // table("LAYER", {{{2, "A"}}}) gives (0, TABLE) (2, LAYER) (0, LAYER) (2, A) (0, ENDTAB). An
  // empty record_name names the records after the table.
  Pairs pairs{{0, "TABLE"}, {2, name}};
  for (const Pairs& record : records) {
    pairs.push_back({0, record_name.empty() ? name : record_name});
    pairs.insert(pairs.end(), record.begin(), record.end());
  }
  pairs.push_back({0, "ENDTAB"});
  return pairs;
}

class TablesSection : public ::testing::Test {
 protected:
  // The default document already has entries such as the "*Active" viewport and the standard text
  // style, which several tests rely on.
  CadDocument doc = CadDocument::create();
  std::uint64_t records = 0;

  TablesTarget target() { return tables_target(doc, records); }

  // Reads the pairs as a TABLES section; returns the pairs left after it.
  Pairs read(Pairs pairs, bool expect_ok = true) {
    // Anything left after the section is returned so a test can see how far the reader went; a
    // stream error or the end stops the collection.
    XDataRecorder stream(DxfTextReader(dxf_text(pairs)));
    TablesTarget t = target();
    const auto result = read_tables_section(stream, t);
    EXPECT_EQ(result.has_value(), expect_ok);
    Pairs rest;
    for (;;) {
      auto pair = stream.read_pair();
      if (!pair || !*pair) break;
      rest.emplace_back((*pair)->raw_code(), std::string((*pair)->text()));
    }
    return rest;
  }
  Pairs read_table(const std::string& name, const std::vector<Pairs>& records) {
    Pairs pairs = table(name, records);
    // Adds the ENDSEC so the section loop stops right after the one table.
    pairs.push_back({0, "ENDSEC"});
    return read(pairs);
  }
};

TEST_F(TablesSection, LayerColourFlagsAndPlot) {
  struct Case {
    const char* color;
    bool off;
    Color expected;
  };
  // A negative colour marks the layer off. The cases pin the mapping: -5 gives index 5, -300 and
  // 300 give index 7, -32768 gives 255, 0 gives by-block and ±256 gives by-layer.
  const Case cases[] = {
      {"-5", true, Color::index(5)},      {"-300", true, Color::index(7)},     {"-32768", true, Color::index(255)},
      {"300", false, Color::index(7)},    {"0", false, Color::by_block()},     {"256", false, Color::by_layer()},
      {"-256", true, Color::by_layer()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    // Each case reuses the name "L", so the new record replaces the previous one.
    read_table("LAYER", {{{2, "L"}, {62, c.color}}});
    const Layer* layer = doc.layers.get("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->off, c.off);
    EXPECT_EQ(layer->color, c.expected);
  }
  // Flags 65 set only frozen among the flags checked. A 290 of 0 turns plotting off, line weight
  // -2 is by-block, and 430 "BOOK$RED" splits at the dollar sign into book and colour name.
  read_table("LAYER", {{{2, "F"}, {70, "65"}, {290, "0"}, {370, "-2"}, {420, "16711680"}, {430, "BOOK$RED"}}});
  // Looked up in lower case; the table's name lookup ignores case.
  const Layer* frozen = doc.layers.get("f");
  ASSERT_NE(frozen, nullptr);
  EXPECT_TRUE(frozen->frozen);
  EXPECT_FALSE(frozen->locked || frozen->frozen_in_new_viewports || frozen->xref_dependent || frozen->off);
  EXPECT_FALSE(frozen->plot);
  EXPECT_EQ(frozen->line_weight, LineWeight::by_block());
  EXPECT_EQ(frozen->color, Color::rgb(255, 0, 0));
  EXPECT_EQ(frozen->color_book_name, "BOOK");
  EXPECT_EQ(frozen->color_name, "RED");
}

TEST_F(TablesSection, LayerExtendedDataTransparencyDescriptionAndFiling) {
  struct Case {
    const char* value;
    Transparency expected;
  };
  const Case cases[] = {
      {"33554534", Transparency::amount(153)},  // top byte 2, low byte 102
      {"16777216", Transparency::by_block()},
      {"0", Transparency::amount(0)},
      {"67108864", Transparency::by_layer()},  // top byte 4: unchanged (the test starts it at by-layer)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Removed first so each case is checked on a newly stored layer. For the by-layer case, the
    // expected value is whatever Layer::zero() starts with.
    doc.layers.remove("T");
    Layer start = Layer::zero();
    read_table("LAYER", {{{2, "T"}, {5, "2A"}, {1001, "AcCmTransparency"}, {1071, c.value}}});
    const Layer* layer = doc.layers.get("T");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->transparency, c.value == std::string("67108864") ? start.transparency : c.expected);
  }
  struct Description {
    Pairs strings;
    const char* expected;
  };
  // The expectations pin the rule: the description is the second string, so a lone string gives an
  // empty description and "a", "b", "c" gives "b".
  const Description descriptions[] = {
      {{{1000, "one"}}, ""},
      {{{1000, ""}, {1000, "second"}}, "second"},
      {{{1000, "a"}, {1000, "b"}, {1000, "c"}}, "b"},
  };
  for (const Description& d : descriptions) {
    Pairs record{{2, "D"}, {5, "2B"}, {1001, "AcAecLayerStandard"}};
    record.insert(record.end(), d.strings.begin(), d.strings.end());
    read_table("LAYER", {record});
    EXPECT_EQ(doc.layers.get("D")->description, d.expected);
  }
  // The record's extended data is filed under its handle; the last read replaces the first.
  ASSERT_TRUE(doc.record_extended_data.contains(Handle{0x2B}));
  EXPECT_EQ(doc.record_extended_data.at(Handle{0x2B}).records.at(0).application_name, "AcAecLayerStandard");
  // Three values come from the last case's three strings, since each read re-files handle 2B.
  EXPECT_EQ(doc.record_extended_data.at(Handle{0x2B}).records.at(0).values.size(), 3u);
}

TEST_F(TablesSection, ExtendedDataFilingRules) {
  // NOHANDLE (no code 5) and ZERO (handle 0) both file under Handle{0}, so that key holds one
  // entry. BLANK's padded " 3C" does not read as its record handle, yet its data is filed under
  // 0x3C.
  read_table("APPID", {
                          {{2, "NOHANDLE"}, {1001, "APP"}, {1000, "x"}},
                          {{2, "ZERO"}, {5, "0"}, {1001, "APP"}, {1000, "zero"}},
                          {{2, "BLANK"}, {5, " 3C"}, {1001, "APP"}, {1000, "blank"}},
                      });
  EXPECT_EQ(doc.record_extended_data.count(Handle{0}), 1u);
  EXPECT_EQ(doc.app_ids.get("BLANK")->handle, Handle{0});  // record handles are read untrimmed
  EXPECT_TRUE(doc.record_extended_data.contains(Handle{0x3C}));
  // Every record is counted, the handle-less ones included.
  EXPECT_EQ(records, 3u);
}

TEST_F(TablesSection, LayerExtensionDictionaries) {
  // Here the dictionary group sits inside a layer record, and the code 6 after the group is still
  // read as the record's line type.
  read(table("LAYER", {{{2, "X"}, {102, "{ACAD_XDICTIONARY"}, {360, "AB"}, {102, "}"}, {6, "DASHED"}}}));
  // The second table puts a padded code 5 and a dictionary group at table level. Both go to the
  // table's handle, its header copy and the dictionary map.
  read(Pairs{{0, "TABLE"}, {2, "LAYER"}, {5, " 2 "}, {102, "{ACAD_XDICTIONARY"}, {360, "CD"}, {102, "}"},
             {0, "ENDTAB"}, {0, "ENDSEC"}});
  EXPECT_EQ(doc.extension_dictionaries.at(Handle{0}), Handle{0xAB});  // the layer had no code 5
  EXPECT_EQ(doc.layers.get("X")->line_type, "DASHED");
  EXPECT_EQ(doc.layers.handle, Handle{2});
  EXPECT_EQ(doc.header.LAYER_CONTROL_HANDLE, Handle{2});
  EXPECT_EQ(doc.extension_dictionaries.at(Handle{2}), Handle{0xCD});
}

TEST_F(TablesSection, LineTypeElements) {
  // Each 49 starts an element, and the declared count 73 of 30000 does not limit them, so six
  // elements are read. A 50 of 90 is degrees and is stored as pi/2. The fifth element's unreadable
  // " 2" and "x" leave scale 1 and rotation 0. The last element has a 75 but no 74, so it is not
  // complex.
  read_table("LTYPE", {{{2, "Fancy"}, {3, "d"}, {73, "30000"}, {40, "1.5"},
                        {49, "0.5"}, {74, "4"}, {75, "130"}, {340, "1A"}, {46, "2"}, {50, "90"}, {44, "0.1"}, {45, "0.2"},
                        {49, "-0.25"}, {74, "2"}, {9, "GAS"},
                        {49, "0"}, {74, "1"},
                        {49, "0"}, {74, "256"},
                        {49, "1"}, {74, "4"}, {46, " 2"}, {50, "x"},
                        {49, "1"}, {75, "3"}, {9, "dropped"}}});
  const LineType* lt = doc.line_types.get("FANCY");
  ASSERT_NE(lt, nullptr);
  ASSERT_EQ(lt->elements.size(), 6u);
  const auto& shape = lt->elements[0];
  EXPECT_EQ(std::get<LineTypeElement::ShapeNumber>(shape.shape).number, 130);
  EXPECT_EQ(shape.style, Handle{0x1A});
  EXPECT_EQ(shape.scale, 2.0);
  EXPECT_DOUBLE_EQ(shape.rotation, std::numbers::pi / 2);
  EXPECT_EQ(shape.offset_x, 0.1);
  EXPECT_EQ(shape.offset_y, 0.2);
  EXPECT_EQ(std::get<LineTypeElement::Text>(lt->elements[1].shape).text, "GAS");
  EXPECT_EQ(std::get<LineTypeElement::ShapeNumber>(lt->elements[2].shape).number, 0);
  EXPECT_TRUE(lt->elements[2].absolute_rotation);
  EXPECT_TRUE(lt->elements[3].is_complex());
  EXPECT_EQ(lt->elements[3].flags, 0);
  EXPECT_EQ(lt->elements[4].scale, 1.0);
  EXPECT_EQ(lt->elements[4].rotation, 0.0);
  EXPECT_FALSE(lt->elements[5].is_complex());
  // No code 72 is given, so the alignment is the default 'A'.
  EXPECT_EQ(lt->alignment, 'A');

  const std::size_t before = doc.line_types.len();
  // Same name in another case: the line type is replaced and the table does not grow.
  read_table("LTYPE", {{{2, "fancy"}, {3, "second"}}});
  EXPECT_EQ(doc.line_types.len(), before);
  EXPECT_EQ(doc.line_types.get("FANCY")->description, "second");
}

TEST_F(TablesSection, ViewportsAreAllKeptAndAnEmptyTableRemovesActive) {
  ASSERT_TRUE(doc.vports.contains("*Active"));
  // An empty VPORT table removes even "*Active", since read_vport_entry clears before reading.
  read_table("VPORT", {});
  EXPECT_TRUE(doc.vports.empty());
  // Three records share one name and all stay in file order. Mode 9 becomes 0, grid flags 5 set
  // flags 0 and 2, 421 = 255 is blue, and an unset upper_right.x keeps its default 1.
  read_table("VPORT", {{{2, "*Active"}, {5, "A1"}, {10, "3"}, {281, "9"}},
                       {{2, "*Active"}, {5, "A2"}, {281, "4"}, {60, "5"}},
                       {{2, "*Active"}, {5, "A3"}, {421, "255"}, {51, "90"}}});
  ASSERT_EQ(doc.vports.len(), 3u);
  std::vector<const VPort*> vports;
  for (const auto& [key, vport] : doc.vports) vports.push_back(&vport);
  EXPECT_EQ(vports[0]->handle, Handle{0xA1});
  EXPECT_EQ(vports[0]->lower_left.x, 3.0);
  EXPECT_EQ(vports[0]->lower_left.y, 0.0);
  EXPECT_EQ(vports[0]->render_mode, 0);
  EXPECT_EQ(vports[1]->render_mode, 4);
  EXPECT_EQ(vports[1]->grid_flags, (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ(vports[2]->ambient_color, Color::rgb(0, 0, 255));
  EXPECT_DOUBLE_EQ(vports[2]->view_twist, std::numbers::pi / 2);
  EXPECT_EQ(vports[2]->upper_right.x, 1.0);
}

TEST_F(TablesSection, TextStyles) {
  // "standard" replaces "Standard" in place and takes the later spelling and font file. Flags 5
  // survive the mask. The two unnamed shape-file styles are both kept.
  read_table("STYLE", {{{2, "Standard"}, {3, "a.shx"}},
                       {{2, "standard"}, {3, "b.shx"}, {70, "5"}},
                       {{2, ""}, {3, "s1.shx"}},
                       {{2, ""}, {3, "s2.shx"}},
                       {{2, "TT"}, {1001, "ACAD"}, {1000, "Arial"}, {1071, "50"}, {1001, "AcadAnnotative"}, {1070, "1"}},
                       {{2, "Plain"}}});
  const TextStyle* standard = doc.text_styles.get("STANDARD");
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->font_file, "b.shx");
  EXPECT_EQ(standard->name, "standard");
  EXPECT_EQ(standard->flags, TextStyle::FLAG_SHAPE_FILE | TextStyle::FLAG_VERTICAL);
  EXPECT_EQ(doc.text_styles.begin()->second.name, "standard");  // replaced in place
  int unnamed = 0;
  for (const auto& [key, style] : doc.text_styles) unnamed += style.name.empty() ? 1 : 0;
  EXPECT_EQ(unnamed, 2);
  const TextStyle* tt = doc.text_styles.get("TT");
  EXPECT_EQ(tt->font_family, "Arial");
  EXPECT_EQ(tt->font_flags, 50);
  EXPECT_TRUE(tt->annotative);
  // With no ACAD group, the style keeps the standard style's font flags.
  EXPECT_EQ(doc.text_styles.get("Plain")->font_flags, 34);
  EXPECT_EQ(doc.text_styles.get("Plain")->font_family, "");

  // A record with no code 2 stays named like the standard style and so replaces it.
  read_table("STYLE", {{{3, "nameless.shx"}}});
  EXPECT_EQ(doc.text_styles.get("Standard")->font_file, "nameless.shx");
}

TEST_F(TablesSection, ViewsAndUcs) {
  // Unnamed, so the record replaces "World". The X axis has codes 11 and 21, but the Y axis has
  // only 12 and keeps unit Y. Flags 80 give xref_dependent and referenced.
  read_table("UCS", {{{11, "0"}, {21, "2"}, {12, "5"}, {10, "1"}, {20, "2"}, {70, "80"}, {79, "3"}}});
  const Ucs* world = doc.ucss.get("WORLD");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->x_axis, (Vector3{0, 2, 0}));
  EXPECT_EQ(world->y_axis, Vector3::unit_y());  // only X given
  EXPECT_EQ(world->origin, (Vector3{1, 2, 0}));
  EXPECT_TRUE(world->xref_dependent && world->referenced && !world->xref_resolved);
  EXPECT_EQ(world->orthographic_view_type, 3);

  // The first record is unnamed, so it becomes "*Active". Its 421 after 63 wins, view mode 8 sets
  // none of the clipping or perspective flags, and render mode 7 becomes 0. In V2, 63 comes after
  // 421 and wins, and a direction with 11 and 31 but no 21 stays unit Z.
  read_table("VIEW", {{{50, "90"}, {63, "3"}, {421, "16711680"}, {71, "8"}, {281, "7"}},
                      {{2, "V2"}, {421, "16711680"}, {63, "3"}, {281, "6"}, {11, "1"}, {31, "2"}}});
  const View* active = doc.views.get("*Active");
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->twist, 1.5707963267948966);
  EXPECT_EQ(active->ambient_color, Color::rgb(255, 0, 0));
  EXPECT_FALSE(active->perspective || active->front_clipping || active->back_clipping || active->front_clip_not_at_eye);
  EXPECT_EQ(active->render_mode, 0);
  const View* v2 = doc.views.get("V2");
  EXPECT_EQ(v2->ambient_color, Color::index(3));
  EXPECT_EQ(v2->render_mode, 6);
  EXPECT_EQ(v2->view_direction, Vector3::unit_z());
}

TEST_F(TablesSection, DimensionStyles) {
  // Read first so the DIMSTYLE's 340 "77" can find the text style named DimText.
  read(table("STYLE", {{{2, "DimText"}, {5, "77"}}}));
  // "Full" uses 105 for its handle, while its code 5 is kept as DIMBLK text. Of its two 70s, the
  // first gives the flags and the second gives dimtfillclr 2, since "Other", with a lone 70 of 2,
  // gets neither. A 50 of 45 is stored as pi/4, and 340 "999" matches no style and falls back to
  // "Standard".
  read_table("DIMSTYLE", {{{2, "OnlyName"}},
                          {{2, "Full"}, {105, "1B"}, {5, "1A"}, {70, "16"}, {70, "2"}, {90, "65538"}, {50, "45"},
                           {340, "77"}, {294, "1"}, {295, "0"}, {1001, "AcadAnnotative"}, {1000, "AnnotativeData"},
                           {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"}},
                          {{2, "Other"}, {90, "3000000000"}, {340, "999"}, {70, "2"}}});
  const DimStyle* only = doc.dim_styles.get("ONLYNAME");
  ASSERT_NE(only, nullptr);
  // A record that gives only a name gets these values, some of which the test checks as they
  // stand.
  EXPECT_EQ(only->dimdli, 0.38);
  EXPECT_EQ(only->dimgap, 0.09);
  EXPECT_EQ(only->dimexe, 0.18);
  EXPECT_EQ(only->dimexo, 0.0625);
  EXPECT_EQ(only->dimdec, 4);
  EXPECT_TRUE(only->dimtih && only->dimtoh);
  EXPECT_EQ(only->dimasz, DimStyle::standard().dimasz);

  const DimStyle* full = doc.dim_styles.get("Full");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->dimblk, "1A");
  EXPECT_EQ(full->handle, Handle{0x1B});
  EXPECT_TRUE(full->xref_dependent);
  EXPECT_EQ(full->dimtfillclr, 2);
  EXPECT_EQ(full->dimarcsym, 2);
  EXPECT_EQ(full->dimjogang, 0.7853981633974483);
  EXPECT_EQ(full->text_style_name, "DimText");
  EXPECT_FALSE(full->dimtxtdirection);
  EXPECT_TRUE(full->annotative);
  // Filed under the 105 handle, never under the DIMBLK text read as hexadecimal.
  EXPECT_TRUE(doc.record_extended_data.contains(Handle{0x1B}));
  EXPECT_FALSE(doc.record_extended_data.contains(Handle{0x1A}));

  const DimStyle* other = doc.dim_styles.get("Other");
  EXPECT_EQ(other->dimarcsym, 0);
  EXPECT_EQ(other->text_style_name, "Standard");
  EXPECT_EQ(other->dimtfillclr, 0);
  EXPECT_FALSE(other->xref_dependent);

  // The record has no name, so it changes the standard dimension style: code 41 sets its arrow
  // size to 9.
  read_table("DIMSTYLE", {{{41, "9"}}});
  EXPECT_EQ(doc.dim_styles.get("Standard")->dimasz, 9.0);
}

TEST_F(TablesSection, BlockRecordsMergeAndMoveTheModelSpace) {
  const Handle old_model = doc.header.MODEL_SPACE_BLOCK_HANDLE;
  const std::size_t records_before = doc.block_records.len();
  // *Model_Space with a new handle merges into the existing record. "Door" and "DOOR" merge into
  // one, and Window is new, so the table grows by two.
  read_table("BLOCK_RECORD", {{{2, "*Model_Space"}, {5, "1F"}, {280, "0"}},
                              {{2, "Door"}, {5, "30"}, {310, "0A1Z2B3"}, {330, "1"}, {102, "{ACAD_REACTORS"},
                               {330, "40"}, {330, "zz"}, {102, "}"}, {102, "{BLKREFS"}, {331, "50"}, {102, "}"},
                               {1001, "ACAD"}, {1000, "DesignCenter Data"}, {1070, "0"}, {1070, "4"}},
                              {{2, "DOOR"}, {5, "31"}, {340, "60"}, {70, "6"}, {1000, "DesignCenter Data"},
                               {1070, "0"}, {1070, "4"}},
                              {{2, "Window"}, {1001, "X"}, {1070, "0"}, {1070, "5"}, {102, "{ACAD_REACTORS"},
                               {330, "41"}, {102, "}"}}});
  EXPECT_EQ(doc.block_records.len(), records_before + 2);
  const BlockRecord* model = doc.block_records.get("*MODEL_SPACE");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->handle, Handle{0x1F});
  EXPECT_TRUE(model->explodable);  // a merged record keeps its own flags
  EXPECT_EQ(doc.block_records.begin()->second.name, "*Model_Space");
  // The end of the table moves the header's model-space handle and the Model layout to the new
  // 0x1F.
  EXPECT_EQ(doc.header.MODEL_SPACE_BLOCK_HANDLE, Handle{0x1F});
  bool layout_follows = false;
  for (const auto& [handle, object] : doc.objects) {
    if (const Layout* layout = object_as<Layout>(object); layout != nullptr && layout->name == "Model") {
      layout_follows = layout->block_record == Handle{0x1F};
    }
  }
  EXPECT_TRUE(layout_follows);
  EXPECT_NE(old_model, Handle{0x1F});

  const BlockRecord* door = doc.block_records.get("Door");
  ASSERT_NE(door, nullptr);
  // The merged record keeps the first spelling of its name but takes the second record's handle
  // and layout. The preview from "0A1Z2B3" holds only the bytes 0x0A and 0x2B.
  EXPECT_EQ(door->name, "Door");
  EXPECT_EQ(door->handle, Handle{0x31});
  EXPECT_EQ(door->layout, Handle{0x60});
  EXPECT_EQ(door->preview, (std::vector<std::uint8_t>{0x0A, 0x2B}));
  EXPECT_TRUE(door->references.empty());  // the merge copies the second record's empty list
  EXPECT_EQ(door->units, 6);              // its code 70 came before the DesignCenter values
  // Reactors are filed under the first record's own handle, 0x30, and "zz" is dropped.
  EXPECT_EQ(doc.reactor_lists.at(Handle{0x30}), (std::vector<Handle>{Handle{0x40}}));
  // Window's integers sit under application "X" with no DesignCenter string, so its units stay 0.
  // It has no handle, and nothing is filed under 0.
  EXPECT_EQ(doc.block_records.get("Window")->units, 0);
  EXPECT_FALSE(doc.reactor_lists.contains(Handle{0}));

  // D2's DesignCenter string has no 1001 before it and still sets units 4. The nameless record
  // goes to the model space and moves its handle to 0x1E.
  read_table("BLOCK_RECORD", {{{2, "D2"}, {1000, "DesignCenter Data"}, {1070, "0"}, {1070, "4"}},
                              {{5, "1E"}}});
  EXPECT_EQ(doc.block_records.get("D2")->units, 4);
  EXPECT_EQ(doc.block_records.get("*Model_Space")->handle, Handle{0x1E});  // no name: the model space
}

TEST_F(TablesSection, SectionFramingAndTableLevelPairs) {
  // Lower-case and unknown tables are skipped to their ENDTAB; a TABLE without a name pair has its
  // records dropped at section level.
  Pairs pairs = table("layer", {{{2, "Lower"}}});
  const Pairs vx = table("VX", {{{2, "V"}}});
  pairs.insert(pairs.end(), vx.begin(), vx.end());
  pairs.insert(pairs.end(), {{0, "TABLE"}, {5, "99"}, {0, "LAYER"}, {2, "Orphan"}, {0, "ENDTAB"}});
  // The "+1C" and "+2C" handles read with their sign, so Real gets 0x2C. The LTYPE record inside
  // the LAYER table is skipped, and its code 5 becomes the layer table's handle.
  const Pairs layers = Pairs{{0, "TABLE"}, {2, "LAYER"}, {5, "+1C"}, {0, "LAYER"}, {2, "Real"}, {5, "+2C"},
                             {0, "LTYPE"}, {2, "Stray"}, {5, "3C"}, {0, "ENDTAB"}};
  pairs.insert(pairs.end(), layers.begin(), layers.end());
  // "MYAPP" replaces "MyApp" by name and keeps its own spelling. The nameless record with "G1"
  // replaces "ACAD".
  const Pairs apps = table("APPID", {{{2, "MyApp"}, {70, "1"}}, {{2, "MYAPP"}, {5, "-4"}}, {{5, "G1"}}});
  pairs.insert(pairs.end(), apps.begin(), apps.end());
  pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "SECTION"}});
  // The reader consumes ENDSEC and stops, so only the following SECTION pair is left.
  EXPECT_EQ(read(pairs), (Pairs{{0, "SECTION"}}));
  EXPECT_FALSE(doc.layers.contains("Lower"));
  EXPECT_FALSE(doc.layers.contains("Orphan"));
  EXPECT_EQ(doc.layers.get("Real")->handle, Handle{0x2C});
  EXPECT_FALSE(doc.layers.contains("Stray"));
  EXPECT_EQ(doc.layers.handle, Handle{0x3C});  // the stray record's 5 is a table-level pair
  EXPECT_EQ(doc.app_ids.get("myapp")->name, "MYAPP");
  EXPECT_EQ(doc.app_ids.get("ACAD")->handle, Handle{0});  // "G1" does not read
}

TEST_F(TablesSection, MissingEndtabSwallowsTheRest) {
  // Without ENDTAB, the layer loop passes over ENDSEC and SECTION, takes B from a later part of
  // the input as a layer record, and reads to the end of the input.
  const Pairs rest = read(Pairs{{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"}, {0, "ENDSEC"}, {0, "SECTION"},
                                {2, "ENTITIES"}, {0, "LAYER"}, {2, "B"}, {0, "EOF"}});
  EXPECT_TRUE(rest.empty());
  EXPECT_TRUE(doc.layers.contains("A"));
  EXPECT_TRUE(doc.layers.contains("B"));
}

TEST_F(TablesSection, StreamErrorKeepsEarlierRecords) {
  // "bad" is not a group code, so reading the second record fails. The first record is already
  // stored and counted, while "Lost" never reaches the table.
  XDataRecorder stream(DxfTextReader("0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nKept\n0\nLAYER\n2\nLost\nbad\nx\n"));
  TablesTarget t = target();
  const auto result = read_tables_section(stream, t);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(doc.layers.contains("Kept"));
  EXPECT_FALSE(doc.layers.contains("Lost"));
  EXPECT_EQ(records, 1u);
}

}  // namespace
}  // namespace draftkit::dxf

namespace draftkit::dxf {
namespace {

TEST(StoreRecordedXData, ObjectsThatKeepTheirOwnDataAreLeftOut) {
  ObjectMap objects;
  // An XRecord keeps its own extended data, so nothing is filed under 0xA. A Layout is not such an
  // object, so its data is filed under 0xB.
  objects.insert_or_assign(Handle{0xA}, ObjectType(XRecord{}));
  objects.insert_or_assign(Handle{0xB}, ObjectType(Box<Layout>(Layout::create("L"))));
  RecordXDataMap filed;
  for (const char* handle : {"A", "B"}) {
    XDataRecorder stream(DxfTextReader(std::string("5\n") + handle + "\n1001\nAPP\n1000\nx\n0\nNEXT\n"));
    stream.record_xdata(true);
    // These three reads consume the 5, 1001 and 1000 pairs. The next read takes the record's end,
    // and it is pushed back as for_each_record_pair would.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream.read_pair().has_value());  // up to the record's end
    auto end = stream.read_pair();
    ASSERT_TRUE(end && *end);
    stream.push_back(std::move(**end));
    ASSERT_TRUE(store_recorded_xdata(stream, objects, filed).has_value());
    // Filing does not consume the pushed-back pair, so the next record's (0, NEXT) is still there
    // for the table loop.
    auto next = stream.read_pair();  // the record's end is still next
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->text(), "NEXT");
  }
  EXPECT_FALSE(filed.contains(Handle{0xA}));
  ASSERT_TRUE(filed.contains(Handle{0xB}));
  EXPECT_EQ(filed.at(Handle{0xB}).records.at(0).application_name, "APP");
}

}  // namespace
}  // namespace draftkit::dxf
