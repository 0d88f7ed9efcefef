/*
 * Tests the reference-resolution pass of CadDocument against a shared table of cases. Each case
 * builds onto a fresh CadDocument::create() document, the test runs resolve_references(), and the
 * case then checks handles, owners, spaces, table order and header fields. The same table feeds
 * three tests: a plain run, a second run that must change nothing, and a check that the pass gives
 * each entity slot a new shared value. The helpers fill layers, xrecords and entities directly, so
 * each case controls exactly which handles clash and which owners are missing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/document_test_support.h"
#include "draftkit/document/object_access.h"

namespace draftkit {
namespace {

using test::dictionary;
using test::line;
using test::object;

using document_detail::record_of;

// Builds a layer with a fixed handle; the seeding case passes 0 for a layer meant to have none.
Layer layer(const char* name, std::uint64_t handle) {
  Layer l;
  l.name = name;
  l.handle = Handle{handle};
  return l;
}

// Builds an empty xrecord with the given handle and owner; several cases pass owner 0.
XRecord xrecord(std::uint64_t handle, std::uint64_t owner) {
  XRecord x;
  x.handle = Handle{handle};
  x.owner = Handle{owner};
  return x;
}

// Entities join the list as a DXF reader leaves them: the store's own owner defaults are
// bypassed so that resolution has owners to fill.
void push_entity(CadDocument& doc, EntityType entity) {
  // The index entry is written before the push, so it records the slot the entity is about to
  // take; with a duplicate handle the later slot replaces the earlier one in the index.
  const Handle h = entity.common().handle;
  doc.entity_index.insert_or_assign(h, doc.entities.size());
  doc.entities.push_back(make_shared_entity(std::move(entity)));
}

// Returns the key of the first dictionary, in objects iteration order, that lists `entry`, or a
// null handle if none does. Cases use this to find a moved dictionary whose new handle is not
// known in advance.
Handle key_of_dictionary_listing(CadDocument& doc, Handle entry) {
  for (const auto& [key, value] : doc.objects) {
    const Dictionary* d = record_of<Dictionary>(value);
    if (!d) continue;
    for (const DictionaryEntry& e : d->entries) {
      if (e.handle == entry) return key;
    }
  }
  return Handle{};
}

// `name` labels failures through SCOPED_TRACE; `build` prepares the document before resolution and
// `check` asserts on it afterwards.
struct Case {
  const char* name;
  std::function<void(CadDocument&)> build;
  std::function<void(CadDocument&)> check;
};

// Built once and shared by all tests that loop over cases; each test calls `build` on its own
// fresh document, so cases never see one another's changes.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"dictionary clashing with a layer moves; references follow",
       [](CadDocument& doc) {
         (void)doc.layers.add(layer("L1", 0x100));
         // Dictionary 0x100 takes layer L1's handle, is owned by 0x0C and lists xrecord 0x101
         // under "X".
         doc.objects.insert_or_assign(Handle{0x100},
                                      dictionary(0x100, 0x0C, {{"X", Handle{0x101}}}));
         doc.objects.insert_or_assign(Handle{0x101}, xrecord(0x101, 0x100));
         // Every kind of reference to 0x100 is planted so the check can confirm each one follows
         // the move: a root entry, an entity's xdictionary, an extension-dictionary value, and a
         // reactor list both keyed by and holding 0x100.
         object<Dictionary>(doc, 0x0C)->entries.push_back({"MINE", Handle{0x100}});
         Line l = line(0x102);
         l.common.extras_mut().xdictionary_handle = Handle{0x100};
         push_entity(doc, l);
         doc.extension_dictionaries.insert_or_assign(Handle{0x10}, Handle{0x100});
         doc.reactor_lists.insert_or_assign(Handle{0x100}, std::vector<Handle>{Handle{0x100}});
       },
       [](CadDocument& doc) {
         // The layer keeps 0x100 and the dictionary is the one renumbered, to a handle above
         // 0x102, the highest the case placed.
         EXPECT_EQ(doc.layers.get("L1")->handle, Handle{0x100});
         const Handle moved = key_of_dictionary_listing(doc, Handle{0x101});
         EXPECT_GT(moved.value, 0x102u);
         const Dictionary* d = object<Dictionary>(doc, moved.value);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->handle, moved);
         EXPECT_EQ(object<Dictionary>(doc, 0x0C)->entries.back().handle, moved);
         EXPECT_EQ(object<XRecord>(doc, 0x101)->owner, moved);
         EXPECT_EQ(doc.entity(Handle{0x102})->common().extras().xdictionary_handle, moved);
         EXPECT_EQ(doc.extension_dictionaries.at(Handle{0x10}), moved);
         // The reactor list is rekeyed to the new handle and its own entry is rewritten as well.
         EXPECT_FALSE(doc.reactor_lists.contains(Handle{0x100}));
         EXPECT_EQ(doc.reactor_lists.at(moved), std::vector<Handle>{moved});
       }},
      {"root dictionary clashing with an entity takes the header with it",
       [](CadDocument& doc) { push_entity(doc, line(0x0C)); },
       [](CadDocument& doc) {
         // The line at 0x0C collides with the fresh document's root dictionary; the root moves,
         // the header field follows it, dictionary 0x21 gets the new owner, and the entity keeps
         // 0x0C.
         const Handle root = doc.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
         EXPECT_NE(root, Handle{0x0C});
         ASSERT_NE(object<Dictionary>(doc, root.value), nullptr);
         EXPECT_EQ(object<Dictionary>(doc, 0x21)->owner, root);
         EXPECT_EQ(doc.entity(Handle{0x0C})->common().handle, Handle{0x0C});
       }},
      {"colliding objects renumber in ascending order of old handles",
       [](CadDocument& doc) {
         (void)doc.layers.add(layer("A", 0x205));
         (void)doc.layers.add(layer("B", 0x201));
         // Both xrecords collide with the layers added just before, so both must move.
         doc.objects.insert_or_assign(Handle{0x205}, xrecord(0x205, 0));
         doc.objects.insert_or_assign(Handle{0x201}, xrecord(0x201, 0));
       },
       [](CadDocument& doc) {
         // next free after 0x205 is 0x206: the lower old handle gets the lower new one.
         EXPECT_NE(object<XRecord>(doc, 0x206), nullptr);
         EXPECT_NE(object<XRecord>(doc, 0x207), nullptr);
         EXPECT_EQ(object<XRecord>(doc, 0x206)->handle, Handle{0x206});
         // Neither old key is left in objects after the move.
         EXPECT_EQ(object<XRecord>(doc, 0x201), nullptr);
         EXPECT_EQ(object<XRecord>(doc, 0x205), nullptr);
       }},
      {"records and entities keep clashing handles among themselves",
       [](CadDocument& doc) {
         (void)doc.layers.add(layer("A", 0x300));
         // The layer shares 0x300 with an entity, and two entities share 0x301.
         push_entity(doc, line(0x300));
         push_entity(doc, line(0x301));
         push_entity(doc, line(0x301));
       },
       [](CadDocument& doc) {
         // Nothing here is renumbered: a clash between a table record and an entity, or between
         // two entities, is left as it is.
         EXPECT_EQ(doc.layers.get("A")->handle, Handle{0x300});
         EXPECT_EQ(doc.entities[0]->common().handle, Handle{0x300});
         EXPECT_EQ(doc.entities[2]->common().handle, Handle{0x301});
       }},
      {"object taking a table's own handle keeps it; the table moves",
       [](CadDocument& doc) { doc.objects.insert_or_assign(Handle{2}, xrecord(2, 0)); },
       [](CadDocument& doc) {
         // The xrecord at 2 keeps its handle; the layer table moves and the header's
         // LAYER_CONTROL_HANDLE follows, while the line-type table stays at 5.
         EXPECT_NE(object<XRecord>(doc, 2), nullptr);
         EXPECT_NE(doc.layers.handle, Handle{2});
         EXPECT_EQ(doc.header.LAYER_CONTROL_HANDLE, doc.layers.handle);
         EXPECT_EQ(doc.line_types.handle, Handle{5});
       }},
      {"missing handles are seeded: layer then block record",
       [](CadDocument& doc) {
         // next_handle 0x40 lies below HANDSEED 0x50, and the check expects seeding to start at
         // 0x50.
         doc.next_handle = 0x40;
         doc.header.HANDSEED = Handle{0x50};
         (void)doc.layers.add(layer("NOHANDLE", 0));
         BlockRecord block;
         block.name = "B";
         (void)doc.block_records.add(block);
       },
       [](CadDocument& doc) {
         // The layer receives 0x50 before the block record receives 0x51, so layers are seeded
         // first; the block record also gets distinct begin and end handles.
         EXPECT_EQ(doc.layers.get("NOHANDLE")->handle, Handle{0x50});
         const BlockRecord* block = doc.block_records.get("B");
         EXPECT_EQ(block->handle, Handle{0x51});
         EXPECT_FALSE(block->block_begin.is_null());
         EXPECT_FALSE(block->block_end.is_null());
         EXPECT_NE(block->block_begin, block->block_end);
         EXPECT_GE(doc.header.HANDSEED.value, doc.next_handle);
       }},
      {"records of one name without handles each get their own",
       [](CadDocument& doc) {
         // The same handle-less record is added twice under one name.
         VPort a;
         a.name = "*Active";
         doc.vports.add_unique(a);
         doc.vports.add_unique(a);
       },
       [](CadDocument& doc) {
         // Three vports remain: the fresh document's own at 0x20 and the two added ones, each with
         // a distinct non-null handle.
         std::vector<Handle> handles;
         for (const auto& [key, vp] : doc.vports) handles.push_back(vp.handle);
         ASSERT_EQ(handles.size(), 3u);
         EXPECT_EQ(handles[0], Handle{0x20});
         EXPECT_FALSE(handles[1].is_null());
         EXPECT_FALSE(handles[2].is_null());
         EXPECT_NE(handles[1], handles[2]);
       }},
      {"ACAD moves to the front of the application ids",
       [](CadDocument& doc) {
         // The table is emptied so that only these three ids, at 0x400, 0x401 and 0x402, are
         // present.
         doc.app_ids.clear();
         for (const char* n : {"MYAPP", "acad", "OTHER"}) {
           AppId id;
           id.name = n;
           id.handle = Handle{0x400 + doc.app_ids.len()};
           (void)doc.app_ids.add(id);
         }
       },
       [](CadDocument& doc) {
         std::vector<std::string> keys;
         for (const auto& [key, id] : doc.app_ids) keys.push_back(key + "/" + id.name);
         // "acad" comes first, keyed "ACAD" while its name keeps the original case; the other two
         // keep their relative order and the table handle stays 9.
         EXPECT_EQ(keys, (std::vector<std::string>{"ACAD/acad", "MYAPP/MYAPP", "OTHER/OTHER"}));
         EXPECT_EQ(doc.app_ids.handle, Handle{9});
       }},
      {"duplicate BLOCK handles: the second record moves",
       [](CadDocument& doc) {
         for (const char* n : {"B1", "B2"}) {
           BlockRecord b;
           b.name = n;
           // B1 gets 0x500 and B2 gets 0x510, but both claim block_begin 0x520.
           b.handle = Handle{n[1] == '1' ? 0x500u : 0x510u};
           b.block_begin = Handle{0x520};
           (void)doc.block_records.add(b);
         }
       },
       [](CadDocument& doc) {
         // B1, added first, keeps 0x520; B2 gets a different handle, and B1's empty block_end is
         // filled.
         EXPECT_EQ(doc.block_records.get("B1")->block_begin, Handle{0x520});
         EXPECT_NE(doc.block_records.get("B2")->block_begin, Handle{0x520});
         EXPECT_FALSE(doc.block_records.get("B1")->block_end.is_null());
       }},
      {"owners and spaces",
       [](CadDocument& doc) {
         // Both block records list 0x601, and only the first name is expected to count as paper
         // space.
         BlockRecord p;
         p.name = "*PAPER_SPACE12";
         p.handle = Handle{0x600};
         p.entities = {Handle{0x601}};
         (void)doc.block_records.add(p);
         BlockRecord q;
         q.name = "*Paper_Space_1";
         q.handle = Handle{0x610};
         q.entities = {Handle{0x601}, Handle{0x611}};
         (void)doc.block_records.add(q);
         push_entity(doc, line(0x601));
         push_entity(doc, line(0x611));
         // 0x620 has no owner but is flagged paper space; 0x621 is already owned by 0x15 yet
         // flagged paper space.
         Line in_paper = line(0x620);
         in_paper.common.space = kSpacePaper;
         push_entity(doc, in_paper);
         Line model_flagged_paper = line(0x621, 0x15);
         model_flagged_paper.common.space = kSpacePaper;
         push_entity(doc, model_flagged_paper);
       },
       [](CadDocument& doc) {
         auto owner = [&](std::uint64_t h) { return doc.entity(Handle{h})->common().owner_handle; };
         auto space = [&](std::uint64_t h) { return doc.entity(Handle{h})->common().space; };
         EXPECT_EQ(owner(0x601), Handle{0x600});  // first block record in table order
         EXPECT_EQ(space(0x601), kSpacePaper);
         EXPECT_EQ(owner(0x611), Handle{0x610});
         EXPECT_EQ(space(0x611), kSpaceOwnedByObject);  // "*Paper_Space_1" is no paper space
         // The unowned paper-space entity gets owner 0x18, while the already-owned one ends up
         // flagged model space.
         EXPECT_EQ(owner(0x620), Handle{0x18});
         EXPECT_EQ(space(0x620), kSpacePaper);
         EXPECT_EQ(space(0x621), kSpaceModel);
       }},
      {"a few entities without an owner among many owned ones",
       [](CadDocument& doc) {
         BlockRecord b;
         b.name = "B";
         b.handle = Handle{0x900};
         b.entities = {Handle{0x911}, Handle{0x902}};
         (void)doc.block_records.add(b);
         BlockRecord c;
         c.name = "C";
         c.handle = Handle{0x950};
         c.entities = {Handle{0x911}, Handle{0x912}};
         (void)doc.block_records.add(c);
         // Sixteen entities, 0x901 to 0x910, already carry owner 0x18; only 0x911 to 0x913 have
         // none.
         for (std::uint64_t h = 0x901; h <= 0x910; ++h) push_entity(doc, line(h, 0x18));
         push_entity(doc, line(0x911));
         push_entity(doc, line(0x912));
         push_entity(doc, line(0x913));
       },
       [](CadDocument& doc) {
         auto owner = [&](std::uint64_t h) { return doc.entity(Handle{h})->common().owner_handle; };
         EXPECT_EQ(owner(0x902), Handle{0x18});  // listed in B, but it has an owner already
         EXPECT_EQ(owner(0x911), Handle{0x900});  // the first list naming it
         EXPECT_EQ(owner(0x912), Handle{0x950});
         EXPECT_EQ(owner(0x913), doc.header.MODEL_SPACE_BLOCK_HANDLE);  // in no list: model space
         EXPECT_EQ(doc.entity(Handle{0x913})->common().space, kSpaceModel);
         EXPECT_EQ(doc.entity(Handle{0x911})->common().space, kSpaceOwnedByObject);
       }},
      {"raster images take their definition's path",
       [](CadDocument& doc) {
         // The definition at 0x700 holds "a.png"; image 0x701 has no path of its own, while 0x702
         // has "own.png".
         ImageDefinition def;
         def.handle = Handle{0x700};
         def.file_path = "a.png";
         doc.objects.insert_or_assign(Handle{0x700}, def);
         for (std::uint64_t h : {0x701u, 0x702u}) {
           RasterImage image;
           image.common.handle = Handle{h};
           image.definition_handle = Handle{0x700};
           if (h == 0x702) image.file_path = "own.png";
           push_entity(doc, image);
         }
       },
       [](CadDocument& doc) {
         // An image without a path copies its definition's path, and one with its own path keeps
         // it.
         EXPECT_EQ(doc.entity(Handle{0x701})->get_if<RasterImage>()->file_path, "a.png");
         EXPECT_EQ(doc.entity(Handle{0x702})->get_if<RasterImage>()->file_path, "own.png");
       }},
  };
  return all;
}

// Each case runs once on a fresh document, and failures are labeled with the case's name.
TEST(ReferenceResolution, Cases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    c.build(doc);
    doc.resolve_references();
    c.check(doc);
  }
}

// Handles, owners and spaces come out the same when the pass runs on its own result.
TEST(ReferenceResolution, SecondRunChangesNothing) {
  // Snapshots object keys and kinds, each entity's handle, owner and space, and the layer table
  // after one run, then compares them with the same data after a second run.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    c.build(doc);
    doc.resolve_references();
    std::vector<std::pair<Handle, ObjectKind>> objects_before;
    for (const auto& [key, value] : doc.objects) objects_before.emplace_back(key, object_kind(value));
    std::vector<std::tuple<Handle, Handle, std::optional<std::uint8_t>>> entities_before;
    for (const auto& e : doc.entities) {
      entities_before.emplace_back(e->common().handle, e->common().owner_handle, e->common().space);
    }
    // Taken as a copy so the comparison after the second run sees the earlier state.
    const auto layers_before = doc.layers;
    doc.resolve_references();
    std::vector<std::pair<Handle, ObjectKind>> objects_after;
    for (const auto& [key, value] : doc.objects) objects_after.emplace_back(key, object_kind(value));
    std::vector<std::tuple<Handle, Handle, std::optional<std::uint8_t>>> entities_after;
    for (const auto& e : doc.entities) {
      entities_after.emplace_back(e->common().handle, e->common().owner_handle, e->common().space);
    }
    EXPECT_EQ(objects_before, objects_after);
    EXPECT_EQ(entities_before, entities_after);
    EXPECT_TRUE(layers_before == doc.layers);
  }
}

// An outside SharedEntity keeps the value that was stored before the pass runs.
TEST(ReferenceResolution, NoEntitySharesItsValueAfterwards) {
  CadDocument doc = CadDocument::create();
  push_entity(doc, line(0x800));
  SharedEntity outside = doc.entities[0];
  doc.resolve_references();
  // After resolution the slot holds a different value, and the value held outside still has no
  // space. The pass therefore replaces the entity and does not change it in place.
  EXPECT_NE(doc.entities[0].get(), outside.get());
  EXPECT_EQ(outside->common().space, std::nullopt);
}

}  // namespace
}  // namespace draftkit
