/*
 * Checks the drawing CadDocument::create builds: the handle each default table, table record,
 * header pointer and object gets, how many records each table holds, how the two block records
 * point at their begin, end and layout handles, and the root dictionary's entries in order. Each
 * test builds its own document and only reads it, except the last. That one changes a document and
 * checks that a document made before it and one made after it still hold the defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/object_access.h"

namespace draftkit {
namespace {

using document_detail::record_of;

// Looks the handle up in the objects map and passes the stored value to record_of<T>. A handle
// with no object gives null, so callers can assert on the pointer before using it.
template <class T>
const T* object(const CadDocument& doc, std::uint64_t handle) {
  auto it = doc.objects.find(Handle{handle});
  return it == doc.objects.end() ? nullptr : record_of<T>(it->second);
}

TEST(DefaultContent, TableRecordsHaveTheirFixedHandles) {
  const CadDocument doc = CadDocument::create();
  struct Case {
    const char* what;
    Handle actual;
    std::uint64_t expected;
  };
  // A missing record yields the null Handle instead of being dereferenced, so a lost name fails
  // its own case rather than crashing the test.
  auto h = [](const auto* record) { return record ? record->handle : Handle{}; };
  // Record handles run from 0x10 to 0x20 with gaps. Model space takes 0x15 and paper space 0x18
  // because 0x16 and 0x17, and 0x19 and 0x1A, are their block begin and end handles, checked in
  // the next test. The header pointers must name these same handles, e.g. CLAYER is layer 0 at
  // 0x10.
  const Case cases[] = {
      {"layer 0", h(doc.layers.get("0")), 0x10},
      {"Continuous", h(doc.line_types.get("Continuous")), 0x11},
      {"ByLayer", h(doc.line_types.get("ByLayer")), 0x12},
      {"ByBlock", h(doc.line_types.get("ByBlock")), 0x13},
      {"Standard text style", h(doc.text_styles.get("Standard")), 0x14},
      {"*Model_Space", h(doc.block_records.get("*Model_Space")), 0x15},
      {"*Paper_Space", h(doc.block_records.get("*Paper_Space")), 0x18},
      {"Standard dim style", h(doc.dim_styles.get("Standard")), 0x1B},
      {"ACAD", h(doc.app_ids.get("ACAD")), 0x1C},
      {"AcadAnnotative", h(doc.app_ids.get("AcadAnnotative")), 0x1D},
      {"AcCmTransparency", h(doc.app_ids.get("AcCmTransparency")), 0x1E},
      {"AcAecLayerStandard", h(doc.app_ids.get("AcAecLayerStandard")), 0x1F},
      {"*Active", h(doc.vports.get("*Active")), 0x20},
      {"block-record table", doc.block_records.handle, 1},
      {"layer table", doc.layers.handle, 2},
      {"text-style table", doc.text_styles.handle, 3},
      {"line-type table", doc.line_types.handle, 5},
      {"view table", doc.views.handle, 6},
      {"UCS table", doc.ucss.handle, 7},
      {"viewport table", doc.vports.handle, 8},
      {"app-id table", doc.app_ids.handle, 9},
      {"dim-style table", doc.dim_styles.handle, 10},
      {"VX table", doc.vx_table.handle, 11},
      {"header block control", doc.header.BLOCK_CONTROL_HANDLE, 1},
      {"header VX control", doc.header.VX_CONTROL_HANDLE, 11},
      {"header root dictionary", doc.header.NAMED_OBJECTS_DICTIONARY_HANDLE, 12},
      {"header current layer", doc.header.CLAYER_HANDLE, 0x10},
      {"header current line type", doc.header.CELTYPE_HANDLE, 0x12},
      {"header text style", doc.header.TEXTSTYLE_HANDLE, 0x14},
      {"header dim text style", doc.header.DIMTXSTY_HANDLE, 0x14},
      {"header dim line type", doc.header.DIMLTYPE_HANDLE, 0x13},
      {"header dim style", doc.header.DIMSTYLE_HANDLE, 0x1B},
      {"header model space", doc.header.MODEL_SPACE_BLOCK_HANDLE, 0x15},
      {"header paper space", doc.header.PAPER_SPACE_BLOCK_HANDLE, 0x18},
      {"header group dictionary", doc.header.ACAD_GROUP_HANDLE, 0x21},
      {"header layout dictionary", doc.header.ACAD_LAYOUT_HANDLE, 0x23},
      {"header visual-style dictionary", doc.header.ACAD_VISUALSTYLE_HANDLE, 0x28},
      {"header multiline style", doc.header.CMLSTYLE_HANDLE, 0x2B},
      {"HANDSEED", doc.header.HANDSEED, 0x31},
  };
  // Streaming c.what names the failing case, since every case shares this one check.
  for (const Case& c : cases) EXPECT_EQ(c.actual, Handle{c.expected}) << c.what;
  // next_handle sits at 0x31 like HANDSEED, one past the highest default object 0x30, so the first
  // handle a new document hands out is 0x31.
  EXPECT_EQ(doc.next_handle, 0x31u);
}

TEST(DefaultContent, CountsAndBlockRecords) {
  const CadDocument doc = CadDocument::create();
  EXPECT_EQ(doc.layers.len(), 1u);
  EXPECT_EQ(doc.line_types.len(), 3u);
  EXPECT_EQ(doc.text_styles.len(), 1u);
  EXPECT_EQ(doc.block_records.len(), 2u);
  EXPECT_EQ(doc.dim_styles.len(), 1u);
  EXPECT_EQ(doc.app_ids.len(), 4u);
  EXPECT_EQ(doc.vports.len(), 1u);
  EXPECT_TRUE(doc.views.empty());
  EXPECT_TRUE(doc.ucss.empty());
  EXPECT_TRUE(doc.vx_table.empty());
  EXPECT_TRUE(doc.entities.empty());
  EXPECT_EQ(doc.classes.len(), 260u);
  EXPECT_EQ(doc.version, DxfVersion::AC1032);
  EXPECT_EQ(doc.source_version, 255);
  EXPECT_FALSE(doc.read_flag);

  // The name is asked for as *MODEL_SPACE while the record is *Model_Space elsewhere, so this also
  // requires the table lookup to ignore case.
  const BlockRecord* model = doc.block_records.get("*MODEL_SPACE");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->block_begin, Handle{0x16});
  EXPECT_EQ(model->block_end, Handle{0x17});
  // Each layout handle is a Layout object checked in the next test, whose block_record points back
  // here.
  EXPECT_EQ(model->layout, Handle{0x2E});
  const BlockRecord* paper = doc.block_records.get("*Paper_Space");
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->block_begin, Handle{0x19});
  EXPECT_EQ(paper->block_end, Handle{0x1A});
  EXPECT_EQ(paper->layout, Handle{0x2F});

  const LineType* continuous = doc.line_types.get("Continuous");
  ASSERT_NE(continuous, nullptr);
  EXPECT_EQ(continuous->description, "Solid line");
  EXPECT_EQ(continuous->alignment, 'A');
}

TEST(DefaultContent, ObjectsAndRootDictionary) {
  const CadDocument doc = CadDocument::create();
  std::vector<std::uint64_t> keys;
  // Keys are copied out and sorted so the check does not depend on the map's iteration order. The
  // expected set is 0x0C plus the sixteen handles 0x21 to 0x30.
  for (const auto& [key, value] : doc.objects) keys.push_back(key.value);
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint64_t> expected{0x0C};
  for (std::uint64_t h = 0x21; h <= 0x30; ++h) expected.push_back(h);
  EXPECT_EQ(keys, expected);
  for (const auto& [key, value] : doc.objects) EXPECT_EQ(object_handle(value), key);

  const Dictionary* root = object<Dictionary>(doc, 0x0C);
  ASSERT_NE(root, nullptr);
  const std::vector<std::pair<std::string, std::uint64_t>> entries{
      {"ACAD_GROUP", 0x21},        {"ACAD_MLINESTYLE", 0x22},    {"ACAD_LAYOUT", 0x23},
      {"ACAD_PLOTSETTINGS", 0x24}, {"ACAD_PLOTSTYLENAME", 0x25}, {"ACAD_MATERIAL", 0x26},
      {"ACAD_COLOR", 0x27},        {"ACAD_VISUALSTYLE", 0x28},   {"ACAD_MLEADERSTYLE", 0x29},
      {"ACAD_TABLESTYLE", 0x2A}};
  // The size is asserted first so the indexed loop cannot run past either vector. Entries are
  // compared by position, so their order is part of what is checked.
  ASSERT_EQ(root->entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(root->entries[i].key, entries[i].first);
    EXPECT_EQ(root->entries[i].handle, Handle{entries[i].second});
  }

  const Layout* model = object<Layout>(doc, 0x2E);
  const Layout* layout1 = object<Layout>(doc, 0x2F);
  ASSERT_TRUE(model && layout1);
  EXPECT_EQ(model->name, "Model");
  EXPECT_EQ(model->block_record, Handle{0x15});
  EXPECT_EQ(model->layout_flags, 1);
  EXPECT_EQ(model->tab_order, 0);
  // The owner 0x23 is the ACAD_LAYOUT dictionary listed in the root.
  EXPECT_EQ(model->owner, Handle{0x23});
  EXPECT_EQ(layout1->block_record, Handle{0x18});
  EXPECT_EQ(layout1->tab_order, 1);

  // Counts dictionaries with a default across all objects: exactly one may exist, the
  // plot-style-name dictionary at 0x25, whose default entry is the placeholder at 0x30.
  int with_default = 0;
  for (const auto& [key, value] : doc.objects) {
    if (record_of<DictionaryWithDefault>(value)) ++with_default;
  }
  EXPECT_EQ(with_default, 1);
  const auto* plot_styles = object<DictionaryWithDefault>(doc, 0x25);
  ASSERT_NE(plot_styles, nullptr);
  EXPECT_EQ(plot_styles->default_entry, Handle{0x30});
  ASSERT_NE(object<Placeholder>(doc, 0x30), nullptr);
  const auto* mleader = object<MultiLeaderStyle>(doc, 0x2C);
  ASSERT_NE(mleader, nullptr);
  EXPECT_EQ(mleader->text_style_handle, Handle{0x14});
  ASSERT_NE(object<TableStyle>(doc, 0x2D), nullptr);
  ASSERT_NE(object<MLineStyle>(doc, 0x2B), nullptr);
}

// Every new document starts from the same default content; what a read changes in one document
// (its classes, tables, objects and counters) must never show in the next.
TEST(DefaultContent, ChangesToOneDocumentStayOutOfTheNext) {
  // One document is changed after another already exists, and a third is made afterwards. This
  // catches edits that reach an existing document as well as edits that leak into the defaults
  // later documents start from.
  CadDocument changed = CadDocument::create();
  const CadDocument pristine = CadDocument::create();
  changed.classes.get_mut("LAYOUT")->instance_count = 7;
  changed.classes.add_or_update(DxfClass::create("MYCLASS", "MyClass"));
  DxfClass scale = DxfClass::create("SCALE", "AcDbScale");
  scale.instance_count = 3;
  changed.classes.add_or_update(std::move(scale));
  // push_raw adds a second LAYOUT class beside the first. The final checks expect get to return
  // this pushed one in the changed document.
  changed.classes.push_raw(DxfClass::create("LAYOUT", "Replaced"));
  changed.layers.get_mut("0")->color = Color::index(3);
  // Clearing the objects and taking a handle touch the object map and the counters. The fresh
  // document must still have its objects and next_handle 0x31.
  changed.objects.clear();
  (void)changed.allocate_handle();

  const CadDocument fresh = CadDocument::create();
  for (const CadDocument* doc : {&pristine, &fresh}) {
    EXPECT_EQ(doc->classes.len(), 260u);
    EXPECT_FALSE(doc->classes.contains("MYCLASS"));
    EXPECT_EQ(doc->classes.get("LAYOUT")->instance_count, 0);
    EXPECT_EQ(doc->classes.get("LAYOUT")->class_name, "AcDbLayout");
    EXPECT_EQ(doc->classes.get("SCALE")->instance_count, 0);
    EXPECT_EQ(doc->layers.get("0")->color, Layer::zero().color);
    EXPECT_FALSE(doc->objects.empty());
    EXPECT_EQ(doc->next_handle, 0x31u);
  }
  // The edits must still show in the changed document itself, so the checks above cannot pass
  // merely because the edits were lost.
  EXPECT_EQ(changed.classes.get("LAYOUT")->class_name, "Replaced");
  EXPECT_EQ(changed.classes.get("SCALE")->instance_count, 3);
}

}  // namespace
}  // namespace draftkit
