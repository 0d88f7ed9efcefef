/*
 * Tests for turning drawing entities into JSON report objects, for assembling the report, and for
 * the low-level object text writer. A Scene keeps blocks and entities in maps and gives a
 * ReportContext lookups into them. Each test builds geometry in code, calls convert_entity with a
 * transform and a string sink, and parses the comma-joined objects back as one JSON array. The
 * context keeps state from call to call (id counter, used layers, skipped-kind tallies, shared
 * block definitions), and the tests read it afterwards. The ReportObjectText tests compare the
 * hand-written text byte for byte with nlohmann::json's dump of the same tree.
 */
#include "tarvik-drawscan/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/tables/unicode_case.h"
#include "tarvik-drawscan/report.h"

namespace drawscan {
namespace {

using draftkit::EntityType;
using draftkit::Handle;
using draftkit::Vector3;
using nlohmann::json;

constexpr double kPi = std::numbers::pi;

// Blocks and entities built in code; block names are matched case-folded like the table.
struct Scene {
  // Keyed by the upper-cased name, so a lookup with any spelling finds the same record; the record
  // itself keeps the spelling it was given.
  std::map<std::string, draftkit::BlockRecord> blocks;
  std::map<std::uint64_t, EntityType> entities;
  // Each add takes this value and increments it, so handles start at 0x100 and never repeat within
  // one scene.
  std::uint64_t next = 0x100;

  // The handle is stamped on the entity before it moves into the map, so the stored entity and the
  // returned handle agree.
  Handle add(EntityType entity) {
    const Handle handle{next++};
    entity.set_handle(handle);
    entities.emplace(handle.value, std::move(entity));
    return handle;
  }
  // Content entities go into the shared entity map first, and the record holds only their handles,
  // as a drawing's block record does.
  void block(const std::string& name, std::vector<EntityType> content, Vector3 base = {}) {
    draftkit::BlockRecord record;
    record.name = name;
    record.base_point = base;
    for (auto& e : content) record.entities.push_back(add(std::move(e)));
    blocks[draftkit::unicode_upper(name)] = record;
  }
  // The lambdas capture this, so the Scene must outlive the context and must not be copied or
  // moved while the context is in use. std::map nodes stay put, so the returned pointers survive
  // later additions.
  ReportContext context() {
    return ReportContext(DrawingLookup{
        [this](std::string_view name) -> const draftkit::BlockRecord* {
          auto it = blocks.find(draftkit::unicode_upper(name));
          // A null result is what the conversion treats as a missing block, tallied under
          // "block(missing)" in the tests below.
          return it == blocks.end() ? nullptr : &it->second;
        },
        [this](Handle h) -> const EntityType* {
          auto it = entities.find(h.value);
          return it == entities.end() ? nullptr : &it->second;
        }});
  }
};

// The objects written, read back.
json parsed(const std::string& objects) { return json::parse("[" + objects + "]"); }

// A fresh output string per call means the result holds only this entity's objects, while the
// context's counters and tables carry over between calls.
json convert(ReportContext& context, const EntityType& entity,
             const Affine2D& m = Affine2D::identity()) {
  std::string out;
  convert_entity(context, entity, m, 0, out);
  return parsed(out);
}

json shared_block(const ReportContext& context, const std::string& name) {
  // A definition's entities are stored as comma-joined text of the same form; at() throws if the
  // name was never shared.
  return {{"entities", parsed(context.shared_blocks.at(name).entities)}};
}

draftkit::Circle circle_at(double x, double y, double r) {
  draftkit::Circle c;
  c.center = {x, y, 0};
  c.radius = r;
  return c;
}

TEST(Convert, CommonPropertiesAndIds) {
  Scene scene;
  auto context = scene.context();
  draftkit::Line line;
  line.common.handle = Handle{0x2F};
  line.common.layer = "Walls";
  line.common.color = draftkit::Color::index(7);
  line.common.line_type = "ByLayer";
  line.common.line_type_scale = 1.0000000005;
  line.common.line_weight = draftkit::LineWeight::from_number(25);
  line.end = {1, 2, 3};
  // Points write nothing and leave the counter at zero (see SkippedAndSilentKinds), so the counter
  // is set by hand next.
  for (int i = 0; i < 4; ++i) convert(context, EntityType(draftkit::Point{}));
  context.id_counter = 4;
  // With the counter at 4 the id is "2F-5", so the counter is incremented before use and follows
  // the hex handle. "ByLayer" and a scale within 1e-9 of 1 are left out, index 7 gives #ffffff,
  // weight 25 gives 0.25, and z is dropped.
  const json out = convert(context, EntityType(line));
  EXPECT_EQ(out.dump(),
            R"([{"color":"#ffffff","id":"2F-5","layer":"Walls","lineweight":0.25,)"
            R"("points":[{"x":0.0,"y":0.0},{"x":1.0,"y":2.0}],"type":"line"}])");
  EXPECT_TRUE(context.used_layers.contains("Walls"));

  // A by-block colour adds colorMode, and "BYBLOCK" is kept as the linetype, unlike "ByLayer"
  // above.
  line.common.color = draftkit::Color::by_block();
  line.common.line_type = "BYBLOCK";
  line.common.line_type_scale = 1.5;
  const json second = convert(context, EntityType(line))[0];
  EXPECT_EQ(second["colorMode"], "byblock");
  EXPECT_EQ(second["linetype"], "BYBLOCK");
  EXPECT_EQ(second["linetypeScale"], 1.5);
  line.common.color = draftkit::Color::rgb(1, 2, 255);
  // Each RGB channel becomes two lowercase hex digits: 1, 2, 255 gives #0102ff.
  EXPECT_EQ(convert(context, EntityType(line))[0]["color"], "#0102ff");
}

TEST(Convert, CirclesAndArcs) {
  Scene scene;
  auto context = scene.context();
  const json plain = convert(context, EntityType(circle_at(3, 4, 2)))[0];
  EXPECT_EQ(plain["type"], "circle");
  EXPECT_EQ(plain["center"].dump(), R"({"x":3.0,"y":4.0})");

  auto mirrored = circle_at(3, 4, 2);
  // A flipped extrusion normal mirrors across the y axis: centre (3,4) is written as (-3,4).
  mirrored.normal = {0, 0, -1};
  EXPECT_EQ(convert(context, EntityType(mirrored))[0]["center"].dump(), R"({"x":-3.0,"y":4.0})");

  // Scaling x by 2 and y by 3 cannot keep a circle, so it is written as a closed polyline: 48
  // segments for a full turn plus the repeated first point make 49.
  const json scaled = convert(context, EntityType(circle_at(0, 0, 1)), Affine2D{{2, 0, 0, 3, 0, 0}})[0];
  EXPECT_EQ(scaled["type"], "polyline");
  EXPECT_EQ(scaled["points"].size(), 49u);
  EXPECT_EQ(scaled["points"].front(), scaled["points"].back());
  EXPECT_EQ(scaled["closed"], true);

  // Angles go in as radians and come out as degrees, with end above start. Equal angles mean a
  // full 0..360. 350° to 10° wraps to 350..370. Mirrored 0..90° maps each angle a to 180−a and
  // swaps the ends, giving 90..180.
  const struct {
    double start, end;
    bool mirror;
    double out_start, out_end;
  } arcs[] = {{0, 0, false, 0, 360},
              {350 * kPi / 180, 10 * kPi / 180, false, 350, 370},
              {0, kPi / 2, true, 90, 180}};
  for (const auto& c : arcs) {
    draftkit::Arc arc;
    arc.center = {1, 1, 0};
    arc.start_angle = c.start;
    arc.end_angle = c.end;
    if (c.mirror) arc.normal = {0, 0, -1};
    const json object = convert(context, EntityType(arc))[0];
    EXPECT_NEAR(object["startAngle"].get<double>(), c.out_start, 1e-9);
    EXPECT_NEAR(object["endAngle"].get<double>(), c.out_end, 1e-9);
    EXPECT_EQ(object["center"]["x"], c.mirror ? -1.0 : 1.0);
  }
}

TEST(Convert, PolylinesAndCurves) {
  Scene scene;
  auto context = scene.context();
  draftkit::LwPolyline lw;
  lw.vertices = {{{0, 0}, 1.0}};
  // One vertex is not a polyline, so nothing is written.
  EXPECT_TRUE(convert(context, EntityType(lw)).empty());
  lw.vertices.push_back({{2, 0}, 0.0});
  lw.constant_width = 0.5;
  // The first vertex's bulge of 1 is a half circle, 24 segments plus the end vertex give 25
  // points, and the width scales with the transform: 0.5 × 2 = 1.0.
  const json half = convert(context, EntityType(lw), Affine2D{{2, 0, 0, 2, 0, 0}})[0];
  EXPECT_EQ(half["points"].size(), 25u);
  EXPECT_EQ(half["constantWidth"], 1.0);

  draftkit::Ellipse ellipse;
  ellipse.start_parameter = 0;
  ellipse.end_parameter = 2 * kPi;
  // A sweep of a full 2π parameter range is written closed; half of it is open.
  EXPECT_EQ(convert(context, EntityType(ellipse))[0]["closed"], true);
  ellipse.end_parameter = kPi;
  EXPECT_EQ(convert(context, EntityType(ellipse))[0]["closed"], false);

  draftkit::Spline spline;
  spline.degree = 3;
  spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  spline.control_points = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  // A clamped cubic with four control points is sampled to 33 points.
  EXPECT_EQ(convert(context, EntityType(spline))[0]["points"].size(), 33u);

  draftkit::Leader leader;
  leader.vertices = {{0, 0, 0}};
  // A leader needs at least two vertices; one writes nothing.
  EXPECT_TRUE(convert(context, EntityType(leader)).empty());
}

TEST(Convert, SkippedAndSilentKinds) {
  Scene scene;
  auto context = scene.context();
  std::string out;
  // MultiLeader (twice), Table, Ray, Solid3D and UnknownEntity are tallied by kind. Point,
  // Viewport and AttributeDefinition write nothing and are not tallied.
  for (const EntityType& e :
       {EntityType(draftkit::MultiLeader{}), EntityType(draftkit::MultiLeader{}),
        EntityType(draftkit::Table{}), EntityType(draftkit::Ray{}), EntityType(draftkit::Point{}),
        EntityType(draftkit::Viewport{}), EntityType(draftkit::AttributeDefinition{}),
        EntityType(draftkit::Solid3D{}), EntityType(draftkit::UnknownEntity{})}) {
    convert_entity(context, e, Affine2D::identity(), 0, out);
  }
  draftkit::XLine hidden;
  hidden.common.invisible = true;
  // The invisible XLine is neither written nor tallied: "ray/xline" stays at 1, from the Ray
  // alone.
  convert_entity(context, EntityType(hidden), Affine2D::identity(), 0, out);
  EXPECT_TRUE(out.empty());
  const std::map<std::string, std::uint64_t> expected = {
      {"3d", 1}, {"multileader", 2}, {"other", 1}, {"ray/xline", 1}, {"table", 1}};
  EXPECT_EQ(context.skipped, expected);
  // Nothing written means no ids were used up.
  EXPECT_EQ(context.id_counter, 0u);
}

TEST(Convert, TextsAndAttributes) {
  Scene scene;
  auto context = scene.context();
  draftkit::Text text;
  // The "%%c" sequence comes out as U+2300, and the leading U+00D8 passes through unchanged.
  text.value = "\u00D8%%c50";
  text.height = 2;
  text.horizontal_alignment = 1;
  text.vertical_alignment = 3;
  text.alignment_point = Vector3{5, 5, 0};
  // Horizontal alignment 1 reads as "center". With vertical alignment 3 the alignment point is
  // used and moved down by the height: y = 5 − 2 = 3.
  const json centred = convert(context, EntityType(text))[0];
  EXPECT_EQ(centred["text"], "\u00D8\u230050");
  EXPECT_EQ(centred["align"], "center");
  EXPECT_EQ(centred["position"].dump(), R"({"x":5.0,"y":3.0})");

  text = {};
  text.value = "x";
  text.insertion_point = {3, 1, 0};
  text.normal = {0, 0, -1};
  // A zero width factor is written as 1.0, and the flipped normal mirrors (3,1) to (-3,1).
  text.width_factor = 0;
  const json mirrored = convert(context, EntityType(text))[0];
  EXPECT_EQ(mirrored["position"].dump(), R"({"x":-3.0,"y":1.0})");
  EXPECT_EQ(mirrored["widthFactor"], 1.0);
  text.value = "   ";
  // Text that is only spaces writes nothing.
  EXPECT_TRUE(convert(context, EntityType(text)).empty());

  draftkit::MText mtext;
  mtext.value = "Line1\\PLine2";
  mtext.height = 2.5;
  mtext.insertion_point = {0, 10, 0};
  // The "\P" break splits the text into one object per line. The first line sits one height below
  // the insertion point (10 − 2.5 = 7.5). The next is 4.1667 lower (5/3 of the height), rounded to
  // four decimals as 3.3333.
  const json lines = convert(context, EntityType(mtext));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["position"].dump(), R"({"x":0.0,"y":7.5})");
  EXPECT_EQ(lines[1]["position"].dump(), R"({"x":0.0,"y":3.3333})");
  mtext.value = "one";
  mtext.attachment_point = 9;
  // Attachment 9 aligns right and, with a single line, leaves y at the insertion point's 10.
  const json right = convert(context, EntityType(mtext))[0];
  EXPECT_EQ(right["align"], "right");
  EXPECT_EQ(right["position"].dump(), R"({"x":0.0,"y":10.0})");
}

TEST(Convert, HatchesAndSolids) {
  Scene scene;
  auto context = scene.context();
  using Edge = draftkit::BoundaryEdge;
  // Four line edges, each ending where the next begins, with the last returning to the first
  // corner.
  const auto square = [](double lo, double hi) {
    draftkit::BoundaryPath path;
    const draftkit::Vector2 c[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int i = 0; i < 4; ++i) path.edges.push_back({Edge::Line{c[i], c[(i + 1) % 4]}});
    return path;
  };
  draftkit::Hatch hatch;
  hatch.boundary_paths = {square(2, 3), square(0, 10)};
  // The larger square (0..10) becomes the outline in "points", and the smaller goes into "loops".
  // A solid fill is written with spacing 100.0 and an integer angle 0.
  const json solid = convert(context, EntityType(hatch))[0];
  EXPECT_EQ(solid["points"][1].dump(), R"({"x":10.0,"y":0.0})");
  ASSERT_EQ(solid["loops"].size(), 1u);
  EXPECT_EQ(solid["spacing"].dump(), "100.0");
  EXPECT_EQ(solid["angle"].dump(), "0");
  EXPECT_EQ(solid["points"].size(), 5u);  // first and last are not merged

  hatch.is_solid = false;
  // A pattern line holds an angle, a base point, an offset and dashes. Under a ×2 transform the
  // spacing is the offset length 3.2 × 2 = 6.4, the angle π/4 becomes 45 degrees, and each dash
  // doubles.
  hatch.pattern_lines = {{kPi / 4, {0, 0}, {0, 3.2}, {1.0, -0.5}}};
  const json pattern = convert(context, EntityType(hatch), Affine2D{{2, 0, 0, 2, 0, 0}})[0];
  EXPECT_DOUBLE_EQ(pattern["spacing"].get<double>(), 6.4);
  EXPECT_DOUBLE_EQ(pattern["angle"].get<double>(), 45.0);
  EXPECT_EQ(pattern["patternLines"][0]["dashes"].dump(), "[2.0,-1.0]");

  draftkit::Hatch arc_hatch;
  draftkit::BoundaryPath circle;
  circle.edges.push_back({Edge::CircularArc{{0, 0}, 1, 0, 2 * kPi, true}});
  arc_hatch.boundary_paths = {circle};
  // A full-turn arc edge tessellates like a circle: 48 segments plus the closing point.
  EXPECT_EQ(convert(context, EntityType(arc_hatch))[0]["points"].size(), 49u);

  draftkit::Solid quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  // The corners are given in zigzag order (third at (0,1), fourth at (1,1)), and the written
  // outline swaps the last two so that it walks around the quad.
  EXPECT_EQ(convert(context, EntityType(quad))[0]["points"].dump(),
            R"([{"x":0.0,"y":0.0},{"x":1.0,"y":0.0},{"x":1.0,"y":1.0},{"x":0.0,"y":1.0}])");
  draftkit::Solid point_solid({1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0});
  // All four corners on one spot writes nothing.
  EXPECT_TRUE(convert(context, EntityType(point_solid)).empty());
}

// Rotation is in radians: π/2 is reported below as 90 degrees.
draftkit::Insert insert_of(const std::string& name, double sx, double sy, double rotation = 0) {
  draftkit::Insert insert;
  insert.block_name = name;
  insert.x_scale = sx;
  insert.y_scale = sy;
  insert.rotation = rotation;
  return insert;
}

TEST(Convert, SharedAndExpandedBlocks) {
  Scene scene;
  // Registered as "DOOR" but inserted as "Door"; the case-folded lookup joins them.
  scene.block("DOOR", {EntityType(circle_at(0, 0, 1))});
  auto context = scene.context();
  std::string text;
  // Uniform ×2, ×2 rotated a quarter turn, and x mirrored are expected as shared references. The
  // non-uniform 1×2 is expanded inline.
  for (const auto& insert : {insert_of("Door", 2, 2), insert_of("Door", 2, 2, kPi / 2),
                             insert_of("Door", -1, 1), insert_of("Door", 1, 2)}) {
    convert_entity(context, EntityType(insert), Affine2D::identity(), 0, text);
  }
  const json out = parsed(text);
  ASSERT_EQ(out.size(), 4u);
  // Only one definition is shared, keyed by the insert's own spelling.
  EXPECT_EQ(context.shared_blocks.size(), 1u);
  EXPECT_TRUE(context.shared_blocks.contains("Door"));
  EXPECT_EQ(shared_block(context, "Door")["entities"][0]["type"], "circle");
  EXPECT_EQ(out[0]["scale"], 2.0);
  EXPECT_DOUBLE_EQ(out[1]["rotation"].get<double>(), 90.0);
  EXPECT_EQ(out[2]["mirror"], true);
  // An x scale of −1 is written as mirror true with scale 1.
  EXPECT_EQ(out[2]["scale"], 1.0);
  EXPECT_FALSE(out[3].contains("sharedBlock"));
  // Expanded inline under non-uniform scale, the block's circle becomes a polyline, and no
  // sharedBlock key is written.
  EXPECT_EQ(out[3]["entities"][0]["type"], "polyline");
  // The definition's entity was numbered before the first reference.
  EXPECT_EQ(shared_block(context, "Door")["entities"][0]["id"].get<std::string>().ends_with("-1"), true);
}

TEST(Convert, MissingAndSelfReferencingBlocks) {
  Scene scene;
  // LOOP's definition refers to itself at uniform scale; STRETCH's refers to itself at a
  // non-uniform 1×2.
  scene.block("LOOP", {EntityType(insert_of("LOOP", 1, 1))});
  scene.block("STRETCH", {EntityType(insert_of("STRETCH", 1, 2))});
  auto context = scene.context();
  std::string out;
  convert_entity(context, EntityType(insert_of("NOWHERE", 1, 1)), Affine2D::identity(), 0, out);
  // An unknown block name writes nothing and adds one "block(missing)" tally.
  EXPECT_TRUE(out.empty());
  convert_entity(context, EntityType(insert_of("LOOP", 1, 1)), Affine2D::identity(), 0, out);
  // Together with NOWHERE the tally reaches two, so LOOP's self reference is tallied rather than
  // followed.
  EXPECT_EQ(context.skipped["block(missing)"], 2u);
  // A non-similar self reference expands a bounded number of levels.
  convert_entity(context, EntityType(insert_of("STRETCH", 1, 2)), Affine2D::identity(), 0, out);
  // The out string has gathered two objects over the three calls so far.
  EXPECT_EQ(parsed(out).size(), 2u);

  draftkit::Dimension dimension;
  convert_entity(context, EntityType(dimension), Affine2D::identity(), 0, out);
  // A default dimension has no block to draw from and is tallied under its own key.
  EXPECT_EQ(context.skipped["dimension(no block)"], 1u);
}

TEST(Convert, MirroredInsertsAndExpansionCap) {
  Scene scene;
  scene.block("B", {EntityType(circle_at(1, 0, 1))});
  auto context = scene.context();
  auto mirrored = insert_of("B", 2, 2, 0.5);
  mirrored.insertion_point = {3, 4, 0};
  mirrored.normal = {0, 0, -1};
  const json reference = convert(context, EntityType(mirrored))[0];
  EXPECT_EQ(reference["mirror"], true);
  // The flipped normal mirrors the insertion point (3,4) to (-3,4), sets mirror, and negates the
  // rotation: −0.5 rad is about −28.65 degrees.
  EXPECT_EQ(reference["position"].dump(), R"({"x":-3.0,"y":4.0})");
  EXPECT_NEAR(reference["rotation"].get<double>(), -0.5 * 57.29577951308232, 1e-9);

  // Ten non-similar references per level over eight levels would write 10^8 objects.
  Scene fan;
  // L8 holds a circle, and each of L7 down to L0 holds ten 1×2 references to the next level, so no
  // level can be shared and every level would expand inline.
  fan.block("L8", {EntityType(circle_at(0, 0, 1))});
  for (int level = 7; level >= 0; --level) {
    std::vector<EntityType> refs;
    for (int i = 0; i < 10; ++i) refs.emplace_back(insert_of("L" + std::to_string(level + 1), 1, 2));
    fan.block("L" + std::to_string(level), std::move(refs));
  }
  auto capped = fan.context();
  // With the cap at 5000 inline objects, the id counter stays far below the uncapped count, and
  // references past the cap are tallied as missing blocks.
  capped.max_inline_objects = 5000;
  const json out = convert(capped, EntityType(insert_of("L0", 1, 2)));
  EXPECT_LT(capped.id_counter, 100000u);
  EXPECT_GT(capped.skipped["block(missing)"], 0u);
}

TEST(Convert, InsertAttributesFollowTheBlock) {
  Scene scene;
  // An empty block still gives a block reference object.
  scene.block("B", {});
  auto context = scene.context();
  auto insert = insert_of("B", 1, 1);
  draftkit::AttributeEntity shown("TAG", "value");
  draftkit::AttributeEntity hidden("TAG2", "secret");
  hidden.flags.invisible = true;
  insert.attributes = {shown, hidden};
  // Only the visible attribute is written, as a text object after the reference. Attributes stay
  // out of the shared definition, which is expected to be empty.
  const json out = convert(context, EntityType(insert));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]["type"], "block");
  EXPECT_EQ(out[1]["text"], "value");
  EXPECT_EQ(shared_block(context, "B")["entities"].dump(), "[]");
}

TEST(Report, LayersAndTopLevel) {
  draftkit::SymbolTable<draftkit::Layer> layers;
  auto walls = draftkit::Layer::zero();
  walls.name = "Walls";
  // An empty linetype is listed as CONTINUOUS, colour index 1 as #ff0000, and a layer that is off
  // as visible false.
  walls.line_type = "";
  walls.color = draftkit::Color::index(1);
  walls.off = true;
  (void)layers.add(draftkit::Layer::zero());
  (void)layers.add(walls);
  // Layer "0" is in the table but not in the used set, so it is not listed. "Walls" and "WALLS"
  // give one entry.
  const json listed = layer_entries(layers, {"Walls", "WALLS"});
  EXPECT_EQ(listed.dump(),
            R"([{"color":"#ff0000","frozen":false,"id":"Walls","linetype":"CONTINUOUS",)"
            R"("lineweight":0.25,"locked":false,"name":"Walls","plot":true,"visible":false}])");

  Scene scene;
  ReportContext context = scene.context();
  // With nothing converted, layers and skipped are empty, and the last argument comes out as the
  // version.
  EXPECT_EQ(assemble_report(context, json::array(), 1.0, 3).dump(),
            R"j({"layers":[],"linetypeScale":1.0,"report":{"reader":)j"
            R"j("tarvik-drawscan 0.1.0 (draftkit 0.6.4)","skipped":{}},)j"
            R"j("units":"mm","version":3})j");
  // A non-finite linetype scale is written as null.
  EXPECT_EQ(assemble_report(context, json::array(),
                            std::numeric_limits<double>::infinity(), 1)["linetypeScale"].dump(),
            "null");
}

TEST(Report, ReadDiagnosticsListedInOrderUpToTwenty) {
  draftkit::ReadDiagnostics diagnostics;
  for (int i = 0; i < 25; ++i) {
    diagnostics.push_back(draftkit::ReadDiagnostic::make(
        "record-read-failed", draftkit::ReadStage::Records, "record " + std::to_string(i)));
  }
  // Each call builds its own scene and context and returns only the "report" member.
  const auto report_of = [](std::span<const draftkit::ReadDiagnostic> list) {
    Scene scene;
    ReportContext context = scene.context();
    return assemble_report(context, json::array(), 1.0, 4,
                           draftkit::ReadDiagnostics(list.begin(), list.end()))["report"];
  };
  const json one = report_of(std::span(diagnostics).first(1));
  // Each listed diagnostic shows only its code and message.
  EXPECT_EQ(one.dump(),
            R"j({"diagnostics":[{"code":"record-read-failed","message":"record 0"}],)j"
            R"j("reader":"tarvik-drawscan 0.1.0 (draftkit 0.6.4)","skipped":{}})j");
  const json twenty = report_of(std::span(diagnostics).first(20));
  EXPECT_EQ(twenty["diagnostics"].size(), 20u);
  // Twenty fit in the list exactly, so no total is added.
  EXPECT_FALSE(twenty.contains("diagnosticsTotal"));
  const json all = report_of(diagnostics);
  ASSERT_EQ(all["diagnostics"].size(), 20u);
  EXPECT_EQ(all["diagnostics"][19]["message"], "record 19");
  // Past twenty the list keeps the first twenty in order, and diagnosticsTotal gives the full
  // count.
  EXPECT_EQ(all["diagnosticsTotal"].dump(), "25");
  EXPECT_FALSE(report_of({}).contains("diagnostics"));
}

// An object's members come out in the library's key order whatever order they are given in, each
// value as the library dumps it; a key given again keeps its last value.
TEST(ReportObjectText, IsTheLibrarysDumpOfTheSameObject) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases cover strings with escapes and byte sequences the library has to replace, floats
  // including NaN, −0.0 and large values, a duplicated "angle", empty lists and an empty object.
  const struct {
    std::vector<std::pair<std::string, json>> members;
  } cases[] = {
      {{{"type", "line"}, {"id", "2F-1"}, {"color", "#ffffff"}, {"colorMode", "byblock"}}},
      {{{"radius", 0.1 + 0.2}, {"center", json{{"x", 1.5}, {"y", -2.0}}}, {"endAngle", 1e-7},
        {"startAngle", 1e15}, {"height", -0.0}, {"scale", nan}, {"rotation", 123456.789}}},
      {{{"text", "caf\xc3\xa9 \xe2\x8c\x80 \"q\" \\ \n\t\x01"}, {"layer", "bad \xff\xfe utf8 \xc3"},
        {"name", "\xed\xa0\x80 surrogate"}}},
      {{{"solid", true}, {"mirror", false}, {"angle", 0}, {"closed", true}, {"angle", -7}}},
      {{{"loops", json::array()}, {"entities", json::array()}, {"points", json::array()}}},
      {{}},
  };
  for (const auto& c : cases) {
    ReportObject object;
    object.begin();
    json tree = json::object();
    for (const auto& [key, value] : c.members) {
      // Assigning into the tree overwrites a repeated key, which is the last-value rule the object
      // must also keep.
      tree[key] = value;
      if (value.is_string()) {
        object.string(key, value.get<std::string>());
      } else if (value.is_boolean()) {
        object.boolean(key, value.get<bool>());
      } else if (value.is_number_integer()) {
        object.integer(key, value.get<std::int64_t>());
      } else if (value.is_number_float()) {
        object.number(key, value.get<double>());
        if (std::isnan(value.get<double>())) tree[key] = nullptr;
      } else if (value.is_object()) {
        // Every object-valued member is treated as a point with x and y.
        object.point(key, {value["x"].get<double>(), value["y"].get<double>()});
      } else {
        // The only arrays in the cases are empty, so an empty list stands for each of them.
        object.list(key, {});
      }
    }
    std::string text = "[1]";
    // The target ends up as "[1", which is not empty, so finish_into is expected to put a comma
    // before the object.
    text.pop_back();
    object.finish_into(text);
    text += ']';
    // The reference dump uses no indent, leaves non-ASCII text unescaped, and replaces bytes it
    // cannot encode.
    EXPECT_EQ(text, "[1," + tree.dump(-1, ' ', false, json::error_handler_t::replace) + "]");
  }
}

// `count` points of a long list and the library's list of them, each mapped by `map` and
// rounded as a lone point is.
template <class Map>
std::pair<std::vector<Point>, json> point_list_and_its_tree(std::size_t count, Map map) {
  std::vector<Point> points;
  json tree = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    // Coordinates with long decimal tails make every point exercise the four-decimal rounding.
    const Point p{static_cast<double>(i) * 0.123456, -static_cast<double>(i) / 7.0};
    points.push_back(p);
    std::string one;
    append_json_point(one, map(p));
    tree.push_back(json::parse(one));
  }
  return {std::move(points), std::move(tree)};
}

// Long lists are written a block of points at a time: the text across block ends is the list the
// library dumps, with every coordinate rounded as a lone point is.
TEST(ReportObjectText, LongPointListsAcrossBlocks) {
  // The counts sit on both sides of a 1024-point block, plus empty and single-point lists.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{1025},
                                  std::size_t{2500}}) {
    const auto [points, tree] = point_list_and_its_tree(count, [](Point p) { return p; });
    std::string text;
    append_json_points(text, points);
    EXPECT_EQ(text, tree.dump()) << count;
  }
}

// A long point list is written only when the object is finished; the object is the same text as
// with a short one: keys in order, a key given twice keeping its last value, the transform applied.
TEST(ReportObjectText, LongPointListMembersAreWrittenAtFinish) {
  const Affine2D shift{{2.0, 0.0, 0.0, 2.0, 10.0, -5.0}};
  // The counts sit around 4096 points. "points" is given between other keys and "closed" is given
  // twice, to check that the deferred list still lands in key order and that the last "closed"
  // wins.
  for (const std::size_t count : {std::size_t{4095}, std::size_t{4096}, std::size_t{5000}}) {
    for (const bool transformed : {false, true}) {
      const auto [points, list] =
          point_list_and_its_tree(count, [&](Point p) { return transformed ? shift.apply(p) : p; });
      ReportObject object;
      object.begin();
      object.string("type", "polyline");
      object.boolean("closed", false);
      if (transformed) {
        object.points("points", points, shift);
      } else {
        object.points("points", points);
      }
      object.list("entities", {});
      object.boolean("closed", true);
      std::string text = "[1";
      object.finish_into(text);
      text += ']';
      // nlohmann objects sort their keys, so the order of this initializer does not matter.
      const json tree = {{"type", "polyline"}, {"points", list}, {"entities", json::array()}, {"closed", true}};
      EXPECT_EQ(text, "[1," + tree.dump() + "]") << count << ' ' << transformed;
    }
  }
}

// Text written into the spill target is handed over before it outgrows the bound, all but its
// last byte, and the pieces joined with what is left are the text written whole; text written
// into any other string stays whole.
TEST(ReportObjectText, LongListsSpillOnlyFromTheirTarget) {
  // Thirty thousand points are enough for the long list to spill several times.
  const auto [points, list] = point_list_and_its_tree(30000, [](Point p) { return p; });
  const auto write_three = [&](ReportObject& object, std::string& out) {
    for (const bool long_list : {false, true, false}) {
      object.begin();
      object.string("type", "polyline");
      if (long_list) {
        object.points("points", points);
      } else {
        object.point("at", {1.0, 2.0});
      }
      object.finish_into(out);
    }
  };
  ReportObject plain;
  std::string whole;
  // The same three objects written with no spill target give the reference text.
  write_three(plain, whole);

  std::string target;
  std::string spilled;
  std::size_t largest = 0;
  std::size_t spills = 0;
  ReportObject object;
  // Only writes into target may spill, and each piece is passed to the callback as it is handed
  // over.
  object.spill_long_lists(&target, [&](std::string_view text) {
    spilled.append(text);
    largest = std::max(largest, text.size());
    ++spills;
  });
  write_three(object, target);
  EXPECT_GT(spills, 2u);
  EXPECT_LE(largest, ReportObject::kSpillBytes);
  // The spilled pieces, followed by what stayed in target, must rebuild the unspilled text
  // exactly.
  EXPECT_TRUE(spilled + target == whole);

  std::string other;
  spills = 0;
  // The same object writing into another string must not spill, even with a spill target still
  // set.
  write_three(object, other);
  EXPECT_EQ(spills, 0u);
  EXPECT_TRUE(other == whole);
}

}  // namespace
}  // namespace drawscan
