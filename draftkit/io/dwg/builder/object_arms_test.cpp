/*
 * Builds small AC1018 record sections in memory and checks what the object arms and the builder's
 * later pass make of them. ArmRun writes each Rec into a section and lets a callback fill the name
 * lookups first. It then decodes all the records as one chunk, so a test can inspect the chunk's
 * objects, failures and side records. The two post-pass tests instead run a whole
 * DwgDocumentBuilder build and look at the finished document, where names and file paths are
 * filled in from other objects.
 */
#include "draftkit/io/dwg/builder/object_arms.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "draftkit/io/dwg/builder/builder_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Body;
using test::ChunkFixture;
using test::Section;

// Both object_rec and the entity records of the post-pass tests use this release, so every body
// below follows the AC1018 field order.
constexpr test::Release kArmRelease = test::kAc1018;

// One object record of the AC1018 layout.
test::BuiltRecord object_rec(std::uint16_t type, std::uint64_t handle,
                         const std::function<void(Body&)>& body) {
  return test::object_record(kArmRelease.family, kArmRelease.release, type, handle, {}, body);
}

// One record to place in the section: its handle, its type code and a writer for its body.
struct Rec {
  std::uint64_t handle;
  std::uint16_t type;
  std::function<void(Body&)> body;
};

// Decodes the records as one chunk.
struct ArmRun {
  ChunkFixture fixture;
  DecodedChunk chunk;

  // The fixture is built from the finished section first, and `names` may then change its lookups
  // before anything is decoded. The catalog entries follow the order of `records`.
  explicit ArmRun(const std::vector<Rec>& records,
                  const std::function<void(NameLookups&)>& names = {})
      : fixture(section_of(records)) {
    // This must run before decode_chunk, because the arms resolve names while decoding; the plot
    // view name "Front" comes only from here.
    if (names) names(fixture.names);
    std::vector<CatalogEntry> entries;
    for (const Rec& r : records) entries.push_back(fixture.entry(r.handle, r.type));
    chunk = decode_chunk(entries, fixture.context);
  }

  static Section section_of(const std::vector<Rec>& records) {
    Section section;
    for (const Rec& r : records) section.add(r.handle, object_rec(r.type, r.handle, r.body));
    return section;
  }

  template <class T>
  const T* get(std::uint64_t handle) const {
    return test::chunk_object<T>(chunk, handle);
  }
  std::string failures() const { return test::chunk_failures(chunk); }
};

// Plot settings of the AC1018 layout with out-of-range codes, window corners (10, 0)/(0, 5) and
// a plot view handle 0x60 but no plot view name.
void write_page_setup(Body& b) {
  // The decoded flags are expected to be 0x8100, so of these three bits only 256 and 32768 come
  // through.
  b.t("Setup").t("Printer").bs(0x8101);  // bits 1, 256 and 32768
  b.bd(1).bd(2).bd(3).bd(4).bd(210).bd(297).t("A4").bd(5).bd(6);
  // These are read as paper units 7, rotation 9 and plot type 6. The page setup turns them into 0,
  // 0 and 4, while the layout keeps 7 and 6.
  b.bs(7).bs(9).bs(6);
  // The corners are written as (10, 0) and (0, 5). The page setup ends with minimum (0, 0) and
  // maximum (10, 5), taken per component; the layout keeps window_min_x 10 as read.
  b.bd(10).bd(0).bd(0).bd(5);
  // The plot view name is written empty, so both objects get "Front" through the handle 0x60 that
  // follows. The standard scale type 32 becomes 1 in the page setup but stays 32 in the layout.
  b.bd(1).bd(2).t("").bs(32).bd(0.5).bd(7).bd(8);
  // Shade plot mode 4 becomes 0 and resolution 6 becomes 2 in the page setup. The DPI of 150 is
  // kept.
  b.bs(4).bs(6).bs(150).h(0x60);
}

TEST(ObjectArms, PageSetupsNormaliseWhatALayoutKeeps) {
  const ArmRun run(
      {{0x30, kTypePlotSettings, write_page_setup},
       {0x31, kTypeLayout,
        [](Body& b) {
          write_page_setup(b);
          // The layout's own fields follow the shared plot settings; the raw doubles 12 and 9 come
          // out as limits_max (12, 9).
          b.t("Layout1").bs(1).bs(0).bd3({}).rd(0).rd(0).rd(12).rd(9).bd3({}).bd3({1, 0, 0});
          // The count 1 goes with the single viewport handle 0x71 at the end. Handle 0x70 becomes
          // the block record, and the zero handles in between are not taken as viewports.
          b.bd3({0, 1, 0}).bd(0).bs(0).bd3({}).bd3({}).bl(1).h(0x70).h(0).h(0).h(0).h(0x71);
        }}},
      [](NameLookups& names) { names.view_names[0x60] = "Front"; });
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* page = run.get<PlotSettings>(0x30);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->handle, Handle(0x30));
  EXPECT_EQ(page->owner, Handle(1));
  EXPECT_EQ(page->window_min_x, 0.0);
  EXPECT_EQ(page->window_min_y, 0.0);
  EXPECT_EQ(page->window_max_x, 10.0);
  EXPECT_EQ(page->window_max_y, 5.0);
  EXPECT_EQ(page->paper_units, 0);
  EXPECT_EQ(page->rotation, 0);
  EXPECT_EQ(page->plot_type, 4);
  EXPECT_EQ(page->standard_scale_type, 1);
  EXPECT_EQ(page->shade_plot_mode, 0);
  EXPECT_EQ(page->shade_plot_resolution, 2);
  EXPECT_EQ(page->shade_plot_dpi, 150);
  EXPECT_EQ(page->plot_view_name, "Front");
  EXPECT_EQ(page->flags, 0x8100);
  EXPECT_TRUE(page->flag_bits[kPlotViewportBorders]);
  EXPECT_EQ(page->scale_numerator, 1.0);
  EXPECT_EQ(page->image_origin_y, 8.0);

  const auto* layout = run.get<Layout>(0x31);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->name, "Layout1");
  EXPECT_EQ(layout->window_min_x, 10.0);
  EXPECT_EQ(layout->window_max_y, 5.0);
  EXPECT_EQ(layout->paper_units, 7);
  EXPECT_EQ(layout->plot_type, 6);
  EXPECT_EQ(layout->standard_scale_type, 32);
  EXPECT_EQ(layout->shade_plot_resolution, 6);
  EXPECT_EQ(layout->plot_view_name, "Front");
  EXPECT_EQ(layout->block_record, Handle(0x70));
  EXPECT_EQ(layout->viewports, std::vector<Handle>{Handle(0x71)});
  EXPECT_EQ(layout->limits_max, (Vector2{12, 9}));
}

TEST(ObjectArms, MultilineStyleLineTypeNames) {
  NameLookups names;
  names.linetype_name_list = {"Continuous", "Dashed"};
  names.linetype_names[0x14] = "Dashed";
  // Negative indexes wrap to huge unsigned values, so -1 and -32768 fall outside the two-name list
  // and read as "BYLAYER", like index 2.
  const auto index = [](std::int64_t i) {
    return object_reader::objects::MLineStyleElementData{0.0, static_cast<std::uint64_t>(i), {}};
  };
  const std::vector<object_reader::objects::MLineStyleElementData> indexes{
      index(0), index(1), index(2), index(0x7FFF), index(-1), index(-32768)};
  std::vector<std::string> got;
  // AC1027 is before AC1032, so each value is read as an index into linetype_name_list.
  for (const auto& e : mline_style_elements_from_data(indexes, names, DxfVersion::AC1027)) {
    got.push_back(e.linetype);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Continuous", "Dashed", "BYLAYER", "ByLayer",
                                           "BYLAYER", "BYLAYER"}));
  got.clear();
  // From AC1032 the value is a handle. 0x14 is in linetype_names and gives "Dashed"; 0x99 is not
  // and gives "BYLAYER".
  for (const auto& e :
       mline_style_elements_from_data({index(0x14), index(0x99)}, names, DxfVersion::AC1032)) {
    got.push_back(e.linetype);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Dashed", "BYLAYER"}));
}

TEST(ObjectArms, SmallObjectsTakeTheirRecordsRules) {
  const ArmRun run({
      // Two entries for entity 0x50: one entry, first position, second sort handle.
      {0x30, kTypeSortEntsTable,
       [](Body& b) {
         b.bl(3);
         // Sort handles go into the main stream while the block and entity handles go through h().
         // They pair by position: 0x50 with 0x90, 0x51 with 0x91, and 0x50 again with 0x92.
         b.main().write_handle(0, 0x90);
         b.main().write_handle(0, 0x91);
         b.main().write_handle(0, 0x92);
         b.h(0x1F).h(0x50).h(0x51).h(0x50);
       }},
      {0x31, kTypeScale, [](Body& b) { b.bs(0).t("1:1").bd(1.0).bd(1.0).b(false); }},
      {0x32, kTypeDictionaryVar, [](Body& b) { b.rc(0).t("2"); }},
      {0x33, kTypeImageDef,
       [](Body& b) { b.bl(0).rd(-3.0).rd(1e12).t("a.png").b(true).rc(3).rd(1).rd(1); }},
      {0x34, kTypeMleaderStyle,
       [](Body& b) {
         b.bs(7).bs(0).bs(2).bl(2).bd(0).bd(0);
         // A line weight of -2 is the by-block code, and decodes as LineWeight::by_block().
         b.bs(5).cmc(0, 0xC1000000u).h(0).bl(static_cast<std::uint32_t>(-2));
         b.b(true).bd(0.09).b(true).bd(0.36).t("").h(0).bd(0.18).t("");
         // Text style handle 0x11 is followed by the attachment code 11, which is out of range and
         // reads back as 1.
         b.h(0x11).bs(11).bs(1).bs(3).bs(5).cmc(0, 0xC1000000u).bd(0.18).b(false).b(false).bd(0);
         b.h(0).cmc(0, 0xC1000000u).bd(1).bd(1).bd(1).b(false).bd(0).b(false).bs(1);
         b.bd(1).b(false).b(false).bd(0.125);
       }},
      {0x35, kTypeWipeoutVariables, [](Body& b) { b.bs(0); }},
  });
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();

  const auto* sort = run.get<SortEntitiesTable>(0x30);
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->block, Handle(0x1F));
  EXPECT_EQ(sort->entries, (std::vector<SortEntsEntry>{{Handle(0x50), Handle(0x92)},
                                                       {Handle(0x51), Handle(0x91)}}));
  const auto* scale = run.get<Scale>(0x31);
  ASSERT_NE(scale, nullptr);
  EXPECT_FALSE(scale->is_unit_scale);  // the stored flag wins over equal units
  const auto* variable = run.get<DictionaryVariable>(0x32);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->name, "");
  EXPECT_EQ(variable->value, "2");
  const auto* image = run.get<ImageDefinition>(0x33);
  ASSERT_NE(image, nullptr);
  // A width of -3.0 clamps to 0 and a height of 1e12 clamps to the largest uint32. The resolution
  // unit 3 reads back as 0.
  EXPECT_EQ(image->width_pixels, 0u);
  EXPECT_EQ(image->height_pixels, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(image->resolution_units, 0);
  const auto* leader = run.get<MultiLeaderStyle>(0x34);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->name, "");
  EXPECT_EQ(leader->leader_line_weight, LineWeight::by_block());
  EXPECT_EQ(leader->content_type, 2);
  EXPECT_EQ(leader->text_alignment, 0);
  EXPECT_EQ(leader->draw_leader_order, 0);  // code 2 is not "true"
  EXPECT_EQ(leader->leader_line_type, 1);
  EXPECT_EQ(leader->text_left_attachment, 1);  // 11 is out of range
  EXPECT_EQ(leader->text_angle_type, 1);
  EXPECT_EQ(leader->block_content_connection, 1);
  EXPECT_EQ(leader->text_style_handle, Handle(0x11));
  EXPECT_FALSE(leader->arrowhead_handle);
  const auto* wipeout = run.get<WipeoutVariables>(0x35);
  ASSERT_NE(wipeout, nullptr);
  EXPECT_EQ(wipeout->display_frame, 0);
}

// A visibility parameter with one entity and no states; `cut` leaves the record short.
void write_visibility(Body& b, bool cut = false) {
  b.bl(1).bl(0).bl(0).bs(91).h(0x77).bl(0).t("Vis").bl(0).bl(0).bl(0).b(false).b(false);
  // Stopping after the name part leaves the record short of the fields the arm still reads, so
  // decoding it fails.
  if (cut) return;
  // The entity list is the count 1 and handle 0x78. The earlier 0x77 belongs to another field and
  // must not appear among the entity handles.
  b.bd3({}).bl(0).bl(0).bl(0).b(false).t("Visibility1").t("").b(true).bl(1).h(0x78).bl(0);
}

TEST(ObjectArms, SideRecordsAndWhatAFailedRecordLeaves) {
  const ArmRun run({
      {0x40, kTypeBlockVisibilityParameter, [](Body& b) { write_visibility(b); }},
      {0x41, kTypeBlockRepresentation, [](Body& b) { b.bs(1).h(0); }},
      {0x42, kTypeField,
       [](Body& b) {
         b.t("AcVar").t("%<\\AcVar Date>%").bl(0).bl(1).t("").bl(0).bl(0).bl(0).bl(0).bl(0);
         b.t("").bl(1).bl(42).t("42").bl(2).bl(0).h(0x99);
       }},
      {0x43, kTypeBlockVisibilityParameter, [](Body& b) { write_visibility(b, true); }},
  });
  // Only the cut record fails; the failure does not stop the records before it from decoding.
  ASSERT_EQ(run.chunk.failures.size(), 1u) << run.failures();
  EXPECT_EQ(run.chunk.failures[0].handle, 0x43u);

  // A visibility parameter leaves a side record keyed by its raw handle, as well as the object
  // itself, and both must be equal.
  ASSERT_EQ(run.chunk.block_visibility_parameters.size(), 1u);
  const auto& [h, parameter] = run.chunk.block_visibility_parameters[0];
  EXPECT_EQ(h, 0x40u);
  EXPECT_EQ(parameter.handle, Handle(0x40));
  EXPECT_EQ(parameter.entity_handles, std::vector<Handle>{Handle(0x78)});
  const auto* object = run.get<BlockVisibilityParameter>(0x40);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(*object, parameter);

  // The zero handle is still recorded as a link, paired with the representation's own handle.
  EXPECT_EQ(run.chunk.block_representation_links,
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0x41, 0}}));
  const auto* representation = run.get<DynamicBlockObject>(0x41);
  ASSERT_NE(representation, nullptr);
  EXPECT_EQ(representation->dxf_name, "ACDB_BLOCKREPRESENTATION_DATA");
  EXPECT_EQ(representation->class_name, "AcDbBlockRepresentationData");

  // A field also leaves its definition as a side record. The trailing handle 0x99 becomes its only
  // object reference.
  ASSERT_EQ(run.chunk.field_definitions.size(), 1u);
  const FieldDef& definition = run.chunk.field_definitions[0].second;
  EXPECT_EQ(definition.evaluator_id, "AcVar");
  EXPECT_EQ(definition.objects, std::vector<Handle>{Handle(0x99)});
  EXPECT_EQ(definition.handle, Handle(0x42));
  EXPECT_NE(run.get<Field>(0x42), nullptr);
  // A failed record leaves neither an object nor a side record, so only one visibility parameter
  // is listed.
  EXPECT_EQ(run.get<BlockVisibilityParameter>(0x43), nullptr);
}

TEST(ObjectArms, ProxyObjectsKeepTheirBitsAndReferences) {
  const ArmRun run({
      {0x50, kTypeAcadProxyObject,
       [](Body& b) {
         // The drawing format 0x00030002 splits into version 2 (low word) and maintenance version
         // 3 (high word). The following bit is the R13 data format flag.
         b.bl(501).t("").bl(0x00030002).b(true);
         // Three whole bytes and three bits make 27 data bits. The bits 1, 0, 1 are padded with
         // zeros into the last byte, 0xA0.
         b.rc(0xAB).rc(0xCD).rc(0xEF).b(true).b(false).b(true);  // 27 data bits
       }},
      {0x51, kTypeAcadProxyObject,
       [](Body& b) {
         b.bl(501).t("").bl(0x00030002).b(false).rc(0x11);
         // Reference codes 3, 4 and 5 map to hard owner, soft pointer and hard pointer, in the
         // order they are read.
         b.h(0x60, 3).h(0, 4).h(0x61, 5);  // a zero handle does not end the list
       }},
  });
  ASSERT_TRUE(run.chunk.failures.empty()) << run.failures();
  const auto* bare = run.get<ProxyObject>(0x50);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->references.empty());
  EXPECT_EQ(bare->data.total_bits, 27u);
  EXPECT_EQ(bare->data.data(), (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF, 0xA0}));
  EXPECT_EQ(bare->application_class_id, 501);
  EXPECT_EQ(bare->version, 2);
  EXPECT_EQ(bare->maintenance_version, 3);
  EXPECT_EQ(bare->drawing_format, 0x00030002);
  EXPECT_TRUE(bare->r13_data_format);

  const auto* linked = run.get<ProxyObject>(0x51);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->references,
            (std::vector<ProxyObjectReference>{{Handle(0x60), ProxyObjectReference::kHardOwner},
                                               {Handle(0), ProxyObjectReference::kSoftPointer},
                                               {Handle(0x61), ProxyObjectReference::kHardPointer}}));
}

// The group's own record has an empty name. The full build gives it "G1", the key under which
// dictionary 0x41 holds it, and gives the multiline the name of the style its handle 0x42 points
// to.
TEST(ObjectArms, PostPassNamesGroupsAndMultilines) {
  Section section;
  section.add(0x40, object_rec(kTypeGroup, 0x40, [](Body& b) { b.t("").bs(0).bs(1).bl(0); }))
      .add(0x41, object_rec(kTypeDictionary, 0x41,
                        [](Body& b) { b.bl(1).bs(0).rc(0).t("G1").h(0x40, 2); }))
      .add(0x42, object_rec(kTypeMlinestyle, 0x42,
                        [](Body& b) {
                          b.t("Wide").t("").bs(0).cmc(0, 0xC1000000u).bd(0).bd(0).rc(0);
                        }))
      .add(0x43, test::entity_record(kArmRelease.family, kArmRelease.release, kTypeMline, 0x43,
                                     test::EntityPrefix{}, [](Body& b) {
                                       b.bd(1).rc(0).bd3({}).bd3({0, 0, 1}).bs(0).rc(0).bs(0);
                                       b.h(0x42);
                                     }));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  // Names taken from other objects are only filled in by the full build, which is why this test
  // does not use ArmRun.
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  EXPECT_EQ(result.skipped, 0u);
  const auto* group = object_as<Group>(document.objects.at(Handle(0x40)));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, "G1");
  const auto it = document.entity_index.find(Handle(0x43));
  ASSERT_NE(it, document.entity_index.end());
  const auto* mline = document.entities[it->second]->get_if<MLine>();
  ASSERT_NE(mline, nullptr);
  EXPECT_EQ(mline->style_name, "Wide");
}

// Each image should take the file path of the definition its handle points to. Where that
// definition has no path or is not an object, the image's path stays empty.
TEST(ObjectArms, PostPassGivesRasterImagesTheirDefinitionsPath) {
  auto definition = [](std::string path) {
    return [path](Body& b) { b.bl(0).rd2({640, 480}).t(path).b(true).rc(0).rd2({1, 1}); };
  };
  auto image = [](std::uint64_t handle, std::uint64_t definition_handle) {
    return test::entity_record(
        kArmRelease.family, kArmRelease.release, 501, handle, test::EntityPrefix{},
        [definition_handle](Body& b) {
          b.bl(0).bd3({}).bd3({1, 0, 0}).bd3({0, 1, 0}).rd(640).rd(480).bs(7).b(false);
          b.rc(50).rc(50).rc(0).bs(1).rd2({0, 0}).rd2({640, 480});
          b.h(definition_handle).h(0);
        });
  };
  Section section;
  section.add(0x60, object_rec(500, 0x60, definition("plan.png")))
      .add(0x61, object_rec(500, 0x61, definition("")))
      .add(0x70, image(0x70, 0x60))   // takes its definition's path
      .add(0x71, image(0x71, 0x61))   // its definition has none
      .add(0x72, image(0x72, 0x62))   // its definition is no object
      .add(0x73, image(0x73, 0x60));  // a second image of the same definition
  CadDocument document = CadDocument::create();
  // Codes 500 and 501 are class numbers, so the classes must be registered before the build to map
  // them to IMAGEDEF and IMAGE.
  for (const auto& [number, dxf_name, entity] :
       {std::tuple{500, "IMAGEDEF", false}, std::tuple{501, "IMAGE", true}}) {
    DxfClass cls;
    cls.class_number = static_cast<std::int16_t>(number);
    cls.dxf_name = dxf_name;
    cls.is_an_entity = entity;
    document.classes.push_raw(cls);
  }
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  ASSERT_EQ(result.skipped, 0u) << result.diagnostics[0].message;
  auto path_of = [&document](std::uint64_t handle) {
    const EntityType* entity = document.entity(Handle(handle));
    const auto* raster = entity ? entity->get_if<RasterImage>() : nullptr;
    EXPECT_NE(raster, nullptr) << handle;
    return raster ? raster->file_path : std::string("<none>");
  };
  EXPECT_EQ(path_of(0x70), "plan.png");
  EXPECT_EQ(path_of(0x71), "");
  // No record 0x62 exists, so the image keeps its empty path rather than failing the build.
  EXPECT_EQ(path_of(0x72), "");
  // Two images sharing one definition both receive its path.
  EXPECT_EQ(path_of(0x73), "plan.png");
  const auto* kept = object_as<ImageDefinition>(document.objects.at(Handle(0x60)));
  ASSERT_NE(kept, nullptr);
  // Handing the path to the images leaves the definition's own path in place.
  EXPECT_EQ(kept->file_path, "plan.png");
}

}  // namespace
}  // namespace draftkit::dwg
