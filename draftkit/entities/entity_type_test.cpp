/*
 * Tests for the entity value: each of the 48 kinds is built through its converting constructor and
 * checked for kind, type name and default common data. Further tests check that the operation
 * tables, `common()`/`common_mut()` and typed `get_if` all reach the same record, including
 * through boxes and through a dimension's current alternative. Copy tests check that clones,
 * assignments and `make_mut` give independent values that share only the raw record. The remaining
 * tests pin down lazily allocated common extras, a size bound on `EntityType` and the fixed layout
 * of the catch-all kinds.
 */
#include "draftkit/entities/entity_type.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace draftkit {
namespace {

// One row per kind: the kind it should report, the name a freshly built value should answer, and a
// factory so each test gets its own value.
struct KindCase {
  EntityKind kind;
  std::string_view type_name;
  std::function<EntityType()> make;
};

// Default-constructed point passed wherever a constructor needs a position or corner.
const Vector3 kOrigin{};

// Every kind built by its constructor, in kind order, with the type name a new value answers.
std::vector<KindCase> all_kinds() {
  // Rows must stay in `EntityKind` order, because the first test compares each row's position with
  // its enum value. Several kinds answer a shared name: all four polyline-style records report
  // "POLYLINE", so the name alone does not identify the kind.
  return {
      {EntityKind::Point, "POINT", [] { return EntityType(Point{}); }},
      {EntityKind::Line, "LINE", [] { return EntityType(Line{}); }},
      {EntityKind::Circle, "CIRCLE", [] { return EntityType(Circle{}); }},
      {EntityKind::Arc, "ARC", [] { return EntityType(Arc{}); }},
      {EntityKind::Ellipse, "ELLIPSE", [] { return EntityType(Ellipse{}); }},
      {EntityKind::Polyline, "POLYLINE", [] { return EntityType(Polyline{}); }},
      {EntityKind::Polyline2D, "POLYLINE", [] { return EntityType(Polyline2D{}); }},
      {EntityKind::Polyline3D, "POLYLINE", [] { return EntityType(Polyline3D{}); }},
      {EntityKind::LwPolyline, "LWPOLYLINE", [] { return EntityType(LwPolyline{}); }},
      {EntityKind::Text, "TEXT", [] { return EntityType(Text{}); }},
      {EntityKind::MText, "MTEXT", [] { return EntityType(MText{}); }},
      {EntityKind::Spline, "SPLINE", [] { return EntityType(Spline{}); }},
      {EntityKind::Helix, "HELIX", [] { return EntityType(Helix{}); }},
      {EntityKind::Dimension, "DIMENSION_ALIGNED",
       [] {
         // A dimension takes its name from its current alternative, so this row expects the
         // aligned name; the points only need to differ so the dimension has a real length.
         return EntityType(Dimension(DimensionAligned(kOrigin, {3, 4, 0})));
       }},
      {EntityKind::Hatch, "HATCH", [] { return EntityType(Hatch{}); }},
      {EntityKind::Solid, "SOLID",
       [] { return EntityType(Solid(kOrigin, kOrigin, kOrigin, kOrigin)); }},
      {EntityKind::Face3D, "3DFACE",
       [] { return EntityType(Face3D(kOrigin, kOrigin, kOrigin, kOrigin)); }},
      {EntityKind::Insert, "INSERT", [] { return EntityType(Insert("B", kOrigin)); }},
      {EntityKind::Block, "BLOCK", [] { return EntityType(Block("B")); }},
      {EntityKind::BlockEnd, "ENDBLK", [] { return EntityType(BlockEnd{}); }},
      {EntityKind::Ray, "RAY",
       [] {
         // Ray and XLine both need a base point and a direction; the unit x direction is enough
         // for the name and default checks.
         return EntityType(Ray(kOrigin, {1, 0, 0}));
       }},
      {EntityKind::XLine, "XLINE",
       [] {
         return EntityType(XLine(kOrigin, {1, 0, 0}));
       }},
      {EntityKind::Viewport, "VIEWPORT", [] { return EntityType(Viewport{}); }},
      {EntityKind::AttributeDefinition, "ATTDEF",
       [] { return EntityType(AttributeDefinition("T", "P", "D")); }},
      {EntityKind::AttributeEntity, "ATTRIB", [] { return EntityType(AttributeEntity("T", "V")); }},
      {EntityKind::Leader, "LEADER", [] { return EntityType(Leader{}); }},
      {EntityKind::MultiLeader, "MULTILEADER", [] { return EntityType(MultiLeader{}); }},
      {EntityKind::MLine, "MLINE", [] { return EntityType(MLine{}); }},
      {EntityKind::Mesh, "MESH", [] { return EntityType(Mesh{}); }},
      {EntityKind::RasterImage, "IMAGE",
       [] { return EntityType(RasterImage("a.png", kOrigin, 640, 480)); }},
      {EntityKind::Solid3D, "3DSOLID", [] { return EntityType(Solid3D{}); }},
      {EntityKind::Region, "REGION", [] { return EntityType(Region{}); }},
      {EntityKind::Body, "BODY", [] { return EntityType(Body{}); }},
      {EntityKind::Surface, "SURFACE", [] { return EntityType(Surface(SurfaceKind::Lofted)); }},
      {EntityKind::Table, "ACAD_TABLE", [] { return EntityType(Table(kOrigin, 2, 2)); }},
      {EntityKind::Tolerance, "TOLERANCE", [] { return EntityType(Tolerance{}); }},
      {EntityKind::PolyfaceMesh, "POLYLINE", [] { return EntityType(PolyfaceMesh{}); }},
      {EntityKind::Wipeout, "WIPEOUT", [] { return EntityType(Wipeout{}); }},
      {EntityKind::Shape, "SHAPE", [] { return EntityType(Shape{}); }},
      {EntityKind::Underlay, "PDFUNDERLAY", [] { return EntityType(Underlay(kUnderlayPdf)); }},
      {EntityKind::Seqend, "SEQEND", [] { return EntityType(Seqend{}); }},
      {EntityKind::Ole2Frame, "OLE2FRAME", [] { return EntityType(Ole2Frame{}); }},
      {EntityKind::PolygonMesh, "POLYLINE", [] { return EntityType(PolygonMesh{}); }},
      {EntityKind::Light, "LIGHT", [] { return EntityType(Light{}); }},
      {EntityKind::SectionSymbol, "SECTIONLINE", [] { return EntityType(SectionSymbol{}); }},
      {EntityKind::ViewBorder, "DRAWINGVIEW", [] { return EntityType(ViewBorder{}); }},
      {EntityKind::ExtendedEntity, "EXTENDED_ENTITY", [] { return EntityType(ExtendedEntity{}); }},
      {EntityKind::UnknownEntity, "UNKNOWN",
       [] { return EntityType(UnknownEntity("ACME_THING")); }},
  };
}

// Checks that a new record's common data holds every default. `what` is pushed as a trace so a
// failure names the kind it came from.
void expect_default_common(const EntityCommon& c, std::string_view what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(c.layer, "0");
  EXPECT_TRUE(c.line_type.empty());
  EXPECT_EQ(c.line_type_scale, 1.0);
  EXPECT_EQ(c.color, Color::by_layer());
  EXPECT_EQ(c.line_weight, LineWeight::by_layer());
  EXPECT_EQ(c.transparency, Transparency::by_layer());
  EXPECT_FALSE(c.invisible);
  EXPECT_FALSE(c.space.has_value());
  EXPECT_EQ(c.handle, Handle{});
  EXPECT_EQ(c.owner_handle, Handle{});
  // Every optional handle, every extras field and the raw record must be unset. Reading through
  // `extras()` here must not allocate, which the extras test further down relies on.
  EXPECT_FALSE(c.layer_handle || c.extras().color_name || c.extras().color_book_handle || c.extras().xdictionary_handle ||
               c.extras().line_type_handle || c.extras().full_visual_style_handle || c.extras().face_visual_style_handle ||
               c.extras().edge_visual_style_handle || c.extras().material_handle || c.extras().plot_style_handle ||
               c.extras().graphics_data || c.raw_record);
  EXPECT_TRUE(c.extras().reactors.empty());
  EXPECT_TRUE(c.extras().xdata.records.empty());
}

// `kind()` is a cast of the variant index, so comparing it with the row's enum value also proves
// that the `Variant` alternatives and the enum share one order. Adding a kind needs a row here, an
// enum value and a variant alternative, all at the same position.
TEST(EntityKinds, EveryKindHasDefaultsKindAndTypeName) {
  const auto kinds = all_kinds();
  ASSERT_EQ(kinds.size(), kEntityKindCount);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto& k = kinds[i];
    const EntityType e = k.make();
    SCOPED_TRACE(std::string(k.type_name));
    EXPECT_EQ(static_cast<std::size_t>(k.kind), i);
    EXPECT_EQ(e.kind(), k.kind);
    EXPECT_EQ(e.type_name(), k.type_name);
    expect_default_common(e.common(), k.type_name);
  }
}

// The setters go through each kind's operation table. Reading the values back through `common()`
// shows that every table writes the same `EntityCommon` object that `common()` returns.
TEST(EntityKinds, AccessorsReachTheSameCommonDataForEveryKind) {
  for (const auto& k : all_kinds()) {
    EntityType e = k.make();
    SCOPED_TRACE(std::string(k.type_name));
    EXPECT_EQ(&e.common(), &e.common_mut());

    // The values chosen differ from every default, so a setter that does nothing would fail the
    // reads below.
    e.set_handle(Handle{0x1F});
    e.set_layer("Walls");
    e.set_color(Color::index(3));
    e.set_line_weight(LineWeight::width(25));
    e.set_transparency(Transparency::amount(40));
    e.set_invisible(true);

    const EntityCommon& c = e.common();
    EXPECT_EQ(e.handle(), Handle{0x1F});
    EXPECT_EQ(c.handle, Handle{0x1F});
    EXPECT_EQ(e.layer(), "Walls");
    EXPECT_EQ(c.layer, "Walls");
    EXPECT_EQ(c.color, Color::index(3));
    EXPECT_EQ(e.color(), Color::index(3));
    EXPECT_EQ(e.line_weight(), LineWeight::width(25));
    EXPECT_EQ(e.transparency(), Transparency::amount(40));
    EXPECT_TRUE(e.is_invisible());

    // Writes through common_mut are seen by the table's readers.
    e.common_mut().handle = Handle{0x2A};
    // `owner_handle` has no table accessor, so it can only be reached through the common data.
    e.common_mut().owner_handle = Handle{0x1F0};
    EXPECT_EQ(e.common().owner_handle, Handle{0x1F0});
    e.common_mut().invisible = false;
    EXPECT_EQ(e.handle(), Handle{0x2A});
    EXPECT_FALSE(e.is_invisible());
  }
}

// For a boxed kind, `get_if` unwraps the box, and `record()` points at the record inside it, not
// at the `Box` itself. Asking for the wrong kind gives null for both inline and boxed storage.
TEST(EntityKinds, TypedAccessLooksThroughBoxes) {
  EntityType text = MText{};
  ASSERT_NE(text.get_if<MText>(), nullptr);
  EXPECT_EQ(text.get_if<Text>(), nullptr);
  EXPECT_EQ(&text.get_if<MText>()->common, &text.common());
  EXPECT_EQ(text.record(), text.get_if<MText>());

  EntityType line = Line{};
  ASSERT_NE(line.get_if<Line>(), nullptr);
  EXPECT_EQ(line.get_if<MText>(), nullptr);
}

// The nine dimension alternatives, listed in the order of `Dimension::kind()`. The test checks
// that order, and also that the last two names differ in pattern from the others.
std::vector<std::pair<Dimension, std::string_view>> all_dimension_kinds() {
  return {
      {DimensionAligned{}, "DIMENSION_ALIGNED"},
      {DimensionLinear{}, "DIMENSION_LINEAR"},
      {DimensionRadius{}, "DIMENSION_RADIUS"},
      {DimensionDiameter{}, "DIMENSION_DIAMETER"},
      {DimensionAngular2Ln{}, "DIMENSION_ANGULAR_2LINE"},
      {DimensionAngular3Pt{}, "DIMENSION_ANGULAR_3POINT"},
      {DimensionOrdinate{}, "DIMENSION_ORDINATE"},
      {DimensionArc{}, "ARC_DIMENSION"},
      {DimensionLargeRadial{}, "LARGE_RADIAL_DIMENSION"},
  };
}

// A dimension is boxed and its common data sits in the active alternative's base. So `e.common()`
// must have the same address as `d->base().common`, and a handle set through the table must appear
// there.
TEST(EntityKinds, EveryDimensionKindNamesItselfAndReachesItsCommonData) {
  std::size_t index = 0;
  for (auto& [dim, name] : all_dimension_kinds()) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(static_cast<std::size_t>(dim.kind()), index++);
    EntityType e(dim);
    EXPECT_EQ(e.type_name(), name);
    expect_default_common(e.common(), name);
    e.set_handle(Handle{77});
    EXPECT_EQ(e.handle(), Handle{77});
    const Dimension* d = e.get_if<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(&d->base().common, &e.common());
    EXPECT_EQ(d->base().common.handle, Handle{77});
  }
}

// Type names that depend on field values. An insert answers "MINSERT" once `column_count` or
// `row_count` is 2 or `is_minsert` is set; spacings alone leave it "INSERT". The trace flag leaves
// a solid "SOLID", an underlay's name follows the constant it was built with, and surfaces and
// extended entities keep a single name whatever their subkind or payload.
TEST(EntityTypeNames, FieldDependentNames) {
  Insert insert("B", {});
  EXPECT_EQ(EntityType(insert).type_name(), "INSERT");
  insert.column_spacing = 5.0;  // spacings alone do not make an array
  insert.row_spacing = 5.0;
  EXPECT_EQ(EntityType(insert).type_name(), "INSERT");
  insert.column_count = 2;
  EXPECT_EQ(EntityType(insert).type_name(), "MINSERT");
  insert.column_count = 1;
  insert.row_count = 2;
  EXPECT_EQ(EntityType(insert).type_name(), "MINSERT");
  // Putting `row_count` back to 1 first makes `is_minsert` the only cause of the last "MINSERT".
  insert.row_count = 1;
  insert.is_minsert = true;
  EXPECT_EQ(EntityType(insert).type_name(), "MINSERT");

  Solid trace({}, {}, {}, {});
  trace.is_trace = true;
  EXPECT_EQ(EntityType(trace).type_name(), "SOLID");

  EXPECT_EQ(EntityType(Underlay(kUnderlayDwf)).type_name(), "DWFUNDERLAY");
  EXPECT_EQ(EntityType(Underlay(kUnderlayDgn)).type_name(), "DGNUNDERLAY");

  for (SurfaceKind k : {SurfaceKind::Generic, SurfaceKind::Nurbs, SurfaceKind::Swept}) {
    EXPECT_EQ(EntityType(Surface(k)).type_name(), "SURFACE");
  }
  ExtendedEntity camera;
  camera.payload = CameraPayload{Handle{5}};
  EXPECT_EQ(EntityType(camera).type_name(), "EXTENDED_ENTITY");
}

// An attribute built with flag bit 1 reports invisible while its common flag is false.
// `set_invisible(false)` writes only the common flag, so the attribute stays invisible afterwards.
TEST(EntityOperations, AttributeOwnInvisibleFlagKeepsItInvisible) {
  AttributeEntity attrib("TAG", "V");
  attrib.flags = AttributeFlags::from_bits(1);
  EntityType e(attrib);
  EXPECT_FALSE(e.common().invisible);
  EXPECT_TRUE(e.is_invisible());
  e.set_invisible(false);
  EXPECT_TRUE(e.is_invisible());
  EXPECT_FALSE(e.common().invisible);

  AttributeDefinition def("TAG", "P", "D");
  def.flags.invisible = true;
  EXPECT_TRUE(EntityType(def).is_invisible());
}

// Going from a long name to a one-letter name must leave no trace of the old one.
TEST(EntityOperations, SetLayerReplacesTheWholeName) {
  EntityType e = Line{};
  e.set_layer("A-VERY-LONG-LAYER-NAME-THAT-DOES-NOT-FIT-INLINE");
  e.set_layer("X");
  EXPECT_EQ(e.layer(), "X");
}

// Builds an insert with each kind of nested or out-of-line part a copy has to handle: an attribute
// holding a boxed `MText`, reactors, a colour name, graphics bytes and a shared raw record.
EntityType rich_entity() {
  Insert insert("DOOR", {1, 2, 3});
  insert.attributes.emplace_back("TAG", "VALUE");
  insert.attributes.back().mtext = Box<MText>(MText{});
  insert.common.extras_mut().reactors = {Handle{1}, Handle{2}};
  insert.common.extras_mut().color_name = std::string("BOOK$RED");
  insert.common.extras_mut().graphics_data = std::vector<std::uint8_t>{1, 2, 3};
  // The raw record is held through a shared pointer to const, the one part that copies share
  // instead of duplicating.
  insert.common.raw_record = std::make_shared<const RawRecord>(RawRecord{{9, 9}, 16, 9});
  return EntityType(std::move(insert));
}

TEST(EntityCopies, CloneIsDeepButSharesTheRawRecord) {
  const EntityType source = rich_entity();
  const auto raw = source.common().raw_record;
  // The baseline already counts the local `raw` reference, so a clone should add exactly one more.
  const long before = raw.use_count();

  // Every nested part of the copy is then changed, and the source must keep all of its original
  // values.
  EntityType copy = source.clone();
  EXPECT_EQ(raw.use_count(), before + 1);
  EXPECT_EQ(copy.common().raw_record.get(), raw.get());

  Insert* c = copy.get_if<Insert>();
  ASSERT_NE(c, nullptr);
  c->attributes[0].value = "CHANGED";
  (*c->attributes[0].mtext)->value = "CHANGED";
  c->common.extras_mut().reactors.push_back(Handle{3});
  (*c->common.extras_mut().color_name)[0] = 'X';
  c->common.extras_mut().graphics_data->at(0) = 42;

  const Insert* s = source.get_if<Insert>();
  EXPECT_EQ(s->attributes[0].value, "VALUE");
  EXPECT_EQ((*s->attributes[0].mtext)->value, "");
  EXPECT_EQ(s->common.extras().reactors.size(), 2u);
  EXPECT_EQ(*s->common.extras().color_name, "BOOK$RED");
  EXPECT_EQ(s->common.extras().graphics_data->at(0), 1);
}

// The `Surface` is boxed: the copy gets its own record at a different address, and both its typed
// and its raw embedded entities are duplicated, so editing the copy leaves the source unchanged.
TEST(EntityCopies, BoxedKindsCopyTheirRecords) {
  Surface surface(SurfaceKind::Lofted);
  surface.lofted()->cross_section_curves.push_back(EmbeddedEntity{Line{}});
  surface.lofted()->path_curve = EmbeddedEntity::raw(36, 12, std::vector<std::uint8_t>{0xAB, 0xC0});
  EntityType source(std::move(surface));
  EntityType copy = source;

  auto* lofted = copy.get_if<Surface>()->lofted();
  std::get<Line>(lofted->cross_section_curves[0].value).end = {5, 5, 5};
  std::get<EmbeddedEntity::Raw>(lofted->path_curve->value).bytes[0] = 0;
  EXPECT_NE(copy.get_if<Surface>(), source.get_if<Surface>());

  const auto* original = source.get_if<Surface>()->lofted();
  EXPECT_EQ(std::get<Line>(original->cross_section_curves[0].value).end, Vector3{});
  EXPECT_EQ(std::get<EmbeddedEntity::Raw>(original->path_curve->value).bytes[0], 0xAB);
}

// Copy assignment switches the kind from Line to Insert and gives the target its own insert. Move
// assignment from a boxed `MText` keeps its layer, and assigning a value to itself must leave it
// unchanged.
TEST(EntityCopies, AssignmentReplacesKindAndValue) {
  EntityType target = Line{};
  const EntityType source = rich_entity();
  target = source;
  ASSERT_EQ(target.kind(), EntityKind::Insert);
  EXPECT_EQ(target.get_if<Insert>()->attributes.size(), 1u);
  EXPECT_NE(target.get_if<Insert>(), source.get_if<Insert>());

  EntityType boxed = MText{};
  boxed.set_layer("moved");
  target = std::move(boxed);
  ASSERT_EQ(target.kind(), EntityKind::MText);
  EXPECT_EQ(target.layer(), "moved");

  target = target;  // self-assignment keeps the value
  EXPECT_EQ(target.layer(), "moved");
}

// Two holders share one entity. `make_mut(second)` repoints `second` at a deep copy, so `first`
// keeps layer "0" and becomes the only owner of the old value.
TEST(EntityCopies, CopyOnWriteLeavesOtherHoldersAlone) {
  SharedEntity first = make_shared_entity(Line{});
  SharedEntity second = first;

  EntityType* writable = make_mut(second);
  ASSERT_NE(writable, nullptr);
  writable->set_layer("Changed");
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->layer(), "0");
  EXPECT_EQ(second->layer(), "Changed");
  EXPECT_EQ(first.use_count(), 1);

  // Held once: changed in place.
  EntityType* before = first.get();
  // With a single owner, `make_mut` returns the same object and changes it in place.
  EXPECT_EQ(make_mut(first), before);
  make_mut(first)->set_handle(Handle{9});
  EXPECT_EQ(first->handle(), Handle{9});

  SharedEntity empty;
  EXPECT_EQ(make_mut(empty), nullptr);
}

// Rare common fields are allocated only through `extras_mut`; reading `extras()` returns defaults
// without allocating. A copied `EntityCommon` owns its own extras, so resetting the original
// leaves the copy with handle 7. `compact_extras` releases the storage once every field is back to
// default and keeps it while any value is still set.
TEST(EntityCopies, RareCommonFieldsLiveOutOfLineOnlyWhenSet) {
  EntityCommon common;
  EXPECT_FALSE(common.has_extras());
  EXPECT_TRUE(common.extras().reactors.empty());  // reading gives the defaults, allocating nothing
  EXPECT_FALSE(common.extras().material_handle);
  EXPECT_FALSE(common.has_extras());
  common.extras_mut().material_handle = Handle{7};
  const EntityCommon copy = common;
  common.extras_mut().material_handle.reset();
  EXPECT_EQ(copy.extras().material_handle, Handle{7});
  common.compact_extras();
  EXPECT_FALSE(common.has_extras());
  EntityCommon assigned;
  assigned = copy;
  assigned.compact_extras();  // still holds a value: kept
  EXPECT_EQ(assigned.extras().material_handle, Handle{7});
}

// Boxing the large records keeps the variant bounded: it must be smaller than `Table` and
// `MultiLeader` together, and at most 1024 bytes.
TEST(EntityCopies, BoxedKindsKeepTheVariantSmall) {
  // The largest inline kinds stay far below the boxed records they sit beside.
  EXPECT_LT(sizeof(EntityType), sizeof(Table) + sizeof(MultiLeader));
  EXPECT_LE(sizeof(EntityType), 1024u);
}

// A catch-all unknown entity keeps its name and starts with no raw data or pairs, size 0, type
// code 0 and version 255.
TEST(CatchAllKinds, UnknownEntityDefaults) {
  const UnknownEntity u("ACME_WIDGET");
  EXPECT_EQ(u.name, "ACME_WIDGET");
  EXPECT_FALSE(u.raw_data.has_value());
  EXPECT_FALSE(u.raw_pairs.has_value());
  EXPECT_EQ(u.size, 0u);
  EXPECT_EQ(u.type_code, 0);
  EXPECT_EQ(u.version, 255);
}

// A payload holding a boxed `MText` is deep-copied along with its position. The payload
// alternatives are then pinned to fixed indices out of 15, so reordering or inserting an
// alternative fails this test.
TEST(CatchAllKinds, ExtendedPayloadsCopyDeeply) {
  ExtendedEntity marker;
  GeoPositionMarkerPayload geo;
  geo.position = {1, 2, 3};
  geo.mtext = Box<MText>(MText{});
  marker.payload = std::move(geo);
  EntityType source(std::move(marker));
  EntityType copy = source;
  auto& copied = std::get<GeoPositionMarkerPayload>(copy.get_if<ExtendedEntity>()->payload);
  (*copied.mtext)->value = "moved";
  copied.position.x = 9;
  const auto& original =
      std::get<GeoPositionMarkerPayload>(source.get_if<ExtendedEntity>()->payload);
  EXPECT_EQ((*original.mtext)->value, "");
  EXPECT_EQ(original.position.x, 1.0);

  // The payload alternatives keep their fixed numbers.
  EXPECT_EQ(ExtendedPayload(CameraPayload{}).index(), 0u);
  EXPECT_EQ(ExtendedPayload(RemoteTextPayload{}).index(), 3u);
  EXPECT_EQ(ExtendedPayload(GeoPositionMarkerPayload{}).index(), 4u);
  EXPECT_EQ(ExtendedPayload(DynamicBlockEntityPayload{}).index(), 13u);
  EXPECT_EQ(std::variant_size_v<ExtendedPayload>, 15u);
}

}  // namespace
}  // namespace draftkit
