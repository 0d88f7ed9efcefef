/*
 * Tests each definition reader by writing its code pairs as text with dxf_text, reading one record
 * through read_definition_object and checking its fields, defaults and the order rules the reader
 * keeps. Table-driven cases rerun one record with different values. Two tests go wider: one runs
 * the full DxfReader to show that an entity takes its book colour, and one runs
 * read_objects_section to show that every record name, the field records included, reaches its
 * reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/color_word.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// One definition record read by the reader its name picks, as the section stores it.
ObjectType definition_from(std::string_view name, const test::Pairs& pairs) {
  return read_one(dxf_text(pairs),
                  [name](SectionReader& r) { return read_definition_object(r, name); });
}

// A copy, so the record outlives the object it was read into.
template <class T>
T definition_as(const ObjectType& object) {
  const T* record = object_as<T>(object);
  EXPECT_NE(record, nullptr);
  // Stops the test when the object is of another type, since the copy below would dereference
  // null; the EXPECT above has already recorded the failure.
  if (record == nullptr) std::abort();
  return *record;
}

TEST(ImageDefinitionObject, PixelSizeTruncatesAndSaturates) {
  struct Case {
    const char* width;
    const char* height;
    std::uint32_t want_width;
    std::uint32_t want_height;
  };
  // Traces: 640.7 truncates to 640; -3.0, NaN and -1e300 clamp to 0; 1e20 clamps and 4294967295.9
  // truncates to 4294967295.
  const Case cases[] = {
      {"640.7", "-3.0", 640, 0},
      {"1e20", "nan", 4294967295u, 0},
      {"4294967295.9", "-1e300", 4294967295u, 0},
      {"x", "12", 0, 12},  // a value that is no real leaves the default
  };
  for (const Case& c : cases) {
    // The record carries two 330s, a subclass marker and a 281, so each of those rules is
    // exercised alongside the sizes.
    const ObjectType object = definition_from(
        "IMAGEDEF", {{5, "2A"}, {330, "1F"}, {330, "20"}, {100, "AcDbRasterImageDef"},
                     {1, "C:\\images\\plan.png"}, {10, c.width}, {20, c.height}, {11, "0.5"},
                     {21, "0.25"}, {280, "1"}, {281, "2"}, {0, "NEXT"}});
    const auto& image = definition_as<ImageDefinition>(object);
    EXPECT_EQ(image.width_pixels, c.want_width) << c.width;
    EXPECT_EQ(image.height_pixels, c.want_height) << c.height;
    EXPECT_EQ(image.handle, Handle{0x2A});
    EXPECT_EQ(image.owner, Handle{0x20});  // the last owner wins
    EXPECT_EQ(image.file_path, "C:\\images\\plan.png");
    EXPECT_EQ(image.pixel_width, 0.5);
    EXPECT_EQ(image.pixel_height, 0.25);
    EXPECT_TRUE(image.is_loaded);
    EXPECT_EQ(image.resolution_units, 0);  // 281 is not read
  }
}

TEST(DisplayVariablesObjects, ValuesAndDefaults) {
  const auto& raster = definition_as<RasterVariables>(definition_from(
      "RASTERVARIABLES", {{5, "30"}, {90, "0"}, {70, "0"}, {71, "x"}, {72, "5"}, {0, "NEXT"}}));
  EXPECT_EQ(raster.display_frame, 0);
  EXPECT_EQ(raster.display_quality, 1);  // not an integer: the default stays
  EXPECT_EQ(raster.units, 5);
  const auto& wipeout = definition_as<WipeoutVariables>(
      definition_from("WIPEOUTVARIABLES", {{5, "31"}, {330, "C"}, {0, "NEXT"}}));
  // No 70 was given, so this is the reader's default.
  EXPECT_EQ(wipeout.display_frame, 1);
  EXPECT_EQ(wipeout.owner, Handle{0xC});
  const auto& reactor = definition_as<ImageDefinitionReactor>(
      definition_from("IMAGEDEF_REACTOR", {{5, "32"}, {330, "2A"}, {90, "2"}, {0, "NEXT"}}));
  EXPECT_EQ(reactor.owner, Handle{0x2A});
  // The reactor reader keeps only the handle and owner, so the 90 of 2 never reaches the class
  // version.
  EXPECT_EQ(reactor.class_version, 0u);
}

TEST(UnderlayDefinitionObject, UnloadedOnlyUnderTheHostApplication) {
  struct Case {
    const char* application;
    const char* value;
    bool unloaded;
  };
  const Case cases[] = {
      {"acad", "NoLoad", true},
      {"ACAD", "noload", true},
      {"acadx", "NoLoad", false},  // five letters starting with the name is another application
      {"acad", "NoLoad ", false},
  };
  for (const Case& c : cases) {
    // Inside the braces 41 and 42 become reactors; the 1F after the closing "}" is the owner.
    const auto& definition = definition_as<UnderlayDefinition>(definition_from(
        "DWFDEFINITION", {{5, "40"}, {102, "{ACAD_REACTORS"}, {330, "41"}, {330, "42"},
                          {102, "}"}, {330, "1F"}, {1, "sheet.dwf"}, {2, "Sheet 1"},
                          {1001, c.application}, {1000, c.value}, {0, "NEXT"}}));
    EXPECT_EQ(definition.not_loaded, c.unloaded) << c.application << ' ' << c.value;
    EXPECT_EQ(definition.kind, UnderlayDefinition::kDwf);
    EXPECT_EQ(definition.reactors, (std::vector<Handle>{Handle{0x41}, Handle{0x42}}));
    EXPECT_EQ(definition.owner, Handle{0x1F});
    EXPECT_EQ(definition.file_name, "sheet.dwf");
    EXPECT_EQ(definition.sheet_name, "Sheet 1");
  }
  // A record with no pairs still gets its kind from the name alone.
  EXPECT_EQ(definition_as<UnderlayDefinition>(definition_from("DGNDEFINITION", {{0, "NEXT"}})).kind,
            UnderlayDefinition::kDgn);
}

// Builds count 40 pairs carrying from, from + 1 and so on, as the run of clip and matrix values.
test::Pairs forties(int from, int count) {
  test::Pairs pairs;
  for (int i = 0; i < count; ++i) pairs.emplace_back(40, std::to_string(from + i));
  return pairs;
}

SpatialFilter spatial_filter_from(test::Pairs pairs) {
  // Every record ends with the 0 pair that opens the next, as records in a section do.
  pairs.emplace_back(0, "NEXT");
  return definition_as<SpatialFilter>(definition_from("SPATIAL_FILTER", pairs));
}

TEST(SpatialFilterObject, FrontClipComesBeforeTheMatrices) {
  // 72 comes first, so the first 40 can be taken as the front clip.
  test::Pairs with_clip{{72, "1"}};
  for (auto& pair : forties(1, 13)) with_clip.push_back(pair);
  const SpatialFilter clipped = spatial_filter_from(with_clip);
  EXPECT_TRUE(clipped.front_clip_enabled);
  EXPECT_EQ(clipped.front_clip, 1.0);
  EXPECT_EQ(clipped.inverse_block_transform,
            (SpatialFilter::Transform{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(clipped.clip_transform, SpatialFilter::kIdentity);

  // Without 72, all thirteen values enter the matrix run and the first twelve fill one transform.
  const SpatialFilter plain = spatial_filter_from(forties(1, 13));
  EXPECT_FALSE(plain.front_clip.has_value());
  EXPECT_EQ(plain.inverse_block_transform,
            (SpatialFilter::Transform{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(plain.clip_transform, SpatialFilter::kIdentity);  // the thirteenth is dropped

  // With thirty values, the first 24 fill both transforms and the last six are dropped.
  const SpatialFilter both = spatial_filter_from(forties(1, 30));
  EXPECT_EQ(both.clip_transform,
            (SpatialFilter::Transform{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));

  // Eleven values fall short of one transform, so it stays at identity.
  const SpatialFilter short_run = spatial_filter_from(forties(1, 11));
  EXPECT_EQ(short_run.inverse_block_transform, SpatialFilter::kIdentity);
}

TEST(SpatialFilterObject, BoundaryAndFlags) {
  // This reader does not read 70, so its 3 has no effect.
  const SpatialFilter filter = spatial_filter_from({{5, "50"},
                                                    {70, "3"},
                                                    {10, "1"},
                                                    {10, "2"},
                                                    {20, "3"},
                                                    {20, "9"},  // no pending x
                                                    {10, "4"},
                                                    {20, "x"},  // clears the pending x
                                                    {20, "5"},
                                                    {210, "0"},
                                                    {230, "-1"},
                                                    {11, "7"},
                                                    {71, "x"},
                                                    {72, "x"},
                                                    {41, "-2.5"}});
  // Only 10 2 with 20 3 forms a vertex, because the 10 1 is overwritten before any 20 arrives.
  EXPECT_EQ(filter.boundary, (std::vector<Vector2>{{2, 3}}));
  // 220 is absent, so y keeps 0, and the 230 of -1 gives the z.
  EXPECT_EQ(filter.normal, (Vector3{0, 0, -1}));
  EXPECT_EQ(filter.origin, (Vector3{7, 0, 0}));
  EXPECT_TRUE(filter.display_boundary);    // a 71 that is no integer shows the boundary
  EXPECT_FALSE(filter.front_clip_enabled);  // a 72 that is no integer does not clip
  EXPECT_EQ(filter.back_clip, -2.5);
  EXPECT_FALSE(filter.front_clip.has_value());
}

TEST(BookColorObject, ColourCandidatesAndNames) {
  struct Case {
    test::Pairs pairs;
    Color color;
    std::string book;
    std::string name;
  };
  // Traces: 65280 is 0x00FF00, green, and wins over index 1. 255 is blue and wins even though its
  // 62 comes later. A 420 of "x" clears the true candidate, so index 3 remains. A second 62 of "x"
  // clears the index and leaves by-layer. 430 splits at "$" into book and colour name, and an
  // empty side gives an empty string.
  const Case cases[] = {
      {{{62, "1"}, {420, "65280"}, {430, "BOOK$RED"}}, Color::rgb(0, 255, 0), "BOOK", "RED"},
      {{{420, "255"}, {62, "3"}}, Color::rgb(0, 0, 255), "", ""},
      {{{62, "3"}, {430, "$RED"}}, Color::index(3), "", "RED"},
      {{{62, "3"}, {420, "x"}, {430, "PLAIN"}}, Color::index(3), "", "PLAIN"},
      {{{62, "3"}, {62, "x"}, {1, "NAME"}, {2, "BOOK2"}}, Color::by_layer(), "BOOK2", "NAME"},
      {{{430, "BOOK$"}}, Color::by_layer(), "BOOK", ""},
  };
  for (const Case& c : cases) {
    test::Pairs pairs = c.pairs;
    pairs.emplace_back(0, "NEXT");
    const auto& color = definition_as<BookColor>(definition_from("DBCOLOR", pairs));
    EXPECT_EQ(color.color, c.color) << c.name;
    EXPECT_EQ(color.book_name, c.book);
    EXPECT_EQ(color.color_name, c.name);
    // The word the colour pass gives entities naming this colour.
    EXPECT_EQ(decode_color_word(color.color_value, true), c.color);
  }
}

// An entity naming a book colour keeps that colour through the read instead of turning black.
TEST(BookColorObject, EntitiesNamingItTakeItsColour) {
  // 16711680 is 0xFF0000, pure red. The entity's 430 carries the same book-and-colour text as the
  // DBCOLOR record B1 in the objects section.
  const std::string text = dxf_text({{0, "SECTION"},   {2, "ENTITIES"},    {0, "LINE"},
                                     {5, "A1"},        {62, "1"},          {420, "16711680"},
                                     {430, "BOOK$RED"}, {10, "0"},         {20, "0"},
                                     {11, "1"},        {21, "1"},          {0, "ENDSEC"},
                                     {0, "SECTION"},   {2, "OBJECTS"},     {0, "DBCOLOR"},
                                     {5, "B1"},        {62, "1"},          {420, "16711680"},
                                     {430, "BOOK$RED"}, {0, "ENDSEC"},     {0, "EOF"}});
  auto stream = open_dxf_stream(text);
  ASSERT_TRUE(stream.has_value());
  auto outcome = DxfReader(std::move(*stream), DxfReaderOptions{}).read_with_stats();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  const EntityType* line = outcome->document.entity(Handle{0xA1});
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->common().color, Color::rgb(255, 0, 0));
  EXPECT_EQ(line->common().extras().color_book_handle, Handle{0xB1});
}

GeoData geodata_from(test::Pairs pairs) {
  pairs.emplace_back(0, "NEXT");
  return definition_as<GeoData>(definition_from("GEODATA", pairs));
}

TEST(GeoDataObject, VersionDecidesWhereThe303TextGoes) {
  // At version 1 the 301 text stays whole and the 303 is kept apart.
  const GeoData first = geodata_from({{90, "1"}, {301, "abc"}, {303, "def"}});
  EXPECT_EQ(first.coordinate_system_definition, "abc");
  EXPECT_EQ(first.group_303_text, "def");
  // At version 2 each 303 is appended: abc, then abcdef, then abcdefgh.
  const GeoData second = geodata_from({{90, "2"}, {301, "abc"}, {303, "def"}, {303, "gh"}});
  EXPECT_EQ(second.coordinate_system_definition, "abcdefgh");
  EXPECT_TRUE(second.group_303_text.empty());
}

TEST(GeoDataObject, MeshPointsAndFacesNeedEveryPart) {
  const GeoData geo = geodata_from({{13, "1"}, {23, "2"}, {14, "3"}, {24, "4"},  // a point
                                    {13, "5"}, {14, "6"}, {24, "7"},             // no source y
                                    {23, "8"}, {14, "9"}, {24, "10"},            // marks cleared
                                    {97, "0"}, {98, "1"}, {99, "2"},             // a face
                                    {97, "3"}, {98, "4"}, {99, "5"},             // a second
                                    {97, "6"}, {99, "7"},                        // no 98
                                    {98, "8"}, {99, "9"}});                      // 97 cleared
  EXPECT_EQ(geo.mesh_points, (std::vector<GeoDataMeshPoint>{{{1, 2}, {3, 4}}}));
  // Faces {0,1,2} and {3,4,5} form. 6 and 8 never meet, because the 99 after 97 6 clears it before
  // 98 8 arrives.
  EXPECT_EQ(geo.mesh_faces, (std::vector<GeoDataMeshFace>{{{0, 1, 2}}, {{3, 4, 5}}}));
}

TEST(GeoDataObject, GroupsCivilBlockAndPlainValues) {
  // The 70 after the owner becomes the host block. No 90 is given, so the version checked below is
  // the reader's default.
  const GeoData geo = geodata_from({{5, "60"},
                                    {102, "{ACAD_REACTORS"},
                                    {330, "61"},
                                    {102, "}"},
                                    {330, "1F"},
                                    {330, "70"},
                                    {102, "{ACAD_XDICTIONARY"},
                                    {360, "62"},
                                    {102, "}"},
                                    {360, "63"},  // outside the group: ignored
                                    {70, "2"},
                                    {10, "1"},
                                    {20, "2"},
                                    {30, "3"},
                                    {12, "0"},
                                    {22, "1"},
                                    {40, "2.5"},
                                    {294, "1"},
                                    {307, "coverage"},
                                    {15, "9"},  // outside the Civil 3D block: ignored
                                    {3, "CIVIL3D_DATA_BEGIN"},
                                    {14, "1.5"},
                                    {24, "x"},
                                    {93, "7"},
                                    {292, "1"},
                                    {140, "4"},
                                    {4, "CIVIL3D_DATA_END"},
                                    {93, "8"}});
  EXPECT_EQ(geo.handle, Handle{0x60});
  EXPECT_EQ(geo.reactors, (std::vector<Handle>{Handle{0x61}}));
  EXPECT_EQ(geo.owner, Handle{0x1F});
  EXPECT_EQ(geo.host_block, Handle{0x70});
  EXPECT_EQ(geo.xdictionary, Handle{0x62});
  // No pair here sets the version; the test pins its default at 2.
  EXPECT_EQ(geo.version, 2);
  EXPECT_EQ(geo.coordinate_type, 2);
  EXPECT_EQ(geo.design_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(geo.north_direction, (Vector2{0, 1}));
  EXPECT_EQ(geo.horizontal_unit_scale, 2.5);
  EXPECT_TRUE(geo.sea_level_correction);
  EXPECT_EQ(geo.observation_coverage_tag, "coverage");
  EXPECT_TRUE(geo.has_civil3d_data);
  // The 24 of "x" stores 0.0 rather than keeping a prior value.
  EXPECT_EQ(geo.civil3d_14_24, (Vector2{1.5, 0.0}));
  EXPECT_EQ(geo.civil3d_15_25, (Vector2{0, 0}));
  // The 93 of 8 comes after the end marker, outside the block, and is ignored.
  EXPECT_EQ(geo.civil3d_93, 7);
  EXPECT_TRUE(geo.civil3d_292);
  EXPECT_EQ(geo.civil3d_140, 4.0);
  // Inside the Civil 3D block 14 and 24 are consumed, so no mesh point forms.
  EXPECT_TRUE(geo.mesh_points.empty());
}

// Every spelling of these records reaches its reader through the section's dispatch, and a
// field reads its value by the drawing's release.
TEST(ReferencedObjectsSection, EveryNameReachesItsReader) {
  // AC1018 is before AC1021, so the final FIELD record is read in the older layout.
  CadDocument document = CadDocument::create();
  document.version = DxfVersion::AC1018;
  std::string text;
  const char* names[] = {"IMAGEDEF",      "IMAGEDEF_REACTOR", "RASTERVARIABLES", "WIPEOUTVARIABLES",
                         "PDFDEFINITION", "DWFDEFINITION",    "DGNDEFINITION",   "SPATIAL_FILTER",
                         "SPATIALFILTER", "DBCOLOR",          "GEODATA",         "FIELD",
                         "ACDBFIELD",     "FIELDLIST",        "ACDBFIELDLIST",   "MATERIAL"};
  // Handles run from 0x100 to 0x10F, one per name in list order, written as uppercase hex.
  int handle = 0x100;
  for (const char* name : names) {
    // Each record holds only its handle, so every reader must cope with an otherwise empty record.
    text += dxf_text({{0, name}, {5, fmt::format("{:X}", handle++)}});
  }
  // Before AC1021 a value starts at its 90.
  text += dxf_text({{0, "FIELD"}, {5, "200"}, {1, "AcVar"}, {90, "0"}, {97, "0"}, {91, "0"},
                    {92, "0"}, {94, "0"}, {95, "0"}, {96, "0"}, {300, ""}, {90, "2"},
                    {140, "1.5"}, {0, "ENDSEC"}});
  XDataRecorder stream{DxfTextReader(std::move(text))};
  SectionReader reader(stream);
  ASSERT_TRUE(read_objects_section(reader, document).has_value());
  const auto at = [&](int h) -> const ObjectType& { return document.objects.at(Handle{static_cast<std::uint64_t>(h)}); };
  EXPECT_NE(object_as<ImageDefinition>(at(0x100)), nullptr);
  EXPECT_NE(object_as<ImageDefinitionReactor>(at(0x101)), nullptr);
  EXPECT_NE(object_as<RasterVariables>(at(0x102)), nullptr);
  EXPECT_NE(object_as<WipeoutVariables>(at(0x103)), nullptr);
  // The three underlay names map to kinds 0, 1 and 2 in list order: PDF, DWF, DGN.
  for (int h = 0x104; h <= 0x106; ++h) {
    ASSERT_NE(object_as<UnderlayDefinition>(at(h)), nullptr);
    EXPECT_EQ(object_as<UnderlayDefinition>(at(h))->kind, h - 0x104);
  }
  EXPECT_NE(object_as<SpatialFilter>(at(0x107)), nullptr);
  EXPECT_NE(object_as<SpatialFilter>(at(0x108)), nullptr);
  EXPECT_NE(object_as<BookColor>(at(0x109)), nullptr);
  EXPECT_NE(object_as<GeoData>(at(0x10A)), nullptr);
  // Both spellings of each field record give the same type.
  EXPECT_NE(object_as<Field>(at(0x10B)), nullptr);
  EXPECT_NE(object_as<Field>(at(0x10C)), nullptr);
  EXPECT_NE(object_as<FieldList>(at(0x10D)), nullptr);
  EXPECT_NE(object_as<FieldList>(at(0x10E)), nullptr);
  EXPECT_NE(object_as<Material>(at(0x10F)), nullptr);
  const Field* field = object_as<Field>(at(0x200));
  ASSERT_NE(field, nullptr);
  // The 140 after the second 90 is the value's number.
  EXPECT_EQ(field->value.number, 1.5);
}

}  // namespace
}  // namespace draftkit::dxf
