/*
 * Tests the body readers of light, viewport, point cloud, extended point cloud, section and
 * coordination-model records. Each test writes a body with the `Body` builder, passes it through
 * `round_trip` together with a lambda that calls one reader, and then checks selected fields of
 * the result. Helpers such as `write_light`, `write_viewport` and `write_point_cloud` add or drop
 * fields by family or release, so looping over several releases covers each layout branch of the
 * reader. The section test also builds and opens a record by hand so that it can read the message
 * the reader latches.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/own_code.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// `photometric_bit`: -1 writes no bit, 0 a clear one, 1 a set one with the block after it.
void write_light(Body& b, int photometric_bit) {
  // Of this first run, the test checks only the "Spot" name, light type 3 and intensity 2.5; the
  // other values just fill their slots.
  b.bl(1).t("Spot").bl(3).b(true).cmc(5, 0xC3000005).b(false).bd(2.5);
  b.bd3({1, 2, 3}).bd3({1, 2, 0});
  // The last double, 0.6, is the one the test expects as `falloff_angle`.
  b.bl(1).b(true).bd(1).bd(9).bd(0.4).bd(0.6);
  // The BS 256 is the expected shadow map size and the RC 3 the expected shadow map softness.
  b.b(true).bl(1).bs(256).rc(3);
  // With -1 the body ends here, which is the layout for a reader called without the photometric
  // switch.
  if (photometric_bit < 0) return;
  b.b(photometric_bit == 1);
  if (photometric_bit == 0) return;
  // The photometric block begins here; the test checks the web file name and the lamp colour
  // temperature 3200 from this line.
  b.b(true).t("lamp.ies").bs(1).bd(1500).bd(1).bs(2).bd(3200).bs(4).bd3({0, 0, 1});
  b.bs(5).bd(1).bd(2).bd(3).bs(6).bs(7).bs(8).bd(99);
  // The web angles are 10 through 14, so `web_angles[4]` is expected to be 14.
  for (int k = 0; k < 5; ++k) b.bd(10.0 + k);
  // This final BS, 9, is checked as the glyph display type.
  b.bs(9);
}

TEST(LightReader, PhotometricPartOnlyUnderTheSwitch) {
  struct Case {
    bool photometric;
    int bit;
  };
  // The three cases are: no switch and no bit, the switch with a clear bit, and the switch with a
  // set bit. Only the last case should produce photometric data.
  for (const Case c : {Case{false, -1}, Case{true, 0}, Case{true, 1}}) {
    const DwgLightData d = round_trip(
        kAc1024, kTypeLight, [&](Body& b) { write_light(b, c.bit); },
        [&](DwgMergedReader& r) { return read_light(r, c.photometric); });
    EXPECT_EQ(d.name, "Spot");
    EXPECT_EQ(d.light_type, 3);
    EXPECT_EQ(d.intensity, 2.5);
    EXPECT_EQ(d.falloff_angle, 0.6);
    EXPECT_EQ(d.shadow_map_size, 256);
    EXPECT_EQ(d.shadow_map_softness, 3);
    EXPECT_EQ(d.photometric, c.photometric);
    // ASSERT rather than EXPECT, so the dereferences of `photometric_data` below run only when the
    // value is present.
    ASSERT_EQ(d.photometric_data.has_value(), c.bit == 1);
    if (c.bit == 1) {
      EXPECT_EQ(d.photometric_data->web_file_name, "lamp.ies");
      EXPECT_EQ(d.photometric_data->lamp_color_temperature, 3200.0);
      EXPECT_EQ(d.photometric_data->web_angles[4], 14.0);
      EXPECT_EQ(d.photometric_data->glyph_display_type, 9);
    }
  }
}

void write_viewport(Body& b, Release rel) {
  b.bd3({10, 20, 0}).bd(100).bd(50);
  // Families before AC15 stop after the centre and two doubles, so every later field keeps its
  // default, for example a `view_height` of 0.
  if (rel.family < DwgVersion::AC15) return;
  b.bd3({1, 1, 0}).bd3({0, 0, 1}).bd(0.1).bd(40).bd(50).bd(0).bd(0).bd(0);
  b.rd2({5, 5}).rd2({0, 0}).rd2({1, 1}).rd2({10, 10}).bs(1000);
  // Only AC21 and later insert the grid-major short, 5, at this point.
  if (rel.family >= DwgVersion::AC21) b.bs(5);
  b.bl(2).bl(0x8000).t("mono.ctb").rc(3).b(true).b(false);
  b.bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).bd(0).bs(0);
  // The shade plot mode, 2, exists from AC18 on.
  if (rel.family >= DwgVersion::AC18) b.bs(2);
  // The lighting block exists only from AC21. Its second double, 0.7, is the expected contrast.
  if (rel.family >= DwgVersion::AC21) b.b(true).rc(1).bd(0.5).bd(0.7).cmc(250, 0xC2000000);
}

TEST(ViewportReader, FieldsFollowTheLayoutFamily) {
  // The three releases are meant to land on the three branches of `write_viewport`: before AC15,
  // AC18 without lighting, and a family with lighting.
  for (const Release rel : {kAc1014, kAc1018, kAc1024}) {
    const DwgViewportData d = round_trip(
        rel, kTypeViewport, [&](Body& b) { write_viewport(b, rel); },
        [&](DwgMergedReader& r) { return read_viewport(r, rel.family); });
    EXPECT_EQ(d.center, Vector3(10, 20, 0)) << rel.release.name();
    EXPECT_EQ(d.height, 50.0);
    const bool later = rel.family >= DwgVersion::AC15;
    EXPECT_EQ(d.view_height, later ? 40.0 : 0.0);
    EXPECT_EQ(d.frozen_layer_count, later ? 2 : 0);
    EXPECT_EQ(d.style_sheet, later ? "mono.ctb" : "");
    EXPECT_EQ(d.grid_major, rel.family >= DwgVersion::AC21 ? 5 : 0);
    EXPECT_EQ(d.shade_plot_mode, rel.family >= DwgVersion::AC18 ? 2 : 0);
    EXPECT_EQ(d.lighting.use_default_lights, rel.family >= DwgVersion::AC21);
    EXPECT_EQ(d.lighting.contrast, rel.family >= DwgVersion::AC21 ? 0.7 : 0.0);
    // The ambient colour is checked only where nothing wrote it: the default before AC15, and the
    // value the AC18 layout produces without a lighting block.
    if (!later) {
      EXPECT_EQ(d.lighting.ambient_color, Color::by_layer());
    } else if (rel.family == DwgVersion::AC18) {
      EXPECT_EQ(d.lighting.ambient_color, Color::by_block());
    }
  }
}

void write_point_cloud(Body& b, Release rel) {
  b.bs(2).bd3({1, 1, 1}).t("scan.rcp");
  b.bl(2).t("a.rcs").t("b.rcs");
  b.bd3({0, 0, 0}).bd3({9, 9, 9}).bll(123456789012).t("World");
  b.bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).bd3({0, 0, 1});
  // Releases before AC1027 end after the UCS axes. The reader then leaves the definition handle
  // null and the clip list empty.
  if (rel.release < DxfVersion::AC1027) return;
  // The first handle, 0x80, is the expected definition handle, and the fourth double, 0.8, is the
  // intensity high threshold.
  b.h(0x80).h(0x81, 4).b(true).bs(3).bd(0).bd(1).bd(0.2).bd(0.8).b(true);
  // Three clips follow.
  b.bl(3);
  b.b(false).bs(1).rd2({0, 0}).rd2({2, 2}).bd(-1).bd(1);  // rectangle with limits
  b.b(true).bs(2).rd2({0, 0}).rd2({3, 3});                 // two vertices, no limits
  // This clip type carries its own BL vertex count, 3, before its points, which gives the three
  // vertices the test expects.
  b.b(false).bs(3).bl(3).rd2({0, 0}).rd2({1, 0}).rd2({0, 1});
}

TEST(PointCloudReader, OlderLayoutEndsAfterTheUcsAndClipTypesReadTheirVertices) {
  for (const Release rel : {kAc1024, kAc1027}) {
    const PointCloudPayload d = round_trip(
        rel, kTypePointCloud, [&](Body& b) { write_point_cloud(b, rel); },
        [&](DwgMergedReader& r) { return read_point_cloud(r, rel.release); });
    EXPECT_EQ(d.saved_file_name, "scan.rcp");
    ASSERT_EQ(d.source_file_names.size(), 2u);
    // The point count needs more than 32 bits, so it is written as a BLL.
    EXPECT_EQ(d.point_count, 123456789012);
    EXPECT_EQ(d.ucs_name, "World");
    if (rel.release < DxfVersion::AC1027) {
      EXPECT_TRUE(d.definition_handle.is_null());
      EXPECT_TRUE(d.clips.empty());
      continue;
    }
    EXPECT_EQ(d.definition_handle, Handle(0x80));
    EXPECT_EQ(d.intensity_high_threshold, 0.8);
    ASSERT_EQ(d.clips.size(), 3u);
    EXPECT_EQ(d.clips[0].vertices.size(), 2u);
    EXPECT_EQ(d.clips[0].z_min, -1.0);
    EXPECT_EQ(d.clips[0].z_max, 1.0);
    EXPECT_TRUE(d.clips[1].inverted);
    EXPECT_EQ(d.clips[1].vertices[1], Vector2(3, 3));
    EXPECT_EQ(d.clips[1].z_max, 0.0);
    EXPECT_EQ(d.clips[2].vertices.size(), 3u);
  }
}

TEST(PointCloudExReader, ReadsItsListsInStreamOrder) {
  const PointCloudExPayload d = round_trip(
      kAc1032, kTypePointCloudEx,
      [](Body& b) {
        // Of the three vectors here, the third, (1, 2, 3), is the one expected as `origin`.
        b.bs(1).bd3({0, 0, 0}).bd3({5, 5, 5}).bd3({1, 2, 3});
        b.bd3({1, 0, 0}).bd3({0, 1, 0}).bd3({0, 0, 1}).b(true).h(0x80).h(0x81, 4).t("cloud");
        b.b(false).b(true);
        // One crop of type 2. Its vertex count and points come on the next line.
        b.bl(1).rc(2).b(true).b(false).bd3({1, 1, 1}).bd3({1, 0, 0}).bd3({0, 1, 0});
        b.bl(2).bd3({0, 0, 0}).bd3({1, 1, 0});
        b.bl(1).t("crop");
        // A list of two BL values, 7 and 8.
        b.bl(2).bl(7).bl(8);
        // The leading short 4 and the trailing shorts 5 and 6 together make up the expected
        // `shorts` array; the BLs 9 and 10 are the `integers`.
        b.bs(4).t("x").t("y").t("z").bd(1.5).bd(2.5).bl(9).bl(10).bs(5).bs(6);
        // The expected six flags match, in stream order, the bit before the handles, the two bits
        // after the name and these last three bits.
        b.b(true).b(false).b(true);
      },
      [](DwgMergedReader& r) { return read_point_cloud_ex(r); });
  EXPECT_EQ(d.origin, Vector3(1, 2, 3));
  EXPECT_EQ(d.name, "cloud");
  ASSERT_EQ(d.crops.size(), 1u);
  EXPECT_EQ(d.crops[0].type, 2);
  EXPECT_EQ(d.crops[0].vertices.size(), 2u);
  EXPECT_EQ(d.crop_names, std::vector<std::string>{"crop"});
  EXPECT_EQ(d.values, (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(d.texts[2], "z");
  EXPECT_EQ(d.integers[1], 10);
  EXPECT_EQ(d.shorts, (std::array<std::int16_t, 3>{4, 5, 6}));
  EXPECT_EQ(d.flags, (std::array<bool, 6>{true, false, true, true, false, true}));
}

TEST(SectionObjectReader, OversizedVertexCountLeavesNoVertices) {
  const auto write = [](std::uint32_t count) {
    return [count](Body& b) {
      b.bl(1).bl(2).t("Section A").bd3({0, 0, 1}).bd(5).bd(-5).bs(30).cmc(1, 0xC3000001);
      // With `count` 2 the two points match the claim; the count of 5,000,000 used below claims
      // far more than the body holds.
      b.bl(count).bd3({0, 0, 0}).bd3({4, 0, 0});
      b.bl(1).bd3({2, 2, 0});
      b.h(0x99);
    };
  };
  const SectionObjectPayload d = round_trip(kAc1024, kTypeSectionObject, write(2),
                                            [](DwgMergedReader& r) { return read_section_object(r); });
  EXPECT_EQ(d.name, "Section A");
  EXPECT_EQ(d.indicator_transparency, 30);
  EXPECT_EQ(d.vertices.size(), 2u);
  EXPECT_EQ(d.back_line_vertices.size(), 1u);
  EXPECT_EQ(d.geometry_settings_handle, Handle(0x99));

  // Built and opened by hand instead of through `round_trip`, so that the reader can fail and its
  // latched message can be inspected.
  const BuiltRecord rec = entity_record(kAc1024.family, kAc1024.release, kTypeSectionObject, 0x2A,
                                        {}, write(5'000'000));
  OpenedEntity e = open_entity(rec, kAc1024);
  const SectionObjectPayload bad = read_section_object(e.record.reader);
  // After the oversized count is rejected, neither vertex list gets any entries, not even the
  // back-line list that follows it.
  EXPECT_TRUE(bad.vertices.empty());
  EXPECT_TRUE(bad.back_line_vertices.empty());
  EXPECT_NE(first_message(e.record.reader).find("Invalid DWG array count 5000000"), std::string::npos);
}

TEST(CoordinationModelReader, TransformInStoredOrder) {
  const CoordinationModelPayload d = round_trip(
      kAc1032, kTypeCoordinationModel,
      [](Body& b) {
        b.bs(3).h(0x77);
        // The 16 doubles 0 to 15 are written in order, so `transform[15]` must read back as 15.
        for (int k = 0; k < 16; ++k) b.bd(k);
        b.bd(2.5);
      },
      [](DwgMergedReader& r) { return read_coordination_model(r); });
  EXPECT_EQ(d.flags, 3);
  EXPECT_EQ(d.definition_handle, Handle(0x77));
  EXPECT_EQ(d.transform[15], 15.0);
  EXPECT_EQ(d.scale, 2.5);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
