/*
 * Tests the VIEWPORT, LIGHT, DRAWINGVIEW and SECTIONLINE readers by reading DXF text built from
 * code/value pairs through read_one. It also tests SectionReader::dispatch_entity's choice of
 * reader by scope. Table-driven cases print their pairs on failure, so a broken rule points
 * straight at its input. The expectations pin the kinds' defaults, the rules that depend on pair
 * order or subclass markers, and the cap on reservations from announced counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/entities/views.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;
using test::read_one;

auto viewport_reader = [](SectionReader& r) { return read_viewport_entity(r); };
auto light_reader = [](SectionReader& r) { return read_light_entity(r); };
auto drawingview_reader = [](SectionReader& r) { return read_drawingview_entity(r); };
auto sectionline_reader = [](SectionReader& r) { return read_sectionline_entity(r); };

TEST(ViewportReader, UnsetFieldsKeepTheirDefaults) {
  std::string next;
  // The trailing (0, VIEWPORT) ends the record, and read_one reports its name through `next`.
  // Every field the pairs do not give keeps the reader's default.
  const Viewport v = read_one(
      dxf_text({{10, "1"}, {20, "2"}, {40, "100"}, {41, "50"}, {69, "2"}, {0, "VIEWPORT"}}), viewport_reader, &next);
  EXPECT_EQ(next, "VIEWPORT");
  EXPECT_EQ(v.center, (Vector3{1, 2, 0}));
  EXPECT_EQ(v.width, 100.0);
  EXPECT_EQ(v.height, 50.0);
  EXPECT_EQ(v.viewport_id, 2);
  // The status starts with only the on bit, so `on` is true and the other flags are false.
  EXPECT_TRUE(v.status.on);
  EXPECT_FALSE(v.status.perspective);
  EXPECT_FALSE(v.status.non_rectangular_clipping);
  EXPECT_FALSE(v.status_value);
  EXPECT_FALSE(v.off_screen);
  EXPECT_EQ(v.lens_length, 50.0);
  EXPECT_EQ(v.view_height, 210.0);
  EXPECT_EQ(v.snap_spacing, (Vector3{10, 10, 0}));
  EXPECT_EQ(v.grid_spacing, (Vector3{10, 10, 0}));
  EXPECT_EQ(v.view_direction, Vector3::unit_z());
  EXPECT_EQ(v.ucs_x_axis, Vector3::unit_x());
  EXPECT_EQ(v.ucs_y_axis, Vector3::unit_y());
  EXPECT_EQ(v.circle_zoom, 1000);
  EXPECT_EQ(v.grid_major, 5);
  EXPECT_EQ(v.lighting_type, 1);
  EXPECT_TRUE(v.default_lighting);
  EXPECT_EQ(v.render_mode, 0);
  EXPECT_EQ(v.common.layer, "0");
}

TEST(ViewportReader, StackingStatusDependsOnTheViewportNumber) {
  struct Case {
    Pairs pairs;
    std::optional<std::int16_t> status;
    bool off_screen;
  };
  const std::vector<Case> cases = {
      {{{68, "1"}, {69, "2"}}, 1, false},
      {{{69, "2"}, {68, "2"}}, std::nullopt, false},
      {{{68, "-1"}}, -1, true},
      {{{68, "0"}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const Viewport v = read_one(dxf_text(c.pairs), viewport_reader);
    EXPECT_EQ(v.status_value, c.status) << testing::PrintToString(c.pairs);
    EXPECT_EQ(v.off_screen, c.off_screen) << testing::PrintToString(c.pairs);
  }
}

TEST(ViewportReader, FieldRules) {
  // One record covers many rules. 90 = 0 clears the on bit, and a lone 14 gives snap spacing (5,
  // 10, 0). "zz" is skipped while "+2B" and "3c" parse. Render mode 9 falls to 0, and the non-hex
  // 340 becomes handle 0.
  const Viewport v = read_one(
      dxf_text({{90, "0"}, {14, "5"}, {12, "7"}, {13, "1"}, {23, "2"}, {16, "1"}, {26, "0"}, {36, "0"}, {331, "1A"},
                {331, "zz"}, {331, "+2B"}, {331, "3c"}, {281, "9"}, {50, "90"}, {340, "nothex"}, {62, "3"},
                {292, "0"}, {71, "1"}, {8, "VP"}}),
      viewport_reader);
  EXPECT_FALSE(v.status.on);
  EXPECT_EQ(v.snap_spacing, (Vector3{5, 10, 0}));
  EXPECT_EQ(v.view_center, (Vector3{0, 0, 0}));  // 12 without 22
  EXPECT_EQ(v.snap_base, (Vector3{1, 2, 0}));
  EXPECT_EQ(v.view_direction, Vector3::unit_x());
  EXPECT_EQ(v.frozen_layers, (std::vector<Handle>{Handle(0x1A), Handle(0x2B), Handle(0x3C)}));
  EXPECT_EQ(v.render_mode, 0);
  EXPECT_NEAR(v.snap_angle, M_PI / 2, 1e-12);
  EXPECT_EQ(v.clip_boundary_handle, Handle(0));
  EXPECT_EQ(v.common.color, Color::index(3));
  EXPECT_FALSE(v.default_lighting);
  EXPECT_TRUE(v.ucs_per_viewport);
  EXPECT_EQ(v.common.layer, "VP");

  // 32768 is 0x8000, the on bit alone.
  const Viewport on = read_one(dxf_text({{90, "32768"}, {281, "4"}, {340, "4F"}}), viewport_reader);
  EXPECT_EQ(on.status.on, true);
  EXPECT_FALSE(on.status.perspective);
  EXPECT_EQ(on.render_mode, 4);
  EXPECT_EQ(on.clip_boundary_handle, Handle(0x4F));
}

TEST(LightReader, OrdinaryCodes) {
  // 11 and 21 with no 31 give a target Z of 0. The cone angles stay in degrees, and colour and
  // class version default to index 7 and 1.
  const Light light = read_one(dxf_text({{1, "Lamp"}, {70, "3"}, {40, "2"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"},
                                         {21, "5"}, {50, "45"}, {51, "60"}, {290, "1"}, {293, "1"}, {91, "256"}}),
                               light_reader);
  EXPECT_EQ(light.name, "Lamp");
  EXPECT_EQ(light.light_type, 3);
  EXPECT_EQ(light.intensity, 2.0);
  EXPECT_EQ(light.position, (Vector3{1, 2, 3}));
  EXPECT_EQ(light.target, (Vector3{4, 5, 0}));
  EXPECT_EQ(light.hotspot_angle, 45.0);  // kept as written, not turned into radians
  EXPECT_EQ(light.falloff_angle, 60.0);
  EXPECT_TRUE(light.status);
  EXPECT_TRUE(light.cast_shadows);
  EXPECT_EQ(light.shadow_map_size, 256);
  EXPECT_EQ(light.color, Color::index(7));
  EXPECT_EQ(light.class_version, 1);
  EXPECT_FALSE(light.photometric);
  EXPECT_FALSE(light.common.extras().graphics_data);

  // A lone 10 leaves the position at zero, and the light type defaults to 2.
  const Light plain = read_one(dxf_text({{10, "1"}}), light_reader);
  EXPECT_EQ(plain.position, (Vector3{0, 0, 0}));
  EXPECT_FALSE(plain.cast_shadows);
  EXPECT_EQ(plain.light_type, 2);
}

TEST(LightReader, ColourAndSoftness) {
  struct Case {
    Pairs pairs;
    Color color;
    std::uint8_t softness;
  };
  const std::vector<Case> cases = {
      {{{63, "1000"}}, Color::index(7), 0},
      {{{63, "2.5"}}, Color::by_layer(), 0},
      {{{63, "3"}, {421, "255"}}, Color::rgb(0, 0, 255), 0},
      {{{421, "99999999999"}}, Color::rgb(0, 0, 0), 0},
      {{{280, "300"}}, Color::index(7), 255},
      {{{280, "-5"}}, Color::index(7), 0},
      {{{280, "17"}}, Color::index(7), 17},
  };
  for (const Case& c : cases) {
    const Light light = read_one(dxf_text(c.pairs), light_reader);
    EXPECT_EQ(light.color, c.color) << testing::PrintToString(c.pairs);
    EXPECT_EQ(light.shadow_map_softness, c.softness) << testing::PrintToString(c.pairs);
  }
}

TEST(LightReader, PhotometricModeTakesItsOwnCodes) {
  // After 295, 40 is the lamp intensity, so the ordinary intensity stays 1. The second 1 and the
  // 90 go to the common codes, leaving name and class version alone, and 53 and 63 are swallowed.
  // 10/20 and 421 still set position and colour. Slot examples: 46 is index 0, 54 is index 8, and
  // 77 is index 7.
  const Light light = read_one(
      dxf_text({{1, "Lamp"}, {295, "1"}, {40, "3"}, {1, "other"}, {300, "web.ies"}, {46, "4"}, {54, "5"}, {53, "9"},
                {70, "2"}, {77, "-3"}, {290, "1"}, {63, "5"}, {10, "1"}, {20, "2"}, {421, "65280"}, {90, "7"}}),
      light_reader);
  EXPECT_EQ(light.name, "Lamp");
  EXPECT_EQ(light.intensity, 1.0);
  EXPECT_EQ(light.light_type, 2);
  EXPECT_EQ(light.class_version, 1);
  EXPECT_TRUE(light.has_photometric_data);
  EXPECT_EQ(light.position, (Vector3{1, 2, 0}));
  EXPECT_EQ(light.color, Color::rgb(0, 255, 0));
  ASSERT_TRUE(light.photometric);
  const LightPhotometricData& p = *light.photometric;
  EXPECT_EQ(p.lamp_intensity, 3.0);
  EXPECT_EQ(p.web_file, "web.ies");
  EXPECT_EQ(p.web_rotation, (Vector3{1, 1, 1}));
  EXPECT_EQ(p.extended_values, (std::vector<double>{4, 0, 0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(p.shorts, (std::vector<std::int16_t>{2, 0, 0, 0, 0, 0, 0, -3}));
  EXPECT_TRUE(p.flag);
}

TEST(LightReader, ProxyGraphicsUnderTheEntitySubclassOnly) {
  struct Case {
    Pairs pairs;
    std::optional<std::vector<std::uint8_t>> graphics;
  };
  const std::vector<Case> cases = {
      {{{100, "AcDbEntity"}, {92, "4"}, {310, "0A0B0C0D"}}, std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}},
      {{{100, "AcDbEntity"}, {160, "10"}, {310, "01020304"}}, std::vector<std::uint8_t>{1, 2, 3, 4}},
      {{{100, "AcDbEntity"}, {92, "2"}, {310, "010203"}, {310, "04"}}, std::vector<std::uint8_t>{1, 2}},
      {{{100, "AcDbEntity"}, {310, "01020304"}}, std::vector<std::uint8_t>{}},
      {{{100, "AcDbLight"}, {92, "4"}, {310, "01020304"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Light light = read_one(dxf_text(c.pairs), light_reader);
    EXPECT_EQ(light.common.extras().graphics_data, c.graphics) << testing::PrintToString(c.pairs);
  }
}

TEST(DrawingViewReader, CornersRealsAndHandlesOfItsSubclass) {
  std::string next;
  // The 330 before any marker is the owner handle. Inside AcDbViewBorder the third corner is
  // ignored, only two 40s arrive so second_value stays 0, and the 8 is dropped. The 1001 still
  // reaches the extended data.
  const ViewBorder border = read_one(
      dxf_text({{330, "A1"}, {100, "AcDbEntity"}, {8, "Views"}, {100, "AcDbViewBorder"}, {10, "1"}, {20, "2"},
                {10, "3"}, {20, "4"}, {10, "5"}, {20, "6"}, {40, "2.5"}, {40, "3.5"}, {330, "B2"}, {340, "C3"},
                {70, "5"}, {8, "dropped"}, {1001, "APP"}, {1000, "kept"}, {0, "ENDSEC"}}),
      drawingview_reader, &next);
  EXPECT_EQ(next, "ENDSEC");
  EXPECT_EQ(border.first_corner, (Vector2{1, 2}));
  EXPECT_EQ(border.second_corner, (Vector2{3, 4}));
  EXPECT_EQ(border.scale, 2.5);
  EXPECT_EQ(border.first_value, 3.5);
  EXPECT_EQ(border.second_value, 0.0);
  EXPECT_EQ(border.first_handle, Handle(0xB2));
  EXPECT_EQ(border.second_handle, Handle(0xC3));
  EXPECT_EQ(border.common.owner_handle, Handle(0xA1));
  EXPECT_EQ(border.flags, 5);
  EXPECT_EQ(border.common.layer, "Views");
  // Extended data after the subclass's codes still belongs to the entity.
  EXPECT_EQ(border.common.extras().xdata.records.size(), 1u);

  // Scale defaults to 1, and a lone 10 sets only the first corner's X.
  const ViewBorder bare = read_one(dxf_text({{100, "AcDbViewBorder"}, {10, "1"}}), drawingview_reader);
  EXPECT_EQ(bare.scale, 1.0);
  EXPECT_EQ(bare.first_corner, (Vector2{1, 0}));
}

TEST(SectionLineReader, PointsLabelAndEnds) {
  // The 20 and 1 before the first 10 are dropped, but 70 = 4 sets the section flags, and the
  // fourth 90 is ignored. On the second point, "B" replaces "A" and 280 = 300 keeps 300 & 0xFF.
  // The third point's empty label leaves "B" as the symbol label. Start and end values come from
  // the 21s of the first and last points.
  const SectionSymbol symbol = read_one(
      dxf_text({{100, "AcDbViewSymbol"}, {330, "1F"}, {340, "2E"}, {40, "2"}, {70, "1"}, {70, "2"}, {70, "3"},
                {100, "AcDbSectionSymbol"}, {20, "99"}, {1, "early"}, {70, "4"}, {90, "1"}, {90, "2"}, {90, "3"},
                {90, "4"}, {10, "1"}, {20, "2"}, {21, "7"}, {10, "3"}, {20, "4"}, {1, "A"}, {1, "B"}, {280, "300"},
                {10, "5"}, {20, "6"}, {30, "1"}, {1, ""}, {21, "8"}, {40, "0.5"}}),
      sectionline_reader);
  ASSERT_EQ(symbol.points.size(), 3u);
  EXPECT_EQ(symbol.points[0].point, (Vector3{1, 2, 0}));  // the 20 before the first 10 is dropped
  EXPECT_EQ(symbol.points[0].label, "");
  EXPECT_EQ(symbol.points[1].label, "B");
  EXPECT_EQ(symbol.points[1].flags, 300 & 0xFF);
  EXPECT_EQ(symbol.points[2].value, 0.5);
  EXPECT_EQ(symbol.label, "B");
  EXPECT_EQ(symbol.start_point, (Vector2{1, 2}));
  EXPECT_EQ(symbol.end_point, (Vector2{5, 6}));
  EXPECT_EQ(symbol.start_value, 7.0);
  EXPECT_EQ(symbol.end_value, 8.0);
  EXPECT_EQ(symbol.first_count, 1u);
  EXPECT_EQ(symbol.second_count, 2u);
  EXPECT_EQ(symbol.third_count, 3u);
  EXPECT_EQ(symbol.first_view_flags, 1);
  EXPECT_EQ(symbol.second_view_flags, 2);
  EXPECT_EQ(symbol.section_flags, 4);
  EXPECT_EQ(symbol.first_handle, Handle(0x1F));
  EXPECT_EQ(symbol.second_handle, Handle(0x2E));
  EXPECT_EQ(symbol.scale, 2.0);
  EXPECT_EQ(symbol.common.owner_handle, Handle());

  const SectionSymbol unlabelled =
      read_one(dxf_text({{100, "AcDbSectionSymbol"}, {10, "1"}, {10, "2"}, {100, "AcDbViewSymbol"}, {40, "x"}}),
               sectionline_reader);
  EXPECT_EQ(unlabelled.points.size(), 2u);
  EXPECT_TRUE(unlabelled.label.empty());
  EXPECT_EQ(unlabelled.scale, 1.0);
}

// A huge announced count neither limits the points read nor reserves room for all of them.
TEST(SectionLineReader, AnnouncedCountOnlyBoundsTheReservation) {
  // The third count announces 5000000 points, but only 4096 are reserved. All 5000 points are
  // still read, and capacity stays under 10000.
  Pairs pairs = {{100, "AcDbSectionSymbol"}, {90, "0"}, {90, "0"}, {90, "5000000"}};
  for (int i = 0; i < 5000; ++i) pairs.emplace_back(10, std::to_string(i));
  const SectionSymbol symbol = read_one(dxf_text(pairs), sectionline_reader);
  ASSERT_EQ(symbol.points.size(), 5000u);
  EXPECT_EQ(symbol.third_count, 5000000u);
  EXPECT_EQ(symbol.end_point, (Vector2{4999, 0}));
  EXPECT_LT(symbol.points.capacity(), 10000u);

  const SectionSymbol few = read_one(dxf_text({{100, "AcDbSectionSymbol"}, {90, "1"}, {90, "2"}, {90, "5000000"},
                                               {10, "1"}}),
                                     sectionline_reader);
  EXPECT_LE(few.points.capacity(), 4096u);
}

// LIGHT is read as a light in the ENTITIES section only; the other three kinds in blocks too.
TEST(ViewKindsDispatch, ScopeDecidesForLights) {
  struct Case {
    std::string_view name;
    EntityScope scope;
    EntityKind kind;
  };
  const std::vector<Case> cases = {
      {"VIEWPORT", EntityScope::Block, EntityKind::Viewport},
      {"LIGHT", EntityScope::Entities, EntityKind::Light},
      {"DRAWINGVIEW", EntityScope::Block, EntityKind::ViewBorder},
      {"SECTIONLINE", EntityScope::Block, EntityKind::SectionSymbol},
  };
  for (const Case& c : cases) {
    // Each stream starts just after an entity's name, so the 8 and the (0, LINE) form a minimal
    // record for every kind.
    XDataRecorder stream{DxfTextReader(dxf_text({{8, "L"}, {0, "LINE"}}))};
    SectionReader reader(stream);
    auto dispatched = reader.dispatch_entity(c.name, c.scope);
    ASSERT_TRUE(dispatched && dispatched->known && dispatched->entity) << c.name;
    EXPECT_EQ(dispatched->entity->kind(), c.kind) << c.name;
  }
  XDataRecorder stream{DxfTextReader(dxf_text({{8, "L"}, {0, "LINE"}}))};
  SectionReader reader(stream);
  // Inside a block, LIGHT is dispatched as an unknown record.
  auto in_block = reader.dispatch_entity("LIGHT", EntityScope::Block);
  ASSERT_TRUE(in_block);
  EXPECT_FALSE(in_block->known);
}

}  // namespace
}  // namespace draftkit::dxf
