// Reference resolution after a DXF read: handles for records without one, unique handles across
// tables, entities and objects (references follow renumbered objects), owners and spaces.
#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/object_access.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {

using document_detail::record_of;

namespace {

using Remap = absl::flat_hash_map<Handle, Handle>;
using Renumbering = std::vector<std::pair<Handle, Handle>>;

void remap(const Remap& map, Handle& h) {
  if (h.is_null()) return;
  auto it = map.find(h);
  if (it != map.end()) h = it->second;
}
void remap(const Remap& map, std::optional<Handle>& h) {
  if (h) remap(map, *h);
}
void remap(const Remap& map, std::vector<Handle>& handles) {
  for (Handle& h : handles) remap(map, h);
}

// "*PAPER_SPACE", alone or followed by ASCII digits only, ignoring ASCII letter case.
bool is_paper_space_name(std::string_view name) {
  constexpr std::string_view kPrefix = "*PAPER_SPACE";
  if (name.size() < kPrefix.size() || !ascii_iequals(name.substr(0, kPrefix.size()), kPrefix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool is_acad(std::string_view name) { return ascii_iequals(name, "ACAD"); }

// Moves the entries of `map` filed under renumbered keys to their new keys, in renumbering
// order (replacing what a new key held), after `fix` has remapped the value. One pass over the
// map, so many renumbered objects cost no more than a few.
template <class V, class Fix>
void rekey(HandleMap<V>& map, const Renumbering& pairs, const Remap& lookup, Fix fix) {
  if (map.empty()) return;
  bool any = false;
  for (const auto& [old_handle, new_handle] : pairs) {
    if (map.contains(old_handle)) {
      any = true;
      break;
    }
  }
  if (!any) return;
  HandleMap<V> kept;
  kept.reserve(map.size());
  absl::flat_hash_map<Handle, V> moved;
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (lookup.contains(it->first)) {
      moved.emplace(it->first, std::move(it.value()));
    } else {
      kept.emplace(it->first, std::move(it.value()));
    }
  }
  for (const auto& [old_handle, new_handle] : pairs) {
    auto found = moved.find(old_handle);
    if (found == moved.end()) continue;
    fix(found->second);
    kept.insert_or_assign(new_handle, std::move(found->second));
  }
  map = std::move(kept);
}

void remap_entity(const Remap& map, EntityType& entity) {
  EntityCommon& common = entity.common_mut();
  if (common.has_extras()) {
    EntityCommonExtras& extras = common.extras_mut();
    remap(map, extras.color_book_handle);
    remap(map, extras.xdictionary_handle);
  }
  if (auto* insert = entity.get_if<Insert>()) {
    remap(map, insert->block_record_handle);
  } else if (auto* image = entity.get_if<RasterImage>()) {
    remap(map, image->definition_handle);
  } else if (auto* underlay = entity.get_if<Underlay>()) {
    remap(map, underlay->definition_handle);
  } else if (auto* symbol = entity.get_if<SectionSymbol>()) {
    remap(map, symbol->first_handle);
    remap(map, symbol->second_handle);
  } else if (auto* border = entity.get_if<ViewBorder>()) {
    remap(map, border->first_handle);
    remap(map, border->second_handle);
  } else if (auto* extended = entity.get_if<ExtendedEntity>()) {
    if (auto* proxy = std::get_if<ProxyEntityPayload>(&extended->payload)) {
      for (ProxyObjectReference& reference : proxy->references) remap(map, reference.handle);
    } else if (auto* cls = std::get_if<ClassEntityPayload>(&extended->payload)) {
      for (SemanticProperty& property : cls->properties) {
        if (auto* h = std::get_if<Handle>(&property.value)) remap(map, *h);
      }
      for (ProxyObjectReference& reference : cls->references) remap(map, reference.handle);
    }
  }
}

}  // namespace

void CadDocument::resolve_references(std::span<const Handle> inner_handles) {
  // 1-2. Handle seed, then the next handle above every entity, object, block and record handle
  // (the recomputation raises past all of them, table handles and block lists included).
  recompute_next_handle(inner_handles);

  // 3. Table records without a handle, in table order. Records are reached by position, not
  // by name: several records may share a name ("*Active" viewports, unnamed styles).
  auto give_handles = [this](auto& table) {
    table.for_each_mut([this](auto& record) {
      if (record.handle.is_null()) record.handle = allocate_handle();
    });
  };
  give_handles(layers);
  give_handles(line_types);
  give_handles(text_styles);
  give_handles(dim_styles);
  give_handles(app_ids);
  give_handles(views);
  give_handles(vports);
  give_handles(ucss);
  give_handles(vx_table);
  give_handles(block_records);

  // 4-5. An object filed under 0 moves to a fresh handle; handle fields follow their keys.
  std::vector<Handle> zero_field_objects;
  for (const auto& [key, object] : objects) {
    if (!key.is_null() && object_handle(object).is_null()) zero_field_objects.push_back(key);
  }
  if (auto zero = objects.find(Handle{}); zero != objects.end()) {
    const Handle fresh = allocate_handle();
    ObjectType object = std::move(zero.value());
    objects.erase(zero);
    set_object_handle(object, fresh);
    objects.insert_or_assign(fresh, std::move(object));
  }
  for (Handle key : zero_field_objects) {
    auto it = objects.find(key);
    if (it != objects.end()) set_object_handle(it.value(), key);
  }

  // 6. The application id "ACAD" first.
  if (!app_ids.empty() && !is_acad(app_ids.begin()->second.name)) {
    if (std::optional<AppId> acad = app_ids.remove_by_key("ACAD")) {
      SymbolTable<AppId> rebuilt;
      rebuilt.handle = app_ids.handle;
      rebuilt.add_unique(std::move(*acad));
      for (const auto& [key, record] : app_ids) rebuilt.add_unique(record);
      app_ids = std::move(rebuilt);
    }
  }

  // 7. Handles in use. Sized once for everything it may hold, so it never grows on the way.
  absl::flat_hash_set<Handle> used;
  {
    std::size_t capacity = entities.size() + inner_handles.size() + objects.size() + 2 * block_records.len() + 16;
    for (std::size_t n : {layers.len(), line_types.len(), text_styles.len(), vports.len(), views.len(), ucss.len(),
                          app_ids.len(), dim_styles.len(), vx_table.len(), block_records.len()}) {
      capacity += n;
    }
    used.reserve(capacity);
  }
  auto add_records = [&used](const auto& table) {
    for (const auto& [key, record] : table) {
      if (!record.handle.is_null()) used.insert(record.handle);
    }
  };
  add_records(layers);
  add_records(line_types);
  add_records(text_styles);
  add_records(vports);
  add_records(views);
  add_records(ucss);
  add_records(app_ids);
  add_records(dim_styles);
  add_records(vx_table);
  add_records(block_records);
  // The same walk notes the positions of the entities that still lack an owner (19 below); the
  // renumbering in between never clears an owner.
  std::vector<std::size_t> ownerless;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    prefetch_entity_ahead(entities, i);
    const SharedEntity& slot = entities[i];
    if (!slot) continue;
    const EntityCommon& common = slot->common();
    if (!common.handle.is_null()) used.insert(common.handle);
    if (common.owner_handle.is_null()) ownerless.push_back(i);
  }
  // The records kept inside their parents are entities of the file as well.
  for (Handle h : inner_handles) {
    if (!h.is_null()) used.insert(h);
  }
  // Objects that collide with a table record or an entity, in ascending order of their handles;
  // they are renumbered below (10-11), after the tables and blocks took their handles.
  std::vector<Handle> colliding_objects;
  if (!used.empty()) {
    for (const auto& [key, object] : objects) {
      if (used.contains(key)) colliding_objects.push_back(key);
    }
    std::sort(colliding_objects.begin(), colliding_objects.end());
  }
  for (const auto& [key, object] : objects) {
    if (!key.is_null()) used.insert(key);
  }

  // 8. A table whose own handle is taken moves, with the header's control handle.
  auto move_table = [&](auto& table, Handle& control) {
    if (used.empty() || table.handle.is_null() || !used.contains(table.handle)) return;
    table.handle = allocate_counted_handle();
    control = table.handle;
  };
  move_table(vports, header.VPORT_CONTROL_HANDLE);
  move_table(line_types, header.LINETYPE_CONTROL_HANDLE);
  move_table(layers, header.LAYER_CONTROL_HANDLE);
  move_table(text_styles, header.STYLE_CONTROL_HANDLE);
  move_table(views, header.VIEW_CONTROL_HANDLE);
  move_table(ucss, header.UCS_CONTROL_HANDLE);
  move_table(app_ids, header.APPID_CONTROL_HANDLE);
  move_table(dim_styles, header.DIMSTYLE_CONTROL_HANDLE);
  move_table(block_records, header.BLOCK_CONTROL_HANDLE);
  move_table(vx_table, header.VX_CONTROL_HANDLE);
  for (Handle h : {layers.handle, line_types.handle, text_styles.handle, block_records.handle,
                   dim_styles.handle, app_ids.handle, views.handle, vports.handle, ucss.handle,
                   vx_table.handle}) {
    if (!h.is_null()) used.insert(h);
  }

  // 9. BLOCK and ENDBLK handles: missing or taken ones get fresh handles.
  block_records.for_each_mut([&](BlockRecord& record) {
    for (Handle* h : {&record.block_begin, &record.block_end}) {
      if (h->is_null() || (!used.empty() && used.contains(*h))) *h = allocate_counted_handle();
      used.insert(*h);
    }
  });

  // 10-11. Objects that collide with a table record or an entity are renumbered, in ascending
  // order of their old handles.
  Renumbering renumbering;
  for (Handle key : colliding_objects) renumbering.emplace_back(key, allocate_counted_handle());
  Remap handle_remap(renumbering.begin(), renumbering.end());
  if (!renumbering.empty()) {
    HandleMap<ObjectType> rebuilt;
    rebuilt.reserve(objects.size());
    absl::flat_hash_map<Handle, ObjectType> moved;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      if (handle_remap.contains(it->first)) {
        moved.emplace(it->first, std::move(it.value()));
      } else {
        rebuilt.emplace(it->first, std::move(it.value()));
      }
    }
    for (const auto& [old_handle, new_handle] : renumbering) {
      auto found = moved.find(old_handle);
      if (found == moved.end()) continue;
      set_object_handle(found->second, new_handle);
      rebuilt.insert_or_assign(new_handle, std::move(found->second));
    }
    objects = std::move(rebuilt);
  }

  // 12-18. References follow the renumbered objects.
  if (!renumbering.empty()) {
    const Remap& map = handle_remap;
    auto fix = [&map](Handle& h) { remap(map, h); };
    const HandleVisitor visitor(fix);
    for (auto it = objects.begin(); it != objects.end(); ++it) visit_references(it.value(), visitor);

    auto fix_visibility = [&visitor](BlockVisibilityParameter& p) { visit_references(p, visitor); };
    auto fix_field_def = [&map](FieldDef& d) {
      remap(map, d.handle);
      remap(map, d.owner);
      remap(map, d.objects);
    };
    auto fix_handle = [&map](Handle& h) { remap(map, h); };
    auto fix_list = [&map](std::vector<Handle>& list) { remap(map, list); };
    auto keep = [](auto&) {};
    rekey(block_visibility_parameters, renumbering, map, fix_visibility);
    rekey(field_defs, renumbering, map, fix_field_def);
    rekey(handle_links_a, renumbering, map, fix_handle);
    rekey(handle_links_b, renumbering, map, fix_handle);
    rekey(raw_extended_data, renumbering, map, keep);
    rekey(record_extended_data, renumbering, map, keep);
    rekey(extension_dictionaries, renumbering, map, fix_handle);
    rekey(reactor_lists, renumbering, map, fix_list);

    for (auto it = block_visibility_parameters.begin(); it != block_visibility_parameters.end(); ++it) {
      fix_visibility(it.value());
    }
    for (auto it = field_defs.begin(); it != field_defs.end(); ++it) {
      remap(map, it.value().owner);  // the definition's own handle is left alone here
      remap(map, it.value().objects);
    }
    for (auto* links : {&handle_links_a, &handle_links_b, &extension_dictionaries}) {
      for (auto it = links->begin(); it != links->end(); ++it) remap(map, it.value());
    }
    for (auto it = reactor_lists.begin(); it != reactor_lists.end(); ++it) remap(map, it.value());

    for (Handle* h : {&header.NAMED_OBJECTS_DICTIONARY_HANDLE, &header.ACAD_GROUP_HANDLE,
                      &header.ACAD_MLINESTYLE_HANDLE, &header.ACAD_LAYOUT_HANDLE,
                      &header.ACAD_PLOTSETTINGS_HANDLE, &header.ACAD_PLOTSTYLENAME_HANDLE,
                      &header.ACAD_MATERIAL_HANDLE, &header.ACAD_COLOR_HANDLE,
                      &header.ACAD_VISUALSTYLE_HANDLE, &header.CMLSTYLE_HANDLE}) {
      remap(map, *h);
    }

    block_records.for_each_mut([&map](BlockRecord& r) { remap(map, r.layout); });
    views.for_each_mut([&map](View& v) {
      remap(map, v.background_handle);
      remap(map, v.live_section_handle);
      remap(map, v.visual_style_handle);
      remap(map, v.sun_handle);
    });
    vports.for_each_mut([&map](VPort& v) {
      remap(map, v.background_handle);
      remap(map, v.visual_style_handle);
      remap(map, v.sun_handle);
    });

    for (SharedEntity& slot : entities) {
      if (EntityType* entity = make_mut(slot)) remap_entity(map, *entity);
    }
  }

  // 19-21. Owners from block records, then default owners and spaces.
  absl::flat_hash_set<Handle> paper_space_blocks;
  for (const auto& [key, record] : block_records) {
    if (is_paper_space_name(record.name)) paper_space_blocks.insert(record.handle);
  }
  // Entities are written only where a value changes: a read normally gave every entity its
  // owner already, and a shared entity is copied only when it must change.
  if (!ownerless.empty()) {
    // Few entities lack an owner (those of block definitions): the list entries that lead to them
    // are found once, and the long lists are checked against that small set.
    const bool few = ownerless.size() <= entities.size() / 8;
    absl::flat_hash_set<Handle> leads;
    if (few) {
      const absl::flat_hash_set<std::size_t> positions(ownerless.begin(), ownerless.end());
      for (const auto& [h, position] : entity_index) {
        if (positions.contains(position)) leads.insert(h);
      }
    }
    for (const auto& [key, record] : block_records) {
      for (Handle h : record.entities) {
        if (few && !leads.contains(h)) continue;
        auto it = entity_index.find(h);
        if (it == entity_index.end() || it->second >= entities.size()) continue;
        SharedEntity& slot = entities[it->second];
        if (!slot || !slot->common().owner_handle.is_null()) continue;
        make_mut(slot)->common_mut().owner_handle = record.handle;
      }
    }
  }
  const Handle model = header.MODEL_SPACE_BLOCK_HANDLE;
  const Handle paper = header.PAPER_SPACE_BLOCK_HANDLE;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    prefetch_entity_ahead(entities, i);
    SharedEntity& slot = entities[i];
    if (!slot) continue;
    const EntityCommon& current = slot->common();
    Handle owner = current.owner_handle;
    if (owner.is_null()) owner = current.space && *current.space == kSpacePaper ? paper : model;
    std::uint8_t space = kSpaceOwnedByObject;
    if (owner == model) {
      space = kSpaceModel;
    } else if (paper_space_blocks.contains(owner)) {
      space = kSpacePaper;
    }
    if (owner == current.owner_handle && current.space == space) continue;
    EntityCommon& common = make_mut(slot)->common_mut();
    common.owner_handle = owner;
    common.space = space;
  }

  // 22. Raster images without a path take their definition's.
  absl::flat_hash_map<Handle, std::string> image_paths;
  for (const auto& [key, object] : objects) {
    const ImageDefinition* definition = record_of<ImageDefinition>(object);
    if (definition && !definition->file_path.empty()) image_paths.emplace(key, definition->file_path);
  }
  if (!image_paths.empty()) {
    for (SharedEntity& slot : entities) {
      const RasterImage* image = slot ? slot->get_if<RasterImage>() : nullptr;
      if (!image || !image->file_path.empty() || !image->definition_handle) continue;
      auto found = image_paths.find(*image->definition_handle);
      if (found == image_paths.end()) continue;
      if (EntityType* entity = make_mut(slot)) entity->get_if<RasterImage>()->file_path = found->second;
    }
  }

  // 23-24. The post-read passes, then the seed above the next free handle.
  resolve_book_colors();
  resolve_xrecord_names();
  resolve_xrecord_backed_properties();
  if (header.HANDSEED.value < next_handle) header.HANDSEED = Handle{next_handle};
}

}  // namespace draftkit
