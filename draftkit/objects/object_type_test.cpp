/*
 * Checks the operations shared by all 36 kinds of ObjectType. copy_cases builds one filled record
 * per kind, together with a change to something nested inside it and a probe that reads what the
 * change touches. The tests copy each case, change the copy and compare probes. They also set
 * handle and owner through the generic accessors. remap and visited drive visit_references to pin
 * down which handles each kind hands over, and in what order. The remaining tests cover kind
 * numbering and names, boxed access, extension links, context-data class names, the raw fallback
 * built from DXF pairs, and name-to-kind lookups.
 */
#include "draftkit/objects/object_type.h"

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

// One populated record per kind, a change to something nested inside it, and a probe that
// reads what the change touches.
struct CopyCase {
  // The object under test; mutate and probe are written against the record inside it, not against
  // the variant.
  ObjectType object;
  std::function<void(ObjectType&)> mutate;
  std::function<std::string(const ObjectType&)> probe;
};

// Wraps a typed record into ObjectType and lifts the typed mutate and probe through object_as<T>.
// For boxed kinds the record goes into its Box, and object_as sees through that box. The result is
// dereferenced without a null check, which holds because the object was built from a T.
template <class T>
CopyCase copy_case(T record, std::function<void(T&)> mutate,
                   std::function<std::string(const T&)> probe) {
  return CopyCase{ObjectType{std::move(record)},
                  [mutate](ObjectType& o) { mutate(*object_as<T>(o)); },
                  [probe](const ObjectType& o) { return probe(*object_as<T>(o)); }};
}

// Turns counts into text, so a probe can join a count and a string into one comparable value.
std::string n(std::size_t v) {
  return std::to_string(v);
}

// Builds one case per kind, in ObjectKind order. Every mutation reaches into a nested vector,
// string, optional or box. If a copy shared that storage with its source, changing the copy would
// also change the source's probe.
std::vector<CopyCase> copy_cases() {
  std::vector<CopyCase> cases;
  {
    Dictionary r;
    r.entries = {{"KEY", Handle{1}}};
    cases.push_back(copy_case<Dictionary>(
        r, [](auto& d) { d.entries[0].key = "CHANGED"; },
        [](const auto& d) { return d.entries[0].key; }));
  }
  {
    // The probe joins the viewport count and the first pair's text. It reads "11A" before the
    // change and "2zz" after it, so losing either the viewport vector or the optional pair list
    // shows.
    Layout r = Layout::create("Layout1");
    r.viewports = {Handle{2}};
    r.raw_pairs = RawPairs{{333, "1A"}};
    cases.push_back(copy_case<Layout>(
        r,
        [](auto& l) {
          l.viewports.push_back(Handle{3});
          (*l.raw_pairs)[0].text = "zz";
        },
        [](const auto& l) { return n(l.viewports.size()) + (*l.raw_pairs)[0].text; }));
  }
  {
    XRecord r;
    // Builds the entry on alternative 9 of XRecordValue, which holds bytes; the lambdas read back
    // that same alternative. The probe goes from "2" to "3".
    r.entries = {{XRecordValue{std::in_place_index<9>, std::vector<std::uint8_t>{1, 2}}, 310}};
    cases.push_back(copy_case<XRecord>(
        r, [](auto& x) { std::get<9>(x.entries[0].value).push_back(3); },
        [](const auto& x) { return n(std::get<9>(x.entries[0].value).size()); }));
  }
  {
    Group r;
    r.entities = {Handle{4}};
    cases.push_back(copy_case<Group>(
        r, [](auto& g) { g.entities.clear(); },
        [](const auto& g) { return n(g.entities.size()); }));
  }
  // Assumes the standard style has at least one element, since element 0 is written and read.
  cases.push_back(copy_case<MLineStyle>(
      MLineStyle::standard(), [](auto& s) { s.elements[0].linetype = "DASHED"; },
      [](const auto& s) { return s.elements[0].linetype; }));
  {
    ImageDefinition r;
    r.file_path = "a.png";
    cases.push_back(copy_case<ImageDefinition>(
        r, [](auto& i) { i.file_path += "x"; }, [](const auto& i) { return i.file_path; }));
  }
  {
    UnderlayDefinition r;
    r.reactors = {Handle{5}};
    cases.push_back(copy_case<UnderlayDefinition>(
        r, [](auto& u) { u.reactors.push_back(Handle{6}); },
        [](const auto& u) { return n(u.reactors.size()); }));
  }
  cases.push_back(copy_case<PlotSettings>(
      PlotSettings::create("Setup"), [](auto& p) { p.printer_name = "P"; },
      [](const auto& p) { return p.printer_name; }));
  cases.push_back(copy_case<MultiLeaderStyle>(
      MultiLeaderStyle{}, [](auto& m) { m.name = "Other"; }, [](const auto& m) { return m.name; }));
  {
    // cell_styles[0] exists because of the emplace_back below. row_styles[1] must already exist in
    // what create supplies. The probe joins the border count and a format text.
    TableStyle r = TableStyle::create("Standard");
    r.cell_styles.emplace_back();
    cases.push_back(copy_case<TableStyle>(
        r,
        [](auto& t) {
          t.cell_styles[0].borders.emplace_back();
          t.row_styles[1].format = "%";
        },
        [](const auto& t) { return n(t.cell_styles[0].borders.size()) + t.row_styles[1].format; }));
  }
  {
    // Builds a row, a cell and a content so the probe can reach a text four levels down.
    TableContent r;
    r.table.rows.emplace_back();
    r.table.rows[0].cells.emplace_back();
    r.table.rows[0].cells[0].contents.emplace_back();
    r.table.rows[0].cells[0].contents[0].value.text = "cell";
    cases.push_back(copy_case<TableContent>(
        r, [](auto& t) { t.table.rows[0].cells[0].contents[0].value.text = "changed"; },
        [](const auto& t) { return t.table.rows[0].cells[0].contents[0].value.text; }));
  }
  cases.push_back(copy_case<Scale>(
      Scale::create("1:1", 1, 1), [](auto& s) { s.name = "2:1"; },
      [](const auto& s) { return s.name; }));
  {
    ObjectContextDataObject r;
    // A leader context holding one point; the probe counts points, going from "1" to "2".
    r.data = LeaderContext{{Vector3{1, 2, 3}}, {}, false, {}, {}};
    cases.push_back(copy_case<ObjectContextDataObject>(
        r, [](auto& c) { std::get<LeaderContext>(c.data).points.emplace_back(); },
        [](const auto& c) { return n(std::get<LeaderContext>(c.data).points.size()); }));
  }
  {
    // The probe joins the sizes of entries and index. Adding a second entry changes it if either
    // container grows in the copy.
    SortEntitiesTable r = SortEntitiesTable::create();
    r.add_entry(Handle{7}, Handle{8});
    cases.push_back(copy_case<SortEntitiesTable>(
        r, [](auto& s) { s.add_entry(Handle{9}, Handle{10}); },
        [](const auto& s) { return n(s.entries.size()) + n(s.index.size()); }));
  }
  cases.push_back(copy_case<DictionaryVariable>(
      DictionaryVariable::create("V", "1"), [](auto& v) { v.value = "2"; },
      [](const auto& v) { return v.value; }));
  {
    // Fills the full property list so that entry 54 exists and holds a string; the probe reads
    // that string.
    VisualStyle r;
    r.properties = r.full_properties();
    cases.push_back(copy_case<VisualStyle>(
        r, [](auto& v) { std::get<std::string>(v.properties[54].value) = "other.tif"; },
        [](const auto& v) { return std::get<std::string>(v.properties[54].value); }));
  }
  {
    // Nests a texture table holding one child texture inside the optional procedural texture of
    // the diffuse map. The deep copy must reach through the optional, the variant and the child
    // vector.
    Material r;
    MaterialTexture child;
    child.value = std::string("inner");
    MaterialTexture table;
    table.value = MaterialTextureTable{"outer", {child}, false};
    r.diffuse_map.procedural = table;
    r.diffuse_map.matrix = {1.0};
    // Returns a reference to the child's string so that mutate and probe share one path. The
    // probe's const_cast only reuses this lambda and writes nothing.
    const auto inner = [](auto& m) -> std::string& {
      return std::get<std::string>(
          std::get<MaterialTextureTable>(m.diffuse_map.procedural->value).children[0].value);
    };
    // The probe joins the inner text and the matrix size: "inner1" before the change, "changed2"
    // after it.
    cases.push_back(copy_case<Material>(
        r,
        [inner](auto& m) {
          inner(m) = "changed";
          m.diffuse_map.matrix.push_back(2.0);
        },
        [inner](const auto& m) {
          return inner(const_cast<Material&>(m)) + n(m.diffuse_map.matrix.size());
        }));
  }
  // class_version starts at 0 here, so setting it to 2 changes the probe.
  cases.push_back(copy_case<ImageDefinitionReactor>(
      ImageDefinitionReactor{}, [](auto& r) { r.class_version = 2; },
      [](const auto& r) { return n(r.class_version); }));
  {
    // The probe joins the mesh-point count and the definition text: "1<xml/>" before the change,
    // "2" after it.
    GeoData r;
    r.mesh_points = {GeoDataMeshPoint{}};
    r.coordinate_system_definition = "<xml/>";
    cases.push_back(copy_case<GeoData>(
        r,
        [](auto& g) {
          g.mesh_points.emplace_back();
          g.coordinate_system_definition.clear();
        },
        [](const auto& g) { return n(g.mesh_points.size()) + g.coordinate_system_definition; }));
  }
  {
    SpatialFilter r;
    r.boundary = {Vector2{0, 0}};
    cases.push_back(copy_case<SpatialFilter>(
        r, [](auto& s) { s.boundary.emplace_back(); },
        [](const auto& s) { return n(s.boundary.size()); }));
  }
  // units is a signed 16-bit value, cast so n can format it; the default 0 becomes 3.
  cases.push_back(copy_case<RasterVariables>(
      RasterVariables{}, [](auto& r) { r.units = 3; },
      [](const auto& r) { return n(static_cast<std::size_t>(r.units)); }));
  {
    BookColor r;
    r.color_name = "RED";
    cases.push_back(copy_case<BookColor>(
        r, [](auto& b) { b.color_name = "BLUE"; }, [](const auto& b) { return b.color_name; }));
  }
  // Only the owner changes; the probe prints its raw value.
  cases.push_back(copy_case<Placeholder>(
      Placeholder{}, [](auto& p) { p.owner = Handle{11}; },
      [](const auto& p) { return n(p.owner.value); }));
  {
    DictionaryWithDefault r;
    r.entries = {{"Normal", Handle{12}}};
    cases.push_back(copy_case<DictionaryWithDefault>(
        r, [](auto& d) { d.entries[0].key = "Other"; },
        [](const auto& d) { return d.entries[0].key; }));
  }
  // display_frame defaults to 1, so the probe goes from "1" to "0".
  cases.push_back(copy_case<WipeoutVariables>(
      WipeoutVariables{}, [](auto& w) { w.display_frame = 0; },
      [](const auto& w) { return n(static_cast<std::size_t>(w.display_frame)); }));
  {
    // One state with one entity handle; the probe goes from "On1" to "Off2".
    BlockVisibilityParameter r;
    r.states = {BlockVisibilityState{"On", {Handle{13}}, {}}};
    cases.push_back(copy_case<BlockVisibilityParameter>(
        r,
        [](auto& b) {
          b.states[0].entity_handles.push_back(Handle{14});
          b.states[0].name = "Off";
        },
        [](const auto& b) { return b.states[0].name + n(b.states[0].entity_handles.size()); }));
  }
  {
    DynamicBlockObject r;
    r.dxf_name = "BLOCKFLIPGRIP";
    cases.push_back(copy_case<DynamicBlockObject>(
        r, [](auto& d) { d.dxf_name.clear(); }, [](const auto& d) { return d.dxf_name; }));
  }
  {
    AssociativeObject r;
    r.class_name = "AcDbAssocNetwork";
    cases.push_back(copy_case<AssociativeObject>(
        r, [](auto& a) { a.class_name.clear(); }, [](const auto& a) { return a.class_name; }));
  }
  {
    ClassObject r;
    r.handles = {Handle{15}};
    cases.push_back(copy_case<ClassObject>(
        r, [](auto& c) { c.handles.clear(); }, [](const auto& c) { return n(c.handles.size()); }));
  }
  {
    // An IdBuffer with one handle; clearing the copy's handles must leave the original at "1".
    DataObject r;
    r.kind.value = DataObjectKind::IdBuffer{{Handle{16}}, 0};
    cases.push_back(copy_case<DataObject>(
        r, [](auto& d) { std::get<DataObjectKind::IdBuffer>(d.kind.value).handles.clear(); },
        [](const auto& d) {
          return n(std::get<DataObjectKind::IdBuffer>(d.kind.value).handles.size());
        }));
  }
  {
    // The cached child value's text is the only thing the probe reads.
    Field r;
    r.child_values = {FieldChildValue{"k", CellValue{}}};
    r.child_values[0].value.text = "cached";
    cases.push_back(copy_case<Field>(
        r, [](auto& f) { f.child_values[0].value.text = "new"; },
        [](const auto& f) { return f.child_values[0].value.text; }));
  }
  {
    FieldList r;
    r.fields = {Handle{17}};
    cases.push_back(copy_case<FieldList>(
        r, [](auto& f) { f.fields.push_back(Handle{18}); },
        [](const auto& f) { return n(f.fields.size()); }));
  }
  {
    // Property alternative 8 holds bytes, like the XRecord case. The probe also reads the first
    // byte of the payload's first record, so from_bytes must give at least one record. It goes
    // from "11" to "29".
    StubObject r;
    r.properties = {SemanticProperty{"AcDbThing", 310, std::vector<std::uint8_t>{1}}};
    r.payload = ProxyPayload::from_bytes(std::vector<std::uint8_t>{1, 2}, 16, true);
    cases.push_back(copy_case<StubObject>(
        r,
        [](auto& s) {
          std::get<8>(s.properties[0].value).push_back(2);
          s.payload.records[0].data[0] = 9;
        },
        [](const auto& s) {
          return n(std::get<8>(s.properties[0].value).size()) + n(s.payload.records[0].data[0]);
        }));
  }
  {
    DgnLineStyle r;
    DgnLsComponent component;
    component.data.value = DgnLsComponentData::Compound{{DgnLsCompoundEntry{Handle{19}, 0.5}}};
    r.data = component;
    // Reaches the entry list of the compound component through two variants; the probe counts
    // entries.
    const auto entries = [](auto& d) -> auto& {
      return std::get<DgnLsComponentData::Compound>(std::get<DgnLsComponent>(d.data).data.value)
          .entries;
    };
    cases.push_back(copy_case<DgnLineStyle>(
        r, [entries](auto& d) { entries(d).emplace_back(); },
        [entries](const auto& d) { return n(entries(const_cast<DgnLineStyle&>(d)).size()); }));
  }
  {
    // The payload's first byte goes from 5 to 6 in the copy only.
    ProxyObject r;
    r.data = ProxyPayload::from_bytes(std::vector<std::uint8_t>{5}, 8, true);
    cases.push_back(copy_case<ProxyObject>(
        r, [](auto& p) { p.data.records[0].data[0] = 6; },
        [](const auto& p) { return n(p.data.records[0].data[0]); }));
  }
  {
    // The optional pair list grows from one pair to two in the copy.
    UnknownObject r;
    r.name = "MYTHING";
    r.raw_pairs = RawPairs{{70, "1"}};
    cases.push_back(copy_case<UnknownObject>(
        r,
        [](auto& u) {
          u.raw_pairs->push_back({71, "2"});
        },
        [](const auto& u) { return n(u.raw_pairs->size()); }));
  }
  return cases;
}

// Collects the variant index of every case. The final check then fails if a kind is ever added
// without a copy case.
TEST(ObjectType, EveryKindCopiesDeeply) {
  const std::vector<CopyCase> cases = copy_cases();
  std::set<std::size_t> kinds;
  for (const CopyCase& c : cases) {
    kinds.insert(c.object.index());
    // The probe is taken before copying, so the last check proves that changing the copy left the
    // original unchanged.
    const std::string before = c.probe(c.object);
    ObjectType copy = c.object;
    c.mutate(copy);
    // The kind name in the message points to the failing case.
    EXPECT_NE(c.probe(copy), before) << object_kind_name(object_kind(c.object));
    EXPECT_EQ(c.probe(c.object), before) << object_kind_name(object_kind(c.object));
  }
  EXPECT_EQ(kinds.size(), kObjectKindCount);
}

// Uses two different handles, 0x99 and 0x98, so a kind whose accessors swap handle and owner would
// fail.
TEST(ObjectType, HandleAndOwnerOfEveryKind) {
  for (CopyCase& c : copy_cases()) {
    set_object_handle(c.object, Handle{0x99});
    set_object_owner(c.object, Handle{0x98});
    EXPECT_EQ(object_handle(c.object), Handle{0x99}) << object_kind_name(object_kind(c.object));
    EXPECT_EQ(object_owner(c.object), Handle{0x98}) << object_kind_name(object_kind(c.object));
  }
}

TEST(ObjectType, KindsAndNamesFollowTheDeclarationOrder) {
  EXPECT_EQ(object_kind(ObjectType{Dictionary{}}), ObjectKind::Dictionary);
  EXPECT_EQ(object_kind(ObjectType{TableContent{}}), ObjectKind::TableContent);
  EXPECT_EQ(object_kind(ObjectType{UnknownObject{}}), ObjectKind::Unknown);
  // Pins the enum numbering: Generic is the 30th alternative, so its value is 29.
  EXPECT_EQ(static_cast<int>(ObjectKind::Generic), 29);
  EXPECT_EQ(object_kind_name(ObjectKind::Generic), "Generic");
  EXPECT_EQ(object_kind_name(ObjectKind::Unknown), "Unknown");
  EXPECT_EQ(object_kind_name(ObjectKind::BlockVisibilityParameter), "BlockVisibilityParameter");
  // Large records are boxed: a map of many small records must not pay for the largest kind.
  EXPECT_LE(sizeof(ObjectType), 320u);
  ObjectType layout{Layout::create("Model")};
  ASSERT_NE(object_as<Layout>(layout), nullptr);
  EXPECT_EQ(object_as<Layout>(layout)->name, "Model");
  EXPECT_EQ(object_as<Dictionary>(layout), nullptr);
  // visit_record reports sizeof(Layout) rather than the size of its Box, which shows that the box
  // is looked through.
  EXPECT_EQ(visit_record([](const auto& record) { return sizeof(record); }, ObjectType{Layout{}}),
            sizeof(Layout));
}

// Material keeps both links. Group has no extension dictionary, so it yields none, and Scale keeps
// no reactors, so it yields an empty span.
TEST(ObjectType, LinksOfTheKindsThatKeepThem) {
  Material material;
  material.xdictionary = Handle{3};
  material.reactors = {Handle{4}, Handle{5}};
  const ObjectType object{material};
  EXPECT_EQ(object_xdictionary(object), Handle{3});
  EXPECT_EQ(object_reactors(object).size(), 2u);
  EXPECT_FALSE(object_xdictionary(ObjectType{Group{}}).has_value());
  EXPECT_TRUE(object_reactors(ObjectType{Scale{}}).empty());
}

// The remapping the reference-resolution pass does: every visited handle in `from` is renumbered.
void remap(ObjectType& object, Handle from, Handle to) {
  // Rewrites only handles equal to `from`; every other visited handle passes through unchanged.
  visit_references(object, [from, to](Handle& h) {
    if (h == from) h = to;
  });
}

// Takes the object by value, so visiting cannot alter the caller's object. Values are kept in
// visit order, which the tests compare exactly.
std::vector<std::uint64_t> visited(ObjectType object) {
  std::vector<std::uint64_t> out;
  visit_references(object, [&out](Handle& h) { out.push_back(h.value); });
  return out;
}

// Every handle field starts at 0xA. After the remap, only the fields that were visited hold 0x2F.
TEST(VisitReferences, DictionaryRemapsOwnerAndEntriesOnly) {
  Dictionary dictionary;
  dictionary.handle = Handle{0xA};
  dictionary.owner = Handle{0xA};
  dictionary.xdictionary = Handle{0xA};
  dictionary.reactors = {Handle{0xA}};
  dictionary.entries = {{"X", Handle{0xA}}, {"Y", Handle{0xB}}};
  ObjectType object{dictionary};
  remap(object, Handle{0xA}, Handle{0x2F});
  const auto& d = (*object_as<Dictionary>(object));
  EXPECT_EQ(d.handle, Handle{0xA});  // own handle never visited
  EXPECT_EQ(d.owner, Handle{0x2F});
  EXPECT_EQ(d.entries[0].handle, Handle{0x2F});
  EXPECT_EQ(d.entries[1].handle, Handle{0xB});
  EXPECT_EQ(d.xdictionary, Handle{0xA});
  EXPECT_EQ(d.reactors[0], Handle{0xA});
}

// Under code 333, both "1A" and "+1a" are expected to be read as handle 0x1A and rewritten as
// "2F": upper case, with no plus sign. "zz" and "-" are no handles and stay as they are. "1B" is
// another handle. A code 330 pair is not visited at all.
TEST(VisitReferences, LayoutPairsWithCode333) {
  Layout layout;
  layout.raw_pairs =
      RawPairs{{333, "1A"}, {333, "+1a"}, {333, "zz"}, {333, "-"}, {333, "1B"}, {330, "1A"}};
  ObjectType object{layout};
  remap(object, Handle{0x1A}, Handle{0x2F});
  const RawPairs& pairs = *(*object_as<Layout>(object)).raw_pairs;
  EXPECT_EQ(pairs[0].text, "2F");
  EXPECT_EQ(pairs[1].text, "2F");
  EXPECT_EQ(pairs[2].text, "zz");
  EXPECT_EQ(pairs[3].text, "-");
  EXPECT_EQ(pairs[4].text, "1B");
  EXPECT_EQ(pairs[5].text, "1A");
}

TEST(VisitReferences, WhatEachKindHandsOver) {
  // The expected order is owner, extension dictionary, reactors, references, then each entry that
  // holds a handle. Entry alternative 3, which holds 6, is not a handle, so only 1 to 5 appear.
  XRecord xrecord;
  xrecord.owner = Handle{1};
  xrecord.xdictionary = Handle{2};
  xrecord.reactors = {Handle{3}};
  xrecord.references = {{Handle{4}, ProxyObjectReference::kSoftPointer}};
  xrecord.entries = {{XRecordValue{std::in_place_index<7>, Handle{5}}, 5},
                     {XRecordValue{std::in_place_index<3>, 6}, 90}};
  EXPECT_EQ(visited(xrecord), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

  // Groups visit nothing, not even the owner that is set here.
  Group group;
  group.owner = Handle{1};
  group.entities = {Handle{2}};
  EXPECT_TRUE(visited(group).empty());

  // A class object hands over its owner and its handle list, but not its extension dictionary: 1
  // and 3, without 2.
  ClassObject class_object;
  class_object.owner = Handle{1};
  class_object.xdictionary = Handle{2};
  class_object.handles = {Handle{3}};
  EXPECT_EQ(visited(class_object), (std::vector<std::uint64_t>{1, 3}));

  Field field;
  field.owner = Handle{1};
  field.value.handle = Handle{2};
  field.child_fields = {Handle{3}};
  field.objects = {Handle{4}};
  field.child_values = {FieldChildValue{"k", CellValue{}}};
  field.child_values[0].value.handle = Handle{5};
  EXPECT_EQ(visited(field), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

  // The property that holds a handle is visited; the one that holds a string is not.
  StubObject stub;
  stub.owner = Handle{1};
  stub.properties = {SemanticProperty{"s", 340, Handle{2}},
                     SemanticProperty{"s", 1, std::string("x")}};
  stub.references = {{Handle{3}, ProxyObjectReference::kHardOwner}};
  EXPECT_EQ(visited(stub), (std::vector<std::uint64_t>{1, 2, 3}));

  DataObject data;
  data.owner = Handle{1};
  data.kind.value = DataObjectKind::LayerIndex{{}, {LayerIndexEntry{"0", Handle{2}, 1}}};
  EXPECT_EQ(visited(data), (std::vector<std::uint64_t>{1, 2}));

  // The leading 0 comes from a handle the test leaves unset, visited before the point component's
  // three handles. references() lists those same three, without the 0.
  DgnLineStyle point_style;
  DgnLsComponent point;
  point.data.value = DgnLsComponentData::Point{
      Handle{7}, {DgnLsSymbolReference{Handle{8}}, DgnLsSymbolReference{Handle{9}}}};
  point_style.data = point;
  EXPECT_EQ(visited(point_style), (std::vector<std::uint64_t>{0, 7, 8, 9}));
  EXPECT_EQ(std::get<DgnLsComponent>(point_style.data).data.references(),
            (std::vector<Handle>{Handle{7}, Handle{8}, Handle{9}}));

  // All five handles are expected, including the one in `handle`. They are sorted first because
  // their visit order is not pinned.
  BlockVisibilityParameter parameter;
  parameter.handle = Handle{1};
  parameter.owner = Handle{2};
  parameter.entity_handles = {Handle{3}};
  parameter.states = {BlockVisibilityState{"s", {Handle{4}}, {Handle{5}}}};
  auto parameter_handles = visited(parameter);
  std::sort(parameter_handles.begin(), parameter_handles.end());
  EXPECT_EQ(parameter_handles, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

  DynamicBlockObject dynamic_block;
  dynamic_block.owner = Handle{1};
  dynamic_block.reactors = {Handle{2}};
  EXPECT_EQ(visited(dynamic_block), (std::vector<std::uint64_t>{1, 2}));

  // Only checks that the content's field handle is among the handles visited; the rest of the
  // table's list is left open.
  TableContent content;
  content.table.common.owner_handle = Handle{1};
  content.table.rows.emplace_back();
  content.table.rows[0].cells.emplace_back();
  content.table.rows[0].cells[0].contents.emplace_back();
  content.table.rows[0].cells[0].contents[0].field_handle = Handle{2};
  const auto table_handles = visited(content);
  EXPECT_NE(std::find(table_handles.begin(), table_handles.end(), 2u), table_handles.end());

  // Kinds whose references stay as read visit nothing, even after an owner is set.
  for (ObjectType none :
       {ObjectType{ImageDefinition{}}, ObjectType{VisualStyle{}}, ObjectType{Scale{}},
        ObjectType{SortEntitiesTable{}}, ObjectType{UnknownObject{}}}) {
    set_object_owner(none, Handle{1});
    EXPECT_TRUE(visited(none).empty()) << object_kind_name(object_kind(none));
  }
}

// Each of the six dimension class names must give a DimensionContext, each with a different shape
// alternative, so six distinct indices are collected. Any other name gives no data.
TEST(ContextData, ClassNamesSelectTheKind) {
  const char* dimensions[] = {
      "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",   "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
      "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS",   "ACDB_RADIMOBJECTCONTEXTDATA_CLASS",
      "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS"};
  std::set<std::size_t> shapes;
  for (const char* name : dimensions) {
    const auto data = context_data_for_class(name);
    ASSERT_TRUE(data.has_value()) << name;
    ASSERT_TRUE(std::holds_alternative<DimensionContext>(*data)) << name;
    shapes.insert(std::get<DimensionContext>(*data).shape.value.index());
  }
  EXPECT_EQ(shapes.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<AnnotScaleContext>(
      *context_data_for_class("ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS")));
  EXPECT_TRUE(std::holds_alternative<HatchViewContext>(
      *context_data_for_class("ACDB_HATCHVIEWCONTEXTDATA_CLASS")));
  EXPECT_FALSE(context_data_for_class("ACDB_SOMETHINGELSE_CLASS").has_value());
}

// Group 5 gives the handle and the first group 330 the owner. The second 330 and the 70 are kept
// in order. type_code and raw_version are not set from DXF pairs, so they stay at their defaults.
TEST(UnknownObject, KeepsEveryPairButHandleAndOwner) {
  const UnknownObject object = UnknownObject::from_dxf_pairs(
      "MYTHING", RawPairs{{5, "2A"}, {330, "1F"}, {330, "20"}, {70, "1"}});
  EXPECT_EQ(object.name, "MYTHING");
  EXPECT_EQ(object.handle, Handle{0x2A});
  EXPECT_EQ(object.owner, Handle{0x1F});
  ASSERT_TRUE(object.raw_pairs.has_value());
  EXPECT_EQ(*object.raw_pairs, (RawPairs{{330, "20"}, {70, "1"}}));
  EXPECT_EQ(object.type_code, 0u);
  EXPECT_EQ(object.raw_version, 255);

  // When the handle and owner consume every pair, the list stays absent rather than empty.
  const UnknownObject bare = UnknownObject::from_dxf_pairs("X", RawPairs{{5, "1"}, {330, "2"}});
  EXPECT_FALSE(bare.raw_pairs.has_value());

  // A 330 that is no handle is a value; the next one that is becomes the owner.
  const UnknownObject odd = UnknownObject::from_dxf_pairs("X", RawPairs{{330, "zz"}, {330, "3"}});
  EXPECT_EQ(odd.owner, Handle{3});
  EXPECT_EQ(*odd.raw_pairs, (RawPairs{{330, "zz"}}));
}

// The name lookup ignores case: "idbuffer" gives index 6 and "TABLEGEOMETRY" 12. XRECORD is not a
// data-object kind. Resolution unit 3 is not one of 0, 2 or 5, so it becomes 0.
TEST(OtherObjects, NamesSelectKinds) {
  EXPECT_EQ(DataObjectKind::from_name("idbuffer")->value.index(), 6u);
  EXPECT_EQ(DataObjectKind::from_name("TABLEGEOMETRY")->value.index(), 12u);
  EXPECT_FALSE(DataObjectKind::from_name("XRECORD").has_value());
  EXPECT_EQ(DgnLsComponent::kind_from_name("LSPointComponent"), DgnLsComponent::kPoint);
  EXPECT_EQ(DgnLsComponent::subclass_of_kind(DgnLsComponent::kInternal), "AcDbLSInternalComponent");
  EXPECT_FALSE(DgnLsComponent::kind_from_name("LSDEFINITION").has_value());
  EXPECT_EQ(UnderlayDefinition::kind_from_name("DGNDEFINITION"), UnderlayDefinition::kDgn);
  EXPECT_EQ(ImageDefinition::resolution_units_from(3), 0);
  EXPECT_EQ(ImageDefinition::resolution_units_from(5), 5);
  const SpatialFilter filter;
  EXPECT_EQ(filter.inverse_block_transform, SpatialFilter::kIdentity);
  EXPECT_EQ(filter.normal, (Vector3{0, 0, 1}));
}

}  // namespace
}  // namespace draftkit
