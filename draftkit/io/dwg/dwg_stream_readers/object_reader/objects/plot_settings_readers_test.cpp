/*
 * Round-trips PLOTSETTINGS and LAYOUT bodies through test records for each release family.
 * write_plot_settings writes the family's version of the settings, and write_layout_part appends
 * the layout's own fields. Each test compares the read result with the written values, expecting
 * zero or empty where the family stores nothing. A last test feeds a viewport count too large for
 * the record and checks the latched message.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/plot_settings_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// The plot settings with distinct values; `view` and `visual` are written only where the
// family stores them.
void write_plot_settings(Body& b) {
  const DwgVersion f = b.family();
  b.t("Setup").t("Printer").bs(0x2A);
  b.bb(1).bd(2.0).bd(3.0).bd(4.0);  // left margin as BD code 01: 1.0 without a double
  // Paper size 210 by 297 named "A4", then the plot origin (5, 6).
  b.bd(210.0).bd(297.0).t("A4").bd(5.0).bd(6.0);
  // Paper units 7, rotation 9 and plot type 6.
  b.bs(7).bs(9).bs(6);
  // The window corners read back as min (10, 0) and max (0, 5), exactly as written, with no
  // reordering.
  b.bd(10.0).bd(0.0).bd(0.0).bd(5.0);
  if (f == DwgVersion::AC12 || f == DwgVersion::AC15) b.t("View1");
  // Real-world units 1.0, drawing units 2.0, the style sheet, scale type 32, scale factor 0.5 and
  // paper image origin (7, 8).
  b.bd(1.0).bd(2.0).t("Style.ctb").bs(32).bd(0.5).bd(7.0).bd(8.0);
  // Shade mode 4, resolution level 6, custom dpi 150 and plot view handle 0x60; the visual style
  // handle 0x61 is written only from AC21.
  if (f >= DwgVersion::AC18) b.bs(4).bs(6).bs(150).h(0x60);
  if (f >= DwgVersion::AC21) b.h(0x61);
}

void write_layout_part(Body& b, std::uint32_t viewports) {
  // Layout name, tab order 2, layout flags 1 and UCS origin (1, 2, 3).
  b.t("Layout1").bs(2).bs(1).bd3({1, 2, 3});
  b.rd(0.0).rd(0.0).rd(12.0).rd(9.0);  // limits: always raw
  b.bd3({4, 5, 6}).bd3({1, 0, 0}).bd3({0, 1, 0}).bd(0.25).bs(3);
  b.bd3({0, 0, 0}).bd3({100, 50, 0});
  // Mirrors read_layout: the count is written only for AC18 and later, and the viewport handles
  // 0x80, 0x81 and so on follow the four layout handles.
  const bool counted = b.family() >= DwgVersion::AC18;
  if (counted) b.bl(viewports);
  b.h(0x70).h(0x71).h(0x72).h(0x73);
  for (std::uint32_t k = 0; counted && k < viewports; ++k) b.h(0x80 + k);
}

TEST(PlotSettingsReaders, FieldsByFamily) {
  // kAllReleases spans every family, so each optional branch is met both where it is present and
  // where it is absent.
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const DwgPlotSettingsData d = object_round_trip(
        rel, kTypePlotSettings, write_plot_settings,
        [&](DwgMergedReader& r) { return read_plot_settings_data(r, rel.family); });
    EXPECT_EQ(d.page_setup_name, "Setup");
    EXPECT_EQ(d.plot_layout_flags, 0x2A);
    EXPECT_EQ(d.left_margin, 1.0);
    EXPECT_EQ(d.top_margin, 4.0);
    EXPECT_EQ(d.paper_size_name, "A4");
    EXPECT_EQ(d.plot_type, 6);
    EXPECT_EQ(d.window_min, (Vector2{10.0, 0.0}));
    EXPECT_EQ(d.window_max, (Vector2{0.0, 5.0}));
    const bool stores_name = rel.family == DwgVersion::AC12 || rel.family == DwgVersion::AC15;
    EXPECT_EQ(d.plot_view_name, stores_name ? "View1" : "");
    EXPECT_EQ(d.style_sheet_name, "Style.ctb");
    EXPECT_EQ(d.scale_type, 32);
    EXPECT_EQ(d.paper_image_origin, (Vector2{7.0, 8.0}));
    const bool shade = rel.family >= DwgVersion::AC18;
    EXPECT_EQ(d.shade_plot_mode, shade ? 4 : 0);
    EXPECT_EQ(d.shade_plot_custom_dpi, shade ? 150 : 0);
    EXPECT_EQ(d.plot_view, Handle(shade ? 0x60 : 0));
    EXPECT_EQ(d.visual_style, Handle(rel.family >= DwgVersion::AC21 ? 0x61 : 0));
  }
}

TEST(PlotSettingsReaders, LayoutPartAndViewports) {
  // AC1015 stores no viewport count, while AC1018 and AC1032 do and get two viewports each.
  for (const Release rel : {kAc1015, kAc1018, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    const DwgLayoutData d = object_round_trip(
        rel, kTypeLayout,
        [](Body& b) {
          write_plot_settings(b);
          write_layout_part(b, 2);
        },
        [&](DwgMergedReader& r) { return read_layout(r, rel.family); });
    EXPECT_EQ(d.plot_settings.printer_name, "Printer");
    EXPECT_EQ(d.layout_name, "Layout1");
    EXPECT_EQ(d.tab_order, 2);
    EXPECT_EQ(d.limits_max, (Vector2{12.0, 9.0}));
    EXPECT_EQ(d.insertion_base, (Vector3{4, 5, 6}));
    EXPECT_EQ(d.elevation, 0.25);
    EXPECT_EQ(d.ortho_view_type, 3);
    EXPECT_EQ(d.extents_max, (Vector3{100, 50, 0}));
    EXPECT_EQ(d.paper_space_block, Handle(0x70));
    EXPECT_EQ(d.named_ucs, Handle(0x73));
    if (rel.family >= DwgVersion::AC18) {
      EXPECT_EQ(d.viewport_count, 2);
      EXPECT_EQ(d.viewports, (std::vector<Handle>{Handle(0x80), Handle(0x81)}));
    } else {
      EXPECT_EQ(d.viewport_count, 0);
      EXPECT_TRUE(d.viewports.empty());
    }
  }
}

TEST(PlotSettingsReaders, RejectedViewportCountStillReadsTheLayoutHandles) {
  const auto [d, message] = object_read_with_message(
      kAc1018, kTypeLayout,
      [](Body& b) {
        write_plot_settings(b);
        // A zeroed layout part whose count of 1,000,000 is more than the rest of the record can
        // hold; the four handles follow as in a normal body.
        b.t("L").bs(0).bs(0).bd3({}).rd(0).rd(0).rd(0).rd(0).bd3({}).bd3({}).bd3({}).bd(0).bs(0);
        b.bd3({}).bd3({}).bl(1'000'000).h(0x70).h(0x71).h(0x72).h(0x73);
      },
      [](DwgMergedReader& r) { return read_layout(r, DwgVersion::AC18); });
  // The rejected count reads as 0, so no viewport handles are read, and the message names the
  // count.
  EXPECT_EQ(d.viewport_count, 0);
  EXPECT_TRUE(d.viewports.empty());
  EXPECT_NE(message.find("Invalid DWG array count 1000000"), std::string::npos) << message;
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
