/*
 * Tests the repairs a document gets after a read. Each test builds a document with
 * `CadDocument::create`, damages or extends it, runs one pass (`ensure_model_layout`,
 * `resolve_book_colors`, `resolve_xrecord_names` or `resolve_xrecord_backed_properties`) and
 * checks the result. Handles of new objects are checked against `doc.next_handle` as read just
 * before the pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/document_test_support.h"
#include "draftkit/document/object_access.h"

namespace draftkit {
namespace {

using test::entry;
using test::object;

using document_detail::record_of;

// Keys of every Layout object whose block record is `block`, in the map's iteration order; the
// size of the result counts how many layouts name that block.
std::vector<Handle> layouts_naming(CadDocument& doc, Handle block) {
  std::vector<Handle> found;
  for (const auto& [key, value] : doc.objects) {
    const Layout* l = record_of<Layout>(value);
    if (l && l->block_record == block) found.push_back(key);
  }
  return found;
}

TEST(EnsureModelLayout, Cases) {
  struct Case {
    const char* name;
    bool drop_model_layout;
    bool drop_layout_dictionary;
    bool rename_model;
    std::size_t model_layouts;
  };
  const Case cases[] = {
      {"layout exists", false, false, false, 1},
      {"layout missing", true, false, false, 1},
      {"layout and dictionary missing", true, true, false, 1},
      {"no model space record", true, false, true, 0},
  };
  // Each case starts from a new document, so the erased handles refer to objects of a freshly
  // created one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    const Handle model = doc.header.MODEL_SPACE_BLOCK_HANDLE;
    if (c.drop_model_layout) doc.objects.erase(Handle{0x2E});
    if (c.drop_layout_dictionary) doc.objects.erase(Handle{0x23});
    // With no record named "*Model_Space" left, the pass is expected to create no layout at all,
    // which the last case checks as zero layouts.
    if (c.rename_model) {
      BlockRecord record = *doc.block_records.remove("*Model_Space");
      record.name = "*Model_Space2";
      (void)doc.block_records.add(record);
    }
    // Read before the pass: new objects take handles from here upward.
    const std::uint64_t next = doc.next_handle;
    doc.ensure_model_layout();
    const std::vector<Handle> layouts = layouts_naming(doc, model);
    ASSERT_EQ(layouts.size(), c.model_layouts);
    if (c.drop_model_layout && c.model_layouts == 1) {
      // When the dictionary is dropped too, it takes `next` and the layout `next + 1`; e.g. with
      // next 0x40 the dictionary is 0x40 and the layout 0x41, otherwise the layout alone is 0x40.
      const Handle expected{next + (c.drop_layout_dictionary ? 1 : 0)};
      EXPECT_EQ(layouts[0], expected);
      const Layout* l = object<Layout>(doc, layouts[0]);
      EXPECT_EQ(l->name, "Model");
      EXPECT_EQ(l->layout_flags, 1);
      EXPECT_EQ(l->owner, doc.header.ACAD_LAYOUT_HANDLE);
      EXPECT_EQ(doc.block_records.get("*Model_Space")->layout, layouts[0]);
      const Dictionary* d = object<Dictionary>(doc, doc.header.ACAD_LAYOUT_HANDLE);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->entries.back().key, "Model");
      if (c.drop_layout_dictionary) {
        EXPECT_EQ(doc.header.ACAD_LAYOUT_HANDLE, Handle{next});
        EXPECT_EQ(d->cloning_flag, 1);
        EXPECT_EQ(object<Dictionary>(doc, Handle{0x0C})->entries.back().handle, Handle{next});
      }
    }
  }
}

// A block record whose layout handle names a non-layout object is relinked (paper space to 0x2F),
// while record B is cleared to a null handle.
TEST(EnsureModelLayout, RelinksABlockRecordWhoseLayoutIsNoLayout) {
  CadDocument doc = CadDocument::create();
  doc.block_records.get_mut("*Paper_Space")->layout = Handle{0x23};  // a dictionary
  BlockRecord lonely;
  lonely.name = "B";
  lonely.handle = Handle{0x90};
  lonely.layout = Handle{0x21};
  (void)doc.block_records.add(lonely);
  doc.ensure_model_layout();
  EXPECT_EQ(doc.block_records.get("*Paper_Space")->layout, Handle{0x2F});
  EXPECT_EQ(doc.block_records.get("B")->layout, Handle{});
}

BookColor book_color(std::uint64_t handle, const char* book, const char* name, std::int32_t value) {
  BookColor c;
  c.handle = Handle{handle};
  c.book_name = book;
  c.color_name = name;
  c.color_value = value;
  return c;
}

// Every case runs twice: once on a top-level Line and once on an attribute of a single Insert, so
// attributes nested in an insert must resolve the same way.
TEST(BookColors, MatchByHandleThenByNames) {
  CadDocument doc = CadDocument::create();
  doc.objects.insert_or_assign(Handle{0x100}, book_color(0x100, "PANTONE", "Red 032", 0xC2102E));
  doc.objects.insert_or_assign(Handle{0x101}, book_color(0x101, "RAL", "3000", 0x00AF2B1E));
  struct Case {
    std::optional<std::string> name;
    std::optional<std::uint64_t> book_handle;
    std::optional<std::uint64_t> expected;
  };
  // A name matches as "book$colour" ignoring letter case and is rewritten to the stored spelling;
  // a name with no book part, or with an empty one, stays as given and leaves the colour by-layer.
  const Case cases[] = {
      {"pantone$red 032", std::nullopt, 0x100},
      {"RAL$3000", 0x100, 0x100},  // the handle wins over the name
      {"Red 032", std::nullopt, std::nullopt},
      {"$Red 032", std::nullopt, std::nullopt},
      {std::nullopt, 0x101, 0x101},
  };
  Insert insert;
  for (const Case& c : cases) {
    Line l;
    l.common.extras_mut().color_name = c.name;
    if (c.book_handle) l.common.extras_mut().color_book_handle = Handle{*c.book_handle};
    (void)doc.add_entity(l);
    AttributeEntity a;
    a.common.extras_mut().color_name = c.name;
    if (c.book_handle) a.common.extras_mut().color_book_handle = Handle{*c.book_handle};
    insert.attributes.push_back(a);
  }
  (void)doc.add_entity(insert);
  doc.resolve_book_colors();
  // The Insert was added last, after the five lines, so it is the final entity and the lines sit
  // at positions 0 to 4.
  const Insert* done = doc.entities.back()->get_if<Insert>();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    for (const EntityCommon* common : {&doc.entities[i]->common(), &done->attributes[i].common}) {
      if (cases[i].expected) {
        EXPECT_EQ(common->extras().color_book_handle, Handle{*cases[i].expected});
        const bool pantone = *cases[i].expected == 0x100;
        EXPECT_EQ(common->extras().color_name, pantone ? "PANTONE$Red 032" : "RAL$3000");
        // The stored value gives the RGB colour byte by byte, e.g. 0x00AF2B1E becomes rgb(0xAF,
        // 0x2B, 0x1E).
        EXPECT_EQ(common->color, pantone ? Color::rgb(0xC2, 0x10, 0x2E) : Color::rgb(0xAF, 0x2B, 0x1E));
      } else {
        EXPECT_EQ(common->extras().color_name, cases[i].name);
        EXPECT_EQ(common->color, Color::by_layer());
      }
    }
  }
}

// The xrecord is named by two entries; whatever their order in the dictionary, the name kept is
// "B", the later of "A" and "B".
TEST(XRecordNames, SortedPairsLeaveTheLastName) {
  CadDocument doc = CadDocument::create();
  XRecord x;
  x.handle = Handle{0x100};
  doc.objects.insert_or_assign(Handle{0x100}, x);
  Dictionary d;
  d.handle = Handle{0x101};
  d.entries = {{"B", Handle{0x100}}, {"A", Handle{0x100}}, {"C", Handle{0x999}}};
  doc.objects.insert_or_assign(Handle{0x101}, d);
  doc.resolve_xrecord_names();
  EXPECT_EQ(object<XRecord>(doc, Handle{0x100})->name, "B");
}

// The material's extension dictionary points to one xrecord of advanced data and to per-map
// xrecords; the map records carry a type under 301 and "map1"/"map2" slots under 300, each
// followed by a colour under 420.
TEST(XRecordBackedProperties, AdvancedMaterialAndCheckerMaps) {
  CadDocument doc = CadDocument::create();
  Material material;
  material.handle = Handle{0x200};
  material.xdictionary = Handle{0x201};
  doc.objects.insert_or_assign(Handle{0x200}, material);
  Dictionary d;
  d.handle = Handle{0x201};
  d.entries = {{"advmaterial", Handle{0x202}}, {"DIFFUSE", Handle{0x203}},
               {"SPECULAR", Handle{0x204}}, {"BUMP", Handle{0x205}}};
  doc.objects.insert_or_assign(Handle{0x201}, d);
  XRecord advanced;
  advanced.entries = {entry(460, 50.0), entry(464, 50.0), entry(270, std::int16_t{2}),
                      entry(290, true), entry(272, std::int32_t{7})};
  doc.objects.insert_or_assign(Handle{0x202}, advanced);
  XRecord diffuse;
  diffuse.entries = {entry(301, std::string("Checker")), entry(300, std::string("map1")),
                     entry(420, std::int32_t{100}),      entry(300, std::string("MAP2")),
                     entry(420, std::int16_t{200})};
  doc.objects.insert_or_assign(Handle{0x203}, diffuse);
  XRecord specular;
  specular.entries = {entry(301, std::string("checker")), entry(300, std::string("map1")),
                      entry(300, std::string("mapper")), entry(420, std::int32_t{100}),
                      entry(300, std::string("map2")),   entry(420, std::int32_t{200})};
  doc.objects.insert_or_assign(Handle{0x204}, specular);
  doc.resolve_xrecord_backed_properties();

  const Material* m = object<Material>(doc, Handle{0x200});
  EXPECT_TRUE(m->has_advanced_data);
  // 50.0 under group 460 becomes 0.5, so the stored bleed scale is the value divided by 100.
  EXPECT_DOUBLE_EQ(m->color_bleed_scale, 0.5);
  EXPECT_DOUBLE_EQ(m->luminance, 50.0);
  EXPECT_EQ(m->luminance_mode, 2);
  EXPECT_TRUE(m->two_sided);
  EXPECT_EQ(m->global_illumination_mode, 0);  // a 32-bit value under 272 is skipped
  EXPECT_EQ(m->diffuse_map.source, 2);
  ASSERT_TRUE(m->diffuse_map.procedural);
  EXPECT_EQ(m->diffuse_map.procedural->color1.value, 100);
  // The second slot's name is upper case and its colour a 16-bit value, and both are still
  // accepted.
  EXPECT_EQ(m->diffuse_map.procedural->color2.value, 200);
  EXPECT_EQ(m->diffuse_map.procedural->color1.method, 1);
  // Only slot 1 got a colour: nothing is restored.
  EXPECT_FALSE(m->specular_map.procedural);
}

}  // namespace
}  // namespace draftkit
