/*
 * Exercises the entity store through add_entity, insert_entity, entity, get_entity_mut,
 * model_space_entities and recompute_next_handle, on documents made by create, whose counters
 * start at 0x31. The cases trace handle allocation against next_handle and HANDSEED, and
 * saturation at the top of the handle range with fallback handles. They also cover how owners
 * default and which block lists an entity joins, how shared slots are stored or copied, and what
 * duplicate handles resolve to. The last case checks what a change recorder keeps across repeated
 * edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/document_test_support.h"
#include "draftkit/document/change_recorder.h"

namespace draftkit {
namespace {

using test::line;

// Adds the entity, expects it to be accepted, and returns the handle it ended up with.
Handle add(CadDocument& doc, EntityType entity) {
  auto result = doc.add_entity(std::move(entity));
  EXPECT_TRUE(result.has_value());
  return *result;
}

TEST(EntityStore, HandleAllocationSequences) {
  struct Step {
    std::uint64_t given;       // handle the entity arrives with
    std::uint64_t expected;    // handle it ends up with
    std::uint64_t next_after;  // next_handle afterwards
    std::uint64_t seed_after;  // HANDSEED afterwards
  };
  struct Case {
    const char* name;
    std::uint64_t next_before;
    std::uint64_t seed_before;
    std::vector<Step> steps;
  };
  // In the second case 0x100 moves both counters to 0x101, 0x80 below them changes nothing, and a
  // null handle then gets 0x101. In the third, 0x60 raises next_handle to 0x61 but not the higher
  // seed, so a null handle takes the seed 0x500.
  const Case cases[] = {
      {"new document", 0, 0, {{0, 0x31, 0x32, 0x32}}},
      {"explicit above, smaller, then zero",
       0,
       0,
       {{0x100, 0x100, 0x101, 0x101}, {0x80, 0x80, 0x101, 0x101}, {0, 0x101, 0x102, 0x102}}},
      {"seed raised by a header", 0x40, 0x500, {{0x60, 0x60, 0x61, 0x500}, {0, 0x500, 0x501, 0x501}}},
  };
  for (const Case& c : cases) {
    CadDocument doc = CadDocument::create();
    // A zero in a case keeps the value create set.
    if (c.next_before) doc.next_handle = c.next_before;
    if (c.seed_before) doc.header.HANDSEED = Handle{c.seed_before};
    for (const Step& s : c.steps) {
      EXPECT_EQ(add(doc, line(s.given)), Handle{s.expected}) << c.name;
      EXPECT_EQ(doc.next_handle, s.next_after) << c.name;
      EXPECT_EQ(doc.header.HANDSEED, Handle{s.seed_after}) << c.name;
    }
  }
}

TEST(EntityStore, InsertEntityFollowsTheSameHandleRuleAndLeavesOwnersAlone) {
  CadDocument doc = CadDocument::create();
  // 0x999 names no block record. insert_entity must keep that owner and the raw record, where
  // add_entity would reassign the owner and drop the record.
  Line l = line(0x100, 0x999);
  l.common.raw_record = std::make_shared<RawRecord>();
  doc.insert_entity(l);
  EXPECT_EQ(doc.next_handle, 0x101u);
  doc.insert_entity(line(0));
  EXPECT_EQ(doc.entities.back()->common().handle, Handle{0x101});
  const EntityType* first = doc.entity(Handle{0x100});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->common().owner_handle, Handle{0x999});
  EXPECT_NE(first->common().raw_record, nullptr);
  EXPECT_TRUE(doc.block_records.get("*Model_Space")->entities.empty());
}

TEST(EntityStore, CountersNeverWrapAtTheTopOfTheRange) {
  CadDocument doc = CadDocument::create();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The explicit top handle saturates next_handle at the maximum, so each following allocation has
  // to come from the fallback scan.
  add(doc, line(kMax));
  EXPECT_EQ(doc.next_handle, kMax);
  std::vector<Handle> given;
  for (int i = 0; i < 3; ++i) given.push_back(add(doc, line(0)));
  std::vector<Handle> taken;
  // Collects every handle the defaults already use, so no fallback handle may repeat one of them.
  auto table = [&](const auto& t) {
    taken.push_back(t.handle);
    for (const auto& [key, record] : t) taken.push_back(record.handle);
  };
  table(doc.layers);
  table(doc.line_types);
  table(doc.text_styles);
  table(doc.block_records);
  table(doc.dim_styles);
  table(doc.app_ids);
  table(doc.views);
  table(doc.vports);
  table(doc.ucss);
  table(doc.vx_table);
  for (const auto& [key, record] : doc.block_records) {
    taken.push_back(record.block_begin);
    taken.push_back(record.block_end);
  }
  for (const auto& [key, object] : doc.objects) taken.push_back(key);
  for (Handle h : given) {
    EXPECT_FALSE(h.is_null());
    EXPECT_NE(h, Handle{kMax});
    EXPECT_EQ(std::count(taken.begin(), taken.end(), h), 0) << h.to_string();
  }
  EXPECT_NE(given[0], given[1]);
  EXPECT_NE(given[1], given[2]);
  // Each new entity is found under its own handle.
  for (Handle h : given) EXPECT_EQ(doc.entity(h)->common().handle, h);
}

TEST(EntityStore, OwnershipAndBlockMembership) {
  CadDocument doc = CadDocument::create();
  const Handle model = doc.header.MODEL_SPACE_BLOCK_HANDLE;
  const Handle paper = doc.header.PAPER_SPACE_BLOCK_HANDLE;

  Line in_paper = line(0x100);
  in_paper.common.space = kSpacePaper;
  add(doc, in_paper);
  // The unresolved owner sends the entity into model space and rewrites its owner to the
  // model-space record.
  add(doc, line(0x101, 0x999));  // owner is no block record
  add(doc, line(0x102));
  BlockEnd end;
  end.common.handle = Handle{0x103};
  end.common.owner_handle = Handle{0x777};
  // A block end keeps its foreign owner 0x777 and joins no list.
  add(doc, end);
  AttributeEntity attribute;
  attribute.common.handle = Handle{0x104};
  add(doc, attribute);

  EXPECT_EQ(doc.block_records.get("*Paper_Space")->entities, std::vector<Handle>{Handle{0x100}});
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entities,
            (std::vector<Handle>{Handle{0x101}, Handle{0x102}}));
  EXPECT_EQ(doc.entity(Handle{0x100})->common().owner_handle, paper);
  EXPECT_EQ(doc.entity(Handle{0x101})->common().owner_handle, model);
  EXPECT_EQ(doc.entity(Handle{0x103})->common().owner_handle, Handle{0x777});
  // An attribute with no owner still gets the default owner, but joins no list.
  EXPECT_EQ(doc.entity(Handle{0x104})->common().owner_handle, model);

  // Without a paper-space handle in the header, a paper-space entity goes to model space.
  doc.header.PAPER_SPACE_BLOCK_HANDLE = Handle{};
  Line orphan = line(0x105);
  orphan.common.space = kSpacePaper;
  add(doc, orphan);
  EXPECT_EQ(doc.entity(Handle{0x105})->common().owner_handle, model);
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entities.back(), Handle{0x105});
}

// A reader hands over the slot it built the entity in: the slot itself is stored, unless someone
// else holds it too, in which case the document keeps its own copy.
TEST(EntityStore, AddingASharedSlot) {
  CadDocument doc = CadDocument::create();
  const Handle model = doc.header.MODEL_SPACE_BLOCK_HANDLE;

  // This slot has a single holder, so the document stores that very slot.
  SharedEntity alone = make_shared_entity(EntityType(line(0x100)));
  const EntityType* built = alone.get();
  ASSERT_TRUE(doc.add_entity(std::move(alone)).has_value());
  EXPECT_EQ(doc.entities.back().get(), built);
  EXPECT_EQ(doc.entity(Handle{0x100})->common().owner_handle, model);

  // held still owns the slot here, so the document must work on a copy and leave held without a
  // handle or owner.
  SharedEntity held = make_shared_entity(EntityType(line(0)));
  auto added = doc.add_entity(held);
  ASSERT_TRUE(added.has_value());
  EXPECT_NE(doc.entities.back().get(), held.get());
  EXPECT_TRUE(held->common().handle.is_null());
  EXPECT_TRUE(held->common().owner_handle.is_null());
  EXPECT_EQ(doc.entity(*added)->common().owner_handle, model);

  const std::size_t count = doc.entities.size();
  // An empty slot is refused and adds nothing to the store or to the model-space list.
  EXPECT_FALSE(doc.add_entity(SharedEntity{}).has_value());
  EXPECT_EQ(doc.entities.size(), count);
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entities,
            (std::vector<Handle>{Handle{0x100}, *added}));
}

TEST(EntityStore, DuplicateHandlesAndModelSpaceIteration) {
  CadDocument doc = CadDocument::create();
  add(doc, line(0x100, 0, 1.0));
  add(doc, line(0x100, 0, 2.0));
  // 0x5555 names no entity, so model-space iteration has to skip it.
  doc.block_records.get_mut("*Model_Space")->entities.push_back(Handle{0x5555});
  EXPECT_EQ(doc.entities.size(), 2u);

  std::vector<double> xs;
  for (const EntityType& e : doc.model_space_entities()) xs.push_back(e.get_if<Line>()->start.x);
  // The list names 0x100 twice; both resolve to the later entity; the unknown handle is skipped.
  EXPECT_EQ(xs, (std::vector<double>{2.0, 2.0}));
  EXPECT_EQ(doc.get_entity_mut(Handle{0x100})->get_if<Line>()->start.x, 2.0);

  (void)doc.block_records.remove("*Model_Space");
  // With *Model_Space removed, the range is empty.
  EXPECT_EQ(doc.model_space_entities().begin(), doc.model_space_entities().end());
}

TEST(EntityStore, RecomputeNextHandleSaturates) {
  CadDocument doc = CadDocument::create();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // An object key at the top of the range must saturate both counters instead of wrapping to 0.
  doc.objects.insert_or_assign(Handle{kMax}, Placeholder{Handle{kMax}, Handle{}});
  doc.recompute_next_handle();
  EXPECT_EQ(doc.next_handle, kMax);
  EXPECT_EQ(doc.header.HANDSEED, Handle{kMax});

  CadDocument other = CadDocument::create();
  // A handle that exists only in a block's list still raises the counter.
  other.block_records.get_mut("*Paper_Space")->entities.push_back(Handle{0x400});
  other.recompute_next_handle();
  EXPECT_EQ(other.next_handle, 0x401u);
}

TEST(EntityStore, CopyOnWriteAndRecorderKeepsFirstSnapshot) {
  CadDocument doc = CadDocument::create();
  add(doc, line(0x100, 0, 1.0));
  // A second holder of the slot, so the edits below must copy rather than change what it sees.
  SharedEntity other_holder = doc.entities[0];

  auto recorder = std::make_shared<EntityChangeRecorder>();
  register_change_recorder(doc, recorder);
  add(doc, line(0x101));
  doc.get_entity_mut(Handle{0x100})->get_if<Line>()->start.x = 5.0;
  doc.get_entity_mut(Handle{0x100})->get_if<Line>()->start.x = 9.0;
  unregister_change_recorder(doc);

  EXPECT_EQ(other_holder->get_if<Line>()->start.x, 1.0);
  EXPECT_EQ(doc.entity(Handle{0x100})->get_if<Line>()->start.x, 9.0);
  // Order follows each handle's first record: 0x101 when added, then 0x100 on its first edit. The
  // second edit keeps the 1.0 snapshot instead of replacing it with 5.0.
  EXPECT_EQ(recorder->order(), (std::vector<Handle>{Handle{0x101}, Handle{0x100}}));
  ASSERT_TRUE(recorder->contains(Handle{0x101}));
  EXPECT_FALSE(recorder->snapshot(Handle{0x101}).has_value());
  auto first = recorder->snapshot(Handle{0x100});
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->get_if<Line>()->start.x, 1.0);
  // After unregistering, the document has no recorder.
  EXPECT_EQ(change_recorder_for(doc), nullptr);
}

}  // namespace
}  // namespace draftkit
