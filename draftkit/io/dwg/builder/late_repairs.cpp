// The last phases of a build: the order of solids whose modeler data lives in the data store, and
// the repairs that leave a consistent document: default records moved off handles the file uses,
// missing spaces made, book colours, the annotation scale, block entities, viewport numbers, the
// model layout and the copies of objects whose raw bytes are kept.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "draftkit/entities/acis/sat_text.h"
#include "draftkit/io/dwg/builder/finishing_passes.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg {

namespace {

using HandleSet = absl::flat_hash_set<std::uint64_t>;
using HeaderHandle = Handle HeaderVariables::*;

// Every record on a handle of `taken` (0 only when `zero_counts`) and not in `decoded` moves to a
// fresh handle; the header references of its kind follow.
template <class T>
void move_clashing_records(CadDocument& document, SymbolTable<T>& table, const HandleSet& taken,
                           const HandleSet& decoded, std::initializer_list<HeaderHandle> references,
                           bool zero_counts = false) {
  if (taken.empty()) return;
  std::vector<std::uint64_t> collected;
  for (const auto& [key, record] : table) {
    const std::uint64_t h = record.handle.value;
    if ((h != 0 || zero_counts) && taken.contains(h) && !decoded.contains(h)) collected.push_back(h);
  }
  if (collected.empty()) return;
  // The first fresh handle of a handle moves every record on it; a handle collected again takes
  // one more fresh handle and finds nothing left to move.
  absl::flat_hash_map<std::uint64_t, Handle> moved;
  for (std::uint64_t h : collected) moved.try_emplace(h, document.allocate_handle());
  table.for_each_mut([&](T& record) {
    if (auto it = moved.find(record.handle.value); it != moved.end()) record.handle = it->second;
  });
  for (HeaderHandle reference : references) {
    Handle& value = document.header.*reference;
    if (auto it = moved.find(value.value); it != moved.end()) value = it->second;
  }
}

template <class T>
HandleSet table_handle_set(const SymbolTable<T>& table) {
  HandleSet out;
  for (const auto& [key, record] : table) out.insert(record.handle.value);
  return out;
}

template <class Map>
HandleSet key_set(const Map& map) {
  HandleSet out;
  out.reserve(map.size());
  for (const auto& [h, value] : map) out.insert(h);
  return out;
}

HandleSet list_set(const std::vector<std::uint64_t>& handles) {
  return HandleSet(handles.begin(), handles.end());
}

// Steps 1 and 2: records of the document's default content whose handles the file gave to
// other records, and dimension styles on block-record handles.
void move_default_records_off_file_handles(CadDocument& document,
                                           const std::vector<CatalogEntry>& catalogue,
                                           const TablePassOutput& tables) {
  HandleSet catalogued;
  catalogued.reserve(catalogue.size());
  for (const CatalogEntry& entry : catalogue) catalogued.insert(entry.handle);
  const NameLookups& names = tables.names;
  move_clashing_records(document, document.layers, catalogued, key_set(names.layer_names),
                        {&HeaderVariables::CLAYER_HANDLE});
  move_clashing_records(document, document.line_types, catalogued, key_set(names.linetype_names),
                        {&HeaderVariables::CELTYPE_HANDLE, &HeaderVariables::CONTINUOUS_LINETYPE_HANDLE,
                         &HeaderVariables::BYLAYER_LINETYPE_HANDLE,
                         &HeaderVariables::BYBLOCK_LINETYPE_HANDLE, &HeaderVariables::DIMLTYPE_HANDLE,
                         &HeaderVariables::DIMLTEX1_HANDLE, &HeaderVariables::DIMLTEX2_HANDLE});
  move_clashing_records(document, document.text_styles, catalogued,
                        key_set(names.text_style_names),
                        {&HeaderVariables::TEXTSTYLE_HANDLE, &HeaderVariables::DIMTXSTY_HANDLE});
  move_clashing_records(document, document.dim_styles, catalogued,
                        key_set(names.dimension_style_names), {&HeaderVariables::DIMSTYLE_HANDLE});
  move_clashing_records(document, document.views, catalogued, list_set(tables.view_handles), {});
  move_clashing_records(document, document.ucss, catalogued, list_set(tables.ucs_handles), {});
  move_clashing_records(document, document.vports, catalogued, list_set(tables.vport_handles), {});
  move_clashing_records(document, document.app_ids, catalogued, list_set(tables.app_id_handles), {});

  // Step 2: dimension styles on block-record handles.
  move_clashing_records(document, document.dim_styles, table_handle_set(document.block_records),
                        HandleSet{},
                        {&HeaderVariables::DIMSTYLE_HANDLE, &HeaderVariables::DIMTXSTY_HANDLE},
                        true);
}

// Whether a space block record may take `handle` as its own.
bool space_handle_in_use(const CadDocument& document, Handle handle) {
  if (document.objects.contains(handle) || document.entity_index.contains(handle)) return true;
  if (handle == document.layers.handle || handle == document.line_types.handle ||
      handle == document.text_styles.handle || handle == document.dim_styles.handle) {
    return true;
  }
  for (const auto& [key, layer] : document.layers) {
    if (layer.handle == handle) return true;
  }
  return false;
}

bool has_block_record(const CadDocument& document, Handle handle) {
  for (const auto& [key, record] : document.block_records) {
    if (record.handle == handle) return true;
  }
  return false;
}

// Step 4 for one space; true when a record was made (or its addition tried).
bool make_missing_space(CadDocument& document, Handle HeaderVariables::*space,
                        std::string_view name) {
  const Handle wanted = document.header.*space;
  if (wanted.is_null() || has_block_record(document, wanted)) return false;
  Handle handle = wanted;
  if (space_handle_in_use(document, wanted)) {
    handle = document.allocate_handle();
    document.header.*space = handle;
    for (auto it = document.objects.begin(); it != document.objects.end(); ++it) {
      if (auto* layout = object_as<Layout>(it.value()); layout && layout->block_record == wanted) {
        layout->block_record = handle;
      }
    }
    for (SharedEntity& slot : document.entities) {
      if (!slot || slot->common().owner_handle != wanted) continue;
      EntityCommon& common = make_mut(slot)->common_mut();
      common.owner_handle = handle;
      common.raw_record.reset();
    }
  }
  BlockRecord record;
  record.name = std::string(name);
  record.handle = handle;
  record.block_begin = document.allocate_handle();
  record.block_end = document.allocate_handle();
  for (const auto& [h, object] : document.objects) {
    if (const auto* layout = object_as<Layout>(object); layout && layout->block_record == handle) {
      record.layout = h;
      break;
    }
  }
  (void)document.block_records.add(std::move(record));
  return true;
}

// Step 6: CANNOSCALE from the drawing's variable dictionary, its value from the named scale.
void settle_annotation_scale(CadDocument& document) {
  std::optional<Handle> variable_handle;
  for (const auto& [h, object] : document.objects) {
    const auto* dictionary = object_as<Dictionary>(object);
    if (!dictionary) continue;
    for (const DictionaryEntry& entry : dictionary->entries) {
      if (entry.key.size() == 10 && ascii_iequals(entry.key, "CANNOSCALE")) {
        variable_handle = entry.handle;
        break;
      }
    }
    if (variable_handle) break;
  }
  if (!variable_handle) return;
  auto it = document.objects.find(*variable_handle);
  if (it == document.objects.end()) return;
  const auto* variable = object_as<DictionaryVariable>(it->second);
  if (!variable || acis::trim_unicode(variable->value).empty()) return;
  std::string value = variable->value;
  for (const auto& [h, object] : document.objects) {
    const auto* scale = object_as<Scale>(object);
    if (scale && scale->name.size() == value.size() && ascii_iequals(scale->name, value) &&
        scale->drawing_units != 0.0) {
      document.header.CANNOSCALEVALUE = scale->paper_units / scale->drawing_units;
      break;
    }
  }
  document.header.CANNOSCALE = std::move(value);
}

// Step 7: every BLOCK entity takes its record's name and base point.
void settle_block_entities(CadDocument& document) {
  struct Named {
    std::string name;
    Vector3 base_point;
    Handle entity;
  };
  std::vector<Named> named;
  for (const auto& [key, record] : document.block_records) {
    if (!record.block_begin.is_null()) {
      named.push_back({record.name, record.base_point, record.block_begin});
    }
  }
  for (Named& entry : named) {
    EntityType* entity = document.get_entity_mut(entry.entity);
    if (auto* block = entity ? entity->get_if<Block>() : nullptr) {
      block->name = std::move(entry.name);
      block->base_point = entry.base_point;
    }
  }
}

// Step 8: unnumbered viewports of each paper-space layout take the lowest free IDs, from 1 on.
void number_paper_space_viewports(CadDocument& document) {
  constexpr std::int16_t kLastId = 32767;
  std::vector<std::vector<Handle>> lists;
  for (const auto& [key, record] : document.block_records) {
    if (record.is_paper_space()) lists.push_back(record.entities);
  }
  for (const std::vector<Handle>& list : lists) {
    absl::flat_hash_set<std::int16_t> used;
    for (Handle h : list) {
      const EntityType* entity = document.entity(h);
      const auto* viewport = entity ? entity->get_if<Viewport>() : nullptr;
      if (viewport && viewport->viewport_id > 0) used.insert(viewport->viewport_id);
    }
    std::int16_t counter = 1;
    bool exhausted = false;
    for (Handle h : list) {
      if (!document.entity_index.contains(h)) continue;
      EntityType* entity = document.get_entity_mut(h);
      auto* viewport = entity ? entity->get_if<Viewport>() : nullptr;
      if (!viewport || viewport->viewport_id != 0) continue;
      std::int16_t id = 0;
      if (!exhausted) {
        std::int16_t n = counter;
        while (n < kLastId && used.contains(n)) ++n;
        if (n == kLastId) {
          id = used.contains(kLastId) ? 0 : kLastId;
          exhausted = true;
        } else {
          id = n;
          counter = static_cast<std::int16_t>(n + 1);
        }
      }
      viewport->viewport_id = id;
    }
  }
}

// Step 10: a copy of every object whose raw record the document keeps.
void copy_objects_with_raw_records(CadDocument& document) {
  HandleMap<ObjectType> copies;
  if (!document.raw_records.empty()) {
    for (const auto& [h, object] : document.objects) {
      if (document.raw_records.contains(h)) copies.insert_or_assign(h, object);
    }
  }
  document.raw_record_objects = std::move(copies);
}

}  // namespace

void record_acis_entity_order(CadDocument& document) {
  std::vector<Handle> order;
  for (const SharedEntity& slot : document.entities) {
    if (!slot) continue;
    const EntityKind kind = slot->kind();
    const bool modeler = kind == EntityKind::Solid3D || kind == EntityKind::Region ||
                         kind == EntityKind::Body || kind == EntityKind::Surface;
    if (modeler && slot->common().ds_data_flag != 0) order.push_back(slot->common().handle);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](Handle a, Handle b) { return a.value < b.value; });
  document.acis_order = std::move(order);
}

void run_repair_phase(CadDocument& document, const std::vector<CatalogEntry>& catalogue,
                      const TablePassOutput& tables) {
  move_default_records_off_file_handles(document, catalogue, tables);

  // Step 3: the current layer's name.
  document.header.CLAYER.clear();
  for (const auto& [key, layer] : document.layers) {
    if (layer.handle == document.header.CLAYER_HANDLE) {
      document.header.CLAYER = layer.name;
      break;
    }
  }

  // Step 4: the model and paper spaces the header names.
  const bool model_made =
      make_missing_space(document, &HeaderVariables::MODEL_SPACE_BLOCK_HANDLE, "*Model_Space");
  const bool paper_made =
      make_missing_space(document, &HeaderVariables::PAPER_SPACE_BLOCK_HANDLE, "*Paper_Space");
  if (model_made || paper_made) {
    DwgDocumentBuilder::rebuild_block_membership(document, nullptr, nullptr);
  }

  document.resolve_book_colors();
  settle_annotation_scale(document);
  settle_block_entities(document);
  number_paper_space_viewports(document);
  document.ensure_model_layout();
  copy_objects_with_raw_records(document);
}

}  // namespace draftkit::dwg
