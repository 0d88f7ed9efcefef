/*
 * Round-trips VIEW and VPORT records through the readers for every release: each test writes a
 * record body by hand with `Body`, field by field in the order the reader expects, and checks what
 * `read_view` or `read_vport` gives back. `write_view_start` and `expect_geometry` form a matched
 * pair for the shared start, so a change to the stored values must be made in both. Values that a
 * release does not store are checked against the defaults the reader leaves. A cut-off record
 * checks that a missing bit reads as false.
 */
#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::tables {
namespace {

using namespace dwg::test;  // NOLINT

// Name, entry flags and the shared view geometry as the release stores them.
void write_view_start(Body& b, std::string_view name) {
  b.t(name);
  // Entry flags are written as a bit, a BS and a bit up to AC1018 and as a single BS from AC1021;
  // `read_table_entry_flags` must consume exactly these bits or every later field shifts.
  if (b.family() <= DwgVersion::AC18) {
    b.b(false).bs(0).b(false);
  } else {
    b.bs(0);
  }
  // Height 10, width 15, centre (1, 2), target at the origin, direction +Z, twist 0.5, lens 50 and
  // both clip distances 0.
  b.bd(10).bd(15).rd(1).rd(2).bd3({0, 0, 0}).bd3({0, 0, 1}).bd(0.5).bd(50).bd(0).bd(0);
  b.b(true).b(false).b(true).b(false);
  if (b.family() >= DwgVersion::AC15) b.rc(3);
  // The lighting values all differ from the table-record defaults (lights off, type 2, brightness
  // 0.25, contrast 0.75, colour index 5), so a skipped read shows up in `expect_geometry`.
  if (b.family() >= DwgVersion::AC21) b.b(false).rc(2).bd(0.25).bd(0.75).cmc(5, 0xC3000005);
}

void expect_geometry(const DwgViewGeometry& g, DwgVersion family) {
  EXPECT_EQ(g.view_height, 10);
  EXPECT_EQ(g.view_width, 15);
  EXPECT_EQ(g.view_center, (Vector2{1, 2}));
  EXPECT_EQ(g.twist_angle, 0.5);
  EXPECT_EQ(g.lens_length, 50);
  EXPECT_TRUE(g.perspective);
  EXPECT_FALSE(g.front_clipping);
  EXPECT_TRUE(g.back_clipping);
  EXPECT_EQ(g.render_mode,
            family >= DwgVersion::AC15 ? std::optional<std::uint8_t>(3) : std::nullopt);
  // Before AC1021 the render settings keep their defaults and take no bits.
  const bool r2007 = family >= DwgVersion::AC21;
  // Written false from AC1021, so only older releases see the default true.
  EXPECT_EQ(g.lighting.use_default_lights, !r2007);
  EXPECT_EQ(g.lighting.default_lighting_type, r2007 ? 2 : 1);
  EXPECT_EQ(g.lighting.brightness, r2007 ? 0.25 : 0.0);
  EXPECT_EQ(g.lighting.contrast, r2007 ? 0.75 : 0.0);
  EXPECT_EQ(g.lighting.ambient_color, Color::index(r2007 ? 5 : 250));
}

// Handles 0x91 to 0x97 are all distinct, so any handle read out of order lands in the wrong field
// and fails a check.
DwgViewData read_view_back(Release rel, bool associated_ucs) {
  return object_round_trip(
      rel, kTypeView,
      [&](Body& b) {
        const DwgVersion f = b.family();
        write_view_start(b, "Plan");
        b.b(true);  // paper space
        if (f >= DwgVersion::AC15) {
          b.b(associated_ucs);
          // UCS origin (1, 1, 0), X axis +Y, Y axis -X, elevation 2, ortho view type 3.
          if (associated_ucs) b.bd3({1, 1, 0}).bd3({0, 1, 0}).bd3({-1, 0, 0}).bd(2).bs(3);
        }
        if (f >= DwgVersion::AC21) b.b(true);
        b.h(0x91);
        if (f >= DwgVersion::AC21) b.h(0x92).h(0x93).h(0x94);
        if (f >= DwgVersion::AC15 && associated_ucs) b.h(0x95).h(0x96);
        if (f >= DwgVersion::AC21) b.h(0x97);
      },
      [&](DwgMergedReader& r) { return read_view(r, rel.family); });
}

TEST(ViewReaders, ViewPerRelease) {
  for (const Release rel : kAllReleases) {
    for (const bool ucs : {false, true}) {
      SCOPED_TRACE(std::string(rel.release.name()) + (ucs ? " with UCS" : ""));
      const DwgViewData d = read_view_back(rel, ucs);
      // A UCS is only stored from AC1015, so asking for one on an older release must still give
      // the defaults.
      const bool has_ucs = ucs && rel.family >= DwgVersion::AC15;
      const bool r2007 = rel.family >= DwgVersion::AC21;
      EXPECT_EQ(d.name, "Plan");
      expect_geometry(d.view, rel.family);
      EXPECT_TRUE(d.paper_space);
      EXPECT_EQ(d.associated_ucs, has_ucs);
      EXPECT_EQ(d.ucs_x_axis, (has_ucs ? Vector3{0, 1, 0} : Vector3::unit_x()));
      EXPECT_EQ(d.ucs_y_axis, (has_ucs ? Vector3{-1, 0, 0} : Vector3::unit_y()));
      EXPECT_EQ(d.ucs_ortho_view_type, has_ucs ? 3 : 0);
      EXPECT_EQ(d.camera_plottable, r2007);
      EXPECT_EQ(d.xref_block, Handle(0x91));
      EXPECT_EQ(d.sun, Handle(r2007 ? 0x94 : 0));
      EXPECT_EQ(d.base_ucs, Handle(has_ucs ? 0x95 : 0));
      EXPECT_EQ(d.named_ucs, Handle(has_ucs ? 0x96 : 0));
      EXPECT_EQ(d.live_section, Handle(r2007 ? 0x97 : 0));
    }
  }
}

TEST(ViewReaders, ViewportPerRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const DwgVersion f = rel.family;
    const DwgVPortData d = object_round_trip(
        rel, kTypeVport,
        [](Body& b) {
          write_view_start(b, "*Active");
          b.rd(0).rd(0).rd(1).rd(1);
          // Circle zoom 1000 is above 256, so the BS takes its two-byte form.
          b.b(true).bs(1000).b(true).b(true).b(false).b(true).rd(0.5).rd(0.5);
          b.b(true).b(false).bs(2).bd(0.1).rd(3).rd(4).rd(5).rd(6);
          if (b.family() >= DwgVersion::AC15) {
            // `ucs_per_viewport` is written false so that it differs from its default of true,
            // which older releases keep.
            b.b(true).b(false).bd3({1, 2, 3}).bd3({0, 1, 0}).bd3({0, 0, 1}).bd(7).bs(4);
          }
          if (b.family() >= DwgVersion::AC21) b.bs(3).bs(10);
          b.h(0xA1);
          if (b.family() >= DwgVersion::AC21) b.h(0xA2).h(0xA3).h(0xA4);
          if (b.family() >= DwgVersion::AC15) b.h(0xA5).h(0xA6);
        },
        [&](DwgMergedReader& r) { return read_vport(r, f); });
    const bool r2000 = f >= DwgVersion::AC15;
    const bool r2007 = f >= DwgVersion::AC21;
    EXPECT_EQ(d.name, "*Active");
    expect_geometry(d.view, f);
    EXPECT_EQ(d.upper_right, (Vector2{1, 1}));
    EXPECT_EQ(d.circle_zoom, 1000);
    EXPECT_TRUE(d.fast_zoom);
    EXPECT_TRUE(d.grid_on);
    EXPECT_EQ(d.grid_spacing, (Vector2{0.5, 0.5}));
    EXPECT_EQ(d.snap_isopair, 2);
    EXPECT_EQ(d.snap_spacing, (Vector2{5, 6}));
    EXPECT_EQ(d.extra_bit, r2000);
    EXPECT_EQ(d.ucs_per_viewport, !r2000);  // true before AC1015, as written (false) after
    EXPECT_EQ(d.ucs_origin, (r2000 ? Vector3{1, 2, 3} : Vector3{}));
    EXPECT_EQ(d.ucs_y_axis, r2000 ? Vector3::unit_z() : Vector3::unit_y());
    EXPECT_EQ(d.ucs_ortho_type, r2000 ? 4 : 0);
    EXPECT_EQ(d.grid_flags, r2007 ? 3 : 2);
    EXPECT_EQ(d.grid_major, r2007 ? 10 : 5);
    EXPECT_EQ(d.xref_block, Handle(0xA1));
    EXPECT_EQ(d.sun, Handle(r2007 ? 0xA4 : 0));
    // A viewport stores the named UCS before the base UCS.
    EXPECT_EQ(d.named_ucs, Handle(r2000 ? 0xA5 : 0));
    EXPECT_EQ(d.base_ucs, Handle(r2000 ? 0xA6 : 0));
  }
}

TEST(ViewReaders, CutAssociatedUcsBitSkipsUcsFields) {
  // The data ends right before the associated-UCS bit: it reads false, the UCS keeps its
  // defaults and the record holds a message.
  const auto [d, message] = object_read_with_message(
      kAc1015, kTypeView, [](Body& b) { write_view_start(b, "Cut"); },
      [](DwgMergedReader& r) { return read_view(r, DwgVersion::AC15); });
  EXPECT_FALSE(d.associated_ucs);
  EXPECT_EQ(d.ucs_x_axis, Vector3::unit_x());
  EXPECT_NE(message, "(sound)");
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::tables
