// Default-filled list entries. A record declares the length of each list and a reader creates
// that many entries, filling those the record has no values for with defaults. Each list is
// capped, but nested lists multiply (100,000 loops of 100,000 vertices from a few bytes), so the
// entries created beyond the values present are limited per object and per read; a list that
// would go past either limit gets only the entries its values fill.
#pragma once

#include <cstddef>

namespace draftkit::dxf {

inline constexpr std::size_t kObjectPaddingLimit = 100'000;
inline constexpr std::size_t kReadPaddingLimit = 10'000'000;

// What the whole read may still fill with defaults; shared by the sections of one read.
class ReadPadding {
 public:
  explicit ReadPadding(std::size_t limit = kReadPaddingLimit) noexcept : left_(limit) {}
  std::size_t left() const noexcept { return left_; }

 private:
  friend class ObjectPadding;
  std::size_t left_;
};

// What one object may fill with defaults, charged to its read as well.
class ObjectPadding {
 public:
  explicit ObjectPadding(ReadPadding& read, std::size_t limit = kObjectPaddingLimit) noexcept
      : read_(&read), left_(limit) {}

  // The entries of a list whose (already capped) declared length is `declared` while `present`
  // values are there to fill them: `declared` when the entries beyond `present` fit what both
  // budgets have left (they are spent), else no more than `present`.
  std::size_t entries(std::size_t declared, std::size_t present) noexcept {
    if (present >= declared) return declared;
    const std::size_t filled = declared - present;
    if (filled > left_ || filled > read_->left_) return present;
    left_ -= filled;
    read_->left_ -= filled;
    return declared;
  }

  std::size_t left() const noexcept { return left_; }

 private:
  ReadPadding* read_;
  std::size_t left_;
};

}  // namespace draftkit::dxf
