// Messages left by a read that went on, kept in a bounded collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace draftkit {

// The value 1 is not produced by any reader.
enum class NotificationType : std::uint8_t {
  NotSupported = 0,  // a record of an unmodelled kind was kept raw
  Warning = 2,       // something was skipped or repaired; progress traces
  Error = 3,         // a record, section or file part could not be read
};

struct Notification {
  std::string message;
  NotificationType kind = NotificationType::Warning;

  bool operator==(const Notification&) const = default;
};

// At most kMaxNotifications messages are kept; later ones are only counted, so a badly damaged
// drawing cannot grow the list without bound.
class NotificationCollection {
 public:
  static constexpr std::size_t kMaxNotifications = 1000;

  // Messages over 2000 characters are cut and marked as cut.
  void notify(NotificationType kind, std::string message);
  // Merges the other collection: each of its messages goes through notify, then its counters
  // are added to ours.
  void extend(NotificationCollection other);

  const std::vector<Notification>& notifications() const noexcept { return notifications_; }
  std::size_t size() const noexcept { return notifications_.size(); }
  bool empty() const noexcept { return notifications_.empty(); }
  auto begin() const noexcept { return notifications_.begin(); }
  auto end() const noexcept { return notifications_.end(); }

  // Messages discarded because the list was full (saturating).
  std::uint64_t dropped() const noexcept { return dropped_; }
  // Of those, the ones of kind Error (saturating).
  std::uint64_t dropped_errors() const noexcept { return dropped_errors_; }

  bool operator==(const NotificationCollection&) const = default;

 private:
  std::vector<Notification> notifications_;
  std::uint64_t dropped_ = 0;
  std::uint64_t dropped_errors_ = 0;
};

}  // namespace draftkit
