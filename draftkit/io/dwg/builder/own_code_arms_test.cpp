/*
 * Decodes single entity records, built bit by bit, through the chunk decoder or calls the
 * converters directly. It checks how own-code and class-named arms bring stored values into entity
 * ranges, how many handles they read, and when a record becomes an unknown entity, nothing at all,
 * or a failure. decode_one builds the section, registers class and DXF names for class numbers,
 * and can override the catalogued type. only_entity expects exactly one entity of the requested
 * type and no failures, and reports a test failure otherwise.
 */
#include "draftkit/io/dwg/builder/own_code_arms.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "draftkit/io/dwg/builder/builder_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {
namespace {

// A MULTILEADER record decoded through the chunk decoder into its entity.
MultiLeader decoded_multileader(test::Release rel, const test::MultiLeaderShape& shape) {
  // Runs the full chunk path, so the common part (the layer "Walls", for example) is set on the
  // result as well as the multileader's own fields.
  test::Section section;
  section.release = rel.release;
  section.add(0x2A, test::entity_record(rel.family, rel.release, kTypeMultiLeader, 0x2A, {},
                                        [&](test::Body& b) { test::write_multileader(b, rel, shape); }));
  test::ChunkFixture f(std::move(section));
  const std::vector<CatalogEntry> entries = {f.entry(0x2A, kTypeMultiLeader)};
  const DecodedChunk chunk = decode_chunk(entries, f.context);
  // Streams the first failure's message, so an unexpected failure names its cause.
  EXPECT_TRUE(chunk.failures.empty()) << chunk.failures[0].message;
  if (chunk.entities.size() != 1) {
    ADD_FAILURE() << chunk.entities.size() << " entities";
    return {};
  }
  const auto* leader = chunk.entities[0]->get_if<MultiLeader>();
  if (leader == nullptr) {
    ADD_FAILURE() << "not a multileader";
    return {};
  }
  return *leader;
}

TEST(MultiLeaderArm, StoredValuesComeIntoTheEntityRanges) {
  struct Case {
    test::Release rel;
    std::uint16_t leader_type, left;
    std::uint16_t want_type, want_left;
  };
  // In the first case, leader type 3 lies outside 0 to 2 and becomes 1, and a left attachment of
  // 11 becomes 2. In the second, 0 and 10 are kept. In the third, type 2 is kept and 15 becomes 2.
  for (const Case c : {Case{test::kAc1021, 3, 11, 1, 2}, Case{test::kAc1032, 0, 10, 0, 10},
                       Case{test::kAc1024, 2, 15, 2, 2}}) {
    SCOPED_TRACE(fmt::format("{} type {} left {}", c.rel.release.name(), c.leader_type, c.left));
    test::MultiLeaderShape shape;
    shape.leader_type = c.leader_type;
    shape.left_attachment = c.left;
    shape.line_type = 0;
    const MultiLeader m = decoded_multileader(c.rel, shape);
    EXPECT_EQ(m.common.layer, "Walls");
    EXPECT_EQ(m.leader_line_type, c.want_type);
    EXPECT_EQ(m.text_left_attachment, c.want_left);
    EXPECT_EQ(m.text_right_attachment, 1);
    EXPECT_EQ(m.text_angle_type, 1);  // 7 is no known angle type
    EXPECT_EQ(m.text_alignment, 0);   // nor is 4 an alignment
    EXPECT_EQ(m.text_attachment_point, 3);
    EXPECT_EQ(m.content_type, 2);
    EXPECT_EQ(m.block_connection_type, 1);
    EXPECT_EQ(m.line_weight, LineWeight::width(50));
    EXPECT_EQ(m.dogleg_length, 0.4);
    EXPECT_EQ(m.style_handle, Handle(0x30));
    EXPECT_FALSE(m.line_type_handle.has_value());
    EXPECT_EQ(m.block_content_handle, Handle(0x34));
    EXPECT_EQ(m.context.leader_roots.size(), 1u);
    EXPECT_EQ(m.block_attributes.size(), 1u);
    // The class version, the presence of arrowhead overrides, the attachment direction and the top
    // attachment all depend on whether the release is AC24 or later.
    const bool newer = c.rel.family >= DwgVersion::AC24;
    EXPECT_EQ(m.version, newer ? 3 : 2);
    EXPECT_EQ(m.arrowhead_overrides.size(), newer ? 0u : 3u);
    EXPECT_EQ(m.text_attachment_direction, newer ? 1 : 0);
    EXPECT_EQ(m.top_attachment, newer ? 6 : 9);
    EXPECT_EQ(m.extend_to_text, c.rel.release >= DxfVersion::AC1027);
  }
}

TEST(MultiLeaderArm, OutOfRangeValuesAndAbsentHandles) {
  // Calls the converter directly, so unset fields keep the record's defaults and each default
  // handle comes out absent.
  object_reader::entities::DwgMultiLeaderData in;
  in.content_type = 4;
  in.text_left_attachment = 11;
  in.top_attachment = 12;
  // A bottom attachment of 10 is the largest value kept, while 12 for the top attachment becomes
  // 2.
  in.bottom_attachment = 10;
  in.text_angle_type = 2;
  in.text_alignment_type = 2;
  in.text_attachment_point = 0;
  in.block_connection_type = 2;
  in.text_attachment_direction = 1;
  in.line_weight = -2;
  in.arrowhead_handle = Handle(0x99);
  const MultiLeader m = multileader_from(std::move(in));
  EXPECT_EQ(m.content_type, 0);
  EXPECT_EQ(m.text_left_attachment, 2);
  EXPECT_EQ(m.top_attachment, 2);
  EXPECT_EQ(m.bottom_attachment, 10);
  EXPECT_EQ(m.text_angle_type, 2);
  EXPECT_EQ(m.text_alignment, 2);
  EXPECT_EQ(m.text_attachment_point, 2);
  EXPECT_EQ(m.block_connection_type, 0);
  EXPECT_EQ(m.text_attachment_direction, 1);
  EXPECT_EQ(m.line_weight, LineWeight::by_block());
  EXPECT_EQ(m.arrowhead_handle, Handle(0x99));
  EXPECT_FALSE(m.style_handle.has_value());
  EXPECT_FALSE(m.text_style_handle.has_value());
  EXPECT_FALSE(m.block_content_handle.has_value());
}

// One entity record of `type` decoded through the chunk decoder; class numbers get the class
// and DXF names given (an empty name stays out of the class table).
struct OneRecord {
  test::Release rel;
  std::uint16_t type = 0;
  test::BodyWriter body;
  std::string class_name;
  std::string dxf_name;
  bool lighting_units_two = false;
  std::uint16_t resolved = 0;  // the type the catalogue resolved; 0: `type` itself
};

DecodedChunk decode_one(const OneRecord& o) {
  test::Section section;
  section.release = o.rel.release;
  section.add(0x2A, test::entity_record(o.rel.family, o.rel.release, o.type, 0x2A, {}, o.body));
  test::ChunkFixture f(std::move(section));
  // Only codes in this range become entity classes, so a fixed code such as the viewport's gets no
  // class-table entry.
  if (o.type >= 500 && o.type < kTypeMPolygon) {
    f.classes.entity_classes.insert(o.type);
    if (!o.class_name.empty()) f.classes.class_names[o.type] = o.class_name;
    if (!o.dxf_name.empty()) f.classes.dxf_names[o.type] = o.dxf_name;
  }
  f.context.lighting_units_two = o.lighting_units_two;
  CatalogEntry entry = f.entry(0x2A, o.type);
  // Lets a record be written under a class number and catalogued under another type, as the insert
  // test does with kTypeInsert.
  if (o.resolved != 0) entry.type = o.resolved;
  const std::vector<CatalogEntry> entries = {entry};
  return decode_chunk(entries, f.context);
}

template <class T>
const T* only_entity(const DecodedChunk& chunk) {
  // A failure in the chunk shows its first message. The entity count and the variant type are then
  // checked, and null is returned after either one fails.
  EXPECT_TRUE(chunk.failures.empty()) << chunk.failures[0].message;
  if (chunk.entities.size() != 1) {
    ADD_FAILURE() << chunk.entities.size() << " entities";
    return nullptr;
  }
  const T* out = chunk.entities[0]->get_if<T>();
  EXPECT_NE(out, nullptr);
  return out;
}

TEST(SurfaceArm, KindComesFromTheOwnCode) {
  // The plane and generic codes carry no kind-specific data, so the test checks the kind, the
  // isolines and the common part.
  for (const auto& [type, kind] : {std::pair{kTypePlaneSurface, SurfaceKind::Plane},
                                   std::pair{kTypeSurface, SurfaceKind::Generic}}) {
    // Empty solid-model data: empty, no wireframe, the trailing flag and the material word.
    const DecodedChunk chunk = decode_one(
        {test::kAc1024, type, [](test::Body& b) { b.b(true).b(false).b(true).bl(0).bs(6).bs(7); },
         "", ""});
    const Surface* s = only_entity<Surface>(chunk);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kind);
    EXPECT_EQ(s->u_isolines, 6);
    EXPECT_EQ(s->v_isolines, 7);
    EXPECT_EQ(s->common.layer, "Walls");
  }
}

TEST(RasterImageArm, ClipTypeDisplayFlagsAndHandles) {
  // The clip type stays 1 only for a stored 1; every other stored value, including 0 and 9,
  // becomes 2.
  for (const auto& [stored, kept] : {std::pair<std::uint16_t, std::uint16_t>{0, 2}, {1, 1}, {2, 2},
                                     {9, 2}}) {
    object_reader::entities::DwgRasterImageData in;
    in.clip_boundary_type = stored;
    in.display_properties = 0x3F;
    in.image_definition_handle = Handle(0x70);
    const RasterImage image = raster_image_from(std::move(in));
    EXPECT_EQ(image.clip_boundary_type, kept);
    EXPECT_EQ(image.display_flags, 0xF);
    EXPECT_EQ(image.definition_handle, Handle(0x70));
    EXPECT_FALSE(image.definition_reactor_handle.has_value());
  }
}

TEST(ClassNamedArms, DynamicBlockEntitiesNeedAKnownDxfName) {
  // The class name is in the dynamic-block list, but the DXF name gives no entity. The arm takes
  // the record anyway, so there is neither an entity nor a failure.
  const DecodedChunk unknown =
      decode_one({test::kAc1024, 512, {}, "AcDbBlockXYGripEntity", "NOSUCHGRIPENTITY"});
  EXPECT_TRUE(unknown.failures.empty());
  EXPECT_TRUE(unknown.entities.empty());

  const DecodedChunk known =
      decode_one({test::kAc1024, 512, {}, "AcDbBlockFlipParameterEntity", "FLIPPARAMETERENTITY"});
  const ExtendedEntity* e = only_entity<ExtendedEntity>(known);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(std::holds_alternative<DynamicBlockEntityPayload>(e->payload));

  // A class name outside the table, or none at all, stays an unknown entity.
  const DecodedChunk other = decode_one({test::kAc1024, 512, {}, "AcDbSomethingElse", ""});
  const UnknownEntity* u = only_entity<UnknownEntity>(other);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->name, "DWG_TYPE_512");
}

TEST(ClassNamedArms, AngularConstraintParameterEntityCarriesItsRecord) {
  // Expression without value, element, parameter, two-point layer, then the angular part.
  const auto body = [](test::Body& b) {
    // The field order must match read_dynamic_block_record's layout exactly; one field out of
    // place makes the body not fit, and the record falls to the unknown arm.
    b.bl(1).bl(2).bl(3).bs(0).bl(4).t("Angle1").bl(5).bl(6).bl(7).b(true).b(false);
    b.bd3({0, 0, 0}).bd3({1, 0, 0}).bl(0).bl(0).bl(0).bl(0).bl(1).bl(2).bl(3).bl(4).bs(0);
    b.h(0x91).bd3({1, 1, 0}).bd3({2, 2, 0}).t("ang1").t("Angle").bd(0.75).b(true);
    b.bl(0).bd(0).bd(0).bd(0).bs(0);
  };
  const DecodedChunk chunk = decode_one({test::kAc1024, 512, body,
                                         "AcDbBlockAngularConstraintParameterEntity",
                                         "BLOCKANGULARCONSTRAINTPARAMETERENTITY"});
  const ExtendedEntity* e = only_entity<ExtendedEntity>(chunk);
  ASSERT_NE(e, nullptr);
  const auto* data = std::get_if<DynamicBlockEntityPayload>(&e->payload);
  ASSERT_NE(data, nullptr);
  const auto* angular =
      std::get_if<DynamicBlockData::AngularConstraintParameterEntity>(&data->value);
  ASSERT_NE(angular, nullptr);
  EXPECT_EQ(angular->constraint.two_point.parameter.element.name, "Angle1");
  EXPECT_EQ(angular->constraint.constraint_handle, Handle(0x91));
  EXPECT_EQ(angular->point_2, (Vector3{2, 2, 0}));
  EXPECT_EQ(angular->texts[1], "Angle");
  EXPECT_DOUBLE_EQ(angular->value, 0.75);
  EXPECT_TRUE(angular->flag);

  // A body that does not fit stays an unknown entity, with no failure reported.
  const DecodedChunk short_body =
      decode_one({test::kAc1024, 512, [](test::Body& b) { b.bl(1); },
                  "AcDbBlockAngularConstraintParameterEntity",
                  "BLOCKANGULARCONSTRAINTPARAMETERENTITY"});
  const UnknownEntity* u = only_entity<UnknownEntity>(short_body);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->name, "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
}

// Writes a count of `points` and, only when `with_points` is set, that many points. Point k has x
// = k, an empty label for k = 0 and "A" otherwise, and a second point whose y is 10 + k.
void write_section_symbol(test::Body& b, std::uint32_t points, bool with_points) {
  b.bs(3).h(0x61).bd(2.0).h(0x62).bs(4).bs(5).bl(7).bl(8).bl(points);
  if (!with_points) return;
  for (std::uint32_t k = 0; k < points; ++k) {
    b.bd3({double(k), 1, 0}).bd(0.5).t(k == 0 ? "" : "A").bd3({0, 10.0 + k, 0}).rc(1);
  }
}

TEST(ClassNamedArms, SectionSymbolPointsAndTheirLimits) {
  const auto decode = [](std::uint32_t points, bool with_points) {
    return decode_one({test::kAc1024, 600,
                       [=](test::Body& b) { write_section_symbol(b, points, with_points); },
                       "AcDbSectionSymbol", "SECTIONLINE"});
  };
  const DecodedChunk three = decode(3, true);
  const SectionSymbol* s = only_entity<SectionSymbol>(three);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->points.size(), 3u);
  EXPECT_EQ(s->start_point, Vector2(0, 1));
  EXPECT_EQ(s->end_point, Vector2(2, 1));
  EXPECT_EQ(s->start_value, 10.0);
  EXPECT_EQ(s->end_value, 12.0);
  EXPECT_EQ(s->label, "A");

  const DecodedChunk none = decode(0, false);
  s = only_entity<SectionSymbol>(none);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first_handle, Handle(0x61));
  EXPECT_EQ(s->scale, 2.0);
  EXPECT_EQ(s->second_count, 8u);
  EXPECT_TRUE(s->label.empty());
  EXPECT_EQ(s->common.layer, "Walls");

  // Two million exceeds the reader's limit of one million, so the arm emits a default symbol:
  // scale 1.0 and a null handle, although the stream held other values.
  const DecodedChunk too_many = decode(2'000'000, false);
  s = only_entity<SectionSymbol>(too_many);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->scale, 1.0);
  EXPECT_TRUE(s->first_handle.is_null());
  EXPECT_EQ(s->common.layer, "Walls");

  // A million points claimed by a tiny record: the points run out at once and the record fails.
  const DecodedChunk tiny = decode(1'000'000, false);
  EXPECT_TRUE(tiny.entities.empty());
  ASSERT_EQ(tiny.failures.size(), 1u);
}

// The frozen-layer count doubles as a switch: above 100, no handles are written, so a huge count
// runs the handle stream out. Otherwise the second frozen handle written is null.
void write_viewport_record(test::Body& b, std::uint32_t frozen) {
  b.bd3({10, 20, 0}).bd(100).bd(50);
  b.bd3({1, 1, 0}).bd3({0, 0, 1}).bd(0.1).bd(40).bd(50).bd(0).bd(0).bd(0);
  b.rd2({5, 5}).rd2({0, 0}).rd2({1, 1}).rd2({10, 10}).bs(1000);
  // The render mode byte is 9, which is outside 0 to 6, so the viewport keeps 0.
  b.bl(frozen).bl((1u << 15) | (1u << 5)).t("mono.ctb").rc(9).b(true).b(false);
  b.bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).bd(0).bs(0).bs(2);
  if (frozen > 100) return;
  for (std::uint32_t k = 0; k < frozen; ++k) b.h(k == 1 ? 0 : 0x50 + k);
  b.h(0x60).h(0).h(0x63);  // clip boundary, named UCS, base UCS
}

TEST(ViewportArm, HandlesAfterTheBody) {
  const DecodedChunk chunk =
      decode_one({test::kAc1018, kTypeViewport, [](test::Body& b) { write_viewport_record(b, 3); }, "", ""});
  const Viewport* v = only_entity<Viewport>(chunk);
  ASSERT_NE(v, nullptr);
  // Three frozen handles are written with the second null, so 0x50 and 0x52 are kept.
  EXPECT_EQ(v->frozen_layers, (std::vector<Handle>{Handle(0x50), Handle(0x52)}));
  EXPECT_EQ(v->clip_boundary_handle, Handle(0x60));
  // The named UCS handle written is null, so the field keeps its null default.
  EXPECT_TRUE(v->named_ucs_handle.is_null());
  EXPECT_EQ(v->base_ucs_handle, Handle(0x63));
  EXPECT_EQ(v->render_mode, 0);  // 9 is no render mode
  EXPECT_TRUE(v->status.on);
  EXPECT_TRUE(v->ucs_icon_shown);
  EXPECT_TRUE(v->ucs_icon_at_origin);
  EXPECT_EQ(v->shade_plot_mode, 2);
  EXPECT_EQ(v->view_center, Vector3(5, 5, 0));
  EXPECT_EQ(v->style_sheet, "mono.ctb");

  // A frozen-layer count far beyond the record stops at the first stream message.
  const DecodedChunk huge = decode_one(
      {test::kAc1018, kTypeViewport, [](test::Body& b) { write_viewport_record(b, 0x7FFFFFFF); }, "", ""});
  // The handle loop stops at the first stream message, and the record ends up as one failure with
  // no entity.
  EXPECT_TRUE(huge.entities.empty());
  EXPECT_EQ(huge.failures.size(), 1u);
}

TEST(ViewportArm, Ac1021KeepsItsDisplayHandlesAndTheSun) {
  const auto body = [](test::Body& b) {
    b.bd3({10, 20, 0}).bd(100).bd(50);
    b.bd3({1, 1, 0}).bd3({0, 0, 1}).bd(0.1).bd(40).bd(50).bd(0).bd(0).bd(0);
    // From AC21 on, the body carries a grid-major short after the circle sides and a lighting
    // block before the handles.
    b.rd2({5, 5}).rd2({0, 0}).rd2({1, 1}).rd2({10, 10}).bs(1000).bs(5);
    b.bl(1).bl(1u << 15).t("").rc(0).b(true).b(false);
    b.bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).bd(0).bs(0).bs(2);
    b.b(true).rc(1).bd(0).bd(0).cmc(0, 0xC3000007);  // lighting
    b.h(0x50);                                         // the frozen layer
    // After the three handles earlier releases also read, AC21 reads four more, in the order
    // background, visual style, shade plot and sun.
    b.h(0x60).h(0).h(0x63).h(0x64).h(0x65).h(0x66).h(0x67);
  };
  const DecodedChunk chunk = decode_one({test::kAc1021, kTypeViewport, body, "", ""});
  const Viewport* v = only_entity<Viewport>(chunk);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->frozen_layers, std::vector<Handle>{Handle(0x50)});
  EXPECT_EQ(v->clip_boundary_handle, Handle(0x60));
  EXPECT_TRUE(v->named_ucs_handle.is_null());
  EXPECT_EQ(v->base_ucs_handle, Handle(0x63));
  EXPECT_EQ(v->background_handle, Handle(0x64));
  EXPECT_EQ(v->visual_style_handle, Handle(0x65));
  EXPECT_EQ(v->shade_plot_handle, Handle(0x66));
  EXPECT_EQ(v->sun_handle, Handle(0x67));
}

// Block references stored under two other class names carry one more handle; a reference of
// any other class, or of the plain INSERT code, ends with its block.
TEST(InsertArm, ClassNamedReferencesKeepTheirAssociatedHandle) {
  struct Case {
    std::uint16_t type;
    const char* dxf_name;
    std::uint64_t trailing;  // the handle written after the body; 0: none written
    std::optional<Handle> kept;
  };
  // A trailing value of 0 writes a null handle, so the associated handle stays absent. The plain
  // INSERT code writes no trailing handle at all.
  for (const Case& c : {Case{500, "ACIDBLOCKREFERENCE", 0x77, Handle(0x77)},
                        Case{500, "ACDBVIEWREPBLOCKREFERENCE", 0x78, Handle(0x78)},
                        Case{500, "ACIDBLOCKREFERENCE", 0, std::nullopt},
                        Case{kTypeInsert, "", 0, std::nullopt}}) {
    SCOPED_TRACE(c.dxf_name);
    const auto body = [&c](test::Body& b) {
      b.bd3({4, 5, 0}).bb(3).bd(0.0).bd3({0, 0, 1}).b(false).h(0x60);
      if (c.type != kTypeInsert) b.h(c.trailing);
    };
    const DecodedChunk chunk =
        decode_one({test::kAc1018, c.type, body, "AcDbBlockReference", c.dxf_name, false,
                    kTypeInsert});
    const Insert* insert = only_entity<Insert>(chunk);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->associated_handle, c.kept);
    EXPECT_EQ(insert->block_record_handle, Handle(0x60));
    EXPECT_EQ(insert->insertion_point, Vector3(4, 5, 0));
  }
}

TEST(MeshArm, OnlyStoredNonZeroCreasesAreCreases) {
  const auto body = [](test::Body& b) {
    b.bs(2).b(true).bl(0);
    b.bl(3).bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0});
    b.bl(4).bl(3).bl(0).bl(1).bl(2);              // one triangle
    b.bl(3).bl(0).bl(1).bl(1).bl(2).bl(2).bl(0);  // three edges
    // The crease count is 2, so the third edge has no stored crease, and the first edge's stored
    // 0.0 is not kept as a crease either.
    b.bl(2).bd(0.0).bd(2.5);                      // creases for the first two only
    b.bl(0);
  };
  const DecodedChunk chunk = decode_one({test::kAc1024, kTypeMesh, body, "", ""});
  const Mesh* mesh = only_entity<Mesh>(chunk);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->edges.size(), 3u);
  EXPECT_FALSE(mesh->edges[0].crease.has_value());
  EXPECT_EQ(mesh->edges[1].crease, 2.5);
  EXPECT_FALSE(mesh->edges[2].crease.has_value());
  EXPECT_EQ(mesh->edges[2].start, 2u);
  ASSERT_EQ(mesh->faces.size(), 1u);
}

TEST(LightArm, PhotometricPartFollowsTheDrawingsLightingUnits) {
  const auto body = [](bool with_block) {
    return [with_block](test::Body& b) {
      b.bl(1).t("Spot").bl(3).b(true).cmc(5, 0xC3000005).b(false).bd(2.5);
      b.bd3({1, 2, 3}).bd3({1, 2, 0});
      b.bl(1).b(true).bd(1).bd(9).bd(0.4).bd(0.6);
      b.b(true).bl(1).bs(256).rc(3);
      // Without the photometric block, the body ends here. The loop below passes the same flag as
      // the lighting-units setting, so the reader expects the block only when it was written.
      if (!with_block) return;
      b.b(true).b(true).t("lamp.ies").bs(1).bd(1500).bd(1).bs(2).bd(3200).bs(4).bd3({0, 0, 1});
      b.bs(5).bd(1).bd(2).bd(3).bs(6).bs(7).bs(8).bd(99);
      // Five web angles follow five extended scalars, giving the 10 extended values checked below.
      for (int k = 0; k < 5; ++k) b.bd(10.0 + k);
      b.bs(9);
    };
  };
  for (const bool two : {false, true}) {
    const DecodedChunk chunk = decode_one({test::kAc1024, kTypeLight, body(two), "", "", two});
    const Light* l = only_entity<Light>(chunk);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->name, "Spot");
    EXPECT_EQ(l->light_type, 3);
    EXPECT_EQ(l->position, Vector3(1, 2, 3));
    EXPECT_EQ(l->has_photometric_data, two);
    ASSERT_EQ(l->photometric.has_value(), two);
    if (two) {
      EXPECT_EQ(l->photometric->web_file, "lamp.ies");
      EXPECT_EQ(l->photometric->extended_values.size(), 10u);
      EXPECT_EQ(l->photometric->shorts.back(), 9);
    }
  }
}

TEST(Ole2FrameArm, VersionAndModeComeIntoTheEntity) {
  struct Case {
    std::uint16_t version, mode;
    std::uint16_t want_version;
  };
  // Versions 1 and 3 are kept and 7 becomes 2. The tile mode keeps the stored mode, and only mode
  // 1 sets paper space.
  for (const Case c : {Case{1, 1, 1}, Case{3, 0, 3}, Case{7, 2, 2}}) {
    const DecodedChunk chunk = decode_one(
        {test::kAc1018, kTypeOle2frame,
         [&](test::Body& b) { b.bs(c.version).bs(c.mode).bl(2).rc(0).rc(0).rc(0x80); }, "", ""});
    const Ole2Frame* frame = only_entity<Ole2Frame>(chunk);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->version, c.want_version);
    EXPECT_EQ(frame->tile_mode, c.mode);
    EXPECT_EQ(frame->paper_space, c.mode == 1);
    EXPECT_EQ(frame->trailing_byte, 0x80);
    EXPECT_TRUE(frame->decoded.has_value());
  }
}

}  // namespace
}  // namespace draftkit::dwg
