// Storage for the entities one read makes. A large drawing holds hundreds of thousands of entity
// values of several hundred bytes each: taking them one by one from the general heap costs more
// than reading their pairs. The arena hands out consecutive pieces of large blocks instead and
// gives the blocks back only when the last entity made in it is gone: every entity holds a
// reference to its arena. (An entity kept after its document is dropped therefore keeps the
// blocks of its whole read alive.)
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "draftkit/entities/entity_type.h"

namespace draftkit::dxf {

class EntityArena {
 public:
  EntityArena() = default;
  EntityArena(const EntityArena&) = delete;
  EntityArena& operator=(const EntityArena&) = delete;
  ~EntityArena();

  // `bytes` of storage aligned to `alignment` (at most that of std::max_align_t); never null.
  void* allocate(std::size_t bytes, std::size_t alignment);
  // The bytes taken from the system so far.
  std::size_t reserved_bytes() const noexcept { return reserved_; }

 private:
  struct Block {
    void* base;
    std::size_t size;
  };
  void add_block(std::size_t at_least);

  std::vector<Block> blocks_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t reserved_ = 0;
};

// The allocator the shared entity slots are made with: pieces of one arena, held alive by every
// slot (memory is never given back piece by piece).
template <class T>
class EntityArenaAllocator {
 public:
  using value_type = T;

  explicit EntityArenaAllocator(std::shared_ptr<EntityArena> arena) noexcept : arena_(std::move(arena)) {}
  template <class U>
  EntityArenaAllocator(const EntityArenaAllocator<U>& other) noexcept : arena_(other.arena()) {}  // NOLINT

  T* allocate(std::size_t n) { return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) noexcept {}

  const std::shared_ptr<EntityArena>& arena() const noexcept { return arena_; }

  template <class U>
  friend bool operator==(const EntityArenaAllocator& a, const EntityArenaAllocator<U>& b) noexcept {
    return a.arena_ == b.arena();
  }

 private:
  std::shared_ptr<EntityArena> arena_;
};

// A shared entity slot holding `value`: in `arena` when there is one, on the heap otherwise.
template <class Value>
SharedEntity make_arena_entity(const std::shared_ptr<EntityArena>& arena, Value&& value) {
  if (!arena) return std::make_shared<EntityType>(std::forward<Value>(value));
  return std::allocate_shared<EntityType>(EntityArenaAllocator<EntityType>(arena), std::forward<Value>(value));
}

}  // namespace draftkit::dxf
