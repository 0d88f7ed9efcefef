#include "draftkit/io/dwg/builder/entity_slabs.h"

#include <atomic>
#include <cstdint>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include <tbb/enumerable_thread_specific.h>

// Under the address sanitizer the free parts of a slab are poisoned, so that a value used after
// it was dropped is caught as it would be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define DRAFTKIT_SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define DRAFTKIT_SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define DRAFTKIT_SLAB_POISON(p, n) ((void)(p), (void)(n))
#define DRAFTKIT_SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace draftkit::dwg {

namespace {

// One transparent huge page; slabs are aligned to it, so a block finds its slab by address.
constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
constexpr std::size_t kMaxAlign = 64;

}  // namespace

// Sits at the start of its slab. `live` counts the blocks taken and not given back, plus one
// while a cursor still takes from the slab.
struct SlabCursor::Slab {
  std::atomic<std::size_t> live{1};
};

namespace {

constexpr std::size_t kHeaderBytes = (sizeof(SlabCursor::Slab) + kMaxAlign - 1) / kMaxAlign * kMaxAlign;

std::size_t align_up(std::size_t value, std::size_t align) noexcept {
  return (value + align - 1) / align * align;
}

void* map_slab() noexcept {
#if defined(__unix__)
  // Twice the size, then the unaligned ends unmapped: an aligned slab of exactly one page.
  void* area = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(std::uintptr_t{kSlabBytes} - 1);
  if (aligned > start) ::munmap(area, aligned - start);
  const std::uintptr_t tail = aligned + kSlabBytes;
  const std::uintptr_t end = start + 2 * kSlabBytes;
  if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  void* slab = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  ::madvise(slab, kSlabBytes, MADV_HUGEPAGE);  // a request: small pages serve as well
#endif
  return slab;
#else
  return nullptr;
#endif
}

void unmap_slab(void* slab) noexcept {
#if defined(__unix__)
  ::munmap(slab, kSlabBytes);
#else
  (void)slab;
#endif
}

void release(SlabCursor::Slab* slab) noexcept {
  if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    slab->~Slab();
    DRAFTKIT_SLAB_UNPOISON(slab, kSlabBytes);
    unmap_slab(slab);
  }
}

}  // namespace

SlabCursor::~SlabCursor() {
  if (slab_ != nullptr) release(slab_);
}

bool SlabCursor::reserve(std::size_t bytes) noexcept {
  if (bytes > kSlabBytes - kHeaderBytes - kMaxAlign) return false;
  if (slab_ != nullptr && align_up(used_, kMaxAlign) + bytes <= kSlabBytes) return true;
  void* memory = map_slab();
  if (memory == nullptr) return false;
  if (slab_ != nullptr) release(slab_);
  slab_ = new (memory) Slab;
  used_ = kHeaderBytes;
  DRAFTKIT_SLAB_POISON(static_cast<char*>(memory) + kHeaderBytes, kSlabBytes - kHeaderBytes);
  return true;
}

void* SlabCursor::take(std::size_t bytes, std::size_t align) noexcept {
  if (align == 0 || align > kMaxAlign || (align & (align - 1)) != 0) return nullptr;
  if (slab_ == nullptr || align_up(used_, align) + bytes > kSlabBytes) {
    if (!reserve(bytes)) return nullptr;
    if (align_up(used_, align) + bytes > kSlabBytes) return nullptr;
  }
  const std::size_t at = align_up(used_, align);
  used_ = at + bytes;
  slab_->live.fetch_add(1, std::memory_order_relaxed);
  char* block = reinterpret_cast<char*>(slab_) + at;
  DRAFTKIT_SLAB_UNPOISON(block, bytes);
  return block;
}

void SlabCursor::give_back(void* block, std::size_t bytes) noexcept {
  DRAFTKIT_SLAB_POISON(block, bytes);
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  release(reinterpret_cast<Slab*>(address & ~(std::uintptr_t{kSlabBytes} - 1)));
}

struct EntitySlabs::Cursors {
  tbb::enumerable_thread_specific<SlabCursor> per_thread;
};

EntitySlabs::EntitySlabs() : cursors_(std::make_unique<Cursors>()) {}

EntitySlabs::~EntitySlabs() = default;

SlabCursor& EntitySlabs::local() { return cursors_->per_thread.local(); }

}  // namespace draftkit::dwg
