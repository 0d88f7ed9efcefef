/*
 * Checks the class-object readers end to end: each test writes the code/value pairs of one OBJECTS
 * section and reads them with read_objects_section into a fresh CadDocument of a chosen release.
 * It then looks up the object by handle and compares its kind data. `record` builds the common
 * frame (name, handle, owner C, first subclass marker) and appends a body, so each case lists only
 * the values it needs. The cases fix the rules a change must keep: which occurrence of a repeated
 * code lands in which field, how declared counts are cut or padded, and how a failing data table
 * falls back to an unknown object.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::Pairs;

// Reads one OBJECTS section made of `pairs` into a fresh document of release `version`.
CadDocument read_class_section(const Pairs& pairs, DxfVersion version = DxfVersion::AC1032) {
  // The release is set before reading because some kinds choose their fields by it, as the render
  // settings test shows.
  CadDocument document = CadDocument::create();
  document.version = version;
  // The pairs are rendered as DXF text and read through an XDataRecorder, which is the stream the
  // SectionReader is built on.
  XDataRecorder stream{DxfTextReader(test::dxf_text(pairs))};
  SectionReader reader(stream);
  const auto read = read_objects_section(reader, document);
  // A failed read is reported here, but the document is still returned so the later checks show
  // what was stored.
  EXPECT_TRUE(read.has_value()) << read.error().message();
  return document;
}

// A copy of the kind data of the class object stored under `handle`.
template <class T>
T class_data(const CadDocument& document, std::uint64_t handle) {
  // Returns by value, so callers that bind the result to const auto& hold a live temporary. On a
  // missing handle or another kind, T{} lets the test go on after the failure is recorded.
  const auto it = document.objects.find(Handle{handle});
  if (it == document.objects.end()) {
    ADD_FAILURE() << "no object " << handle;
    return T{};
  }
  const ClassObject* object = object_as<ClassObject>(it->second);
  if (object == nullptr || !std::holds_alternative<T>(object->data.value)) {
    ADD_FAILURE() << "object " << handle << " is not of the kind asked for";
    return T{};
  }
  return std::get<T>(object->data.value);
}

Pairs record(std::string name, std::string handle, std::string subclass, Pairs body) {
  // Owner 330 "C" gives owner handle 0xC, which the unknown-object case checks; the body follows
  // the first subclass marker.
  Pairs pairs{{0, std::move(name)}, {5, std::move(handle)}, {330, "C"}, {100, std::move(subclass)}};
  pairs.insert(pairs.end(), body.begin(), body.end());
  return pairs;
}

TEST(ClassObjects, SunColourAndBytesAndTheRecordFrame) {
  struct Case {
    const char* colour;
    Color expected;
  };
  // Colour 256 means by layer, 0 by block, and a negative index is read by its size: -5 gives
  // index 5.
  const Case cases[] = {{"256", Color::by_layer()}, {"0", Color::by_block()}, {"-5", Color::index(5)}};
  for (const Case& c : cases) {
    // Reactor and extension-dictionary groups come before the owner's 330, so the frame must tell
    // the group's 330 (B1) from the owner's (C).
    Pairs pairs{{0, "SUN"}, {5, "A1"}, {102, "{ACAD_REACTORS"}, {330, "B1"}, {102, "}"},
                {102, "{ACAD_XDICTIONARY"}, {360, "B2"}, {102, "}"}, {330, "C"},
                {100, "AcDbSun"}, {90, "1"}, {290, "1"}, {63, c.colour}, {40, "0.5"},
                {291, "1"}, {91, "2459000"}, {92, "3600"}, {292, "0"}, {70, "2"}, {71, "256"},
                {280, "300"}};
    // The record ends with the input: no code-0 pair follows.
    const CadDocument document = read_class_section(pairs);
    const auto& sun = class_data<ClassObjectData::Sun>(document, 0xA1);
    EXPECT_EQ(sun.color, c.expected) << c.colour;
    EXPECT_TRUE(sun.is_on);
    EXPECT_EQ(sun.julian_day, 2459000u);
    EXPECT_EQ(sun.shadow_map_size, 256u);
    // Code 280 holds 300 and only its low 8 bits are kept: 300 - 256 = 44.
    EXPECT_EQ(sun.shadow_softness, 44u);
    const ClassObject* object = object_as<ClassObject>(document.objects.at(Handle{0xA1}));
    EXPECT_EQ(object->owner, Handle{0xC});
    EXPECT_EQ(object->reactors, std::vector<Handle>{Handle{0xB1}});
    EXPECT_EQ(object->xdictionary, std::optional<Handle>(Handle{0xB2}));
  }
}

TEST(ClassObjects, RenderSettingsVersionsFollowTheRelease) {
  const Pairs common{{90, "5"}, {1, "Draft"}, {290, "1"}, {290, "0"}, {290, "1"}, {290, "0"},
                     {1, "preview.png"}, {1, "described"}, {90, "7"}, {290, "1"}};
  Pairs render = record("RENDERSETTINGS", "B", "AcDbRenderSettings", common);
  {
    const auto& settings =
        class_data<ClassObjectData::RenderSettings>(read_class_section(render, DxfVersion::AC1024), 0xB);
    // The same pairs give different results by release: at AC1024 the class version is the
    // declared 5 and flag_5 stays false, while at AC1032 it comes out 4 and the trailing 290 is
    // read as flag_5.
    EXPECT_FALSE(settings.base.flag_5);
    EXPECT_EQ(settings.base.class_version, 5u);
    EXPECT_EQ(settings.base.text_3, "described");
    EXPECT_EQ(settings.base.int_1, 7u);
  }
  {
    const auto& settings =
        class_data<ClassObjectData::RenderSettings>(read_class_section(render, DxfVersion::AC1032), 0xB);
    EXPECT_TRUE(settings.base.flag_5);
    EXPECT_EQ(settings.base.class_version, 4u);
  }
  Pairs rapid = record("RAPIDRTRENDERSETTINGS", "C1", "AcDbRenderSettings", {{90, "1"}});
  // The second subclass's 90, 70 and 90 fill ints in that order, so the 70 between the two 90s
  // becomes ints[1].
  rapid.insert(rapid.end(), {{100, "AcDbRapidRTRenderSettings"}, {90, "3"}, {70, "1"}, {90, "4"}});
  // The class version again follows the release: 2 at AC1027 and 1 at AC1032.
  EXPECT_EQ((class_data<ClassObjectData::RapidRtRenderSettings>(
                 read_class_section(rapid, DxfVersion::AC1027), 0xC1)
                 .base.class_version),
            2u);
  const auto& r = class_data<ClassObjectData::RapidRtRenderSettings>(
      read_class_section(rapid, DxfVersion::AC1032), 0xC1);
  EXPECT_EQ(r.base.class_version, 1u);
  EXPECT_EQ(r.ints[0], 3u);
  EXPECT_EQ(r.ints[1], 1u);
  EXPECT_EQ(r.ints[2], 4u);

  // The code-1 values of the two subclasses never mix.
  Pairs mental = record("MENTALRAYRENDERSETTINGS", "D", "AcDbRenderSettings",
                        {{90, "2"}, {1, "name"}, {1, "preview"}, {1, "description"}});
  // Code-1 values are taken per subclass: three go to the base name and texts, the one after
  // AcDbMentalRayRenderSettings goes to text_4, and the seven 70s fill shorts in order.
  mental.insert(mental.end(), {{100, "AcDbMentalRayRenderSettings"}, {1, "stats.txt"},
                               {70, "1"}, {70, "2"}, {70, "3"}, {70, "4"}, {70, "5"}, {70, "6"},
                               {70, "7"}});
  const auto& m = class_data<ClassObjectData::MentalRayRenderSettings>(read_class_section(mental), 0xD);
  EXPECT_EQ(m.base.name, "name");
  EXPECT_EQ(m.base.text_2, "preview");
  EXPECT_EQ(m.base.text_3, "description");
  EXPECT_EQ(m.text_4, "stats.txt");
  EXPECT_EQ(m.shorts, (std::array<std::uint16_t, 7>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(ClassObjects, CountsOfSunStudiesLightListsAndBackgrounds) {
  // Output type 1: the first 290 is the first hour flag, codes 3 and 4 stay unread.
  const auto& study = class_data<ClassObjectData::SunStudy>(
      read_class_section(record("SUNSTUDY", "E", "AcDbSunStudy",
                                {{90, "1"}, {1, "setup"}, {70, "1"}, {290, "1"}, {3, "sheet"},
                                 {91, "20000"}, {91, "2"}, {290, "0"}})),
      0xE);
  EXPECT_FALSE(study.select_dates_from_calendar);
  // With output type 1 the sheet-set name is not read, so the 3 stays unread and the name stays
  // empty.
  EXPECT_TRUE(study.sheet_set_name.empty());
  EXPECT_EQ(study.dates.size(), 10000u);  // cut, missing values give 0
  EXPECT_EQ(study.dates.front().julian_day, 0u);
  // The two 290s, in order, are the two hour flags.
  EXPECT_EQ(study.hours, (std::vector<bool>{true, false}));

  struct Case {
    const char* count;
    std::size_t lights;
  };
  // A count below 1 gives no lights. A count of 3 gives three lights even though only one handle
  // and one name are present; the rest stay default.
  for (const Case c : {Case{"-3", 0}, Case{"3", 3}}) {
    const auto& list = class_data<ClassObjectData::LightList>(
        read_class_section(record("LIGHTLIST", "F", "AcDbLightList",
                                  {{90, "1"}, {90, c.count}, {5, "1A"}, {1, "Lamp"}})),
        0xF);
    ASSERT_EQ(list.lights.size(), c.lights) << c.count;
    if (c.lights == 3) {
      EXPECT_EQ(list.lights[0].handle, Handle{0x1A});
      EXPECT_EQ(list.lights[0].name, "Lamp");
      EXPECT_EQ(list.lights[2].handle, Handle{});
      EXPECT_TRUE(list.lights[2].name.empty());
    }
  }

  const auto& image = class_data<ClassObjectData::ImageBackground>(
      read_class_section(record("IMAGE_BACKGROUND", "10", "AcDbImageBackground",
                                {{140, "2.5"}, {141, "9"}})),
      0x10);
  // Only 140 is taken, into offset x; the lone 141 lands in neither offset y nor scale, which stay
  // 0.
  EXPECT_EQ(image.offset, (Vector2{2.5, 0.0}));
  EXPECT_EQ(image.scale, (Vector2{0.0, 0.0}));

  const auto& ibl = class_data<ClassObjectData::IblBackground>(
      read_class_section(record("RAPIDRTRENDERENVIRONMENT", "11", "AcDbOther",
                                {{90, "3"}, {1, "sky.hdr"}})),
      0x11);
  // The values follow AcDbOther, not the kind's own subclass, so none are taken and the fields
  // stay default.
  EXPECT_EQ(ibl.class_version, 0u);
  EXPECT_TRUE(ibl.image_name.empty());
}

TEST(ClassObjects, DataTablesKeepRowCountsAndFailToUnknown) {
  const auto& table = class_data<DataTable>(
      read_class_section(record("DATATABLE", "20", "AcDbDataTable",
                                {{70, "1"}, {90, "2"}, {91, "-2"}, {1, "T"}, {92, "1"}, {2, "a"},
                                 {92, "1"}, {2, "b"}, {93, "5"}})),
      0x20);
  // A negative row count is kept as declared and gives no values in either column.
  EXPECT_EQ(table.row_count, -2);
  ASSERT_EQ(table.columns.size(), 2u);
  EXPECT_TRUE(table.columns[0].values.empty());
  EXPECT_EQ(table.columns[1].name, "b");

  // Values are taken per column only while its pairs remain; without 90 no 92 is looked at.
  const auto& typed = class_data<DataTable>(
      read_class_section(record("ACDBDATATABLE", "21", "AcDbDataTable",
                                {{90, "1"}, {91, "3"}, {92, "4"}, {2, "p"}, {10, "1"}, {30, "3"}})),
      0x21);
  // Cell type 4 is read as a point: 10 and 30 are present and the missing 20 leaves y at 0. Only
  // one of the three declared rows is read, since no more pairs remain.
  ASSERT_EQ(typed.columns.size(), 1u);
  ASSERT_EQ(typed.columns[0].values.size(), 1u);
  EXPECT_EQ(typed.columns[0].values[0].point_value, (Vector3{1, 0, 3}));
  // Without a column count (90) no column is read, even when a 92 is present.
  EXPECT_TRUE(class_data<DataTable>(
                  read_class_section(record("DATATABLE", "22", "AcDbDataTable", {{92, "9"}})), 0x22)
                  .columns.empty());

  // A cell type outside 1 to 5, here 6 or 0, fails the kind read. The record is kept as an
  // UnknownObject with its name, owner and raw pairs from the first subclass marker, and a
  // notification carries the error text.
  for (const char* cell_type : {"6", "0"}) {
    const CadDocument document = read_class_section(
        record("DATATABLE", "23", "AcDbDataTable", {{90, "1"}, {92, cell_type}, {2, "x"}}));
    const UnknownObject* unknown = object_as<UnknownObject>(document.objects.at(Handle{0x23}));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, "DATATABLE");
    EXPECT_EQ(unknown->owner, Handle{0xC});
    ASSERT_TRUE(unknown->raw_pairs.has_value());
    EXPECT_EQ(unknown->raw_pairs->front(), (RawPair{100, "AcDbDataTable"}));
    EXPECT_EQ(document.notifications.notifications().back().message,
              std::string("Not implemented: DATATABLE cell type ") + cell_type);
  }
}

TEST(ClassObjects, SectionSettingsSkipMarkersAndCutTheTypeCount) {
  const auto& settings = class_data<ClassObjectData::SectionSettings>(
      read_class_section(record("SECTION_SETTINGS", "30", "AcDbSectionSettings",
                                {{90, "1"}, {91, "9"}, {1, "SectionTypeSettings"}, {1, "out.dwg"},
                                 {2, "SectionGeometrySettings"}, {2, "ANSI31"}, {93, "1"},
                                 {62, "256"}})),
      0x30);
  // Nine declared type settings are cut to four. The marker strings SectionTypeSettings and
  // SectionGeometrySettings are skipped, so the next 1 and the next 2 become the file name and the
  // hatch pattern, and 62 256 becomes by layer.
  ASSERT_EQ(settings.type_settings.size(), 4u);
  EXPECT_EQ(settings.type_settings[0].destination_file_name, "out.dwg");
  ASSERT_EQ(settings.type_settings[0].geometry_settings.size(), 1u);
  EXPECT_EQ(settings.type_settings[0].geometry_settings[0].hatch_pattern_name, "ANSI31");
  EXPECT_EQ(settings.type_settings[0].geometry_settings[0].color, Color::by_layer());
}

TEST(ClassObjects, SectionManagerFlagsTakeAllThirtyTwoBits) {
  // Above both 16-bit ranges, so neither a signed nor an unsigned 16-bit read keeps it.
  const auto& manager = class_data<ClassObjectData::SectionManager>(
      read_class_section(record("SECTION_MANAGER", "31", "AcDbSectionManager",
                                {{70, "98304"}, {90, "2"}, {330, "3A"}, {330, "3B"}})),
      0x31);
  // 98304 is kept whole, and 90 2 gives the two 330 handles in order.
  EXPECT_EQ(manager.value, 98304);
  EXPECT_EQ(manager.section_handles, (std::vector<Handle>{Handle{0x3A}, Handle{0x3B}}));
}

TEST(ClassObjects, VbaSpatialIndexMotionPathAndLayerFilter) {
  const auto& vba = class_data<ClassObjectData::VbaProject>(
      read_class_section(record("VBA_PROJECT", "40", "AcDbVbaProject",
                                {{90, "7"}, {310, "D0CF"}, {310, "11E0zz1A"}, {310, "ABC"}})),
      0x40);
  // Each 310 is read as hex pairs. An unreadable pair (zz) is dropped, and so is an odd last digit
  // (the C of ABC), so six bytes come out though 90 declares 7.
  EXPECT_EQ(vba.bytes, (std::vector<std::uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0x1A, 0xAB}));

  struct Stamp {
    const char* t;
    std::int32_t day;
    std::int32_t ms;
  };
  // The 40 stamp splits into a whole day, rounded down, and the milliseconds of the fraction.
  // 2459000.25 gives 0.25 × 86 400 000 = 21 600 000. -1.25 gives day -2 plus 0.75 of a day, 64 800
  // 000. 1e300 is held at the largest int32 day with 0 ms.
  for (const Stamp s : {Stamp{"2459000.25", 2459000, 21600000}, Stamp{"-1.25", -2, 64800000},
                        Stamp{"1e300", 2147483647, 0}}) {
    Pairs pairs = record("SPATIAL_INDEX", "41", "AcDbIndex", {{40, s.t}});
    // The extents come from the AcDbSpatialIndex 40s, not the AcDbIndex stamp. 90 2 with only one
    // 330 gives AA and then a null handle.
    pairs.insert(pairs.end(), {{100, "AcDbSpatialIndex"}, {40, "1"}, {40, "2"}, {90, "2"},
                               {330, "AA"}, {90, "0"}, {310, "00"}});
    const auto& index = class_data<ClassObjectData::SpatialIndex>(read_class_section(pairs), 0x41);
    EXPECT_EQ(index.timestamp_day, s.day) << s.t;
    EXPECT_EQ(index.timestamp_milliseconds, s.ms) << s.t;
    EXPECT_EQ(index.extents[1], 2.0);
    EXPECT_EQ(index.entries, (std::vector<Handle>{Handle{0xAA}, Handle{}}));
  }

  const auto& path = class_data<ClassObjectData::MotionPath>(
      read_class_section(record("MOTIONPATH", "42", "AcDbMotionPath",
                                {{90, "1"}, {340, "1"}, {90, "70000"}, {90, "30"}})),
      0x42);
  // 70000 leaves value_1 at 0, and the following 30 still lands in value_2.
  EXPECT_EQ(path.value_1, 0u);
  EXPECT_EQ(path.value_2, 30u);

  const auto& filter = class_data<ClassObjectData::LayerFilter>(
      read_class_section(record("LAYERFILTER", "43", "AcDbLayerFilter",
                                {{90, "3"}, {8, "A"}, {8, "B"}})),
      0x43);
  // A declared count of 3 with two 8s gives a third, empty name.
  EXPECT_EQ(filter.layer_names, (std::vector<std::string>{"A", "B", ""}));
}

TEST(ClassObjects, ViewRepresentationPathsLinksAndSourceHandle) {
  Pairs head;
  // The first five 90s are 1 to 5, so ints_1[4] is 5.
  for (int i = 0; i < 5; ++i) head.push_back({90, std::to_string(i + 1)});
  head.insert(head.end(), {{90, "0"}, {90, "0"}, {90, "0"}, {90, "0"}, {90, "0"}, {90, "0"},
                           {90, "0"},   // second values, third, fourth, fifth, sixth, seventh
                           {90, "0"},   // no sketches
                           {90, "1"},   // one object path
                           {1, "first"}, {1, "second"}, {1, "path"},
                           {70, "0"}, {70, "0"}, {70, "0"},  // the stamp's two, the tail's one
                           {70, "20000"},
                           {90, "0"},   // tail row 16: no optional link
                           {360, "5A"}, {360, "5B"}, {360, "5C"}});
  const auto& rep =
      class_data<ClassObjectData::ViewRep>(read_class_section(record("ACDBVIEWREP", "50", "AcDbViewRep", head)), 0x50);
  EXPECT_EQ(rep.ints_1[4], 5u);
  EXPECT_EQ(rep.name, "first");
  EXPECT_EQ(rep.text_2, "second");
  ASSERT_EQ(rep.object_paths.size(), 1u);
  EXPECT_EQ(rep.object_paths[0].name, "path");
  // The object path's 70 declares 20000 handles, which are kept as 10001 entries.
  EXPECT_EQ(rep.object_paths[0].handles.size(), 10001u);
  // Tail row 16 is 0, so no optional link handle is read.
  EXPECT_FALSE(rep.optional_handle.has_value());
  // The owned objects take the first two 360s; the third stays unread.
  EXPECT_EQ(rep.handles_1[3], Handle{0x5A});
  EXPECT_EQ(rep.handles_1[4], Handle{0x5B});

  const auto& source = class_data<ClassObjectData::ViewRepModelSpaceSource>(
      read_class_section(record("ACDBVIEWREPMODELSPACESOURCE", "51",
                                "AcDbViewRepModelSpaceSource", {{290, "1"}})),
      0x51);
  EXPECT_TRUE(source.flag);
  // Only the flag is given, so the main handle stays null.
  EXPECT_EQ(source.main_handle, Handle{});
}

TEST(ClassObjects, SectionViewStyleOverwritesTheDocumentSettings) {
  // Builds a section view style under handle 60 with the flags, the hatch colour and the first
  // arrow handle as parameters. Every other value is fixed so that the document settings can be
  // traced.
  const auto style = [](const char* flags, const char* hatch_colour, const char* first_arrow) {
    Pairs pairs = record("SECTIONVIEWSTYLE", "60", "AcDbModelDocViewStyle", {{70, "0"}});
    pairs.insert(pairs.end(),
                 {{100, "AcDbSectionViewStyle"}, {71, "0"}, {90, flags}, {71, "0"},
                  {340, "1"}, {62, "1"}, {40, "3.5"},                     // identifier
                  {340, first_arrow}, {340, "0"}, {62, "2"}, {40, "4"},   // arrows
                  {300, "IOQ"}, {40, "1.5"}, {90, "2"}, {40, "0.25"}, {90, "3"},
                  {71, "0"}, {340, "0"}, {90, "0"}, {62, "0"},
                  {340, "0"}, {90, "0"}, {62, "0"}, {40, "6"}, {40, "7"}, {40, "8"},
                  {71, "0"}, {340, "0"}, {62, "0"}, {40, "9"}, {90, "0"}, {40, "10"}, {90, "0"},
                  {300, "%<>%"}, {71, "0"}, {62, hatch_colour}, {62, "3"}, {300, "ANSI31"},
                  {40, "11"}, {90, "0"}, {90, "0"}, {70, "5"}});
    return pairs;
  };
  // Two styles with the same handle are read in one section; the second has flags 0, hatch colour
  // 5 and a null first arrow.
  Pairs both = style("42", "0", "1C");
  const Pairs second = style("0", "5", "0");
  both.insert(both.end(), second.begin(), second.end());
  {
    const CadDocument document = read_class_section(style("42", "0", "1C"));
    const auto& s = class_data<ClassObjectData::SectionViewStyle>(document, 0x60);
    // Hatch colour 0 reads as by block. Bend line length, overshoot and label height come from the
    // 40s 6, 7 and 9, and the 90 0 before them leaves no angles.
    EXPECT_EQ(s.hatch_color, Color::by_block());
    EXPECT_EQ(s.bend_line_length, 6.0);
    EXPECT_EQ(s.end_line_overshoot, 7.0);
    EXPECT_TRUE(s.angles.empty());
    EXPECT_EQ(s.view_label_text_height, 9.0);
    EXPECT_EQ(s.hatch_scale, 11.0);
    EXPECT_EQ(s.display_flags, 5);
    ASSERT_TRUE(document.object_settings.has_value());
    const ObjectSettings& o = *document.object_settings;
    // Reading the style also writes the document's object settings. reals gathers six of the
    // style's 40s in the order 4, 1.5, 3.5, 0.25, 8, 7, not the order they appear in. values holds
    // the two arrow handles and integers the 90s 2 and 3, and flags 42 sets all three flags.
    EXPECT_EQ(o.reals, (std::array<double, 6>{4.0, 1.5, 3.5, 0.25, 8.0, 7.0}));
    EXPECT_EQ(o.values, (std::array<std::uint64_t, 2>{0x1C, 0}));
    EXPECT_EQ(o.integers, (std::array<std::int32_t, 2>{2, 3}));
    EXPECT_EQ(o.flags, (std::array<bool, 3>{true, true, true}));
    EXPECT_FALSE(o.values_zero);
  }
  // A later style replaces what the earlier one set.
  const CadDocument document = read_class_section(both);
  ASSERT_TRUE(document.object_settings.has_value());
  // The second style's flags 0 clear all three flags, and with both of its arrow handles 0,
  // values_zero is set.
  EXPECT_EQ(document.object_settings->flags, (std::array<bool, 3>{false, false, false}));
  EXPECT_TRUE(document.object_settings->values_zero);
}

}  // namespace
}  // namespace draftkit::dxf
