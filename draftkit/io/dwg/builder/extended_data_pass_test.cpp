/*
 * Exercises the extended-data phase on small documents. eed_document supplies two known
 * applications and one layer, and line_with_blocks puts raw blocks on a line entity. Each test
 * then runs run_extended_data_pass, extended_data_pass or frozen_layer_handles and checks the
 * entity records, the record map or the viewport fields. The viewport tests build their "MVIEW"
 * group with mview_values, whose fixed values let each field be checked against a known number.
 */
#include "draftkit/io/dwg/builder/extended_data_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/view_entities.h"

namespace draftkit::dwg {
namespace {

using EedBytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kEedApp = 0x300;
constexpr std::uint64_t kEedOtherApp = 0x301;
constexpr std::uint64_t kEedLayer = 0x80;

CadDocument eed_document() {
  CadDocument document = CadDocument::create();
  // The default application ids are cleared so that only the two added here are known.
  document.app_ids.clear();
  AppId app{"APP", Handle(kEedApp), 0};
  AppId other{"OTHER", Handle(kEedOtherApp), 0};
  EXPECT_TRUE(document.app_ids.add(app));
  EXPECT_TRUE(document.app_ids.add(other));
  Layer layer;
  layer.name = "WALLS";
  layer.handle = Handle(kEedLayer);
  EXPECT_TRUE(document.layers.add(layer));
  return document;
}

EntityType line_with_blocks(std::uint64_t handle,
                            const std::vector<std::pair<std::uint64_t, EedBytes>>& blocks) {
  Line line;
  line.common.handle = Handle(handle);
  for (const auto& [app, bytes] : blocks) {
    line.common.extras_mut().xdata.pairs.emplace_back(app, std::string(bytes.begin(), bytes.end()));
  }
  return EntityType(std::move(line));
}

// A leading byte 3, then the handle in eight bytes, most significant first; the tests expect the
// pass to turn it into the layer's name.
EedBytes layer_item(std::uint64_t handle) {
  EedBytes bytes = {3};
  for (int k = 7; k >= 0; --k) bytes.push_back(static_cast<std::uint8_t>(handle >> (8 * k)));
  return bytes;
}

const std::vector<ExtendedDataRecord>& records_of(const CadDocument& document, std::uint64_t handle) {
  return document.entity(Handle(handle))->common().extras().xdata.records;
}

TEST(ExtendedDataPass, WithoutApplicationsNothingIsDecoded) {
  CadDocument document = eed_document();
  // With no applications known, the pass returns at once: the entity gets no record, and the
  // record map keeps its earlier 0x99 entry.
  document.app_ids.clear();
  document.insert_entity(line_with_blocks(0x40, {{kEedApp, {70, 1, 0}}}));
  document.raw_extended_data.insert_or_assign(Handle(kEedLayer), RawExtendedDataList{{kEedApp, {}}});
  document.record_extended_data.insert_or_assign(Handle(0x99), ExtendedData{});
  run_extended_data_pass(document, DwgVersion::AC18);
  EXPECT_TRUE(records_of(document, 0x40).empty());
  EXPECT_EQ(document.record_extended_data.size(), 1u);
  EXPECT_TRUE(document.record_extended_data.contains(Handle(0x99)));
}

TEST(ExtendedDataPass, EntityBlocksDecodeOneByOne) {
  CadDocument document = eed_document();
  // Of these seven blocks only the empty "OTHER" one and the two layer items give records; each
  // block is judged on its own.
  EntityType line = line_with_blocks(
      0x40, {{0x999, {70, 1, 0}},                // no such application
             {kEedApp, {70, 1}},                 // one byte short
             {kEedApp, {1, 0}},                  // code 1
             {kEedApp, {72, 0, 0}},              // code 72
             {kEedOtherApp, {}},                 // empty: a record without values
             {kEedApp, layer_item(kEedLayer)},   // a layer's handle gives its name
             {kEedApp, layer_item(0x12345)}});   // no layer's: empty name
  line.common_mut().extras_mut().xdata.records.push_back({"ALREADY", {}});
  document.insert_entity(std::move(line));
  AppId already{"ALREADY", Handle(0x302), 0};
  // The application is added after insertion but before the run, which is when the lookups are
  // built.
  ASSERT_TRUE(document.app_ids.add(already));
  // A block of an application the entity already has is left alone.
  make_mut(document.entities.back())->common_mut().extras_mut().xdata.pairs.emplace_back(0x302, "");
  // Another holder of the same value keeps the old one.
  const SharedEntity held = document.entities.back();

  run_extended_data_pass(document, DwgVersion::AC18);
  const auto& records = records_of(document, 0x40);
  // Four records: the one from before the pass, then the new ones in block order.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].application_name, "ALREADY");
  EXPECT_EQ(records[1].application_name, "OTHER");
  EXPECT_TRUE(records[1].values.empty());
  EXPECT_EQ(records[2].application_name, "APP");
  EXPECT_EQ(records[2].values.at(0).get_if<XDataValue::LayerName>()->value, "WALLS");
  EXPECT_EQ(records[3].application_name, "APP");
  EXPECT_EQ(records[3].values.at(0).get_if<XDataValue::LayerName>()->value, "");
  // The raw pairs stay after decoding: seven from construction plus the 0x302 one.
  EXPECT_EQ(document.entity(Handle(0x40))->common().extras().xdata.pairs.size(), 8u);
  // make_mut copied the shared value, so `held` keeps only the record it had.
  EXPECT_EQ(held->common().extras().xdata.records.size(), 1u);
}

TEST(ExtendedDataPass, RecordPassSkipsFieldsAndEntities) {
  CadDocument document = eed_document();
  document.insert_entity(line_with_blocks(0x40, {}));
  document.objects.insert_or_assign(Handle(0x50), ObjectType(Box<Field>(Field{})));
  document.objects.insert_or_assign(Handle(0x51), ObjectType(Dictionary{}));
  document.record_extended_data.insert_or_assign(Handle(0x77), ExtendedData{});
  // 0x50 is a Field and 0x40 an entity, so both are skipped; the dictionary at 0x51 and the layer
  // handle are filed. The test expects each filed block {70, 2, 0} to read as the 16-bit integer
  // 2.
  for (std::uint64_t h : {std::uint64_t{0x50}, std::uint64_t{0x51}, std::uint64_t{0x40}, kEedLayer}) {
    document.raw_extended_data.insert_or_assign(Handle(h), RawExtendedDataList{{kEedApp, {70, 2, 0}}});
  }
  // A lone byte 72 decodes to nothing, so 0x52 gets no entry.
  document.raw_extended_data.insert_or_assign(Handle(0x52), RawExtendedDataList{{kEedApp, {72}}});
  run_extended_data_pass(document, DwgVersion::AC24);
  std::vector<Handle> filed;
  for (const auto& [handle, data] : document.record_extended_data) filed.push_back(handle);
  // 0x77 was filed before the run and is gone, because the map is replaced.
  EXPECT_EQ(filed, (std::vector<Handle>{Handle(0x51), Handle(kEedLayer)}));
  EXPECT_EQ(document.record_extended_data.at(Handle(0x51)).records.at(0).values.at(0),
            XDataValue(XDataValue::Integer16{2}));
  EXPECT_EQ(document.raw_extended_data.size(), 5u);
}

// "MVIEW" and its group: "{", 16, target, direction, seven reals, eight shorts, seven reals, a
// short, then the frozen-layer list `frozen` in its own braces, and the closing "}".
std::vector<XDataValue> mview_values(std::int16_t kind, std::int16_t status,
                                     std::vector<XDataValue> frozen) {
  std::vector<XDataValue> v = {XDataValue::String{"MVIEW"}, XDataValue::ControlString{"{"},
                               XDataValue::Integer16{kind},
                               XDataValue::Point{{1.0, 2.0, 3.0}}, XDataValue::Point{{0.0, 0.0, 1.0}}};
  for (double r : {90.0, 50.0, 4.0, 5.0, 35.0, 0.5, 9.5}) v.push_back(XDataValue::Real{r});
  // In order: the status word, circle zoom 500, fast zoom, icon bits 3, snap, grid 0, isometric
  // snap, and isopair 2.
  for (std::int16_t s : {status, std::int16_t(500), std::int16_t(1), std::int16_t(3), std::int16_t(1),
                         std::int16_t(0), std::int16_t(1), std::int16_t(2)}) {
    v.push_back(XDataValue::Integer16{s});
  }
  for (double r : {180.0, 1.0, 2.0, 0.25, 0.5, 10.0, 20.0}) v.push_back(XDataValue::Real{r});
  v.push_back(XDataValue::Integer16{1});
  v.push_back(XDataValue::ControlString{"{"});
  v.insert(v.end(), frozen.begin(), frozen.end());
  v.push_back(XDataValue::ControlString{"}"});
  v.push_back(XDataValue::ControlString{"}"});
  return v;
}

// The preset frozen layer shows whether conversion ran, and the lower-case "acad" name checks that
// the application name is matched without regard to case.
SharedEntity viewport_with(std::vector<XDataValue> values) {
  Viewport viewport;
  viewport.common.handle = Handle(0xA0);
  viewport.frozen_layers = {Handle(0x1)};
  if (!values.empty()) viewport.common.extras_mut().xdata.records.push_back({"acad", std::move(values)});
  return std::make_shared<EntityType>(std::move(viewport));
}

TEST(ExtendedDataPass, LegacyViewportsConvertOnlyAWellFormedGroup) {
  CadDocument document = eed_document();
  // eed_document has no VX data, so these lookups number no viewport and only the conversion acts.
  const ExtendedDataLookups lookups = build_extended_data_lookups(document, DwgVersion::AC12);

  // Status -1 sets every bit. "walls" matches the layer WALLS despite case, while "nowhere"
  // matches nothing and is dropped.
  SharedEntity slot = viewport_with(mview_values(16, -1, {XDataValue::LayerName{"walls"},
                                                          XDataValue::LayerName{"nowhere"}}));
  extended_data_pass(slot, lookups);
  const Viewport& converted = *slot->get_if<Viewport>();
  EXPECT_EQ(converted.view_target, (Vector3{1.0, 2.0, 3.0}));
  EXPECT_DOUBLE_EQ(converted.twist_angle, 90.0 * 0.017453292519943295);
  EXPECT_EQ(converted.view_center, (Vector3{4.0, 5.0, 0.0}));
  EXPECT_DOUBLE_EQ(converted.back_clip, 9.5);
  EXPECT_EQ(converted.circle_zoom, 500);
  EXPECT_TRUE(converted.status.on);
  EXPECT_TRUE(converted.status.non_rectangular_clipping);  // the sign of -1 reaches bit 16
  EXPECT_TRUE(converted.status.fast_zoom);
  EXPECT_TRUE(converted.ucs_icon_shown);
  EXPECT_TRUE(converted.ucs_icon_at_origin);
  EXPECT_FALSE(converted.status.grid);
  EXPECT_FALSE(converted.status.isopair_top);
  EXPECT_TRUE(converted.status.isopair_right);
  EXPECT_TRUE(converted.status.hide_plot);
  EXPECT_EQ(converted.grid_spacing, (Vector3{10.0, 20.0, 0.0}));
  EXPECT_EQ(converted.frozen_layers, (std::vector<Handle>{Handle(kEedLayer)}));

  // A kind of 15 fails the shape check, and a bare "MVIEW" group has fewer than 30 values; both
  // leave the viewport as it was built.
  const std::vector<std::vector<XDataValue>> unchanged = {
      mview_values(15, 0, {}),
      {XDataValue::String{"MVIEW"}, XDataValue::ControlString{"{"}, XDataValue::Integer16{16},
       XDataValue::ControlString{"}"}},
  };
  for (const auto& values : unchanged) {
    SharedEntity kept = viewport_with(values);
    extended_data_pass(kept, lookups);
    // An unchanged view height of 210 and the preset frozen layer show that nothing was written.
    EXPECT_EQ(kept->get_if<Viewport>()->view_height, 210.0);
    EXPECT_EQ(kept->get_if<Viewport>()->frozen_layers, (std::vector<Handle>{Handle(0x1)}));
  }
  // The smallest group that converts has 30 values and an empty frozen-layer list.
  SharedEntity smallest = viewport_with(mview_values(16, 0, {}));
  extended_data_pass(smallest, lookups);
  EXPECT_EQ(smallest->get_if<Viewport>()->view_height, 50.0);
  EXPECT_TRUE(smallest->get_if<Viewport>()->frozen_layers.empty());
}

TEST(ExtendedDataPass, LegacyViewportsAreNumberedFromTheVxTable) {
  for (DwgVersion family : {DwgVersion::AC12, DwgVersion::AC15}) {
    CadDocument document = eed_document();
    // The record at 0x90 names viewport 0xA0 and is on. 0x91 has no record but still takes
    // position 0, so the viewport's id becomes 1.
    VxTableRecord vx{"VX", Handle(0x90), Handle(0xA0), true};
    document.vx_table.insert_or_replace(vx);
    document.vx_control_handles = {Handle(0x91), Handle(0x90)};
    Viewport viewport;
    viewport.common.handle = Handle(0xA0);
    document.insert_entity(EntityType(std::move(viewport)));
    run_extended_data_pass(document, family);
    const Viewport* numbered = document.entity(Handle(0xA0))->get_if<Viewport>();
    const bool legacy = family == DwgVersion::AC12;
    EXPECT_EQ(numbered->viewport_id, legacy ? 1 : 0);
    EXPECT_EQ(numbered->status.on, legacy);
  }
}

TEST(ExtendedDataPass, FrozenLayerNamesIgnoreCaseAndStopAtTheBrace) {
  LayerNameTable layers;
  // "Walls" at 0x81 is inserted before "WALLS" at 0x80, and the expected 0x81 shows that the first
  // match in table order wins.
  layers.insert_or_assign(0x10, "0");
  layers.insert_or_assign(0x81, "Walls");
  layers.insert_or_assign(0x80, "WALLS");
  // The real is skipped, "none" matches nothing, and the "0" after the "}" is never read.
  const std::vector<XDataValue> values = {XDataValue::LayerName{"walls"}, XDataValue::Real{1.0},
                                          XDataValue::LayerName{"none"}, XDataValue::ControlString{"}"},
                                          XDataValue::LayerName{"0"}};
  EXPECT_EQ(frozen_layer_handles(values, layers), (std::vector<Handle>{Handle(0x81)}));
}

}  // namespace
}  // namespace draftkit::dwg
