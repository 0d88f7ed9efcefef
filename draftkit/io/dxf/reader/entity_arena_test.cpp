#include "draftkit/io/dxf/reader/entity_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace draftkit::dxf {
namespace {

TEST(EntityArena, PiecesAreAlignedAndApartAcrossBlocks) {
  EntityArena arena;
  struct Piece {
    std::uintptr_t at;
    std::size_t size;
  };
  std::vector<Piece> pieces;
  // Sizes and alignments mixed, well past the first block and one request larger than it.
  for (std::size_t i = 0; i < 20000; ++i) {
    const std::size_t size = i == 777 ? (std::size_t{1} << 20) : 1 + (i * 37) % 900;
    const std::size_t alignment = std::size_t{1} << (i % 5);  // 1 to 16
    void* p = arena.allocate(size, alignment);
    ASSERT_NE(p, nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_EQ(at % alignment, 0u);
    pieces.push_back({at, size});
    static_cast<unsigned char*>(p)[size - 1] = 1;  // writable to its end
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_GE(pieces[i].at, pieces[i - 1].at + pieces[i - 1].size);
  }
  EXPECT_GE(arena.reserved_bytes(), std::size_t{1} << 20);
}

TEST(EntityArena, EntitiesOutliveTheArenaHandleAndCopyOnWrite) {
  auto arena = std::make_shared<EntityArena>();
  Line line;
  line.common.handle = Handle{0x2A};
  line.common.layer = "walls of a rather long layer name";
  SharedEntity first = make_arena_entity(arena, line);
  SharedEntity second = make_arena_entity(arena, Circle{});
  std::weak_ptr<EntityArena> watch = arena;
  arena.reset();
  EXPECT_FALSE(watch.expired());  // the entities hold it

  SharedEntity shared = first;
  EntityType* own = make_mut(shared);  // a heap copy: the arena value stays as it was
  ASSERT_NE(own, nullptr);
  own->common_mut().layer = "0";
  EXPECT_EQ(first->common().layer, "walls of a rather long layer name");
  EXPECT_EQ(first->common().handle, Handle{0x2A});
  EXPECT_EQ(second->kind(), EntityKind::Circle);

  first.reset();
  EXPECT_FALSE(watch.expired());
  second.reset();
  EXPECT_TRUE(watch.expired());  // the copy made on the heap does not hold it
  EXPECT_EQ(shared->common().layer, "0");
  EXPECT_EQ(shared->common().handle, Handle{0x2A});
}

TEST(EntityArena, WithoutAnArenaTheHeapIsUsed) {
  SharedEntity entity = make_arena_entity(nullptr, Point{});
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->kind(), EntityKind::Point);
  EXPECT_EQ(entity.use_count(), 1);
}

}  // namespace
}  // namespace draftkit::dxf
