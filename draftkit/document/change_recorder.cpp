/*
 * Keeps a per-thread map from a document's address to its shared recorder; the recorder guards its
 * snapshots and first-seen order with one mutex, so threads sharing a recorder may record into it.
 */
#include "draftkit/document/change_recorder.h"

#include <utility>

namespace draftkit {

namespace {

using Registry = absl::flat_hash_map<const CadDocument*, std::shared_ptr<EntityChangeRecorder>>;

Registry& registry() {
  // thread_local: another thread sees its own map, never this one's registrations.
  thread_local Registry map;
  return map;
}

}  // namespace

void EntityChangeRecorder::record(Handle handle, std::optional<SharedEntity> value) {
  std::lock_guard lock(mutex_);
  // Only the first call for a handle counts; it holds the state before the first change.
  if (snapshots_.contains(handle)) return;
  order_.push_back(handle);
  snapshots_.emplace(handle, std::move(value));
}

std::vector<Handle> EntityChangeRecorder::order() const {
  std::lock_guard lock(mutex_);
  return order_;
}

bool EntityChangeRecorder::contains(Handle handle) const {
  std::lock_guard lock(mutex_);
  return snapshots_.contains(handle);
}

std::optional<SharedEntity> EntityChangeRecorder::snapshot(Handle handle) const {
  std::lock_guard lock(mutex_);
  auto it = snapshots_.find(handle);
  if (it == snapshots_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<EntityChangeRecorder> change_recorder_for(const CadDocument& document) {
  Registry& map = registry();
  if (map.empty()) return nullptr;
  auto it = map.find(&document);
  return it == map.end() ? nullptr : it->second;
}

void register_change_recorder(const CadDocument& document,
                              std::shared_ptr<EntityChangeRecorder> recorder) {
  // Keyed by address: a document moved to another object is not found. Registering again replaces
  // the earlier recorder.
  registry().insert_or_assign(&document, std::move(recorder));
}

void unregister_change_recorder(const CadDocument& document) { registry().erase(&document); }

}  // namespace draftkit
