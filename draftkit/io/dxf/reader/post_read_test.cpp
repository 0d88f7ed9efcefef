#include "draftkit/io/dxf/reader/post_read.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/document/object_access.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/handles_test_support.h"

namespace draftkit::dxf {
namespace {

using document_detail::record_of;
using test::dxf_text;
using test::Pairs;

ReadOutcome read_document_ok(const std::string& text) {
  auto stream = open_dxf_stream(text);
  EXPECT_TRUE(stream.has_value());
  if (!stream) std::abort();
  auto outcome = DxfReader(std::move(*stream)).read_with_stats();
  EXPECT_TRUE(outcome.has_value()) << outcome.error().message();
  if (!outcome) std::abort();
  return std::move(*outcome);
}

template <class T>
const T* object_at(const CadDocument& doc, Handle handle) {
  auto it = doc.objects.find(handle);
  return it == doc.objects.end() ? nullptr : record_of<T>(it->second);
}

const Layout* layout_named(const CadDocument& doc, std::string_view name) {
  for (const auto& [key, object] : doc.objects) {
    const Layout* layout = record_of<Layout>(object);
    if (layout && layout->name == name) return layout;
  }
  return nullptr;
}

// ---- Default entries whose handles the file reuses.

TEST(PostReadDefaults, CollidingDefaultsAreRenumberedInTableOrder) {
  const CadDocument fresh = CadDocument::create();
  const Handle layer = fresh.layers.get("0")->handle;
  const Handle line_type = fresh.line_types.get("Continuous")->handle;
  // Entities take the handles of layer "0" and of "Continuous"; the file's own layer "Walls" at
  // 0x5A shares its handle with an entity too, but no default entry has that handle.
  const ReadOutcome outcome = read_document_ok(dxf_text(
      {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "5A"}, {2, "Walls"},
       {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"},
       {5, fmt::format("{:X}", line_type.value)}, {0, "POINT"}, {5, fmt::format("{:X}", layer.value)}, {0, "POINT"},
       {5, "5A"}, {0, "ENDSEC"}, {0, "EOF"}}));
  const CadDocument& doc = outcome.document;
  const Handle new_layer = doc.layers.get("0")->handle;
  const Handle new_line_type = doc.line_types.get("Continuous")->handle;
  EXPECT_NE(new_layer, layer);
  EXPECT_NE(new_line_type, line_type);
  EXPECT_LT(new_layer.value, new_line_type.value);  // the layer first
  EXPECT_GT(new_layer.value, 0x5Au);
  EXPECT_EQ(doc.header.CLAYER_HANDLE, new_layer);
  EXPECT_EQ(doc.header.CONTINUOUS_LINETYPE_HANDLE, new_line_type);
  EXPECT_EQ(doc.layers.get("Walls")->handle, Handle{0x5A});
  EXPECT_NE(doc.entity(layer), nullptr);
  EXPECT_NE(doc.entity(line_type), nullptr);
}

// A drawing without a block-record table whose line type uses the default model space's handle
// (as R14 files do): the model space moves to a new handle and its entities go with it.
TEST(PostReadDefaults, RenumberedModelSpaceKeepsItsEntities) {
  const Handle model = CadDocument::create().header.MODEL_SPACE_BLOCK_HANDLE;
  const ReadOutcome outcome = read_document_ok(dxf_text(
      {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}, {5, fmt::format("{:X}", model.value)},
       {2, "DASHED"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "100"},
       {0, "ENDSEC"}, {0, "EOF"}}));
  const CadDocument& doc = outcome.document;
  const Handle moved = doc.header.MODEL_SPACE_BLOCK_HANDLE;
  EXPECT_NE(moved, model);
  EXPECT_EQ(doc.block_records.get("*Model_Space")->handle, moved);
  EXPECT_EQ(doc.line_types.get("DASHED")->handle, model);
  const EntityType* line = doc.entity(Handle{0x100});
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->common().owner_handle, moved);
  EXPECT_EQ(line->common().space, kSpaceModel);
}

std::string handle_hex(Handle h) { return fmt::format("{:X}", h.value); }

// Vertices, attributes and sequence ends are kept inside their parents, not as entities of the
// document; the handles the file gave them are taken all the same. Default records that a new
// document put at those handles move, and so do the file's own objects, in any release.
TEST(PostReadDefaults, RecordsInsideTheirParentsKeepTheirHandles) {
  const CadDocument fresh = CadDocument::create();
  const BlockRecord& model = *fresh.block_records.get("*Model_Space");
  // Handles of defaults of every kind: a layer, the root dictionary, a BLOCK, a dictionary, a
  // layout; the last sequence end is the highest handle of the file.
  const std::vector<Handle> inner{fresh.layers.get("0")->handle, fresh.header.NAMED_OBJECTS_DICTIONARY_HANDLE,
                                  model.block_begin, fresh.header.ACAD_LAYOUT_HANDLE, model.layout,
                                  Handle{0x500}};
  const auto body = [&](const std::string& release, const Pairs& objects) {
    Pairs pairs{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, release}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"},
                {0, "POLYLINE"}, {5, "100"}, {8, "0"}, {66, "1"}, {70, "0"},
                {0, "VERTEX"}, {5, handle_hex(inner[0])}, {8, "0"}, {10, "0"}, {20, "0"},
                {0, "VERTEX"}, {5, handle_hex(inner[1])}, {8, "0"}, {10, "1"}, {20, "0"},
                {0, "VERTEX"}, {5, handle_hex(inner[2])}, {8, "0"}, {10, "1"}, {20, "1"},
                {0, "SEQEND"}, {5, handle_hex(inner[3])}, {8, "0"},
                {0, "INSERT"}, {5, "101"}, {8, "0"}, {66, "1"}, {2, "B"}, {10, "0"}, {20, "0"},
                {0, "ATTRIB"}, {5, handle_hex(inner[4])}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "v"}, {2, "T"},
                {0, "SEQEND"}, {5, handle_hex(inner[5])}, {8, "0"},
                {0, "ENDSEC"}};
    pairs.insert(pairs.end(), objects.begin(), objects.end());
    pairs.emplace_back(0, "EOF");
    return test::dxf_text(pairs);
  };
  struct Case {
    const char* name;
    std::string text;
    bool file_objects;
  };
  // The later release brings objects of its own, one of them at a vertex's handle.
  const Case cases[] = {
      {"R12, default objects", body("AC1009", {}), false},
      {"R2000, objects of the file",
       body("AC1015", {{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, handle_hex(inner[1])}, {330, "0"},
                       {3, "MINE"}, {350, "60"}, {0, "DICTIONARY"}, {5, "60"}, {330, handle_hex(inner[1])},
                       {0, "ENDSEC"}}),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome outcome = read_document_ok(c.text);
    const CadDocument& doc = outcome.document;
    const std::map<std::uint64_t, int> holders = test::handle_holders(doc);
    for (Handle h : inner) EXPECT_FALSE(holders.contains(h.value)) << handle_hex(h);
    for (const auto& [h, count] : holders) EXPECT_EQ(count, 1) << fmt::format("{:X}", h);
    // Whatever moved went above every handle of the file, the last sequence end's included.
    for (const auto& [h, count] : holders) {
      if (h <= 0x101 || h == 0x60) continue;
      EXPECT_GT(h, 0x500u) << fmt::format("{:X}", h);
    }
    EXPECT_GT(doc.header.HANDSEED.value, 0x500u);
    // References follow: the header to the root dictionary, the model space to its layout and back.
    const Handle root = doc.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
    ASSERT_NE(object_at<Dictionary>(doc, root), nullptr);
    const BlockRecord& moved_model = *doc.block_records.get("*Model_Space");
    if (!c.file_objects) {
      const Layout* layout = object_at<Layout>(doc, moved_model.layout);
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->block_record, moved_model.handle);
      EXPECT_EQ(doc.layers.get("0")->handle, doc.header.CLAYER_HANDLE);
    } else {
      const Dictionary* dictionary = object_at<Dictionary>(doc, root);
      ASSERT_FALSE(dictionary->entries.empty());
      EXPECT_EQ(dictionary->entries[0].key, "MINE");
      ASSERT_NE(object_at<Dictionary>(doc, dictionary->entries[0].handle), nullptr);
      EXPECT_EQ(object_at<Dictionary>(doc, dictionary->entries[0].handle)->owner, root);
    }
  }
}

// ---- Dimension styles with a dangling text style.

TEST(PostReadDimensionStyles, DanglingTextStyleFollowsTheStyleName) {
  const ReadOutcome outcome = read_document_ok(dxf_text(
      {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "DIMSTYLE"}, {0, "DIMSTYLE"}, {105, "3A0"}, {2, "Standard"},
       {340, "3FF"}, {0, "DIMSTYLE"}, {105, "3A1"}, {2, "Annotative"}, {340, "3FF"}, {0, "ENDTAB"}, {0, "ENDSEC"},
       {0, "EOF"}}));
  const CadDocument& doc = outcome.document;
  EXPECT_EQ(doc.dim_styles.get("Standard")->dimtxsty, doc.text_styles.get("Standard")->handle);
  EXPECT_EQ(doc.dim_styles.get("Annotative")->dimtxsty, Handle{0x3FF});
}

// ---- Layouts without a block record.

TEST(PostReadLayouts, RenumberedPaperSpaceFindsItsLayoutAgain) {
  // An entity of the file takes the handle of the default paper-space block record: the record
  // is renumbered, and the layout that pointed at the old handle is linked to it again.
  const Handle paper = CadDocument::create().header.PAPER_SPACE_BLOCK_HANDLE;
  const std::string handle_text = fmt::format("{:X}", paper.value);
  const ReadOutcome outcome = read_document_ok(
      dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {5, handle_text}, {0, "ENDSEC"}, {0, "EOF"}}));
  const CadDocument& doc = outcome.document;
  const BlockRecord* record = doc.block_records.get("*Paper_Space");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->handle, paper);
  const Layout* layout = layout_named(doc, "Layout1");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->block_record, record->handle);
  EXPECT_EQ(record->layout, layout->handle);
  EXPECT_EQ(doc.header.PAPER_SPACE_BLOCK_HANDLE, record->handle);
}

void add_block_record(CadDocument& doc, std::string name, std::uint64_t handle) {
  BlockRecord record;
  record.name = std::move(name);
  record.handle = Handle{handle};
  ASSERT_TRUE(doc.block_records.add(std::move(record)));
}

void add_layout(CadDocument& doc, std::string name, std::uint64_t handle, std::int16_t tab_order) {
  Layout layout = Layout::create(name);
  layout.handle = Handle{handle};
  layout.tab_order = tab_order;
  layout.block_record = Handle{0xDEAD};
  doc.objects.insert_or_assign(Handle{handle}, Box<Layout>(std::move(layout)));
}

void drop_layout(CadDocument& doc, std::string_view name) {
  for (auto it = doc.objects.begin(); it != doc.objects.end(); ++it) {
    const Layout* layout = record_of<Layout>(it->second);
    if (layout && layout->name == name) {
      doc.objects.erase(it);
      return;
    }
  }
}

TEST(PostReadLayouts, LayoutsTakeUnusedPaperSpacesInTabOrder) {
  struct Case {
    const char* name;
    bool keep_default_model;
    // Expected block records of "MODEL" and of the layouts with tab orders 1 to 4.
    std::array<std::uint64_t, 5> expected;
  };
  const std::uint64_t model_space = CadDocument::create().header.MODEL_SPACE_BLOCK_HANDLE.value;
  const std::uint64_t paper_space = CadDocument::create().header.PAPER_SPACE_BLOCK_HANDLE.value;
  const Case cases[] = {
      {"model space in use", true, {0xDEAD, paper_space, 0xB0, 0xB2, 0xDEAD}},
      {"model space free", false, {model_space, paper_space, 0xB0, 0xB2, 0xDEAD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    drop_layout(doc, "Layout1");
    if (!c.keep_default_model) drop_layout(doc, "Model");
    add_block_record(doc, "*PAPER_SPACE+2", 0xB2);
    add_block_record(doc, "*Paper_Space1a", 0xB1);
    add_block_record(doc, "*Paper_Space0", 0xB0);
    add_block_record(doc, "Door", 0xB3);
    // Added out of tab order: the repair sorts them.
    add_layout(doc, "Sheet 4", 0x604, 4);
    add_layout(doc, "Sheet 2", 0x602, 2);
    add_layout(doc, "MODEL", 0x600, 0);
    add_layout(doc, "Sheet 1", 0x601, 1);
    add_layout(doc, "Sheet 3", 0x603, 3);

    repair_layout_block_records(doc);

    for (std::uint64_t tab = 0; tab < 5; ++tab) {
      const Layout* layout = object_at<Layout>(doc, Handle{0x600 + tab});
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->block_record, Handle{c.expected[tab]}) << tab;
      for (const auto& [key, record] : doc.block_records) {
        if (record.handle == layout->block_record) {
          EXPECT_EQ(record.layout, layout->handle) << record.name;
        }
      }
    }
    EXPECT_TRUE(doc.block_records.get("*Paper_Space1a")->layout.is_null());
  }
}

// ---- Multileader styles with a dangling text style.

TEST(PostReadMultileaderStyles, DanglingTextStyleFollowsTheStyleName) {
  struct Case {
    const char* name;
    std::string style_name;
    std::optional<Handle> text_style;
    bool becomes_standard;
  };
  CadDocument fresh = CadDocument::create();
  const Handle standard = fresh.text_styles.get("Standard")->handle;
  const Case cases[] = {
      {"dangling, named after a text style", "standard", Handle{0xDEAD}, true},
      {"dangling, no text style of its name", "Annotative", Handle{0xDEAD}, false},
      {"a text style of another name", "Standard", Handle{0xC1}, false},
      {"0", "Standard", Handle{0}, false},
      {"none", "Standard", std::nullopt, false},
  };
  CadDocument doc = CadDocument::create();
  TextStyle other;
  other.name = "Other";
  other.handle = Handle{0xC1};
  ASSERT_TRUE(doc.text_styles.add(other));
  std::uint64_t next = 0x700;
  for (const Case& c : cases) {
    MultiLeaderStyle style;
    style.name = c.style_name;
    style.handle = Handle{next};
    style.text_style_handle = c.text_style;
    doc.objects.insert_or_assign(Handle{next}, Box<MultiLeaderStyle>(std::move(style)));
    ++next;
  }

  repair_multileader_text_styles(doc);

  next = 0x700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MultiLeaderStyle* style = object_at<MultiLeaderStyle>(doc, Handle{next++});
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->text_style_handle, c.becomes_standard ? std::optional<Handle>(standard) : c.text_style);
  }
}

TEST(PostReadMultileaderStyles, DefaultStyleFollowsTheFilesStandardTextStyle) {
  // The file gives "Standard" a handle of its own: the default multileader style's text style
  // no longer names a text style and takes the file's "Standard".
  const ReadOutcome outcome = read_document_ok(dxf_text({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "STYLE"},
                                                {0, "STYLE"}, {5, "3B0"}, {2, "Standard"}, {0, "ENDTAB"},
                                                {0, "ENDSEC"}, {0, "EOF"}}));
  const CadDocument& doc = outcome.document;
  ASSERT_EQ(doc.text_styles.get("Standard")->handle, Handle{0x3B0});
  int styles = 0;
  for (const auto& [key, object] : doc.objects) {
    if (const MultiLeaderStyle* style = record_of<MultiLeaderStyle>(object)) {
      ++styles;
      EXPECT_EQ(style->text_style_handle, Handle{0x3B0});
    }
  }
  EXPECT_EQ(styles, 1);
}

// ---- Round-trip data of old releases.

TEST(PostReadRoundTrip, OldReleasesGetTheirTextBackgroundsBack) {
  struct Case {
    const char* release;
    std::uint32_t flags;
  };
  const Case cases[] = {{"AC1015", 3}, {"AC1009", 3}, {"AC1033", 3}, {"AC1018", 0}, {"AC1032", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    // 0xC3000005 as a signed 32-bit value: colour index 5.
    const ReadOutcome outcome = read_document_ok(dxf_text({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, c.release},
                                                  {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "MTEXT"},
                                                  {5, "2A0"}, {10, "0"}, {20, "0"}, {1, "note"},
                                                  {1001, "ACAD"}, {1000, "ACAD_MTEXT_BBRT"}, {1070, "91"},
                                                  {1071, "3"}, {1070, "64"}, {1071, "-1023410171"},
                                                  {1000, "ACAD_MTEXT_BERT"}, {0, "ENDSEC"}, {0, "EOF"}}));
    const EntityType* entity = outcome.document.entity(Handle{0x2A0});
    ASSERT_NE(entity, nullptr);
    const MText* text = entity->get_if<MText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->background_fill_flags, c.flags);
    if (c.flags != 0) {
      EXPECT_EQ(text->background_color, Color::index(5));
      EXPECT_EQ(text->background_scale, 1.0);
      EXPECT_EQ(text->background_transparency, 0u);
    }
  }
}

}  // namespace
}  // namespace draftkit::dxf
