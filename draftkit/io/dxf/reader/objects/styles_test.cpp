/*
 * Tests for the OBJECTS readers of layouts, page setups, groups, scales, multiline, multileader,
 * visual and table styles. Each case writes its code/value pairs as DXF text with dxf_text, runs
 * one reader through read_one and checks the record it returns. The cases cover which subclass
 * part a group falls in, values folded into their ranges, unreadable handles and numbers, defaults
 * left when a group is absent, and the pairs kept raw for later steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// Lets a case list only its pairs; read_one parses the text and hands back the record the layout
// reader built.
Layout layout_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_layout_object(r); });
}

PlotSettings plot_settings_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_plot_settings_object(r); });
}

// The 330 "1B" and 330 "77" leave the owner at 0, the 5 pairs after the first keep the handle at
// 1E, and the 1 before any 100 marker sets neither name. So one code means different fields in the
// page-setup part and the layout part.
TEST(LayoutObject, PartsDecideWhatAGroupMeans) {
  const Layout layout = layout_from({{5, "1E"},
                                     {102, "{ACAD_REACTORS"},
                                     {330, "1A"},
                                     {102, "}"},
                                     {330, "zz"},  // the owner's place is taken even so
                                     {330, "1B"},
                                     {1, "ignored"},
                                     {100, "AcDbPlotSettings"},
                                     {1, "Setup"},
                                     {2, "none_device"},
                                     {40, "7.5"},
                                     {70, "33041"},
                                     {74, "9"},
                                     {78, "150"},
                                     {333, "2C"},
                                     {330, "77"},
                                     {5, "99"},
                                     {100, "AcDbLayout"},
                                     {1, "Layout1"},
                                     {70, "1"},
                                     {71, "2"},
                                     {10, "-1"},
                                     {21, "8"},
                                     {14, "1"},
                                     {24, "2"},
                                     {34, "3"},
                                     {146, "0.5"},
                                     {36, "5"},
                                     {330, "22"},
                                     {331, "23"},
                                     {345, "24"},
                                     {346, "25"},
                                     {5, "98"},
                                     {0, "LAYOUT"}});
  EXPECT_EQ(layout.handle, Handle{0x1E});
  EXPECT_EQ(layout.owner, Handle{0});
  EXPECT_EQ(layout.reactors, std::vector<Handle>{Handle{0x1A}});
  EXPECT_EQ(layout.name, "Layout1");
  EXPECT_EQ(layout.page_setup_name, "Setup");
  EXPECT_EQ(layout.printer_name, "none_device");
  EXPECT_EQ(layout.margin_left, 7.5);
  EXPECT_EQ(layout.plot_type, 9);  // a layout keeps the value as read
  EXPECT_EQ(layout.shade_plot_dpi, 150);
  EXPECT_EQ(layout.shade_plot, Handle{0x2C});
  EXPECT_TRUE(layout.flag_bits[kPlotViewportBorders]);
  EXPECT_TRUE(layout.flag_bits[kUseStandardScale]);
  EXPECT_FALSE(layout.flag_bits[kShowPlotStyles]);
  // 33041 comes back as 33024, 17 less, while the two bit checks above still hold.
  EXPECT_EQ(layout.flags, 33024);
  EXPECT_EQ(layout.layout_flags, 1);
  EXPECT_EQ(layout.tab_order, 2);
  // Each coordinate lands in its own component: 10 sets only x of limits_min, 21 only y of
  // limits_max.
  EXPECT_EQ(layout.limits_min, (Vector2{-1, 0}));
  EXPECT_EQ(layout.limits_max, (Vector2{0, 8}));
  EXPECT_EQ(layout.extents_min, (Vector3{1, 2, 3}));
  EXPECT_EQ(layout.extents_max, (Vector3{12.0, 9.0, 0.0}));  // no 15/25: the default stays
  // Group 36 sets only z; x and y keep their defaults.
  EXPECT_EQ(layout.ucs_x_axis, (Vector3{1, 0, 5}));
  EXPECT_EQ(layout.elevation, 0.5);
  EXPECT_EQ(layout.block_record, Handle{0x22});
  EXPECT_EQ(layout.last_viewport, Handle{0x23});
  EXPECT_EQ(layout.named_ucs, Handle{0x24});
  EXPECT_EQ(layout.base_ucs, Handle{0x25});
  ASSERT_TRUE(layout.raw_pairs.has_value());
  // The nine pairs are the ones between the AcDbPlotSettings and AcDbLayout markers, the markers
  // themselves not counted.
  EXPECT_EQ(layout.raw_pairs->size(), 9u);  // every pair of the page-setup part, 330 and 5 included

  // With no page-setup part nothing is kept raw, and plot_type and shade_plot_dpi keep their
  // defaults of 5 and 300.
  const Layout bare = layout_from({{100, "AcDbLayout"}, {1, "Model"}});
  EXPECT_FALSE(bare.raw_pairs.has_value());
  EXPECT_EQ(bare.plot_type, 5);
  EXPECT_EQ(bare.shade_plot_dpi, 300);
}

// Each case reads a single pair and checks the field that code fills. Out-of-range values do not
// come back as written: 74 of 9 gives 4 while 3 stays 3, and 72 of 3 gives 0. The unreadable 77 of
// "x" gives 2, the same as 6.
TEST(PlotSettingsObject, SettingsFoldIntoTheirRanges) {
  struct Case {
    int code;
    const char* value;
    int expected;
  };
  const Case cases[] = {{74, "9", 4},  {74, "3", 3},  {75, "3", 1}, {75, "20", 20},
                        {75, "40", 1}, {75, "0", 0},  {72, "2", 2}, {72, "3", 0},
                        {73, "4", 0},  {76, "-1", 0}, {77, "6", 2}, {77, "x", 2}};
  for (const Case& c : cases) {
    const PlotSettings s = plot_settings_from({{c.code, c.value}});
    // Any code other than 72 to 76 is checked against shade_plot_resolution, so a case with a new
    // code needs its own branch here.
    const int got = c.code == 72   ? s.paper_units
                    : c.code == 73 ? s.rotation
                    : c.code == 74 ? s.plot_type
                    : c.code == 75 ? s.standard_scale_type
                    : c.code == 76 ? s.shade_plot_mode
                                   : s.shade_plot_resolution;
    // The streamed code and text name the failing case.
    EXPECT_EQ(got, c.expected) << c.code << " = " << c.value;
  }

  // The 330 inside the extension-dictionary group is not the owner, and the unreadable "q" in the
  // reactors group is dropped.
  const PlotSettings s = plot_settings_from({{102, "{ACAD_XDICTIONARY"},
                                             {330, "1F"},
                                             {360, "3"},
                                             {102, "}"},
                                             {102, "{ACAD_REACTORS"},
                                             {330, "4"},
                                             {330, "q"},
                                             {102, "}"},
                                             {330, "2A"},
                                             {330, "2B"},
                                             {100, "AcDbPlotSettings"},
                                             {6, "View"},
                                             {70, "33041"},
                                             {142, "2"},
                                             {78, "600"},
                                             {5, "+1C"}});
  // The first 330 after the groups is the owner; the 2B that follows does not replace it.
  EXPECT_EQ(s.owner, Handle{0x2A});
  EXPECT_EQ(s.xdictionary, Handle{3});
  EXPECT_EQ(s.reactors, std::vector<Handle>{Handle{4}});
  EXPECT_EQ(s.plot_view_name, "View");
  EXPECT_EQ(s.flags, 33024);
  EXPECT_TRUE(s.flag_bits[kUseStandardScale]);
  EXPECT_EQ(s.scale_numerator, 2.0);
  EXPECT_EQ(s.shade_plot_dpi, 600);
  // A leading "+" still reads as a handle.
  EXPECT_EQ(s.handle, Handle{0x1C});
}

TEST(StyleObjects, GroupScaleAndMultilineStyle) {
  const Group group = read_one(dxf_text({{102, "{ACAD_REACTORS"},
                                         {330, "1A"},
                                         {330, "1B"},
                                         {102, "}"},
                                         {300, "doors"},
                                         {70, "1"},
                                         {340, "2F"},
                                         {340, "zz"},
                                         {340, "30"}}),
                               [](SectionReader& r) { return read_group_object(r); });
  // The owner is 1B, the last 330 inside the reactors group, even though no 330 follows the group.
  EXPECT_EQ(group.owner, Handle{0x1B});
  EXPECT_EQ(group.description, "doors");
  EXPECT_TRUE(group.unnamed);
  // No group 71 is given, so selectable keeps its default.
  EXPECT_TRUE(group.selectable);
  // The unreadable "zz" is skipped rather than kept as a null handle.
  EXPECT_EQ(group.entities, (std::vector<Handle>{Handle{0x2F}, Handle{0x30}}));

  const auto scale_from = [](const test::Pairs& pairs) {
    return read_one(dxf_text(pairs), [](SectionReader& r) { return read_scale_object(r); });
  };
  // Without any pairs the scale is named "1:1" and counts as a unit scale.
  const Scale plain = scale_from({});
  EXPECT_EQ(plain.name, "1:1");
  EXPECT_TRUE(plain.is_unit_scale);
  const Scale half = scale_from({{300, "1:2"}, {140, "2.0"}, {141, "1.0"}});
  EXPECT_EQ(half.paper_units, 2.0);
  EXPECT_TRUE(half.is_unit_scale);  // as written, not recomputed
  // Group 290 of "0" clears the flag.
  EXPECT_FALSE(scale_from({{290, "0"}}).is_unit_scale);

  // The 6 "early" and the 62 of 1 come before any 49. The first is dropped, and the second becomes
  // the fill color. The 49 of 0.5 opens the only element, which the 62 of 3 and the 6 "DASHED"
  // then fill. The unreadable 49 "x" opens none.
  const MLineStyle style = read_one(dxf_text({{2, "Walls"},
                                              {6, "early"},
                                              {62, "1"},
                                              {49, "0.5"},
                                              {62, "3"},
                                              {6, "DASHED"},
                                              {49, "x"},
                                              {51, "90"}}),
                                    [](SectionReader& r) { return read_mline_style_object(r); });
  EXPECT_EQ(style.name, "Walls");
  EXPECT_EQ(style.fill_color, Color::index(1));
  EXPECT_EQ(style.elements, (std::vector<MLineStyleElement>{{"DASHED", 0.5, Color::index(3)}}));
  // Only 51 of 90 is given, yet both angles come out as 90 degrees in radians.
  EXPECT_EQ(style.start_angle, 1.5707963267948966);
  EXPECT_EQ(style.end_angle, 1.5707963267948966);
}

// Several groups fold out-of-range values, and name, break_gap and the other unset fields keep
// their defaults.
TEST(StyleObjects, MultileaderStyleRanges) {
  const MultiLeaderStyle style =
      read_one(dxf_text({{91, "65541"},
                         {92, "-2"},
                         {93, "256"},
                         {170, "7"},
                         {173, "2"},
                         {174, "11"},
                         {176, "2"},
                         {178, "4"},
                         {290, "0"},
                         {342, "+2F"},
                         {343, "zz"},
                         {304, "alt"}}),
               [](SectionReader& r) { return read_multileader_style_object(r); });
  EXPECT_EQ(style.name, "Standard");
  // Group 91 of 65541 gives color index 5, and 93 of 256 gives by-layer.
  EXPECT_EQ(style.leader_line_color, Color::index(5));
  EXPECT_EQ(style.leader_line_weight, LineWeight::by_block());
  EXPECT_EQ(style.text_color, Color::by_layer());
  EXPECT_EQ(style.content_type, 2);
  EXPECT_EQ(style.leader_line_type, 2);
  EXPECT_EQ(style.text_left_attachment, 1);
  EXPECT_EQ(style.text_alignment, 2);
  EXPECT_EQ(style.text_right_attachment, 4);
  EXPECT_FALSE(style.enable_landing);
  EXPECT_EQ(style.text_style_handle, Handle{0x2F});
  // The unreadable "zz" leaves the optional empty instead of holding a zero handle.
  EXPECT_FALSE(style.block_content_handle.has_value());
  EXPECT_EQ(style.description, "alt");
  EXPECT_EQ(style.break_gap, 0.125);
}

// Same wrapper pattern as layout_from, for the visual-style reader.
VisualStyle visual_style_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_visual_style_object(r); });
}

TEST(StyleObjects, VisualStyleLayouts) {
  // The properties a default-built style reports are the baseline each layout case compares
  // against.
  const std::vector<VisualStyleProperty> defaults = VisualStyle{}.legacy_properties();

  // The older layout: property groups count only after the first 70.
  const VisualStyle older = visual_style_from({{40, "9"},
                                               {70, "4"},
                                               {41, "2.5"},
                                               {44, "3.9"},
                                               {63, "5"},
                                               {421, "16711680"},
                                               {290, "1"},
                                               {71, "2"},
                                               {90, "6"}});
  EXPECT_EQ(older.style_type, 4);
  // The 40 came before the first 70, so property 0 keeps its default.
  EXPECT_EQ(older.properties[0], defaults[0]);
  EXPECT_EQ(older.properties[1], (VisualStyleProperty{2.5, 1}));
  EXPECT_EQ(older.properties[21], (VisualStyleProperty{std::int32_t{3}, 1}));  // a real truncated
  // 16711680 is 0xFF0000, which splits into red 255, green 0, blue 0.
  EXPECT_EQ(older.properties[2], (VisualStyleProperty{Color::rgb(255, 0, 0), 1}));
  EXPECT_EQ(older.properties[17], (VisualStyleProperty{true, 1}));
  EXPECT_EQ(older.face_lighting_model, 2);
  EXPECT_EQ(older.face_modifiers, 6);
  EXPECT_TRUE(older.appended_properties.empty());

  // The newer layout: a value then its operation; a second 70 opens the property records.
  const VisualStyle newer = visual_style_from({{70, "1"},
                                               {177, "3"},
                                               {70, "2"},
                                               {90, "4"},
                                               {176, "1"},
                                               {176, "2"},
                                               {1, "name"},
                                               {176, "0"},
                                               {71, "7"}});
  // The 177 between the first and second 70 goes to value_177 and adds no property.
  EXPECT_EQ(newer.value_177, 3);
  EXPECT_EQ(newer.properties, defaults);
  EXPECT_EQ(newer.face_modifiers, 0);  // a 90 inside a record is only a value
  EXPECT_EQ(newer.face_lighting_model, 7);
  // The 176 of 2 follows another 176 with no value before it, so it appends nothing. Each other
  // 176 closes the value read just before it.
  EXPECT_EQ(newer.appended_properties,
            (std::vector<VisualStyleProperty>{{std::int32_t{4}, 1}, {std::string("name"), 0}}));

  // Before the records: values and their operations, and the fixed fields they also set.
  const VisualStyle before =
      visual_style_from({{70, "1"}, {177, "3"}, {71, "5"}, {176, "2"}, {44, "1.5"}, {176, "1"}});
  // The 71 both sets the fixed field and becomes the value of the next appended property.
  EXPECT_EQ(before.face_lighting_model, 5);
  EXPECT_EQ(before.appended_properties,
            (std::vector<VisualStyleProperty>{{std::int32_t{5}, 2}, {1.5, 1}}));
}

// Wrapper for the table-style reader, used by the filled and the empty case below.
TableStyle table_style_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_table_style_object(r); });
}

// The 280 before the 3 is the version, and the 280 after it suppresses the title. Of the 62 and 64
// of 300, one gives text color 44 (300 with only its low 8 bits) and the other border color 7. The
// 63 of 257 gives fill index 1 the same way.
TEST(TableStyleObject, BlocksFlagsAndRawPairs) {
  const TableStyle style = table_style_from({{5, "3A"},
                                             {280, "0"},
                                             {3, "Styled"},
                                             {280, "1"},
                                             {71, "2"},
                                             {140, "9"},  // before any block: ignored
                                             {7, "Data"},
                                             {140, "0.1"},
                                             {62, "300"},
                                             {64, "300"},
                                             {284, "0"},
                                             {285, "5"},
                                             {170, "12"},
                                             {274, "-1"},
                                             {7, "Title"},
                                             {140, "0.2"},
                                             {63, "257"},
                                             {423, "255"},
                                             {7, "Header"},
                                             {140, "0.3"},
                                             {62, "-3"},
                                             {7, "Fourth"},
                                             {140, "0.4"},
                                             {1001, "OTHER"},
                                             {1000, "kept"},
                                             {1001, "AcadAnnotative"},
                                             {1000, "AnnotativeData"},
                                             {1002, "{"},
                                             {1070, "1"},
                                             {1070, "1"},
                                             {1002, "}"},
                                             {0, "TABLESTYLE"}});
  EXPECT_EQ(style.handle, Handle{0x3A});
  EXPECT_EQ(style.version, 0);
  EXPECT_TRUE(style.title_suppressed);
  EXPECT_TRUE(style.header_suppressed);  // from bit 2 of the flags
  // Flags 2 plus the suppressed title's bit 1 give 3.
  EXPECT_EQ(style.flags, 3);
  EXPECT_TRUE(style.annotative);
  // The blocks fill rows in the order data (0), title (2), header (1).
  const RowCellStyle& data = style.row_styles[0];
  EXPECT_EQ(data.text_style_name, "Data");
  EXPECT_EQ(data.text_height, 0.1);
  EXPECT_EQ(data.text_color, Color::index(44));
  EXPECT_EQ(data.borders[0].color, Color::index(7));
  EXPECT_FALSE(data.borders[0].visible);
  EXPECT_TRUE(data.borders[1].visible);
  EXPECT_EQ(data.borders[0].line_weight, LineWeight::by_layer());
  EXPECT_EQ(data.alignment, 5);
  EXPECT_EQ(style.row_styles[2].text_height, 0.2);
  EXPECT_EQ(style.row_styles[2].fill_color, Color::index(1));
  // Group 423 sets border 1, and 255 gives blue alone.
  EXPECT_EQ(style.row_styles[2].borders[1].color, Color::rgb(0, 0, 255));
  EXPECT_EQ(style.row_styles[1].text_height, 0.4);  // the fourth 7 started nothing
  EXPECT_EQ(style.row_styles[1].text_color, Color::index(3));
  ASSERT_TRUE(style.raw_pairs.has_value());
  // Every pair but the extended data of the annotative group (its 1001 stays).
  EXPECT_EQ(style.raw_pairs->size(), 26u);
  EXPECT_EQ((*style.raw_pairs)[24], (RawPair{1000, "kept"}));
  EXPECT_EQ(style.raw_pairs->back(), (RawPair{1001, "AcadAnnotative"}));

  // With no pairs the name is "Standard", every row's text color starts by-block, and row 1 keeps
  // a text height of 0.25.
  const TableStyle plain = table_style_from({});
  EXPECT_EQ(plain.name, "Standard");
  EXPECT_EQ(plain.row_styles[0].text_color, Color::by_block());
  EXPECT_EQ(plain.row_styles[1].text_height, 0.25);
  EXPECT_FALSE(plain.header_suppressed);
}

}  // namespace
}  // namespace draftkit::dxf
