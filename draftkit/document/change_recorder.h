// The optional entity change recorder: keeps the first version of every entity a caller changes,
// found per thread through a registry keyed by the document's address.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/entities/entity_type.h"
#include "draftkit/types/handle.h"

namespace draftkit {

class CadDocument;

class EntityChangeRecorder {
 public:
  // Keeps the first snapshot of a handle: absent (the entity was added while recording) or the
  // entity as it was before its first change. Later calls for the same handle change nothing.
  void record(Handle handle, std::optional<SharedEntity> value);

  // Handles in the order they were first recorded.
  std::vector<Handle> order() const;
  // Whether the handle was recorded, and with which snapshot.
  bool contains(Handle handle) const;
  std::optional<SharedEntity> snapshot(Handle handle) const;

 private:
  // std::mutex has no poisoned state: a holder that failed leaves the lock usable.
  mutable std::mutex mutex_;
  std::vector<Handle> order_;
  absl::flat_hash_map<Handle, std::optional<SharedEntity>> snapshots_;
};

// The recorder registered for the document on the calling thread, or none.
std::shared_ptr<EntityChangeRecorder> change_recorder_for(const CadDocument& document);
// Registration is per thread; a recorder registered here is not seen by other threads.
void register_change_recorder(const CadDocument& document,
                              std::shared_ptr<EntityChangeRecorder> recorder);
void unregister_change_recorder(const CadDocument& document);

}  // namespace draftkit
