#include "draftkit/io/dxf/reader/entity_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace draftkit::dxf {
namespace {

// A small drawing takes one small block; a large one grows to blocks of a few megabytes, so the
// blocks themselves are few.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;

}  // namespace

EntityArena::~EntityArena() {
  for (const Block& block : blocks_) ::operator delete(block.base, block.size);
}

void EntityArena::add_block(std::size_t at_least) {
  std::size_t size = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * blocks_.back().size);
  while (size < at_least) size *= 2;
  void* base = ::operator new(size);
  blocks_.push_back({base, size});
  reserved_ += size;
  cursor_ = static_cast<char*>(base);
  end_ = cursor_ + size;
}

void* EntityArena::allocate(std::size_t bytes, std::size_t alignment) {
  // Blocks come from the general heap, aligned for any fundamental type; nothing here asks more.
  if (alignment == 0 || alignment > alignof(std::max_align_t)) throw std::bad_alloc();
  if (bytes == 0) bytes = 1;
  auto fit = [&]() -> char* {
    if (cursor_ == nullptr) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(cursor_);
    const std::uintptr_t start = (at + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    const auto pad = static_cast<std::size_t>(start - at);
    const auto left = static_cast<std::size_t>(end_ - cursor_);
    if (pad > left || bytes > left - pad) return nullptr;
    return cursor_ + pad;
  };
  char* place = fit();
  if (place == nullptr) {
    add_block(bytes + alignment);
    place = fit();
  }
  cursor_ = place + bytes;
  return place;
}

}  // namespace draftkit::dxf
