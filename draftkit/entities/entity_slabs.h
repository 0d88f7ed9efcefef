// Where a drawing read places the shared values it makes for the document: entities (and the raw
// records of DWG entities) go into large slabs, a piece of one per thread, instead of one heap
// block each.
//
// A large drawing becomes tens of thousands of entity values of several hundred bytes. Taken one
// by one from the heap, their first touch costs one page fault per 4 KiB page, which was most of
// record decoding. A slab is one 2 MiB mapping that asks for a transparent huge page, so the same
// values cost one fault per slab. The values stay ordinary shared, reference-counted values: the
// slab is only their memory, and it is unmapped when the last value placed in it is dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace draftkit {

class SlabSource;

// One thread's current piece of a slab and how much of it is used. Only its own thread takes
// from it.
class SlabCursor {
 public:
  // Pieces come from `source`; without one, each cursor maps slabs of its own.
  // Defined where `SlabSource` is complete: the member that may own one needs its destructor.
  explicit SlabCursor(SlabSource* source = nullptr) noexcept;
  SlabCursor(const SlabCursor&) = delete;
  SlabCursor& operator=(const SlabCursor&) = delete;
  ~SlabCursor();

  // Makes sure the current piece has `bytes` free at any alignment up to 64, taking a new piece
  // when it has not; false when no slab can be mapped or the block would not fit one piece.
  bool reserve(std::size_t bytes) noexcept;
  // `bytes` at `align` (at most 64) from the current piece, or from a new one when it is full;
  // null when no slab can be mapped or the block would not fit one piece.
  void* take(std::size_t bytes, std::size_t align) noexcept;
  // Gives back a block of `bytes` that `take` returned; its piece goes when its last block and
  // cursor have gone, and the slab when its last piece has.
  static void give_back(void* block, std::size_t bytes) noexcept;

  // The header at the start of every piece.
  struct Piece;

 private:
  SlabSource* source_ = nullptr;
  std::unique_ptr<SlabSource> own_source_;  // for a cursor made without one
  Piece* piece_ = nullptr;
  std::size_t used_ = 0;
};

// Hands out the pieces of shared slabs to the cursors of every thread, so that a thread's
// unfilled rest costs at most one piece and not one whole slab. Taken once per piece, under a
// lock.
class SlabSource {
 public:
  SlabSource();
  SlabSource(const SlabSource&) = delete;
  SlabSource& operator=(const SlabSource&) = delete;
  // Gives up the pieces never handed out; slabs stay while blocks in them live.
  ~SlabSource();

  // A fresh piece, held once for its taker; null when no slab can be mapped.
  SlabCursor::Piece* next_piece() noexcept;

  struct Slab;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An allocator over a cursor, for `std::allocate_shared`. Blocks are given back by address, so a
// value may be dropped on any thread.
template <class T>
struct SlabAllocator {
  using value_type = T;

  SlabCursor* cursor = nullptr;

  explicit SlabAllocator(SlabCursor* c) noexcept : cursor(c) {}
  template <class U>
  SlabAllocator(const SlabAllocator<U>& other) noexcept : cursor(other.cursor) {}  // NOLINT

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = cursor->take(n * sizeof(T), alignof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) noexcept { SlabCursor::give_back(block, n * sizeof(T)); }

  template <class U>
  bool operator==(const SlabAllocator<U>& other) const noexcept {
    return cursor == other.cursor;
  }
};

// Room for a shared value's control block beside the value itself.
inline constexpr std::size_t kSharedBlockSlack = 64;

// A shared `T` made from `args`, in the cursor's slab when there is one and it has room, else on
// the heap.
template <class T, class... Args>
std::shared_ptr<T> make_shared_in(SlabCursor* cursor, Args&&... args) {
  if (cursor != nullptr && cursor->reserve(sizeof(T) + kSharedBlockSlack)) {
    return std::allocate_shared<T>(SlabAllocator<T>(cursor), std::forward<Args>(args)...);
  }
  return std::make_shared<T>(std::forward<Args>(args)...);
}

// Every thread's cursor for one build, over one shared source. Dropping it releases the
// cursors' hold on their pieces; slabs still holding values stay until those values go.
class EntitySlabs {
 public:
  EntitySlabs();
  EntitySlabs(const EntitySlabs&) = delete;
  EntitySlabs& operator=(const EntitySlabs&) = delete;
  ~EntitySlabs();

  // The calling thread's cursor.
  SlabCursor& local();

 private:
  struct Cursors;
  std::unique_ptr<Cursors> cursors_;
};

}  // namespace draftkit
