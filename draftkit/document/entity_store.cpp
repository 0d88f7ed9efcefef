// The entity store, handle allocation and the handle-seed recomputation.
#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/change_recorder.h"
#include "draftkit/document/handle_fallback.h"

namespace draftkit {

namespace {

constexpr std::uint64_t kMaxHandle = std::numeric_limits<std::uint64_t>::max();

// Returns h + 1, except at the largest value, where it stays put instead of wrapping to 0, the
// null handle.
constexpr std::uint64_t saturating_next(std::uint64_t h) noexcept {
  return h == kMaxHandle ? kMaxHandle : h + 1;
}

template <class T>
std::uint64_t table_size(const SymbolTable<T>& table) {
  return table.len();
}

}  // namespace

// ---- Handles.

Handle CadDocument::take_handle(bool seeded) {
  // A seeded take starts at the larger of the counter and the header seed, e.g. counter 0x61 and
  // HANDSEED 0x500 give 0x500. An unseeded take uses the counter alone and leaves HANDSEED as it
  // is.
  std::uint64_t h = seeded ? std::max(next_handle, header.HANDSEED.value) : next_handle;
  if (h == 0) h = 1;  // 0 means "no record"
  // At the top of the range h + 1 would wrap to 0: hand out a free handle instead.
  if (h == kMaxHandle) return fallback_handle();
  // After handing out h the counter points one past it. A seeded take also moves HANDSEED there,
  // so both read 0x501 after 0x500 is given.
  next_handle = h + 1;
  if (seeded) header.HANDSEED = Handle{h + 1};
  return Handle{h};
}

Handle CadDocument::allocate_handle() { return take_handle(true); }

Handle CadDocument::allocate_counted_handle() { return take_handle(false); }

// An explicit handle only ever raises the counters: 0x100 moves next_handle to 0x101 and lifts a
// lower HANDSEED, while a later 0x80 leaves both alone. Once the fallback set exists, the handle
// is added to it so fallback_handle never gives it out.
void CadDocument::note_explicit_handle(Handle handle) {
  if (handle.is_null()) return;
  if (handle.value >= next_handle) {
    next_handle = saturating_next(handle.value);
    if (header.HANDSEED.value < next_handle) header.HANDSEED = Handle{next_handle};
  }
  if (fallback_.source) fallback_.source->used.insert(handle);
}

// Reads fallback_.source without checking it, so it relies on fallback_handle having built that
// set before its scan.
bool CadDocument::handle_in_use(Handle handle) const {
  return entity_index.contains(handle) || objects.contains(handle) ||
         fallback_.source->used.contains(handle);
}

Handle CadDocument::fallback_handle() {
  // Sums every table's length and every block record's entity count. When the sum differs from the
  // value saved with the set, the used set is rebuilt.
  std::uint64_t fingerprint = table_size(layers) + table_size(line_types) +
                              table_size(text_styles) + table_size(block_records) +
                              table_size(dim_styles) + table_size(app_ids) + table_size(views) +
                              table_size(vports) + table_size(ucss) + table_size(vx_table);
  for (const auto& [key, record] : block_records) fingerprint += record.entities.size();
  // A rebuild keeps the cursor and the handles already given or noted. It then adds every table
  // handle, record handle, block begin and end, and listed entity. Objects and indexed entities
  // are checked directly by handle_in_use instead.
  if (!fallback_.source || fallback_.source->table_fingerprint != fingerprint) {
    auto fresh = std::make_unique<HandleFallback>();
    if (fallback_.source) {
      fresh->cursor = fallback_.source->cursor;
      fresh->used = std::move(fallback_.source->used);
    }
    auto add_table = [&](const auto& table) {
      fresh->used.insert(table.handle);
      for (const auto& [key, record] : table) fresh->used.insert(record.handle);
    };
    add_table(layers);
    add_table(line_types);
    add_table(text_styles);
    add_table(block_records);
    add_table(dim_styles);
    add_table(app_ids);
    add_table(views);
    add_table(vports);
    add_table(ucss);
    add_table(vx_table);
    for (const auto& [key, record] : block_records) {
      fresh->used.insert(record.block_begin);
      fresh->used.insert(record.block_end);
      fresh->used.insert(record.entities.begin(), record.entities.end());
    }
    fresh->table_fingerprint = fingerprint;
    fallback_.source = std::move(fresh);
  }
  // Fewer handles are in use than the range holds, so this ends.
  HandleFallback& source = *fallback_.source;
  while (source.cursor < kMaxHandle && handle_in_use(Handle{source.cursor})) ++source.cursor;
  const Handle given{source.cursor};
  // The handle is marked used and the cursor moves past it, so the next call starts its scan one
  // higher.
  source.used.insert(given);
  if (source.cursor < kMaxHandle) ++source.cursor;
  return given;
}

// ---- Entity store.

BlockRecord* CadDocument::block_record_by_handle(Handle owner) {
  // The cache maps each block record's handle to its table key. It is rebuilt only when the
  // table's length differs from the length at the last build, and try_emplace keeps the first key
  // when two records share a handle.
  if (block_key_cache_size_ != block_records.len()) {
    block_key_cache_.clear();
    for (const auto& [key, record] : block_records) block_key_cache_.try_emplace(record.handle, key);
    block_key_cache_size_ = block_records.len();
  }
  if (auto it = block_key_cache_.find(owner); it != block_key_cache_.end()) {
    BlockRecord* record = block_records.get_by_key_mut(it->second);
    // A hit counts only if the key still names a record with that handle, since a record can
    // change in place without the length changing.
    if (record && record->handle == owner) return record;
  }
  // A record changed in place since the cache was built: search the table itself.
  BlockRecord* found = nullptr;
  block_records.for_each_mut([&](BlockRecord& record) {
    if (!found && record.handle == owner) found = &record;
  });
  // Setting the size to the largest size_t, which no table length equals, forces a rebuild on the
  // next call.
  if (found) block_key_cache_size_ = static_cast<std::size_t>(-1);
  return found;
}

Result<Handle> CadDocument::add_entity(EntityType entity) {
  return add_entity(make_shared_entity(std::move(entity)));
}

Result<Handle> CadDocument::add_entity(SharedEntity shared) {
  // make_mut gives null for an empty slot, which is refused. The tests show that a slot held
  // elsewhere is replaced by the document's own copy, leaving the caller's entity untouched.
  EntityType* writable = make_mut(shared);
  if (writable == nullptr) return std::unexpected(DxfError::invalid_entity_type("empty entity slot"));
  EntityType& entity = *writable;
  EntityCommon& common = entity.common_mut();
  // Dropping the raw record here differs from insert_entity, which keeps it.
  common.raw_record.reset();

  Handle handle = common.handle;
  if (handle.is_null()) {
    handle = allocate_handle();
    entity.set_handle(handle);
  } else {
    note_explicit_handle(handle);
  }

  // The index slot of a large document is far in memory: ask for it now, while the owner is
  // worked out.
  entity_index.prefetch(handle);
  // The recorder gets no snapshot for an added entity, which marks it as one that did not exist
  // before.
  if (auto recorder = change_recorder_for(*this)) recorder->record(handle, std::nullopt);

  EntityCommon& data = entity.common_mut();
  // An entity without an owner goes to the paper-space block only when its space is paper and the
  // header has that handle. Otherwise it goes to model space, when the header names it.
  if (data.owner_handle.is_null()) {
    if (data.space && *data.space == kSpacePaper && !header.PAPER_SPACE_BLOCK_HANDLE.is_null()) {
      data.owner_handle = header.PAPER_SPACE_BLOCK_HANDLE;
    } else if (!header.MODEL_SPACE_BLOCK_HANDLE.is_null()) {
      data.owner_handle = header.MODEL_SPACE_BLOCK_HANDLE;
    }
  }

  const EntityKind kind = entity.kind();
  // Block, block-end and attribute entities keep their owner and are not appended to any block's
  // entity list.
  if (kind != EntityKind::Block && kind != EntityKind::BlockEnd &&
      kind != EntityKind::AttributeEntity) {
    BlockRecord* owner_record =
        data.owner_handle.is_null() ? nullptr : block_record_by_handle(data.owner_handle);
    if (owner_record) {
      owner_record->entities.push_back(handle);
    } else if (BlockRecord* model = block_records.get_mut("*Model_Space")) {
      // An owner that is no block record moves the entity into model space.
      model->entities.push_back(handle);
      data.owner_handle = model->handle;
    }
  }

  // insert_or_assign makes a repeated handle point at the newest entity while the older one stays
  // in the vector. Two adds of 0x100 leave two entities, and both lookups find the second.
  entity_index.insert_or_assign(handle, entities.size());
  entities.push_back(std::move(shared));
  return handle;
}

// Follows add_entity's handle rule but keeps the owner and raw record as given. It joins no block
// list and tells no recorder.
void CadDocument::insert_entity(EntityType entity) {
  Handle handle = entity.common().handle;
  if (handle.is_null()) {
    handle = allocate_handle();
    entity.set_handle(handle);
  } else {
    note_explicit_handle(handle);
  }
  entity_index.insert_or_assign(handle, entities.size());
  entities.push_back(make_shared_entity(std::move(entity)));
}

const EntityType* CadDocument::entity(Handle handle) const {
  if (entity_index.empty()) return nullptr;
  auto it = entity_index.find(handle);
  // An index position past the end of the vector is treated as not found.
  if (it == entity_index.end() || it->second >= entities.size()) return nullptr;
  return entities[it->second].get();
}

EntityType* CadDocument::get_entity_mut(Handle handle) {
  if (entity_index.empty()) return nullptr;
  auto it = entity_index.find(handle);
  if (it == entity_index.end() || it->second >= entities.size()) return nullptr;
  SharedEntity& slot = entities[it->second];
  // The recorder receives the slot before make_mut, so its snapshot is the entity as it was before
  // this edit.
  if (auto recorder = change_recorder_for(*this)) recorder->record(handle, slot);
  // make_mut copies a slot that another holder shares, so that holder keeps the old content.
  EntityType* writable = make_mut(slot);
  if (writable) writable->common_mut().raw_record.reset();
  return writable;
}

std::vector<SharedEntity>& CadDocument::entities_mut() {
  // Every non-empty slot is recorded, because the caller may change any of them through the
  // returned vector.
  if (auto recorder = change_recorder_for(*this)) {
    for (const SharedEntity& slot : entities) {
      if (slot) recorder->record(slot->common().handle, slot);
    }
  }
  return entities;
}

ModelSpaceEntities CadDocument::model_space_entities() const {
  const BlockRecord* model = block_records.get("*Model_Space");
  // Without a *Model_Space record the range gets a null list, which iterates as empty.
  return ModelSpaceEntities(this, model ? &model->entities : nullptr);
}

// Starts from the current counter, so it never lowers it. It raises the counter to one past the
// largest handle in the tables, block lists, stored entities, inner_handles and object keys, and
// HANDSEED follows only upward. A block list naming 0x400 gives 0x401, and a handle at the top of
// the range leaves both counters there.
void CadDocument::recompute_next_handle(std::span<const Handle> inner_handles) {
  std::uint64_t next = next_handle;
  auto raise = [&next](Handle h) { next = std::max(next, saturating_next(h.value)); };
  auto table = [&](const auto& t) {
    raise(t.handle);
    for (const auto& [key, record] : t) raise(record.handle);
  };
  table(layers);
  table(line_types);
  table(text_styles);
  table(dim_styles);
  table(app_ids);
  table(views);
  table(vports);
  table(ucss);
  table(vx_table);
  table(block_records);
  for (const auto& [key, record] : block_records) {
    raise(record.block_begin);
    raise(record.block_end);
    for (Handle h : record.entities) raise(h);
  }
  for (std::size_t i = 0; i < entities.size(); ++i) {
    prefetch_entity_ahead(entities, i);
    if (const SharedEntity& slot = entities[i]) raise(slot->common().handle);
  }
  for (Handle h : inner_handles) raise(h);
  for (const auto& [key, object] : objects) raise(key);
  next_handle = next;
  if (header.HANDSEED.value < next_handle) header.HANDSEED = Handle{next_handle};
}

}  // namespace draftkit
