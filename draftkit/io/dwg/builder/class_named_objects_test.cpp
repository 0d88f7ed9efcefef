/*
 * Exercises the class-name path by writing synthetic object records of one release, decoding them
 * together as a single chunk through ClassRun, and checking the objects, failures and side records
 * the chunk ends up with. ClassRun maps a fixed set of class numbers to DXF names, so a record's
 * type code alone picks its class reader. Record bodies are written field by field through
 * test::Body, and the comments on each body name the values that the assertions check. Some tests
 * call the exposed helpers directly instead, and one replaces the decoder to show that a failed
 * record takes its side records back out of the chunk.
 */
#include "draftkit/io/dwg/builder/class_named_objects.h"

#include <gtest/gtest.h>

#include <functional>

#include "draftkit/io/dwg/builder/builder_test_support.h"
#include "draftkit/io/dwg/builder/context_data_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"

namespace draftkit::dwg {
namespace {

// Every record is written in this release's layout; the associative test expects the object's
// version to equal this release's byte.
constexpr test::Release kClassRelease = test::kAc1024;

// Class numbers of the test drawing.
constexpr std::uint16_t kNpoCollection = 500;
constexpr std::uint16_t kOrdinateContext = 501;
// Its name has the context-data form, but no reader takes it, so it shows the unknown-context
// path: an unknown object plus a link to its first handle.
constexpr std::uint16_t kOddContext = 502;
constexpr std::uint16_t kMTextContext = 503;
constexpr std::uint16_t kAttributeContext = 504;
// The DXF name is stored in mixed case; when no reader takes the record, the unknown object keeps
// it exactly as stored.
constexpr std::uint16_t kViewRep = 505;
constexpr std::uint16_t kSectionDefinition = 506;
constexpr std::uint16_t kSectionViewStyle = 507;
constexpr std::uint16_t kHatchScaleContext = 508;
constexpr std::uint16_t kMLeaderContext = 509;
constexpr std::uint16_t kAssocDependency = 510;

// One record to write: its handle, its type code, a writer for the body after the common prefix,
// and the owner handle placed in that prefix.
struct ClassRec {
  std::uint64_t handle;
  std::uint16_t type;
  std::function<void(test::Body&)> body;
  // The section-definition test sets this to 0x77 and to 0, to show that the owner is recorded
  // once and only when it is not 0.
  std::uint64_t owner = 1;
};

// The records decoded as one chunk of a drawing with the test classes.
struct ClassRun {
  // Declared before `chunk`, so the section and decode context exist before the constructor body
  // decodes from them.
  test::ChunkFixture fixture;
  DecodedChunk chunk;

  explicit ClassRun(const std::vector<ClassRec>& records) : fixture(section_of(records)) {
    // The class tables are filled after the fixture is built but before decoding; the lower-case
    // "npocollection" still comes out as the stub's upper-case DXF name.
    fixture.classes.dxf_names = {{kNpoCollection, "npocollection"},
                                 {kOrdinateContext, "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS"},
                                 {kOddContext, "ACDB_FOOBAROBJECTCONTEXTDATA_CLASS"},
                                 {kMTextContext, "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS"},
                                 {kAttributeContext, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"},
                                 {kViewRep, "AcDbViewRep"},
                                 {kSectionDefinition, "ACDBVIEWREPSECTIONDEFINITION"},
                                 {kSectionViewStyle, "ACDBSECTIONVIEWSTYLE"},
                                 {kHatchScaleContext, "ACDB_HATCHSCALECONTEXTDATA_CLASS"},
                                 {kMLeaderContext, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS"},
                                 {kAssocDependency, "ACDBASSOCDEPENDENCY"}};
    // Only the NPO collection has a stored C++ class name, which the stub test expects to see
    // copied.
    fixture.classes.class_names = {{kNpoCollection, "AcDbNpoCollection"}};
    std::vector<CatalogEntry> entries;
    for (const ClassRec& r : records) entries.push_back(fixture.entry(r.handle, r.type));
    // All records go through one chunk, so the side-record rules that span records (owners
    // recorded once, the first section view style kept) can be seen.
    chunk = decode_chunk(entries, fixture.context);
  }

  // Static because the member initializer list calls it before the object exists.
  static test::Section section_of(const std::vector<ClassRec>& records) {
    test::Section section;
    section.release = kClassRelease.release;
    for (const ClassRec& r : records) {
      test::ObjectPrefix prefix;
      prefix.owner = r.owner;
      section.add(r.handle, test::object_record(kClassRelease.family, kClassRelease.release,
                                                r.type, r.handle, prefix, r.body));
    }
    return section;
  }

  template <class T>
  const T* get(std::uint64_t handle) const {
    return test::chunk_object<T>(chunk, handle);
  }
  // Context objects are stored boxed; this returns null when the record decoded to anything else.
  const ObjectContextDataObject* context(std::uint64_t handle) const {
    const auto* boxed = get<Box<ObjectContextDataObject>>(handle);
    return boxed != nullptr ? boxed->get() : nullptr;
  }
  std::string failures() const { return test::chunk_failures(chunk); }
};

// The common start of every context record: version 3, default flag set.
void context_start(test::Body& b) { b.bs(3).b(true); }

TEST(ClassNamedObjects, StubsUnknownCodesAndNames) {
  // The collection body is BL 300, one bit and handle 0x44 with code 3, read back as a hard-owner
  // reference. Code 40000 has no class in the table, so that record becomes unknown.
  const ClassRun run({{0x30, kNpoCollection, [](test::Body& b) { b.bl(300).b(true).h(0x44, 3); }},
                      {0x31, 40000, [](test::Body& b) { b.bl(1); }}});
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* stub = run.get<StubObject>(0x30);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->dxf_name, "NPOCOLLECTION");
  EXPECT_EQ(stub->class_name, "AcDbNpoCollection");
  EXPECT_EQ(stub->payload.total_bits, 35u);  // BL 300 (2 + 32 bits) and one bit
  ASSERT_TRUE(stub->raw_data.has_value());
  EXPECT_FALSE(stub->raw_data->empty());
  EXPECT_EQ(stub->references,
            (std::vector<ProxyObjectReference>{{Handle(0x44), ProxyObjectReference::kHardOwner}}));

  const auto* unknown = run.get<UnknownObject>(0x31);
  ASSERT_NE(unknown, nullptr);
  // 40000 read as a signed 16-bit number is 40000 - 65536 = -25536.
  EXPECT_EQ(unknown->name, "DWG_OBJ_-25536");
  EXPECT_TRUE(unknown->raw_data.has_value());
  // Neither a stub nor an unknown object leaves a link in the chunk.
  EXPECT_TRUE(run.chunk.extra_handle_links.empty());

  ClassLookups classes;
  classes.dxf_names[600] = "MyClass";
  // Code 600 is in the table and gives its name as stored; 77 is not, so it falls back to
  // "DWG_OBJ_" followed by the number.
  EXPECT_EQ(unknown_object_name(classes, 600), "MyClass");
  EXPECT_EQ(unknown_object_name(classes, 77), "DWG_OBJ_77");

  const std::string stored = "AcDbStored";
  // A non-empty stored name wins even when the DXF name lacks the ACDB prefix; a null or empty one
  // falls back to the associative class name, and a name that is not associative gives none.
  EXPECT_EQ(class_cpp_name_or_associative(&stored, "ASSOCNETWORK"), "AcDbStored");
  EXPECT_EQ(class_cpp_name_or_associative(nullptr, "ACDBASSOCNETWORK"), "AcDbAssocNetwork");
  const std::string empty;
  EXPECT_EQ(class_cpp_name_or_associative(&empty, "ASSOCNETWORK"), "AcDbAssocNetwork");
  EXPECT_EQ(class_cpp_name_or_associative(nullptr, "NOTASSOC"), std::nullopt);
}

TEST(ClassNamedObjects, AssociativeRecordsDecodeOrStayUnknown) {
  const auto dependency = [](test::Body& b) {
    // The BL 3 is read as the order, handle 0x60 as the object depended on, and the final BL 5 as
    // the trailing value.
    b.bs(2).bl(1).b(true).b(false).b(false).b(true).bl(3).h(0x60).b(false);
    b.h(0).h(0).h(0).bl(5);
  };
  // The same record cut short after its flags: a layout that does not fit is no failure.
  const auto cut = [](test::Body& b) { b.bs(2).bl(1).b(true).b(false).b(false).b(true); };
  // The cut record does not fit the layout, so it becomes an unknown object rather than a failure.
  const ClassRun run({{0x50, kAssocDependency, dependency}, {0x51, kAssocDependency, cut}});
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* boxed = run.get<Box<AssociativeObject>>(0x50);
  ASSERT_NE(boxed, nullptr);
  const AssociativeObject& object = **boxed;
  EXPECT_EQ(object.dxf_name, "ACDBASSOCDEPENDENCY");
  EXPECT_EQ(object.class_name, "AcDbAssocDependency");
  EXPECT_EQ(object.version, kClassRelease.release.byte());
  const auto& data = std::get<AssociativeData::Dependency>(object.data.value).dependency;
  EXPECT_EQ(data.order, 3);
  EXPECT_EQ(data.dependent_on.value, 0x60u);
  EXPECT_EQ(data.trailing_value, 5);

  const auto* unknown = run.get<UnknownObject>(0x51);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->name, "ACDBASSOCDEPENDENCY");
  EXPECT_TRUE(unknown->raw_data.has_value());
}

TEST(ClassNamedObjects, SpecialClassesLeaveTheirSideRecordsOnce) {
  const auto view_rep = [](test::Body& b) {
    // Twenty handles in all; trailing zeros are dropped from the list but the inner zero stays,
    // which leaves 5, 0, 7.
    b.h(5).h(0).h(7);
    for (int k = 0; k < 17; ++k) b.h(0);
  };
  const auto nothing = [](test::Body&) {};
  // Two definitions share owner 0x77 and owner 0 is skipped, so exactly one owner is recorded. The
  // short view rep leaves no list but still becomes unknown.
  const ClassRun run({{0x40, kViewRep, view_rep},
                      {0x41, kSectionDefinition, nothing, 0x77},
                      {0x42, kSectionDefinition, nothing, 0x77},
                      {0x43, kSectionDefinition, nothing, 0},
                      {0x44, kViewRep, [](test::Body& b) { b.h(5); }}});  // short: no list
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  ASSERT_EQ(run.chunk.handle_lists.size(), 1u);
  EXPECT_EQ(run.chunk.handle_lists[0].first, 0x40u);
  EXPECT_EQ(run.chunk.handle_lists[0].second, (std::vector<Handle>{Handle(5), Handle(0), Handle(7)}));
  EXPECT_EQ(run.chunk.section_definition_handles, std::vector<std::uint64_t>{0x77});
  const auto* unknown = run.get<UnknownObject>(0x40);
  ASSERT_NE(unknown, nullptr);
  // The view rep still becomes an unknown object after leaving its handle list.
  EXPECT_EQ(unknown->name, "AcDbViewRep");
  EXPECT_NE(run.get<UnknownObject>(0x44), nullptr);
}

// A record that fails after leaving side records takes all of them back out of the chunk.
void side_records_then_fault(const DecodeContext&, std::uint64_t expected_handle, std::uint16_t,
                             std::uint16_t, DwgMergedReader& reader, DecodedChunk& chunk) {
  // Replaces the decoder. It leaves one of each kind of side record for every record and records
  // an error only for 0x31, after the side records are written, so the chunk has to take back
  // exactly those.
  chunk.extra_handle_links.emplace_back(expected_handle, 9);
  chunk.handle_lists.emplace_back(expected_handle, std::vector<Handle>{Handle(9)});
  chunk.dgn_linestyle_definitions.emplace_back(expected_handle, DgnLsDefinition{});
  chunk.dgn_linestyle_components.emplace_back(expected_handle, DgnLsComponent{});
  chunk.section_definition_handles.push_back(9);
  chunk.section_view_style = ObjectSettings{};
  if (expected_handle == 0x31) reader.main().record_error("fault");
}

TEST(ClassNamedObjects, AFailedRecordLeavesNoSideRecords) {
  test::Section section;
  section.release = kClassRelease.release;
  // Code 600 has no class here; it does not matter, because the replaced decoder never looks at
  // it.
  for (const std::uint64_t h : {0x30, 0x31}) {
    section.add(h, test::object_record(kClassRelease.family, kClassRelease.release, 600, h, {},
                                       [](test::Body&) {}));
  }
  test::ChunkFixture f(std::move(section));
  f.context.decoder = &side_records_then_fault;
  const std::vector<CatalogEntry> entries = {f.entry(0x30, 600), f.entry(0x31, 600)};
  DecodedChunk chunk = decode_chunk(entries, f.context);
  // Only 0x31 fails, so each side list keeps just the single entry from 0x30, and 0x30's summary
  // survives.
  ASSERT_EQ(chunk.failures.size(), 1u);
  EXPECT_EQ(chunk.extra_handle_links.size(), 1u);
  EXPECT_EQ(chunk.handle_lists.size(), 1u);
  EXPECT_EQ(chunk.dgn_linestyle_definitions.size(), 1u);
  EXPECT_EQ(chunk.dgn_linestyle_components.size(), 1u);
  EXPECT_EQ(chunk.section_definition_handles.size(), 1u);
  EXPECT_TRUE(chunk.section_view_style.has_value());

  // A chunk whose only record fails keeps no summary either.
  const std::vector<CatalogEntry> failing = {f.entry(0x31, 600)};
  // With the failing record alone, its summary and its list are both taken back out of the chunk.
  chunk = decode_chunk(failing, f.context);
  EXPECT_FALSE(chunk.section_view_style.has_value());
  EXPECT_TRUE(chunk.handle_lists.empty());
}

// A section view style body of the AC1024 layout with the given identifier height.
std::function<void(test::Body&)> section_view_style(double height) {
  // The identifier height goes in the first BD; handles 0x5F, 0x60 and 0x61 follow, and the
  // summary keeps the last two as the symbols. The trailing infinity is not one of the fields that
  // must be finite.
  return [height](test::Body& b) {
    b.bs(0).t("d").b(false).bs(1).bl(0x2A).cmc(1, 0).bd(height);
    b.h(0x5F).h(0x60).h(0x61).cmc(1, 0).bd(3.5).t("").bd(4.5);
    b.bl(0).cmc(1, 0).bl(0).cmc(1, 0).bd(0).bd(5.5);
    b.cmc(1, 0).bd(0).bl(0).bd(0).bl(0).cmc(1, 0).cmc(1, 0).bd(0).bl(0).b(false).b(false);
    b.bl(7).bd(6.5).bl(8).bd(std::numeric_limits<double>::infinity());
  };
}

TEST(ClassNamedObjects, TheFirstSectionViewStyleOfAChunkStays) {
  // Both records are styles, but the chunk keeps only the first, with height 2.5; the 9.5 of the
  // second is not seen.
  const ClassRun run({{0x50, kSectionViewStyle, section_view_style(2.5)},
                      {0x51, kSectionViewStyle, section_view_style(9.5)}});
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();
  ASSERT_TRUE(run.chunk.section_view_style.has_value());
  const ObjectSettings& s = *run.chunk.section_view_style;
  // The summary's own order: 3.5, 4.5, the height, 6.5, 5.5, then a field the body writes as 0.
  EXPECT_EQ(s.reals, (std::array<double, 6>{3.5, 4.5, 2.5, 6.5, 5.5, 0.0}));
  EXPECT_EQ(s.values, (std::array<std::uint64_t, 2>{0x60, 0x61}));
  EXPECT_EQ(s.integers, (std::array<std::int32_t, 2>{7, 8}));
  // The flag word 0x2A is 0b101010, so bits 1, 3 and 5 are all set.
  EXPECT_EQ(s.flags, (std::array<bool, 3>{true, true, true}));
  EXPECT_FALSE(s.values_zero);

  // A section view style class object replaces whatever the chunk held.
  ClassObjectData::SectionViewStyle style;
  // 0x8 sets only bit 3, so just the middle flag is true. Both symbols stay at their default of 0,
  // which sets values_zero.
  style.flags = 0x8;
  const ObjectSettings replaced = section_view_style_summary(style);
  EXPECT_EQ(replaced.flags, (std::array<bool, 3>{false, true, false}));
  EXPECT_TRUE(replaced.values_zero);

  // An infinite identifier height makes the read give none, so the chunk keeps no summary.
  const ClassRun infinite({{0x52, kSectionViewStyle,
                            section_view_style(std::numeric_limits<double>::infinity())}});
  EXPECT_FALSE(infinite.chunk.section_view_style.has_value());
}

// ---- Context data

// An ordinate dimension context: text location (1, 2), the flags, two points, scale 0x90 and the
// dimension's block 0x91.
void ordinate_context(test::Body& b) {
  context_start(b);
  // (1, 2) is the text location. Of the six bits only the last is set; the byte 9 and the third of
  // the three bits that follow are checked below as byte_280 and flag_298.
  b.rd(1).rd(2).b(true).bd(0.5);
  for (int k = 0; k < 6; ++k) b.b(k == 5);
  b.rc(9).b(false).b(false).b(true);
  b.bd3({1, 1, 0}).bd3({2, 2, 0}).h(0x90).h(0x91);
}

// The view-rep and section classes have codes of their own in a whole build, so only the
// context link is seen through the builder here; the chunk tests above cover the others.
TEST(ClassNamedObjects, AContextLinkReachesTheDocument) {
  test::Section section;
  section.release = kClassRelease.release;
  section.add(0x6000, test::object_record(kClassRelease.family, kClassRelease.release,
                                        kOrdinateContext, 0x6000, {}, ordinate_context));
  CadDocument document = CadDocument::create();
  // Only the ordinate context class is registered, so the builder's class-name path is what
  // decides this record.
  document.classes = {};  // the default classes hold the test's class numbers
  DxfClass c;
  c.dxf_name = "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS";
  c.class_number = kOrdinateContext;
  document.classes.push_raw(c);
  // Builds the section into the document with no visitor; any diagnostic from the build fails the
  // test.
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  for (const ReadDiagnostic& d : result.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;

  // The context's scale handle 0x90 ends up as the document's link for the record's handle.
  const auto link = document.handle_links_a.find(Handle(0x6000));
  ASSERT_NE(link, document.handle_links_a.end());
  EXPECT_EQ(link->second, Handle(0x90));
  const auto object = document.objects.find(Handle(0x6000));
  ASSERT_NE(object, document.objects.end());
  EXPECT_NE(object_as<Box<ObjectContextDataObject>>(object->second), nullptr);
}

TEST(ContextData, KnownClassesAreReadAndUnknownOnesKeepTheirFirstHandle) {
  // The odd context's first handle is 0x92, and that becomes its link; the record whose only
  // handle is 0 leaves no link at all.
  const ClassRun run({{0x60, kOrdinateContext, ordinate_context},
                      {0x61, kOddContext, [](test::Body& b) { b.bs(1).h(0x92).h(0x93); }},
                      {0x62, kOddContext, [](test::Body& b) { b.h(0); }}});
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* ordinate = run.context(0x60);
  ASSERT_NE(ordinate, nullptr);
  EXPECT_EQ(ordinate->class_version, 3);
  EXPECT_TRUE(ordinate->default_flag);
  EXPECT_EQ(ordinate->scale_handle, Handle(0x90));
  const auto& dim = std::get<DimensionContext>(ordinate->data);
  const auto& shape = std::get<DimensionContextKind::Ordinate>(dim.shape.value);
  // Index 5 of the shape variant is the ordinate alternative read just above.
  EXPECT_EQ(dim.shape.value.index(), 5u);
  EXPECT_EQ(shape.point_11, (Vector3{1, 1, 0}));
  EXPECT_EQ(shape.point_12, (Vector3{2, 2, 0}));
  EXPECT_EQ(dim.text_location, (Vector2{1, 2}));
  EXPECT_TRUE(dim.flag_70);
  EXPECT_TRUE(dim.flag_295);
  EXPECT_EQ(dim.byte_280, 9);
  EXPECT_TRUE(dim.flag_298);
  EXPECT_EQ(dim.block_handle, Handle(0x91));

  const auto* odd = run.get<UnknownObject>(0x61);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->name, "ACDB_FOOBAROBJECTCONTEXTDATA_CLASS");
  EXPECT_NE(run.get<UnknownObject>(0x62), nullptr);
  using Links = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(run.chunk.extra_handle_links, (Links{{0x60, 0x90}, {0x61, 0x92}}));
}

TEST(ContextData, MTextColumnsReadHeightsOnlyForManualHeights) {
  // One case per column layout: the column type, the count, the auto-height bit, how many heights
  // are written, and the heights expected back.
  struct Case {
    std::uint32_t type, count;
    bool auto_height;
    int heights_written;
    std::optional<std::vector<double>> heights;  // none: no column part
  };
  // Type 0 has no column part. Type 1 and an auto height read no heights. Only type 2 with manual
  // heights reads the three heights written. A count of 0xFFFFFFFF reads none and does not fail.
  const std::vector<Case> cases = {
      {0, 0, false, 0, std::nullopt},
      {1, 3, false, 0, std::vector<double>{}},
      {2, 3, false, 3, std::vector<double>{1, 2, 3}},
      {2, 3, true, 0, std::vector<double>{}},
      {2, 0xFFFFFFFF, false, 0, std::vector<double>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
    const ClassRun run({{0x70, kMTextContext, [&](test::Body& b) {
                           context_start(b);
                           b.bl(5);
                           // Ten doubles 0 to 9; the tenth, 9, is checked as the extents height.
                           for (int k = 0; k < 10; ++k) b.bd(k);
                           b.bl(c.type);
                           // The column part exists only for a nonzero type: the count, two
                           // doubles, the auto-height bit and the flow-reversed bit.
                           if (c.type != 0) b.bl(c.count).bd(4).bd(1).b(c.auto_height).b(true);
                           for (int k = 1; k <= c.heights_written; ++k) b.bd(k);
                           b.h(0);
                         }}});
    ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();
    const auto* o = run.context(0x70);
    ASSERT_NE(o, nullptr);
    const auto& m = std::get<MTextContext>(o->data);
    EXPECT_EQ(m.attachment, 5);
    EXPECT_EQ(m.extents_height, 9.0);
    ASSERT_EQ(m.columns.has_value(), c.heights.has_value());
    if (m.columns) {
      EXPECT_EQ(m.columns->column_heights, *c.heights);
      EXPECT_TRUE(m.columns->flow_reversed);
    }
    EXPECT_TRUE(run.chunk.extra_handle_links.empty());  // scale handle 0
  }

  // A huge column count in a small record fails the record without a large allocation.
  const ClassRun huge({{0x71, kMTextContext, [](test::Body& b) {
                          context_start(b);
                          b.bl(5);
                          for (int k = 0; k < 10; ++k) b.bd(k);
                          // Count 0x7FFFFFFF with only one height written fails the record; it
                          // yields no object and no link to 0x90.
                          b.bl(2).bl(0x7FFFFFFF).bd(4).bd(1).b(false).b(false).bd(1).h(0x90);
                        }}});
  ASSERT_EQ(huge.chunk.failures.size(), 1u);
  EXPECT_EQ(huge.chunk.failures[0].code, kRecordDecodeFailedCode);
  EXPECT_TRUE(huge.chunk.objects.empty());
  EXPECT_TRUE(huge.chunk.extra_handle_links.empty());
}

TEST(ContextData, MTextAttributeHandlesFollowTheNoExtraFlag) {
  for (const bool no_extra : {true, false}) {
    SCOPED_TRACE(no_extra);
    const ClassRun run({{0x80, kAttributeContext, [&](test::Body& b) {
                           context_start(b);
                           // Of the four RDs, the last two are checked as the alignment point (3,
                           // 4).
                           b.bs(2).bd(0.5).rd(1).rd(2).rd(3).rd(4).b(true);
                           // BL 2 matches the two handles 0xA1 and 0xA2; the bit is the no-extra
                           // flag; BS 4 is the embedded class version.
                           b.bl(2).b(no_extra).bs(4).b(true).bl(1);
                           for (int k = 0; k < 10; ++k) b.bd(k);
                           b.bl(0);
                           b.h(0x90).h(0xA0).h(0xA1).h(0xA2);
                           // Handle 0xA3 is written only when the flag is clear, and it is read
                           // back as the extra handle only then.
                           if (!no_extra) b.h(0xA3);
                           b.h(0xA4);
                         }}});
    ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();
    const auto* o = run.context(0x80);
    ASSERT_NE(o, nullptr);
    const auto& a = std::get<MTextAttributeContext>(o->data);
    EXPECT_EQ(a.alignment_point, (Vector2{3, 4}));
    ASSERT_TRUE(a.embedded.has_value());
    EXPECT_EQ(a.embedded->class_version, 4);
    EXPECT_EQ(a.embedded->first_handle, Handle(0xA0));
    EXPECT_EQ(a.embedded->handles, (std::vector<Handle>{Handle(0xA1), Handle(0xA2)}));
    EXPECT_EQ(a.embedded->extra_handle,
              no_extra ? std::nullopt : std::optional<Handle>(Handle(0xA3)));
    EXPECT_EQ(a.embedded->last_handle, Handle(0xA4));
  }
}

TEST(ContextData, HatchLoopsAndTheMultileaderContext) {
  const ClassRun run(
      {{0x90, kHatchScaleContext,
        [](test::Body& b) {
          context_start(b);
          b.h(0x95);
          // One pattern line whose two dash lengths, 0.25 and -0.25, are checked below.
          b.bs(1).bd(0.5).bd(1).bd(2).bd(3).bd(4).bs(2).bd(0.25).bd(-0.25);
          // The 2 is read back as the hatch scale.
          b.bd(2).bd(0).bd(0).bd(0);
          b.bl(2).bl(0x11).b(true);                             // a loop without data
          b.bl(1).b(false).bl(1).rc(1).rd2({0, 0}).rd2({1, 0});  // one line edge
        }},
       {0x91, kMLeaderContext, [](test::Body& b) {
          context_start(b);
          b.h(0x96);
          // An empty root list told apart by its flag bits (0b00101) and one further root.
          b.bl(0).b(true).b(false).b(true).b(false).b(false).b(false).b(true);
          // A full multileader context is written by the test helper into a separate body; its
          // main stream after the first ten bits is copied in, so its one further root follows the
          // empty list.
          test::Body rest(b.family(), b.release());
          test::write_context(rest, kClassRelease, {});
          const std::vector<std::uint8_t> bits = rest.main().to_bytes_snapshot();
          // Bits are taken most significant first: bit k sits in byte k / 8 at position 7 - k % 8.
          // Starting at 10 skips its BL 1, which is 2 code bits plus an 8-bit value.
          for (std::uint64_t k = 10; k < rest.main().bit_length(); ++k) {  // past its BL 1
            b.b(((bits[k / 8] >> (7 - k % 8)) & 1) != 0);
          }
          // The text and handle streams are appended whole, after the bits already written.
          test::append_bits(b.text_stream(), rest.text_stream());
          test::append_bits(b.handle_stream(), rest.handle_stream());
        }}});
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* hatch = run.context(0x90);
  ASSERT_NE(hatch, nullptr);
  const HatchContextData& data = std::get<HatchScaleContext>(hatch->data).hatch;
  ASSERT_EQ(data.pattern_lines.size(), 1u);
  EXPECT_EQ(data.pattern_lines[0].dash_lengths, (std::vector<double>{0.25, -0.25}));
  EXPECT_EQ(data.scale, 2.0);
  ASSERT_EQ(data.loops.size(), 2u);
  EXPECT_EQ(data.loops[0].flags, 0x11);
  EXPECT_TRUE(data.loops[0].flag_290);
  EXPECT_FALSE(data.loops[0].boundary_path.has_value());
  ASSERT_TRUE(data.loops[1].boundary_path.has_value());
  EXPECT_EQ(data.loops[1].boundary_path->edges.size(), 1u);

  const auto* leader = run.context(0x91);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->scale_handle, Handle(0x96));
  const auto& context = std::get<MultiLeaderContext>(leader->data).data;
  EXPECT_TRUE(context.object_context_mode);
  EXPECT_EQ(context.object_context_flags, 0b00101);
  EXPECT_EQ(context.leader_roots.size(), 1u);
}

TEST(ContextData, AHatchPatternCountBeyondTheRecordReadsNoLines) {
  const test::BuiltRecord rec = test::object_record(
      kClassRelease.family, kClassRelease.release, kHatchScaleContext, 0x2A, {},
      [](test::Body& b) { b.bs(5000).bd(1); });
  test::OpenedObject o = test::open_object(rec, kClassRelease);
  // Called on the opened record directly, without a chunk, so the reader's first message can be
  // checked.
  const HatchContextData data = read_hatch_context_data(o.record.reader, kClassRelease.family);
  EXPECT_TRUE(data.pattern_lines.empty());
  EXPECT_NE(test::first_message(o.record.reader).find("Invalid DWG array count 5000"),
            std::string::npos)
      << test::first_message(o.record.reader);
}

TEST(ContextData, PathsBecomeLoopsWithThePolylineFirst) {
  // Path flags 0x2 come back as loop flags 0x6. The closed flag and the 0.5 bulge end up in a
  // polyline edge, which comes before the line edge.
  object_reader::entities::HatchBoundaryPath path;
  path.path_flags = 0x2;
  path.closed = true;
  path.vertices = {{0, 0, 0}, {1, 0, 0.5}};
  path.edges.emplace_back(object_reader::entities::HatchLineEdge{{0, 0}, {1, 1}});
  const HatchLoopContext loop = hatch_path_to_loop_context(path);
  EXPECT_EQ(loop.flags, 0x6);
  EXPECT_TRUE(loop.source_handles.empty());
  ASSERT_TRUE(loop.boundary_path.has_value());
  ASSERT_EQ(loop.boundary_path->edges.size(), 2u);
  const auto& polyline = std::get<BoundaryEdge::Polyline>(loop.boundary_path->edges[0].value);
  EXPECT_TRUE(polyline.closed);
  EXPECT_TRUE(polyline.has_bulge);
  EXPECT_EQ(polyline.vertices[1].bulge, 0.5);
  EXPECT_TRUE(std::holds_alternative<BoundaryEdge::Line>(loop.boundary_path->edges[1].value));

  // An empty path gives flags 0 and no added bits.
  const HatchLoopContext edges_only = hatch_path_to_loop_context({});
  EXPECT_EQ(edges_only.flags, 0);
}

}  // namespace
}  // namespace draftkit::dwg
