#include "draftkit/entities/entity_slabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draftkit/entities/entity_type.h"

namespace draftkit {
namespace {

struct Value {
  std::array<std::uint8_t, 700> bytes{};
  std::string text;
};

// Enough values to fill several slabs, each dropped in an order other than the one it was made
// in, part of them on another thread and after the cursors have gone: every value keeps its
// contents until it is dropped (the sanitizers see a slab unmapped too early).
TEST(EntitySlabs, ValuesOutliveTheirCursorAndMayBeDroppedAnywhere) {
  std::vector<std::shared_ptr<Value>> values;
  {
    // Two threads take pieces of the same slabs, each through its own cursor.
    EntitySlabs slabs;
    std::vector<std::shared_ptr<Value>> other(10'000);
    auto make = [&](std::size_t i) {
      auto value = make_shared_in<Value>(&slabs.local());
      value->bytes.fill(static_cast<std::uint8_t>(i));
      value->text = std::string(40, static_cast<char>('a' + i % 26));
      return value;
    };
    std::thread worker([&] {
      for (std::size_t i = 1; i < other.size(); i += 2) other[i] = make(i);
    });
    for (std::size_t i = 0; i < other.size(); i += 2) other[i] = make(i);
    worker.join();
    values = std::move(other);
  }
  for (std::size_t i = 0; i < values.size(); i += 2) values[i].reset();
  std::thread([&] {
    for (std::size_t i = 1; i < values.size(); i += 4) values[i].reset();
  }).join();
  for (std::size_t i = 3; i < values.size(); i += 4) {
    ASSERT_EQ(values[i]->bytes[699], static_cast<std::uint8_t>(i));
    ASSERT_EQ(values[i]->text, std::string(40, static_cast<char>('a' + i % 26)));
  }
  values.clear();
}

// A slab whose values are all gone is kept for the next values (a process reading drawing after
// drawing reuses memory already faulted in); what the old values held does not show in new ones.
TEST(EntitySlabs, GivenBackSlabsAreUsedAgain) {
  constexpr std::uintptr_t kSlabMask = ~((std::uintptr_t{2} << 20) - 1);
  std::vector<std::uintptr_t> first_slabs;
  {
    SlabCursor cursor;
    std::vector<std::shared_ptr<Value>> values;
    for (int i = 0; i < 200; ++i) {
      values.push_back(make_shared_in<Value>(&cursor));
      values.back()->bytes.fill(0xAB);
      first_slabs.push_back(reinterpret_cast<std::uintptr_t>(values.back().get()) & kSlabMask);
    }
  }
  SlabCursor cursor;
  auto value = make_shared_in<Value>(&cursor);
  const std::uintptr_t slab = reinterpret_cast<std::uintptr_t>(value.get()) & kSlabMask;
  EXPECT_NE(std::find(first_slabs.begin(), first_slabs.end(), slab), first_slabs.end());
  EXPECT_EQ(value->bytes[0], 0);
  EXPECT_EQ(value->bytes[699], 0);
  EXPECT_TRUE(value->text.empty());
}

TEST(EntitySlabs, RefusesWhatNoSlabHoldsAndFallsBackToTheHeap) {
  SlabCursor cursor;
  EXPECT_FALSE(cursor.reserve(std::size_t{4} << 20));
  EXPECT_EQ(cursor.take(std::size_t{4} << 20, 8), nullptr);
  EXPECT_EQ(cursor.take(16, 3), nullptr);
  auto on_heap = make_shared_in<Value>(nullptr);
  ASSERT_NE(on_heap, nullptr);
  void* block = cursor.take(100, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
  SlabCursor::give_back(block, 100);
}

// A document changes a shared entity by copying it first; a copy of a slab value is an ordinary
// heap value and the slab value stays as it was.
TEST(EntitySlabs, ChangingASharedSlabEntityCopiesIt) {
  SharedEntity first;
  {
    SlabCursor cursor;
    Line line;
    line.common.handle = Handle{0x2A};
    line.common.layer = "walls of a rather long layer name";
    first = make_shared_in<EntityType>(&cursor, line);
  }
  SharedEntity shared = first;
  EntityType* own = make_mut(shared);
  ASSERT_NE(own, nullptr);
  own->common_mut().layer = "0";
  EXPECT_EQ(first->common().layer, "walls of a rather long layer name");
  first.reset();
  EXPECT_EQ(shared->common().layer, "0");
  EXPECT_EQ(shared->common().handle, Handle{0x2A});
}

}  // namespace
}  // namespace draftkit
