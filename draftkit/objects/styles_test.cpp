/*
 * Checks the defaults and range conversions of plot settings, layouts and the style objects in
 * styles.h. Each test builds an object through its factory, or by default construction, and
 * compares fields one by one. The conversion tests feed raw read values through the static
 * converters and check which values are kept and which fall back.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "draftkit/objects/layout.h"
#include "draftkit/objects/styles.h"

namespace draftkit {
namespace {

TEST(PlotSettings, CreateSetsTheDefaults) {
  const PlotSettings s = PlotSettings::create("Setup1");
  EXPECT_EQ(s.page_setup_name, "Setup1");
  EXPECT_TRUE(s.printer_name.empty() && s.paper_size.empty() && s.plot_view_name.empty() &&
              s.style_sheet.empty());
  EXPECT_FALSE(s.xdictionary.has_value());
  EXPECT_FALSE(s.extra_handle.has_value());
  EXPECT_EQ(s.paper_width, 0.0);
  EXPECT_EQ(s.margin_top, 0.0);
  EXPECT_EQ(s.scale_numerator, 1.0);
  EXPECT_EQ(s.scale_denominator, 1.0);
  EXPECT_EQ(s.standard_scale_factor, 1.0);
  EXPECT_EQ(s.shade_plot_dpi, 300);
  EXPECT_EQ(s.plot_type, 4);
  EXPECT_EQ(s.shade_plot_resolution, 2);
  EXPECT_EQ(s.paper_units, 0);
  EXPECT_EQ(s.flags, 0);
  EXPECT_EQ(s.flag_bits, PlotFlagBits{});
}

TEST(PlotSettings, SmallSettingsAreBroughtIntoRange) {
  // Each case pairs a converter with a read value and the byte it must store; out-of-range reads
  // fall back, e.g. plot type 9 and -1 both give 4.
  struct Case {
    std::uint8_t (*store)(std::int64_t) noexcept;
    std::int64_t read;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {PlotSettings::plot_type_from, 9, 4},
      {PlotSettings::plot_type_from, 5, 5},
      {PlotSettings::plot_type_from, -1, 4},
      {PlotSettings::shade_plot_resolution_from, 7, 2},
      {PlotSettings::shade_plot_resolution_from, 5, 5},
      {PlotSettings::paper_units_from, 3, 0},
      {PlotSettings::paper_units_from, 2, 2},
      {PlotSettings::standard_scale_type_from, 5, 1},
      {PlotSettings::standard_scale_type_from, 20, 20},
      {PlotSettings::standard_scale_type_from, 0, 0},
      {PlotSettings::standard_scale_type_from, 32, 1},
      {PlotSettings::rotation_from, 3, 3},
      {PlotSettings::rotation_from, 4, 0},
      {PlotSettings::shade_plot_mode_from, 4, 0},
      {PlotSettings::shade_plot_mode_from, 300, 0},
  };
  // Streaming c.read into the failure message shows which input broke when a case fails.
  for (const Case& c : cases) EXPECT_EQ(c.store(c.read), c.stored) << c.read;
}

TEST(PlotSettings, FlagWordSplitsIntoKeptBitsAndBooleans) {
  std::int32_t flags = 0;
  PlotFlagBits bits{};
  // Bits 256 and 32768 stay in the kept word while the other four become booleans; join_plot_flags
  // must rebuild exactly the original word from both parts.
  split_plot_flags(1 | 128 | 256 | 512 | 16384 | 32768, flags, bits);
  EXPECT_EQ(flags, 256 | 32768);
  PlotFlagBits expected{};
  expected[0] = expected[7] = expected[8] = expected[13] = true;
  EXPECT_EQ(bits, expected);
  EXPECT_EQ(join_plot_flags(flags, bits), 1 | 128 | 256 | 512 | 16384 | 32768);
}

TEST(Layout, CreateSetsTheDefaults) {
  const Layout layout = Layout::create("Layout1");
  EXPECT_EQ(layout.name, "Layout1");
  EXPECT_TRUE(layout.page_setup_name.empty());
  EXPECT_TRUE(layout.viewports.empty());
  EXPECT_FALSE(layout.raw_pairs.has_value());
  EXPECT_EQ(layout.limits_min, (Vector2{0, 0}));
  EXPECT_EQ(layout.limits_max, (Vector2{0, 0}));
  // Unlike the limits, the extents maximum does not start at zero.
  EXPECT_EQ(layout.extents_max, (Vector3{12.0, 9.0, 0.0}));
  EXPECT_EQ(layout.ucs_x_axis, (Vector3{1, 0, 0}));
  EXPECT_EQ(layout.ucs_y_axis, (Vector3{0, 1, 0}));
  EXPECT_EQ(layout.scale_numerator, 1.0);
  EXPECT_EQ(layout.standard_scale_factor, 1.0);
  EXPECT_EQ(layout.plot_type, 5);
  EXPECT_EQ(layout.shade_plot_dpi, 300);
  EXPECT_EQ(layout.shade_plot_resolution, 0);
}

TEST(MLineStyle, CreateAndStandard) {
  const MLineStyle empty = MLineStyle::create("Mine");
  EXPECT_EQ(empty.name, "Mine");
  EXPECT_TRUE(empty.elements.empty());
  // Exact comparison holds because create assigns the same pi / 2.0 expression.
  EXPECT_EQ(empty.start_angle, std::numbers::pi / 2);
  EXPECT_EQ(empty.end_angle, std::numbers::pi / 2);
  EXPECT_EQ(empty.fill_color, Color::by_layer());
  EXPECT_EQ(empty.flags, (std::array<bool, 8>{}));

  const MLineStyle standard = MLineStyle::standard();
  EXPECT_EQ(standard.name, "Standard");
  EXPECT_EQ(standard.elements,
            (std::vector<MLineStyleElement>{{"BYLAYER", 0.5, Color::by_layer()},
                                            {"BYLAYER", -0.5, Color::by_layer()}}));
  EXPECT_EQ(standard.start_angle, std::numbers::pi / 2);
}

TEST(MLineStyle, FlagWordBits) {
  // Bit 4 has no entry in kFlagBits, so only bits 1, 16 and 1024 show up, at positions 0, 2 and 7.
  const auto flags = MLineStyle::flags_from_word(1 | 16 | 1024 | 4);
  EXPECT_EQ(flags, (std::array<bool, 8>{true, false, true, false, false, false, false, true}));
}

TEST(TableStyle, CreateAndSetAllTextStyles) {
  TableStyle style = TableStyle::create("Standard");
  EXPECT_EQ(style.name, "Standard");
  EXPECT_TRUE(style.description.empty());
  EXPECT_TRUE(style.cell_styles.empty());
  EXPECT_FALSE(style.table_cell_style.has_value());
  EXPECT_EQ(style.horizontal_margin, 0.06);
  EXPECT_EQ(style.vertical_margin, 0.06);
  // The data row comes first in row_styles and is the only one with the smaller height.
  const double heights[] = {0.18, 0.25, 0.25};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(style.row_styles[i].text_height, heights[i]);
    EXPECT_EQ(style.row_styles[i].text_style_name, "Standard");
    EXPECT_EQ(style.row_styles[i].text_color, Color::index(7));
  }
  // After the call every row's optional text_style must hold the given handle, not stay empty.
  style.set_all_text_styles("Notes", Handle{0x11});
  for (const RowCellStyle& row : style.row_styles) {
    EXPECT_EQ(row.text_style_name, "Notes");
    EXPECT_EQ(row.text_style, Handle{0x11});
  }
  // The boundaries 9 (kept) and 0 and 10 (replaced by 5) check both ends of the accepted range.
  EXPECT_EQ(RowCellStyle::alignment_from(9), 9);
  EXPECT_EQ(RowCellStyle::alignment_from(0), 5);
  EXPECT_EQ(RowCellStyle::alignment_from(10), 5);
}

TEST(MultiLeaderStyle, ReaderStartValues) {
  // Default construction alone must give the reader start values; no factory is involved.
  const MultiLeaderStyle style;
  EXPECT_EQ(style.name, "Standard");
  EXPECT_EQ(style.landing_gap, 0.09);
  EXPECT_EQ(style.dogleg_length, 0.36);
  EXPECT_EQ(style.arrowhead_size, 0.18);
  EXPECT_EQ(style.text_height, 0.18);
  EXPECT_EQ(style.break_gap, 0.125);
  EXPECT_EQ(style.scale, 1.0);
  EXPECT_EQ(style.block_content_scale, (Vector3{1, 1, 1}));
}

TEST(Scale, UnitScaleWithinTolerance) {
  // A 1e-12 difference lies inside the 1e-10 tolerance, so this still counts as a unit scale.
  const Scale unit = Scale::create("1:1", 1.0, 1.0 + 1e-12);
  EXPECT_TRUE(unit.is_unit_scale);
  EXPECT_FALSE(unit.second_flag);
  EXPECT_EQ(unit.name, "1:1");
  EXPECT_FALSE(Scale::create("1:2", 1.0, 2.0).is_unit_scale);
  // create leaves the handle at its default value.
  EXPECT_EQ(Scale::create("x", 1.0, 2.0).handle, Handle{});
}

TEST(SortEntitiesTable, AddEntryReplacesInPlace) {
  SortEntitiesTable table = SortEntitiesTable::create();
  EXPECT_EQ(table.version, 255);
  EXPECT_FALSE(table.raw_pairs.has_value());
  // A first add for an entity returns nullopt, because there is no earlier sort handle.
  EXPECT_FALSE(table.add_entry(Handle{1}, Handle{10}).has_value());
  EXPECT_FALSE(table.add_entry(Handle{2}, Handle{20}).has_value());
  // Re-adding entity 1 returns its old sort handle 10 and keeps the entry at position 0 instead of
  // appending.
  EXPECT_EQ(table.add_entry(Handle{1}, Handle{30}), Handle{10});
  EXPECT_EQ(table.entries,
            (std::vector<SortEntsEntry>{{Handle{1}, Handle{30}}, {Handle{2}, Handle{20}}}));
  // Replacing entity 1 must not disturb entity 2's index, which stays 1.
  EXPECT_EQ(table.index.at(Handle{2}), 1u);
}

}  // namespace
}  // namespace draftkit
