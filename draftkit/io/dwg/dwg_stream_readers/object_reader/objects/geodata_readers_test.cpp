/*
 * Writes GEODATA, SPATIAL_FILTER, IMAGEDEF, RASTERVARIABLES, PDFDEFINITION and DBCOLOR bodies and
 * checks what each reader returns. The checks cover both geodata layouts, the mesh cap, the
 * clip-flag encodings and the cases of the book-colour top byte.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/geodata_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// Each point's first raw double is its index k, and each face's last index is k, so single entries
// can be traced.
void write_tags_and_mesh(Body& b, std::uint32_t points, std::uint32_t faces) {
  b.t("from").t("to").t("cover");
  b.bl(points);
  for (std::uint32_t k = 0; k < points; ++k) b.rd(k).rd(1).rd(2).rd(3);
  b.bl(faces);
  for (std::uint32_t k = 0; k < faces; ++k) b.bl(0).bl(1).bl(k);
}

TEST(GeoDataReaders, TheTwoLayouts) {
  const GeoData two = object_round_trip(
      kAc1024, kTypeGeoData,
      [](Body& b) {
        // Version 2 selects the second layout.
        b.bl(2).h(0x1F).bs(1);
        b.bd3({1, 2, 3}).bd3({4, 5, 6});
        b.bd(0.5).bl(7).bd(0.25).bl(8);  // scale, units, scale, units
        // North is written as a raw (0, 1) and expected back unchanged.
        b.bd3({0, 0, 1}).rd(0.0).rd(1.0);
        // The scale estimation sits here, before the coordinate-system and GeoRSS texts.
        b.bl(1).bd(2.0).b(true).bd(3.0).bd(4.0).t("CS").t("rss");
        write_tags_and_mesh(b, 1, 1);
      },
      [](DwgMergedReader& r) { return read_geodata(r); });
  EXPECT_EQ(two.host_block, Handle(0x1F));
  EXPECT_EQ(two.design_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(two.reference_point, (Vector3{4, 5, 6}));
  EXPECT_EQ(two.horizontal_unit_scale, 0.5);
  EXPECT_EQ(two.horizontal_units, 7);
  EXPECT_EQ(two.vertical_unit_scale, 0.25);
  EXPECT_EQ(two.vertical_units, 8);
  EXPECT_EQ(two.north_direction, (Vector2{0.0, 1.0}));
  EXPECT_TRUE(two.sea_level_correction);
  EXPECT_EQ(two.coordinate_projection_radius, 4.0);
  EXPECT_EQ(two.observation_coverage_tag, "cover");
  EXPECT_EQ(two.mesh_faces.size(), 1u);
  // Fields of the first layout keep their defaults.
  EXPECT_EQ(two.version1_scale, (Vector3{1, 1, 1}));
  EXPECT_EQ(two.version1_texts[0], "");
  EXPECT_FALSE(two.version1_flags[3]);

  const GeoData one = object_round_trip(
      kAc1024, kTypeGeoData,
      [](Body& b) {
        // Version 1 puts the reference point first and a single units value, 9, that both axes
        // must show.
        b.bl(1).h(0x1F).bs(0);
        b.bd3({4, 5, 6}).bl(9).bd3({1, 2, 3}).bd3({7, 7, 7}).bd3({0, 0, 1});
        // A stored angle of pi/2 must come back as a north of (1, 0).
        b.bd(std::numbers::pi / 2).bd3({2, 2, 2}).t("CS").t("rss").bd(0.5).t("t1").t("t2");
        write_tags_and_mesh(b, 0, 0);
        // These are flags 0 and 1, pairs 0 and 1, the two integers, flag 2, then pairs 2 and 3.
        // That gives reals 1, 2, 3, 4, 7, 8, 9 and 10.
        b.b(true).b(false).rd(1).rd(2).rd(3).rd(4).bl(5).bl(6).b(true).rd(7).rd(8).rd(9).rd(10);
        // Flag 3, reals 8 and 9, then the scale estimation: method 3, factor 1.5, correction,
        // elevation 9 and radius 6.
        b.b(true).bd(11).bd(12).bl(3).bd(1.5).b(true).bd(9.0).bd(6.0);
      },
      [](DwgMergedReader& r) { return read_geodata(r); });
  EXPECT_EQ(one.horizontal_units, 9);
  EXPECT_EQ(one.vertical_units, 9);
  EXPECT_EQ(one.horizontal_unit_scale, 0.5);
  EXPECT_EQ(one.vertical_unit_scale, 0.5);
  EXPECT_NEAR(one.north_direction.x, 1.0, 1e-12);
  EXPECT_NEAR(one.north_direction.y, 0.0, 1e-12);
  EXPECT_EQ(one.version1_point, (Vector3{7, 7, 7}));
  EXPECT_EQ(one.version1_scale, (Vector3{2, 2, 2}));
  EXPECT_EQ(one.version1_texts[1], "t2");
  EXPECT_EQ(one.version1_reals, (std::array<double, 10>{1, 2, 3, 4, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(one.version1_integers, (std::array<std::int32_t, 2>{5, 6}));
  EXPECT_EQ(one.version1_flags, (std::array<bool, 4>{true, false, true, true}));
  EXPECT_EQ(one.scale_estimation_method, 3);
  EXPECT_EQ(one.sea_level_elevation, 9.0);
}

TEST(GeoDataReaders, MeshListsStopAtTheirCap) {
  // 60,000 points are accepted by the guard; 50,000 are read and the face count follows them.
  const BuiltRecord rec = object_record(kAc1024.family, kAc1024.release, kTypeGeoData, 0x2A, {},
                                        [](Body& b) {
                                          b.bl(2).h(0).bs(0);
                                          b.bd3({}).bd3({}).bd(1).bl(0).bd(1).bl(0).bd3({});
                                          b.rd(0).rd(0).bl(0).bd(1).b(false).bd(0).bd(0);
                                          b.t("").t("").t("").t("").t("");
                                          // This exceeds the 50,000 cap.
                                          b.bl(60'000);
                                          for (int k = 0; k < 50'000; ++k) b.rd(k).rd(0).rd(0).rd(0);
                                          // After the cap, this 1 is read as the face count and 4,
                                          // 5, 6 as its indices.
                                          b.bl(1).bl(4).bl(5).bl(6);
                                          // Trailing raw doubles left in the body after the values
                                          // the reader takes.
                                          for (int k = 0; k < 10'000; ++k) b.rd(0).rd(0);
                                        });
  OpenedObject o = open_object(rec, kAc1024);
  const GeoData g = read_geodata(o.record.reader);
  ASSERT_EQ(g.mesh_points.size(), 50'000u);
  EXPECT_EQ(g.mesh_points.back().source.x, 49'999.0);
  ASSERT_EQ(g.mesh_faces.size(), 1u);
  EXPECT_EQ(g.mesh_faces[0].indices, (std::array<std::int32_t, 3>{4, 5, 6}));
  // The mesh lists come out as expected, and the reader still reports an error.
  EXPECT_TRUE(o.record.reader.check_error().has_value());
}

TEST(GeoDataReaders, SpatialFilterClipsAndTransforms) {
  const SpatialFilter f = object_round_trip(
      kAc1018, kTypeSpatialFilter,
      [](Body& b) {
        // A boundary of two points, (0, 0) and (4, 3).
        b.bs(2).rd(0).rd(0).rd(4).rd(3);
        // The normal, the origin, then a display-boundary short of 1, which reads as true.
        b.bd3({0, 0, 1}).bd3({1, 1, 0}).bs(1);
        b.bb(2);          // front clip: BS code 10 = 0, no distance
        b.bb(3).bd(2.5);  // back clip: BS code 11 = 256, a distance
        // Values 0 to 11 fill the inverse block transform and 12 to 23 the clip transform.
        for (int k = 0; k < 24; ++k) b.bd(k);
      },
      [](DwgMergedReader& r) { return read_spatial_filter(r); });
  EXPECT_EQ(f.boundary, (std::vector<Vector2>{{0, 0}, {4, 3}}));
  EXPECT_TRUE(f.display_boundary);
  EXPECT_FALSE(f.front_clip);
  EXPECT_EQ(f.back_clip, 2.5);
  EXPECT_EQ(f.inverse_block_transform[11], 11.0);
  EXPECT_EQ(f.clip_transform[0], 12.0);
}

TEST(GeoDataReaders, DefinitionsAndVariables) {
  const DwgImageDefinitionData image = object_round_trip(
      kAc1018, kTypeImageDef,
      [](Body& b) { b.bl(1).rd(-3.0).rd(1e12).t("a.png").b(true).rc(3).rd(0.5).rd(0.25); },
      [](DwgMergedReader& r) { return read_image_definition(r); });
  EXPECT_EQ(image.image_size, (Vector2{-3.0, 1e12}));
  EXPECT_EQ(image.file_path, "a.png");
  EXPECT_TRUE(image.is_loaded);
  EXPECT_EQ(image.resolution_units, 3);
  EXPECT_EQ(image.pixel_size, (Vector2{0.5, 0.25}));

  const DwgRasterVariablesData raster = object_round_trip(
      kAc1018, kTypeRasterVariables, [](Body& b) { b.bl(0).bs(1).bs(2).bs(5); },
      [](DwgMergedReader& r) { return read_raster_variables(r); });
  EXPECT_EQ(raster.display_quality, 2);
  EXPECT_EQ(raster.units, 5);

  const DwgUnderlayDefinitionData underlay = object_round_trip(
      kAc1021, kTypePdfDefinition, [](Body& b) { b.t("plan.pdf").t("1"); },
      [](DwgMergedReader& r) { return read_underlay_definition(r); });
  EXPECT_EQ(underlay.file_name, "plan.pdf");
  EXPECT_EQ(underlay.sheet_name, "1");
}

TEST(GeoDataReaders, BookColours) {
  struct Case {
    std::uint32_t value;
    Color color;
  };
  // 0xC2 falls to RGB. 0xC3 with a low byte of 0 and 0xC1 with a low byte of 7 both give by-block.
  const Case cases[] = {
      {0xC2FF8000u, Color::rgb(255, 128, 0)}, {0xC3000005u, Color::index(5)},
      {0xC3000000u, Color::by_block()},       {0xC1000007u, Color::by_block()},
      {0xC0000000u, Color::by_layer()},       {0xC8000000u, Color::none()},
  };
  for (const Case& c : cases) {
    const DwgBookColorData d = object_round_trip(
        kAc1018, kTypeDbColor,
        [&](Body& b) { b.bs(3).bl(c.value).rc(3).t("RAL 1000").t("RAL"); },
        [](DwgMergedReader& r) { return read_book_color(r); });
    EXPECT_EQ(d.color, c.color) << std::hex << c.value;
    EXPECT_EQ(d.value, c.value);
    EXPECT_EQ(d.color_name, "RAL 1000");
    EXPECT_EQ(d.book_name, "RAL");
  }
  const DwgBookColorData book_only = object_round_trip(
      kAc1018, kTypeDbColor, [](Body& b) { b.bs(0).bl(0xC3000001u).rc(2).t("B"); },
      [](DwgMergedReader& r) { return read_book_color(r); });
  EXPECT_EQ(book_only.color_name, "");
  EXPECT_EQ(book_only.book_name, "B");

  const DwgBookColorData old = object_round_trip(
      kAc1015, kTypeDbColor, [](Body& b) { b.bs(5); },
      [](DwgMergedReader& r) { return read_book_color(r); });
  EXPECT_EQ(old.color, Color::index(5));
  EXPECT_EQ(old.value, 0xC3000005u);
  EXPECT_TRUE(old.color_name.empty());
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
