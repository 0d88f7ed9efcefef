/*
 * Fills a NotificationCollection up to kMaxNotifications, cutting each stored message to the
 * shared length cap; past the cap, notify only raises the saturating dropped counts, with error
 * drops also counted apart.
 */
#include "draftkit/notification/notification.h"

#include <utility>

#include "draftkit/notification/message_limit.h"
#include "draftkit/types/numeric.h"

namespace draftkit {

void NotificationCollection::notify(NotificationType kind, std::string message) {
  if (notifications_.size() >= kMaxNotifications) {
    dropped_ = saturating_add<std::uint64_t>(dropped_, 1);
    if (kind == NotificationType::Error) {
      dropped_errors_ = saturating_add<std::uint64_t>(dropped_errors_, 1);
    }
    return;
  }
  notifications_.push_back(Notification{truncate_message(std::move(message)), kind});
}

void NotificationCollection::extend(NotificationCollection other) {
  // Replaying through notify applies this collection's cap; other's dropped counts are added
  // afterwards, not replayed.
  for (Notification& n : other.notifications_) notify(n.kind, std::move(n.message));
  dropped_ = saturating_add(dropped_, other.dropped_);
  dropped_errors_ = saturating_add(dropped_errors_, other.dropped_errors_);
}

}  // namespace draftkit
