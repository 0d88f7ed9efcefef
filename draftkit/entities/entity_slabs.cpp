#include "draftkit/entities/entity_slabs.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include <thread>
#include <utility>
#include <vector>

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

namespace draftkit {

namespace {

// One transparent huge page per slab, cut into pieces; pieces are aligned to their size, so a
// block finds its piece by address.
constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
constexpr std::size_t kPiecesPerSlab = kSlabBytes / kPieceBytes;
constexpr std::size_t kMaxAlign = 64;

}  // namespace

// The record of one mapping: how many of its pieces are still out (or not yet handed out).
struct SlabSource::Slab {
  char* base = nullptr;
  std::atomic<std::size_t> pieces{kPiecesPerSlab};
};

// Sits at the start of its piece. `live` counts the blocks taken and not given back, plus one
// while a cursor still takes from the piece.
struct SlabCursor::Piece {
  std::atomic<std::size_t> live{1};
  SlabSource::Slab* slab = nullptr;
};

struct SlabSource::State {
  std::mutex lock;
  Slab* slab = nullptr;    // the slab pieces are being cut from
  std::size_t next = 0;    // its next piece
};

namespace {

constexpr std::size_t kHeaderBytes =
    (sizeof(SlabCursor::Piece) + kMaxAlign - 1) / kMaxAlign * kMaxAlign;

std::size_t align_up(std::size_t value, std::size_t align) noexcept {
  return (value + align - 1) / align * align;
}

// Slabs given back are kept for the next ones, up to a bound, rather than unmapped: a process
// that reads drawing after drawing then places its entities in memory already faulted in, which
// on some machines costs more than the reading itself. Never destroyed, so that values freed
// while the program ends still find it.
class SlabCache {
 public:
  static SlabCache& instance() {
    static SlabCache* cache = new SlabCache;
    return *cache;
  }
  char* take() noexcept {
    const std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) return nullptr;
    return slabs_[--count_];
  }
  bool keep(char* slab) noexcept {
    const std::lock_guard<std::mutex> hold(lock_);
    if (count_ == kKept) return false;
    slabs_[count_++] = slab;
    return true;
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex lock_;
  char* slabs_[kKept] = {};
  std::size_t count_ = 0;
};

char* map_slab() noexcept {
  if (char* kept = SlabCache::instance().take()) return kept;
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
  char* slab = reinterpret_cast<char*>(aligned);
#if defined(MADV_HUGEPAGE)
  ::madvise(slab, kSlabBytes, MADV_HUGEPAGE);  // a request: small pages serve as well
#endif
  DRAFTKIT_SLAB_POISON(slab, kSlabBytes);
  return slab;
#else
  return nullptr;
#endif
}

void unmap_slab(char* slab) noexcept {
  if (SlabCache::instance().keep(slab)) {
    DRAFTKIT_SLAB_POISON(slab, kSlabBytes);
    return;
  }
  DRAFTKIT_SLAB_UNPOISON(slab, kSlabBytes);
#if defined(__unix__)
  ::munmap(slab, kSlabBytes);
#else
  (void)slab;
#endif
}

void release_slab(SlabSource::Slab* slab) noexcept {
  if (slab->pieces.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    unmap_slab(slab->base);
    delete slab;
  }
}

void release_piece(SlabCursor::Piece* piece) noexcept {
  if (piece->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    SlabSource::Slab* slab = piece->slab;
    piece->~Piece();
    DRAFTKIT_SLAB_POISON(piece, kHeaderBytes);
    release_slab(slab);
  }
}

}  // namespace

SlabSource::SlabSource() : state_(std::make_unique<State>()) {}

SlabSource::~SlabSource() {
  if (state_->slab == nullptr) return;
  for (std::size_t i = state_->next; i < kPiecesPerSlab; ++i) release_slab(state_->slab);
}

SlabCursor::Piece* SlabSource::next_piece() noexcept {
  const std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->slab == nullptr || state_->next == kPiecesPerSlab) {
    char* memory = map_slab();
    if (memory == nullptr) return nullptr;
    auto* slab = new (std::nothrow) Slab;
    if (slab == nullptr) {
      unmap_slab(memory);
      return nullptr;
    }
    // Every piece of the previous slab has been handed out: it is the pieces' now.
    slab->base = memory;
    state_->slab = slab;
    state_->next = 0;
  }
  char* at = state_->slab->base + state_->next * kPieceBytes;
  ++state_->next;
  DRAFTKIT_SLAB_UNPOISON(at, kHeaderBytes);
  auto* piece = new (at) SlabCursor::Piece;
  piece->slab = state_->slab;
  return piece;
}

SlabCursor::SlabCursor(SlabSource* source) noexcept : source_(source) {}

SlabCursor::~SlabCursor() {
  if (piece_ != nullptr) release_piece(piece_);
  piece_ = nullptr;
}

bool SlabCursor::reserve(std::size_t bytes) noexcept {
  if (bytes > kPieceBytes - kHeaderBytes - kMaxAlign) return false;
  if (piece_ != nullptr && align_up(used_, kMaxAlign) + bytes <= kPieceBytes) return true;
  if (source_ == nullptr) {
    own_source_.reset(new (std::nothrow) SlabSource);
    if (!own_source_) return false;
    source_ = own_source_.get();
  }
  Piece* next = source_->next_piece();
  if (next == nullptr) return false;
  if (piece_ != nullptr) release_piece(piece_);
  piece_ = next;
  used_ = kHeaderBytes;
  return true;
}

void* SlabCursor::take(std::size_t bytes, std::size_t align) noexcept {
  if (align == 0 || align > kMaxAlign || (align & (align - 1)) != 0) return nullptr;
  if (piece_ == nullptr || align_up(used_, align) + bytes > kPieceBytes) {
    if (!reserve(bytes)) return nullptr;
  }
  const std::size_t at = align_up(used_, align);
  used_ = at + bytes;
  piece_->live.fetch_add(1, std::memory_order_relaxed);
  char* block = reinterpret_cast<char*>(piece_) + at;
  DRAFTKIT_SLAB_UNPOISON(block, bytes);
  return block;
}

void SlabCursor::give_back(void* block, std::size_t bytes) noexcept {
  DRAFTKIT_SLAB_POISON(block, bytes);
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  release_piece(reinterpret_cast<Piece*>(address & ~(std::uintptr_t{kPieceBytes} - 1)));
}

// A handful of threads, each asking once per batch of values: a short list under a lock serves.
struct EntitySlabs::Cursors {
  SlabSource source;  // outlives the cursors, which let go of its pieces first
  std::mutex lock;
  std::vector<std::pair<std::thread::id, std::unique_ptr<SlabCursor>>> per_thread;
};

EntitySlabs::EntitySlabs() : cursors_(std::make_unique<Cursors>()) {}

EntitySlabs::~EntitySlabs() = default;

SlabCursor& EntitySlabs::local() {
  const std::thread::id self = std::this_thread::get_id();
  const std::lock_guard<std::mutex> hold(cursors_->lock);
  for (auto& [id, cursor] : cursors_->per_thread) {
    if (id == self) return *cursor;
  }
  cursors_->per_thread.emplace_back(self, std::make_unique<SlabCursor>(&cursors_->source));
  return *cursors_->per_thread.back().second;
}

}  // namespace draftkit
