/*
 * Tests the three property shapes of a visual style and the rebuild of its full list from a
 * round-trip record. The value helpers pick each variant alternative by position, so an integer
 * literal cannot land in the wrong one. The restore tests feed record entries as key texts, each
 * followed by its value, and check which keys change the 58-entry result. A small object map then
 * runs the document-level pass, which walks handles in order and finds objects through a lookup
 * callback.
 */
#include "draftkit/objects/visual_style.h"

#include <gtest/gtest.h>

#include "draftkit/objects/object_type.h"

namespace draftkit {
namespace {

// The positions follow the order given at the alias: 0 Int16, 1 Int32, 2 Double, 3 Bool, 4 Color,
// 5 String.
VisualStyleValue i16(std::int16_t v) {
  return VisualStyleValue{std::in_place_index<0>, v};
}
VisualStyleValue i32(std::int32_t v) {
  return VisualStyleValue{std::in_place_index<1>, v};
}
VisualStyleValue real(double v) {
  return VisualStyleValue{std::in_place_index<2>, v};
}
VisualStyleValue boolean(bool v) {
  return VisualStyleValue{std::in_place_index<3>, v};
}
VisualStyleValue color(Color c) {
  return VisualStyleValue{std::in_place_index<4>, c};
}
VisualStyleValue text(std::string s) {
  return VisualStyleValue{std::in_place_index<5>, std::move(s)};
}

TEST(VisualStyle, NewRecordDefaults) {
  const VisualStyle style;
  EXPECT_EQ(style.value_177, 2);
  EXPECT_TRUE(style.properties.empty());
  EXPECT_FALSE(style.internal_flag);
  EXPECT_FALSE(style.xdictionary.has_value());
}

// With an empty list each shape falls back to its defaults, but fixed fields still take their core
// slots: face_lighting_model goes to core 0 and edge_style to core 8.
TEST(VisualStyle, EmptyListGivesDefaultsWithTheFieldEntries) {
  VisualStyle style;
  style.face_lighting_model = -2;
  style.edge_style = 77;
  const auto core = style.core_properties();
  ASSERT_EQ(core.size(), 28u);
  EXPECT_EQ(core[0].value, i32(-2));
  EXPECT_EQ(core[8].value, i32(77));
  EXPECT_EQ(core[4].value, real(0.6));
  EXPECT_EQ(core[6].value, color(Color::index(7)));
  EXPECT_EQ(core[10].value, color(Color::by_block()));
  EXPECT_EQ(core[18].value, i32(6));
  EXPECT_EQ(core[24].value, boolean(false));
  for (const auto& p : core) EXPECT_EQ(p.operation, 1);

  const auto legacy = style.legacy_properties();
  ASSERT_EQ(legacy.size(), 24u);
  // The sign of the first two legacy entries follows face_modifiers: at 0 they read -0.6 and
  // -30.0, and setting it to 3 below makes them 0.6 and 30.0.
  EXPECT_EQ(legacy[0].value, real(-0.6));
  EXPECT_EQ(legacy[1].value, real(-30.0));
  EXPECT_EQ(legacy[18].value, i16(0));
  EXPECT_EQ(legacy[23].value, real(0.0));
  EXPECT_EQ(legacy[19].value, i32(1));  // from core 12
  EXPECT_EQ(legacy[22].value, i32(0));  // from core 27

  style.face_modifiers = 3;
  const auto positive = style.legacy_properties();
  EXPECT_EQ(positive[0].value, real(0.6));
  EXPECT_EQ(positive[1].value, real(30.0));

  const auto ext = style.extended_properties();
  ASSERT_EQ(ext.size(), 30u);
  EXPECT_EQ(ext[1].value, boolean(true));
  EXPECT_EQ(ext[13].value, color(Color::rgb(0, 0, 0)));
  EXPECT_EQ(ext[16].value, color(Color::rgb(0, 0, 255)));
  // Extended entries 23 and 24 default to operation 0, unlike the core entries, which are all 1.
  EXPECT_EQ(ext[23].operation, 0);
  EXPECT_EQ(ext[24].operation, 0);
  EXPECT_EQ(ext[26].value, text("strokes_ogs.tif"));
}

// A 24-entry list is read as the legacy shape and mapped onto core slots: legacy 0 goes to core 4
// with its sign dropped (-0.6 becomes 0.6), legacy 5 goes to core 11 with 2.7 truncated to Int32 2
// and its operation 0 kept, and 2, 3, 17, 13, 21, 20 go to 6, 9, 24, 20, 26, 25.
TEST(VisualStyle, LegacyListConvertsOntoTheCoreShape) {
  VisualStyle style;
  style.properties = VisualStyle{}.legacy_properties();
  style.properties[0] = {real(-0.6), 1};
  style.properties[5] = {real(2.7), 0};
  style.properties[2] = {i32(5), 1};   // core default is a colour: taken over as is
  style.properties[3] = {i32(9), 1};   // core default is a colour: taken over as is
  style.properties[17] = {i16(4), 1};  // core 24 is a boolean
  style.properties[13] = {color(Color::index(3)), 1};
  style.properties[21] = {real(-1e20), 1};  // core 26 is a double, kept as is
  // 1e20 is beyond INT32_MAX (2147483647), so the conversion to Int32 clamps at the top instead of
  // wrapping.
  style.properties[20] = {real(1e20), 1};   // core 25 is Int32: saturates
  const auto core = style.core_properties();
  EXPECT_EQ(core[4].value, real(0.6));
  EXPECT_EQ(core[11].value, i32(2));
  EXPECT_EQ(core[11].operation, 0);
  EXPECT_EQ(core[6].value, i32(5));
  EXPECT_EQ(core[9].value, i32(9));
  EXPECT_EQ(core[24].value, boolean(true));
  EXPECT_EQ(core[20].value, color(Color::index(3)));
  EXPECT_EQ(core[26].value, real(-1e20));
  EXPECT_EQ(core[25].value, i32(INT32_MAX));
  // A 24-entry list is its own legacy shape.
  EXPECT_EQ(style.legacy_properties(), style.properties);
}

// In a 58-entry list, core slots take the stored entries unless a fixed field owns the value: core
// 2 gets face_color_mode 4 but keeps the stored operation 0, and stored 28..57 become the extended
// part.
TEST(VisualStyle, FullListSplitsIntoItsParts) {
  VisualStyle style;
  style.face_color_mode = 4;
  for (int i = 0; i < 58; ++i) style.properties.push_back({i32(1000 + i), 0});
  const auto core = style.core_properties();
  EXPECT_EQ(core[2].value, i32(4));  // from the field
  EXPECT_EQ(core[2].operation, 0);   // operation as stored
  EXPECT_EQ(core[5].value, i32(1005));
  const auto ext = style.extended_properties();
  ASSERT_EQ(ext.size(), 30u);
  EXPECT_EQ(ext[0].value, i32(1028));
  EXPECT_EQ(ext[29].value, i32(1057));
  const auto legacy = style.legacy_properties();
  // Legacy is derived from the core shape when the list is not 24 long, so legacy 2 reads core 6,
  // which is stored 1006.
  EXPECT_EQ(legacy[2].value, i32(1006));  // legacy 2 from core 6
}

// A 10-entry list fills core 0..9, and core 0 still takes face_lighting_model (0). Core 10 onward
// and the whole extended part use defaults, for example 50 at extended 9.
TEST(VisualStyle, ShortListFillsTheFirstEntries) {
  VisualStyle style;
  for (int i = 0; i < 10; ++i) style.properties.push_back({i32(500 + i), 1});
  const auto core = style.core_properties();
  EXPECT_EQ(core[0].value, i32(0));  // field wins
  EXPECT_EQ(core[9].value, i32(509));
  EXPECT_EQ(core[10].value, color(Color::by_block()));
  EXPECT_EQ(style.extended_properties()[9].value, i32(50));
}

// Keeps the values in their given order; the restore pairs each key text with the entry after it.
std::vector<XRecordEntry> record(std::vector<XRecordValue> values) {
  std::vector<XRecordEntry> entries;
  for (auto& v : values) entries.push_back({std::move(v), 1});
  return entries;
}

// XRecordValue positions used here: 0 text, 1 double, 2 Int16, 3 Int32.
XRecordValue t(const char* s) {
  return XRecordValue{std::in_place_index<0>, std::string(s)};
}
XRecordValue x16(std::int16_t v) {
  return XRecordValue{std::in_place_index<2>, v};
}
XRecordValue x32(std::int32_t v) {
  return XRecordValue{std::in_place_index<3>, v};
}
XRecordValue xreal(double v) {
  return XRecordValue{std::in_place_index<1>, v};
}

// A style whose stored list is exactly the 24-entry legacy shape, the form the restore expands.
VisualStyle legacy_style() {
  VisualStyle style;
  style.properties = style.legacy_properties();
  return style;
}

// Full entry 44 is built from an index key and an RGB key. 16711680 is 0xFF0000, giving rgb(255,
// 0, 0). An RGB of -1 has its high bits set, so index 5 is used instead. Index 256 means by layer,
// and with no index the colour is also by layer.
TEST(VisualStyleRoundtrip, ColourKeys) {
  struct Case {
    const char* what;
    std::vector<XRecordValue> values;
    Color expected;
  };
  const std::vector<Case> cases{
      {"index then rgb",
       {t("RTVSPost2010Prop44ColorIndex"), x16(5), t("RTVSPost2010Prop44ColorRGB"), x32(16711680)},
       Color::rgb(255, 0, 0)},
      {"high bits select the index",
       {t("RTVSPost2010Prop44ColorIndex"), x16(5), t("RTVSPost2010Prop44ColorRGB"), x32(-1)},
       Color::index(5)},
      {"index 256 is by layer",
       {t("RTVSPost2010Prop44ColorIndex"), x16(256), t("RTVSPost2010Prop44ColorRGB"),
        x32(16711680)},
       Color::by_layer()},
      {"no index", {t("RTVSPost2010Prop44ColorRGB"), x32(16711680)}, Color::by_layer()},
  };
  for (const Case& c : cases) {
    const auto restored = visual_style_roundtrip_properties(legacy_style(), record(c.values));
    ASSERT_TRUE(restored.has_value()) << c.what;
    ASSERT_EQ(restored->size(), 58u);
    EXPECT_EQ((*restored)[44].value, color(c.expected)) << c.what;
  }
  // An index alone stores nothing.
  EXPECT_FALSE(visual_style_roundtrip_properties(
      legacy_style(), record({t("RTVSPost2010Prop44ColorIndex"), x16(5)})));
}

// RTVSPropertyOp<n> sets the operation at n. The Post2010 Op form accepts a leading plus. Prop<n>
// converts the value to the type at slot n: 12.9 is truncated to Int32 12, Int32 2 becomes true,
// Int16 3 becomes 3.0, and text stays text.
TEST(VisualStyleRoundtrip, OperationAndValueKeys) {
  const auto op =
      visual_style_roundtrip_properties(legacy_style(), record({t("RTVSPropertyOp12"), x16(0)}));
  ASSERT_TRUE(op.has_value());
  EXPECT_EQ((*op)[12].operation, 0);
  // Only the named slot changes; its neighbour keeps operation 1.
  EXPECT_EQ((*op)[11].operation, 1);

  const auto post = visual_style_roundtrip_properties(legacy_style(),
                                                      record({t("RTVSPost2010PropOp+30"), x16(7)}));
  ASSERT_TRUE(post.has_value());
  EXPECT_EQ((*post)[30].operation, 7);

  const auto values = visual_style_roundtrip_properties(
      legacy_style(),
      record({t("RTVSPost2010Prop37"), xreal(12.9), t("RTVSPost2010Prop28"), x32(2),
              t("RTVSPost2010Prop39"), x16(3), t("RTVSPost2010Prop54"), t("pencil.tif")}));
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ((*values)[37].value, i32(12));
  EXPECT_EQ((*values)[28].value, boolean(true));
  EXPECT_EQ((*values)[39].value, real(3.0));
  EXPECT_EQ((*values)[54].value, text("pencil.tif"));

  // Each record here stores nothing, so the result is empty rather than an unchanged list: a wrong
  // operation type, index 58 past the last slot 57, a sign with no digits, a negative or
  // overflowing number, no digits, colour slot 6, trailing text after the digits, a text for a
  // numeric slot, a key with no value after it, and no entries at all.
  const std::vector<std::vector<XRecordValue>> no_change{
      {t("RTVSPropertyOp12"), x32(0)},    // operation must be a 16-bit integer
      {t("RTVSPost2010Prop58"), x32(1)},  // index out of range
      {t("RTVSPropertyOp+"), x16(0)},
      {t("RTVSPropertyOp-3"), x16(0)},
      {t("RTVSPropertyOp99999999999999999999"), x16(0)},
      {t("RTVSPost2010Prop"), x32(1)},   // no digits
      {t("RTVSPost2010Prop6"), x32(1)},  // colour entries are not set by value
      {t("RTVSPost2010Prop37Other"), x32(1)},
      {t("RTVSPost2010Prop37"), t("text")},  // mismatched value
      {x32(1), t("RTVSPropertyOp12")},       // a key as the last entry has no value
      {},
  };
  for (const auto& values_case : no_change) {
    EXPECT_FALSE(
        visual_style_roundtrip_properties(legacy_style(), record(values_case)).has_value());
  }
}

// A small object map for the document-level pass.
struct Objects {
  // order gives the visiting sequence; items is searched linearly by handle.
  std::vector<Handle> order;
  std::vector<std::pair<Handle, ObjectType>> items;
  void add(Handle h, ObjectType object) {
    order.push_back(h);
    items.emplace_back(h, std::move(object));
  }
  // Returns nullptr for an unknown handle; the pointer is only good until items grows.
  ObjectType* find(Handle h) {
    for (auto& [key, object] : items) {
      if (key == h) return &object;
    }
    return nullptr;
  }
  // The pass gets the handle order and a lookup callback, and changes the matching styles in
  // place.
  void restore() {
    restore_visual_style_roundtrip(order, [this](Handle h) { return find(h); });
  }
};

// Builds style 0x10, whose extension dictionary 0x11 maps "OTHER" to 0x13 (never added) and the
// given key to record 0x12, which sets operation 3 to 0. At 24 entries the list is replaced by the
// legacy shape; other counts keep zero Int32 entries.
Objects styled_document(std::size_t property_count, const char* key) {
  Objects objects;
  VisualStyle style;
  style.handle = Handle{0x10};
  style.xdictionary = Handle{0x11};
  style.properties.resize(property_count, {i32(0), 1});
  if (property_count == 24) style.properties = style.legacy_properties();
  objects.add(Handle{0x10}, style);
  Dictionary dictionary;
  dictionary.handle = Handle{0x11};
  dictionary.entries = {{"OTHER", Handle{0x13}}, {key, Handle{0x12}}};
  objects.add(Handle{0x11}, dictionary);
  XRecord xrecord;
  xrecord.handle = Handle{0x12};
  xrecord.entries = record({t("RTVSPropertyOp3"), x16(0)});
  objects.add(Handle{0x12}, xrecord);
  return objects;
}

// Only a 24-entry style with the exact-case key is expanded to 58. A second run leaves it at 58,
// because the style is no longer in legacy form.
TEST(VisualStyleRoundtrip, DocumentPassRestoresOnlyOldFormStyles) {
  Objects restored = styled_document(24, "ACAD_XREC_ROUNDTRIP");
  restored.restore();
  const auto& style = (*object_as<VisualStyle>(*restored.find(Handle{0x10})));
  ASSERT_EQ(style.properties.size(), 58u);
  EXPECT_EQ(style.properties[3].operation, 0);
  restored.restore();  // a second run finds nothing to do
  EXPECT_EQ((*object_as<VisualStyle>(*restored.find(Handle{0x10}))).properties.size(), 58u);

  // 28- and 58-entry lists are left alone, the key match is case-sensitive, and any other key is
  // ignored.
  for (auto [count, key] : {std::pair<std::size_t, const char*>{28, "ACAD_XREC_ROUNDTRIP"},
                            {58, "ACAD_XREC_ROUNDTRIP"},
                            {24, "acad_xrec_roundtrip"},
                            {24, "SOMETHING_ELSE"}}) {
    Objects objects = styled_document(count, key);
    objects.restore();
    EXPECT_EQ((*object_as<VisualStyle>(*objects.find(Handle{0x10}))).properties.size(), count)
        << key;
  }

  // The entry must name an extension record.
  Objects wrong_kind = styled_document(24, "ACAD_XREC_ROUNDTRIP");
  *wrong_kind.find(Handle{0x12}) = Placeholder{};
  wrong_kind.restore();
  EXPECT_EQ((*object_as<VisualStyle>(*wrong_kind.find(Handle{0x10}))).properties.size(), 24u);
}

}  // namespace
}  // namespace draftkit
