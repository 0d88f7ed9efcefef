/*
 * Table-driven tests for the restore passes declared in roundtrip_restores.h. file_records files
 * each round-trip record in an extension dictionary at 0x901, with record handles from 0x902. The
 * target either names 0x901 in its own extension-dictionary field or is set as the dictionary's
 * owner, depending on the test. Each test runs one pass, or the combined style pass, and checks
 * which fields changed in table-style rows and cell styles, visual-style properties, loft
 * references and curves, surface-history links and loft options. Lambda decoders given to the loft
 * passes return raw embedded entities, or none for a chosen type.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/document/document_test_support.h"
#include "draftkit/document/object_access.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/document/roundtrip_restores.h"

namespace draftkit {
namespace {

using test::entry;
using test::object;

using document_detail::record_of;

// A record with an extension dictionary at 0x901 that files `records` under their keys.
void file_records(CadDocument& doc, std::uint64_t owner,
                  std::vector<std::pair<std::string, ObjectType>> records) {
  // One dictionary holds all the records; the owner may be 0 when the target links through its own
  // extension-dictionary field.
  Dictionary d;
  d.handle = Handle{0x901};
  d.owner = Handle{owner};
  std::uint64_t next = 0x902;
  for (auto& [key, value] : records) {
    // Each record's own handle is set to match the entry that names it.
    set_object_handle(value, Handle{next});
    d.entries.push_back({key, Handle{next}});
    doc.objects.insert_or_assign(Handle{next}, std::move(value));
    ++next;
  }
  doc.objects.insert_or_assign(Handle{0x901}, d);
}

XRecord xrecord_of(std::vector<XRecordEntry> entries) {
  // The handle is left unset; file_records assigns it.
  XRecord x;
  x.entries = std::move(entries);
  return x;
}

TEST(TableStyleRoundTrip, RowFormats) {
  // Given as code 1 text; the "marker in another case" case shows it must match exactly, unlike
  // the dictionary key.
  const XRecordEntry marker = entry(1, std::string("ACAD_ROUNDTRIP_PRE2007_TABLESTYLE"));
  // Each triple holds the data type (90), unit type (91) and format (1) for one row, in row order.
  const std::vector<XRecordEntry> triple1{entry(90, std::int32_t{1}), entry(91, std::int32_t{2}),
                                          entry(1, std::string("T1"))};
  // Here 90 is a 16-bit integer. The expected flags show that this triple restores nothing while
  // the third still lands in row 2, so triples keep their row positions.
  const std::vector<XRecordEntry> triple2{entry(90, std::int16_t{3}), entry(91, std::int32_t{4}),
                                          entry(1, std::string("T2"))};
  const std::vector<XRecordEntry> triple3{entry(90, std::int32_t{5}), entry(91, std::int32_t{6}),
                                          entry(1, std::string("T3"))};
  auto join = [](std::vector<std::vector<XRecordEntry>> parts) {
    std::vector<XRecordEntry> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    const char* key;
    std::vector<XRecordEntry> entries;
    // One flag per row: whether the row carries its triple's values or still holds the fresh
    // defaults.
    std::array<bool, 3> changed;
  };
  // In "stop at 102", a 102 entry ends the read, so the third triple is lost while the lower-case
  // key still matches. In "marker in another case", no row changes.
  const Case cases[] = {
      {"three triples", "ACAD_XREC_ROUNDTRIP", join({{marker}, triple1, triple2, triple3}),
       {true, false, true}},
      {"stop at 102", "acad_xrec_roundtrip",
       join({{marker}, triple1, {entry(102, std::string("}"))}, triple3}), {true, false, false}},
      {"marker in another case", "ACAD_XREC_ROUNDTRIP",
       join({{entry(1, std::string("acad_roundtrip_pre2007_tablestyle"))}, triple1}),
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    TableStyle style = TableStyle::create("S");
    style.handle = Handle{0x900};
    doc.objects.insert_or_assign(Handle{0x900}, style);
    // The table style has no extension-dictionary field set, so only the dictionary's owner links
    // it to the record.
    file_records(doc, 0x900, {{c.key, xrecord_of(c.entries)}});
    restore_table_style_roundtrip(doc);
    const TableStyle* done = object<TableStyle>(doc, 0x900);
    // Rows that stay unchanged are compared with the defaults of a newly created style of the same
    // name.
    const RowCellStyle fresh = TableStyle::create("S").row_styles[0];
    const std::array<std::tuple<int, int, const char*>, 3> expected{
        std::tuple{1, 2, "T1"}, std::tuple{3, 4, "T2"}, std::tuple{5, 6, "T3"}};
    for (std::size_t k = 0; k < 3; ++k) {
      const RowCellStyle& row = done->row_styles[k];
      if (c.changed[k]) {
        EXPECT_EQ(row.data_type, std::get<0>(expected[k])) << k;
        EXPECT_EQ(row.unit_type, std::get<1>(expected[k])) << k;
        EXPECT_EQ(row.format, std::get<2>(expected[k])) << k;
      } else {
        EXPECT_EQ(row.data_type, fresh.data_type) << k;
        EXPECT_EQ(row.format, fresh.format) << k;
      }
    }
  }
}

TEST(TableStyleRoundTrip, CellStyleMapOnlyForStylesWithoutNamedStyles) {
  for (bool already_named : {false, true}) {
    CadDocument doc = CadDocument::create();
    TableStyle style = TableStyle::create("S");
    style.handle = Handle{0x900};
    // A style that already has a named cell style gets none from the map.
    if (already_named) style.cell_styles.push_back(NamedTableCellStyle{});
    doc.objects.insert_or_assign(Handle{0x900}, style);
    DataObject map;
    DataObjectKind::CellStyleMap styles;
    NamedTableCellStyle a;
    a.name = "_TITLE";
    NamedTableCellStyle b;
    b.name = "_DATA";
    styles.styles = {a, b};
    map.kind.value = styles;
    // Filed as a data object, not an extension record, under the cell-style-map key.
    file_records(doc, 0x900, {{"ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP", map}});
    restore_table_style_roundtrip(doc);
    const TableStyle* done = object<TableStyle>(doc, 0x900);
    if (already_named) {
      EXPECT_EQ(done->cell_styles.size(), 1u);
    } else {
      ASSERT_EQ(done->cell_styles.size(), 2u);
      // The map's order is kept, so "_DATA" comes second.
      EXPECT_EQ(done->cell_styles[1].name, "_DATA");
    }
  }
}

Surface lofted_surface() {
  Surface s(SurfaceKind::Lofted);
  s.common.handle = Handle{0x800};
  // Matches the dictionary handle that file_records uses.
  s.common.extras_mut().xdictionary_handle = Handle{0x901};
  return s;
}

TEST(StyleRoundTrips, RestoresReachTheObjectMap) {
  // An old-form visual style and a table style, each with its round-trip record under its
  // extension dictionary: both get their settings back through the document's object map.
  CadDocument doc = CadDocument::create();
  VisualStyle visual;
  visual.handle = Handle{0x710};
  visual.xdictionary = Handle{0x711};
  // Starts from the old-form property list, which the restore must replace with the full one
  // checked below.
  visual.properties = visual.legacy_properties();
  doc.objects.insert_or_assign(Handle{0x710}, visual);
  TableStyle table = TableStyle::create("Plain");
  table.handle = Handle{0x720};
  // The table style is stored boxed, while the visual style is inserted as a plain value.
  doc.objects.insert_or_assign(Handle{0x720}, Box<TableStyle>(std::move(table)));
  Dictionary visual_dictionary;
  visual_dictionary.handle = Handle{0x711};
  visual_dictionary.entries = {{"ACAD_XREC_ROUNDTRIP", Handle{0x712}}};
  doc.objects.insert_or_assign(Handle{0x711}, visual_dictionary);
  Dictionary table_dictionary;
  table_dictionary.handle = Handle{0x721};
  // As in the row-format test, the table style is reached through the dictionary's owner, while
  // the visual style names its dictionary in its own xdictionary field.
  table_dictionary.owner = Handle{0x720};
  table_dictionary.entries = {{"ACAD_XREC_ROUNDTRIP", Handle{0x722}}};
  doc.objects.insert_or_assign(Handle{0x721}, table_dictionary);
  XRecord visual_record;
  visual_record.handle = Handle{0x712};
  // Entries here are written value first, then group code: an op entry naming property 3, then a
  // 70 value of 0, which property 3's operation must read afterwards.
  visual_record.entries = {{std::string("RTVSPropertyOp3"), 1}, {std::int16_t{0}, 70}};
  doc.objects.insert_or_assign(Handle{0x712}, visual_record);
  XRecord table_record;
  table_record.handle = Handle{0x722};
  // The marker, then one triple: 90 = 4, 91 = 2 and format "%lu2", which row 0 must carry
  // afterwards.
  table_record.entries = {{std::string("ACAD_ROUNDTRIP_PRE2007_TABLESTYLE"), 1},
                          {std::int32_t{4}, 90},
                          {std::int32_t{2}, 91},
                          {std::string("%lu2"), 1}};
  doc.objects.insert_or_assign(Handle{0x722}, table_record);

  restore_style_roundtrips(doc);

  const VisualStyle* restored = object<VisualStyle>(doc, 0x710);
  ASSERT_NE(restored, nullptr);
  // The full property count expected once the old-form list has been replaced.
  ASSERT_EQ(restored->properties.size(), 58u);
  EXPECT_EQ(restored->properties[3].operation, 0);
  const TableStyle* style = object<TableStyle>(doc, 0x720);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->row_styles[0].data_type, 4);
  EXPECT_EQ(style->row_styles[0].format, "%lu2");
}

TEST(LoftReferences, CountsMustAddUp) {
  struct Case {
    std::int32_t sections, guides, paths;
    int handle_entries;
    bool restored;
  };
  // Each case gives the sections, guides and paths, the number of 330 handles, and whether the
  // record restores. With 2+1+1, exactly 4 handles restore, while 3 is one short. With 2+1+2, five
  // handles still do not restore, since two paths are given. All zero with no handles restores,
  // leaving the lists empty.
  const Case cases[] = {{2, 1, 1, 4, true}, {2, 1, 1, 3, false}, {2, 1, 2, 5, false}, {0, 0, 0, 0, true}};
  for (const Case& c : cases) {
    CadDocument doc = CadDocument::create();
    (void)doc.add_entity(lofted_surface());
    // The version entry is a 16-bit integer here.
    std::vector<XRecordEntry> entries{entry(90, std::int16_t{1}), entry(91, c.sections),
                                      entry(92, c.guides), entry(93, c.paths)};
    // Handles are numbered from 0xA0 in record order.
    for (int i = 0; i < c.handle_entries; ++i) entries.push_back(entry(330, Handle{0xA0u + i}));
    file_records(doc, 0, {{"MORVELIX_LOFT_REFERENCES_V1", xrecord_of(entries)}});
    restore_loft_references(doc);
    const LoftedSurfaceParameters* loft = doc.entity(Handle{0x800})->get_if<Surface>()->lofted();
    // Handles are split in order: the first two are the cross sections, the next is the guide and
    // the last is the path.
    if (c.restored && c.handle_entries == 4) {
      EXPECT_EQ(loft->cross_section_handles, (std::vector<Handle>{Handle{0xA0}, Handle{0xA1}}));
      EXPECT_EQ(loft->guide_handles, std::vector<Handle>{Handle{0xA2}});
      EXPECT_EQ(loft->path_handle, Handle{0xA3});
    } else {
      EXPECT_TRUE(loft->cross_section_handles.empty());
      EXPECT_FALSE(loft->path_handle);
    }
  }
}

TEST(LoftCurves, ByteCountsAndRolesWithAStubDecoder) {
  int calls = 0;
  // Counts its calls, checks the release it is given and always returns a raw entity built from
  // its arguments.
  const EmbeddedEntityDecoder stub = [&calls](std::uint32_t type, std::uint64_t bits,
                                              std::span<const std::uint8_t> bytes,
                                              DxfVersion release) {
    ++calls;
    EXPECT_EQ(release, DxfVersion::AC1032);
    return std::optional<EmbeddedEntity>(EmbeddedEntity::raw(type, bits, bytes));
  };
  using Bytes = std::vector<std::uint8_t>;
  // A group is a role (70), entity type 19 (91) and a bit count (92), followed by the bytes in 310
  // chunks.
  auto group = [](std::int32_t role, std::int32_t bits, std::vector<Bytes> chunks) {
    std::vector<XRecordEntry> g{entry(70, role), entry(91, std::int32_t{19}), entry(92, bits)};
    for (Bytes& b : chunks) g.push_back(entry(310, b));
    return g;
  };
  auto record = [](std::vector<std::vector<XRecordEntry>> groups) {
    // Every record starts with version 1 in a 90 entry.
    std::vector<XRecordEntry> all{entry(90, std::int32_t{1})};
    for (auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    return all;
  };
  struct Case {
    const char* name;
    std::vector<XRecordEntry> entries;
    std::size_t sections, guides;
    bool path;
  };
  // 20 bits need ceil(20 / 8) = 3 bytes, so 2 + 1 bytes restore one section, while 2 + 2 bytes
  // restore nothing. Roles 0, 1 and 2 give a section, a guide and the path. Two path groups
  // restore no path, and a record with no groups restores nothing.
  const Case cases[] = {
      {"20 bits in 2 + 1 bytes", record({group(0, 20, {Bytes(2), Bytes(1)})}), 1, 0, false},
      {"20 bits in 2 + 2 bytes", record({group(0, 20, {Bytes(2), Bytes(2)})}), 0, 0, false},
      {"zero bits", record({group(0, 0, {})}), 0, 0, false},
      {"all roles", record({group(0, 8, {Bytes(1)}), group(1, 8, {Bytes(1)}), group(2, 8, {Bytes(1)})}),
       1, 1, true},
      {"two paths", record({group(2, 8, {Bytes(1)}), group(2, 8, {Bytes(1)})}), 0, 0, false},
      {"version only", record({}), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    (void)doc.add_entity(lofted_surface());
    file_records(doc, 0, {{"MORVELIX_LOFT_CURVES_V1", xrecord_of(c.entries)}});
    restore_loft_curves(doc, stub);
    const LoftedSurfaceParameters* loft = doc.entity(Handle{0x800})->get_if<Surface>()->lofted();
    EXPECT_EQ(loft->cross_section_curves.size(), c.sections);
    EXPECT_EQ(loft->guide_curves.size(), c.guides);
    EXPECT_EQ(loft->path_curve.has_value(), c.path);
  }
  // Shows that the pass reached the decoder at least once.
  EXPECT_GT(calls, 0);

  // Without a decoder nothing decodes, so a record with curves restores nothing.
  CadDocument doc = CadDocument::create();
  (void)doc.add_entity(lofted_surface());
  file_records(doc, 0, {{"MORVELIX_LOFT_CURVES_V1", xrecord_of(record({group(0, 8, {Bytes(1)})}))}});
  // An empty decoder, so no curve can be decoded.
  restore_loft_curves(doc, EmbeddedEntityDecoder{});
  EXPECT_TRUE(doc.entity(Handle{0x800})->get_if<Surface>()->lofted()->cross_section_curves.empty());
}

// ---- Solid-history records: a dynamic-block object holding `data`, owned by `owner`.
DynamicBlockObject history_object(std::uint64_t handle, std::uint64_t owner, DynamicBlockData::Value data) {
  DynamicBlockObject object;
  object.handle = Handle{handle};
  object.owner = Handle{owner};
  object.data.value = std::move(data);
  return object;
}

TEST(SurfaceHistory, LinkNeedsAHistoryRecordOwnedByTheSurface) {
  struct Case {
    const char* name;
    std::optional<Handle> already;
    std::int32_t version;
    std::uint64_t link;
    std::uint64_t owner;
    bool history_kind;
    std::optional<Handle> expected;
  };
  // A link restores only when the surface's handle is absent or 0, the version is 1, and the link
  // names a dynamic-block object owned by the surface that holds a SolidHistory rather than a
  // SolidHistoryNode. An existing nonzero link is kept.
  const Case cases[] = {
      {"restored", std::nullopt, 1, 0x700, 0x800, true, Handle{0x700}},
      {"stored 0 counts as absent", Handle{0}, 1, 0x700, 0x800, true, Handle{0x700}},
      {"already linked", Handle{0x555}, 1, 0x700, 0x800, true, Handle{0x555}},
      {"owned by another entity", std::nullopt, 1, 0x700, 0x801, true, std::nullopt},
      {"a history node, not the history", std::nullopt, 1, 0x700, 0x800, false, std::nullopt},
      {"link 0", std::nullopt, 1, 0, 0x800, true, std::nullopt},
      {"version 2", std::nullopt, 2, 0x700, 0x800, true, std::nullopt},
      {"link names nothing", std::nullopt, 1, 0x701, 0x800, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    Surface surface(SurfaceKind::Extruded);
    surface.common.handle = Handle{0x800};
    // The surface names the dictionary directly, and file_records also records 0x800 as its owner.
    surface.common.extras_mut().xdictionary_handle = Handle{0x901};
    surface.solid_history_handle = c.already;
    (void)doc.add_entity(std::move(surface));
    DynamicBlockData::Value data = c.history_kind ? DynamicBlockData::Value(SolidHistory{})
                                                  : DynamicBlockData::Value(SolidHistoryNode{});
    // The history object is always at 0x700, so a link of 0x701 names nothing.
    doc.objects.insert_or_assign(Handle{0x700}, Box<DynamicBlockObject>(history_object(0x700, c.owner, data)));
    file_records(doc, 0x800,
                 {{"MORVELIX_SURFACE_HISTORY_V1", xrecord_of({entry(90, c.version), entry(330, Handle{c.link})})}});
    restore_surface_history(doc);
    EXPECT_EQ(doc.entity(Handle{0x800})->get_if<Surface>()->solid_history_handle, c.expected);
  }
}

TEST(LoftOptions, RecordRulesAndDefaults) {
  // Type 99 fails to decode; any other type yields a raw entity.
  const EmbeddedEntityDecoder stub = [](std::uint32_t type, std::uint64_t bits, std::span<const std::uint8_t> bytes,
                                        DxfVersion) {
    return type == 99 ? std::nullopt : std::optional<EmbeddedEntity>(EmbeddedEntity::raw(type, bits, bytes));
  };
  auto required = [](std::vector<XRecordEntry> more) {
    // The required entries: version 1, code 70, reals 40 to 43, and flags 290, 291 and 292, given
    // as a bool, a 16-bit integer and a byte and expected as true, false, true.
    std::vector<XRecordEntry> all{entry(90, std::int32_t{1}), entry(70, std::int16_t{3}), entry(40, 0.5),
                                  entry(41, -0.25),           entry(42, 1.0),               entry(43, 2.0),
                                  entry(290, true),           entry(291, std::int16_t{0}), entry(292, std::uint8_t{1})};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Copies the required entries with one code's value replaced, so each entry's rules are tested
  // one at a time.
  auto with = [&](std::int32_t code, XRecordValue value) {
    std::vector<XRecordEntry> all = required({});
    for (XRecordEntry& e : all) {
      if (e.code == code) e.value = std::move(value);
    }
    return all;
  };
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    std::vector<XRecordEntry> entries;
    bool restored;
  };
  // These records are rejected: 70 of 7 or given as a real, a negative 42, a non-finite 40, a 290
  // of 2, a 91 of 0, a 71 of 2, and 92 without 93. An embedded entity of 12 bits needs 2 bytes, so
  // two one-byte chunks decode and one does not. Type 99 never decodes, and that rejects the whole
  // record.
  const Case cases[] = {
      {"required entries only", required({}), true},
      {"70 = 7", with(70, std::int16_t{7}), false},
      {"42 negative", with(42, -1.0), false},
      {"40 not finite", with(40, std::numeric_limits<double>::infinity()), false},
      {"290 = 2", with(290, std::int16_t{2}), false},
      {"70 as a real", with(70, 3.0), false},
      {"91 of 0", required({entry(91, std::int32_t{0})}), false},
      {"71 = 2", required({entry(71, std::int16_t{2})}), false},
      {"92 without 93", required({entry(92, std::int32_t{19})}), false},
      {"embedded entity", required({entry(92, std::int32_t{19}), entry(93, std::int32_t{12}), entry(310, Bytes(1)),
                                    entry(310, Bytes(1))}),
       true},
      {"embedded bytes too short", required({entry(92, std::int32_t{19}), entry(93, std::int32_t{12}),
                                             entry(310, Bytes(1))}),
       false},
      {"embedded entity that does not decode", required({entry(92, std::int32_t{99}), entry(93, std::int32_t{8}),
                                                         entry(310, Bytes(1))}),
       false},
      {"all optional entries", required({entry(71, std::int16_t{0}), entry(72, std::int32_t{0}), entry(44, 0.0),
                                         entry(45, 3.0), entry(293, false), entry(91, std::int32_t{1}),
                                         entry(91, std::int32_t{100000})}),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    SolidHistoryNode node;
    SolidHistoryNode::Loft loft;
    loft.options = LoftOptions{};
    // Preset to 6, so a rejected record shows as this value left in place.
    loft.options->int_70 = 6;
    node.kind = loft;
    // The history node sits in a dynamic-block object owned by 0x800. No surface is added; the
    // options record is reached through the object's own extension dictionary at 0x901.
    DynamicBlockObject object = history_object(0x700, 0x800, node);
    object.xdictionary = Handle{0x901};
    doc.objects.insert_or_assign(Handle{0x700}, Box<DynamicBlockObject>(std::move(object)));
    file_records(doc, 0x700, {{"MORVELIX_LOFT_OPTIONS_V1", xrecord_of(c.entries)}});
    restore_loft_options(doc, stub);

    const auto* stored = document_detail::record_of<DynamicBlockObject>(doc.objects.find(Handle{0x700})->second);
    const auto& options =
        std::get<SolidHistoryNode::Loft>(std::get<SolidHistoryNode>(stored->data.value).kind).options;
    ASSERT_TRUE(options.has_value());
    if (!c.restored) {
      EXPECT_EQ(options->int_70, 6);
      continue;
    }
    EXPECT_EQ(options->int_70, 3);
    EXPECT_EQ(options->real_40, 0.5);
    EXPECT_EQ(options->real_41, -0.25);
    EXPECT_EQ(options->real_43, 2.0);
    EXPECT_EQ((std::array<bool, 3>{options->flags[0], options->flags[1], options->flags[2]}),
              (std::array<bool, 3>{true, false, true}));
    // Repeated 91 entries are appended in order.
    if (std::string_view(c.name) == "all optional entries") {
      EXPECT_EQ(options->int_71, 0);
      EXPECT_EQ(options->int_72, 0);
      EXPECT_EQ(options->real_45, 3.0);
      EXPECT_FALSE(options->flags[3]);
      EXPECT_EQ(options->ints_91, (std::vector<std::int32_t>{1, 100000}));
    } else {
      // Absent optional entries take their defaults.
      EXPECT_EQ(options->int_71, 1);
      EXPECT_EQ(options->int_72, 1);
      EXPECT_EQ(options->real_44, 0.5);
      EXPECT_EQ(options->real_45, 0.5);
      EXPECT_TRUE(options->flags[3]);
    }
    // Only the case with a decodable embedded entity sets the entity.
    EXPECT_EQ(options->entity.has_value(), std::string_view(c.name) == "embedded entity");
  }
}

}  // namespace
}  // namespace draftkit
