// Handle-seed raise, block-entity handle repair and the root dictionary of a damaged file.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "draftkit/io/dwg/builder/finishing_passes.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg {

namespace {

struct StandardDictionary {
  std::string_view name;
  Handle HeaderVariables::*header_handle;
};

constexpr std::array<StandardDictionary, 8> kRootStandardDictionaries = {{
    {"ACAD_GROUP", &HeaderVariables::ACAD_GROUP_HANDLE},
    {"ACAD_MLINESTYLE", &HeaderVariables::ACAD_MLINESTYLE_HANDLE},
    {"ACAD_LAYOUT", &HeaderVariables::ACAD_LAYOUT_HANDLE},
    {"ACAD_PLOTSETTINGS", &HeaderVariables::ACAD_PLOTSETTINGS_HANDLE},
    {"ACAD_PLOTSTYLENAME", &HeaderVariables::ACAD_PLOTSTYLENAME_HANDLE},
    {"ACAD_MATERIAL", &HeaderVariables::ACAD_MATERIAL_HANDLE},
    {"ACAD_COLOR", &HeaderVariables::ACAD_COLOR_HANDLE},
    {"ACAD_VISUALSTYLE", &HeaderVariables::ACAD_VISUALSTYLE_HANDLE},
}};

// An orphan dictionary is named after the first kind, in this order, that one of its entries
// names.
struct OrphanRule {
  ObjectKind kind;
  std::string_view name;
};

constexpr std::array<OrphanRule, 10> kRootOrphanRules = {{
    {ObjectKind::Layout, "ACAD_LAYOUT"},
    {ObjectKind::MLineStyle, "ACAD_MLINESTYLE"},
    {ObjectKind::PlotSettings, "ACAD_PLOTSETTINGS"},
    {ObjectKind::MultiLeaderStyle, "ACAD_MLEADERSTYLE"},
    {ObjectKind::TableStyle, "ACAD_TABLESTYLE"},
    {ObjectKind::Scale, "ACAD_SCALELIST"},
    {ObjectKind::VisualStyle, "ACAD_VISUALSTYLE"},
    {ObjectKind::Material, "ACAD_MATERIAL"},
    {ObjectKind::BookColor, "ACAD_COLOR"},
    {ObjectKind::Group, "ACAD_GROUP"},
}};

Dictionary* root_repair_dictionary(CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  return it == document.objects.end() ? nullptr : object_as<Dictionary>(it.value());
}

bool names_either_dictionary(const CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  return it != document.objects.end() && (object_as<Dictionary>(it->second) != nullptr ||
                                           object_as<DictionaryWithDefault>(it->second) != nullptr);
}

std::string recovered_name(Handle handle) { return fmt::format("RECOVERED_{:X}", handle.value); }

std::string orphan_dictionary_name(const CadDocument& document, Handle handle,
                                   const Dictionary& dictionary) {
  std::array<bool, kObjectKindCount> present{};
  for (const DictionaryEntry& entry : dictionary.entries) {
    if (auto it = document.objects.find(entry.handle); it != document.objects.end()) {
      present[static_cast<std::size_t>(object_kind(it->second))] = true;
    }
  }
  for (const OrphanRule& rule : kRootOrphanRules) {
    if (present[static_cast<std::size_t>(rule.kind)]) return std::string(rule.name);
  }
  if (dictionary.get("AcDsRecords") || dictionary.get("AcDsSchemas")) return "ACAD_ACDSRECORDS";
  if (dictionary.get("CANNOSCALE")) return "AcDbVariableDictionary";
  return recovered_name(handle);
}

void replace_reactor(CadDocument& document, Handle record, Handle from, Handle to) {
  auto it = document.reactor_lists.find(record);
  if (it == document.reactor_lists.end()) return;
  std::replace(it.value().begin(), it.value().end(), from, to);
}

// The first handle at or above `from` that is not in `used`; past the top of the range the search
// goes on from 1 (fewer handles are in use than the range holds).
std::uint64_t first_free_handle(std::uint64_t from, const absl::flat_hash_set<std::uint64_t>& used) {
  for (std::uint64_t h = std::max<std::uint64_t>(from, 1);; ++h) {
    if (!used.contains(h)) return h;
    if (h == UINT64_MAX) break;
  }
  std::uint64_t h = 1;
  while (used.contains(h)) ++h;
  return h;
}

// Calls `visit` with every handle a block's begin or end marker must not share: the objects',
// the entities' other than those markers, the tables' and their entries'.
template <class Visit>
void visit_taken_handles(const CadDocument& document, Visit&& visit) {
  for (const auto& [handle, object] : document.objects) visit(handle.value);
  for (const SharedEntity& entity : document.entities) {
    if (!entity) continue;
    const EntityKind kind = entity->kind();
    if (kind != EntityKind::Block && kind != EntityKind::BlockEnd) visit(entity->common().handle.value);
  }
  const auto visit_table = [&](const auto& table) {
    visit(table.handle.value);
    for (const auto& [key, record] : table) visit(record.handle.value);
  };
  visit_table(document.layers);
  visit_table(document.line_types);
  visit_table(document.text_styles);
  visit_table(document.block_records);
  visit_table(document.dim_styles);
  visit_table(document.app_ids);
  visit_table(document.views);
  visit_table(document.vports);
  visit_table(document.ucss);
  visit_table(document.vx_table);
}

// Whether every block's markers already have handles of their own: none null, none repeated,
// none taken by anything else. The usual case, told without a set of every handle (the read's
// one-thread tail pays for that set in a drawing of many records).
bool block_marker_handles_are_sound(const CadDocument& document) {
  absl::flat_hash_set<std::uint64_t> markers;
  for (const auto& [key, record] : document.block_records) {
    for (const Handle slot : {record.block_begin, record.block_end}) {
      if (slot.is_null() || !markers.insert(slot.value).second) return false;
    }
  }
  if (markers.empty()) return true;
  bool sound = true;
  visit_taken_handles(document, [&](std::uint64_t handle) {
    sound = sound && !markers.contains(handle);
  });
  return sound;
}

void repair_block_entity_handles(CadDocument& document) {
  if (block_marker_handles_are_sound(document)) return;
  absl::flat_hash_set<std::uint64_t> used;
  used.reserve(document.objects.size() + document.entities.size());
  visit_taken_handles(document, [&](std::uint64_t handle) { used.insert(handle); });

  std::uint64_t next = std::max<std::uint64_t>(document.header.HANDSEED.value, 1);
  document.block_records.for_each_mut([&](BlockRecord& record) {
    for (Handle* slot : {&record.block_begin, &record.block_end}) {
      if (!slot->is_null() && used.insert(slot->value).second) continue;
      next = first_free_handle(next, used);
      *slot = Handle(next);
      used.insert(next);
      next = saturating_add(next, 1);
    }
  });
  document.header.HANDSEED = Handle(std::max(document.header.HANDSEED.value, next));
}

// The handle the lost root had, as the dictionaries' reactors tell: the non-dictionary handle
// they name most often (the smaller one on a tie), else the header's.
Handle old_root_handle(const CadDocument& document, Handle header_root) {
  absl::flat_hash_map<std::uint64_t, std::uint64_t> counts;
  for (const auto& [record, reactors] : document.reactor_lists) {
    if (!names_either_dictionary(document, record)) continue;
    for (Handle reactor : reactors) {
      auto it = document.objects.find(reactor);
      if (it == document.objects.end() || object_as<Dictionary>(it->second) == nullptr) {
        ++counts[reactor.value];
      }
    }
  }
  std::uint64_t best = 0;
  std::uint64_t best_count = 0;
  for (const auto& [handle, count] : counts) {
    if (count > best_count || (count == best_count && handle < best)) {
      best = handle;
      best_count = count;
    }
  }
  return best_count != 0 && best != 0 ? Handle(best) : header_root;
}

// A handle for the rebuilt root that names no object or entity.
Handle unused_root_handle(CadDocument& document) {
  Handle handle = document.allocate_handle();
  // Every call gives a new handle and finitely many are taken, so this ends.
  while (document.objects.contains(handle) || document.entity_index.contains(handle)) {
    handle = document.allocate_handle();
  }
  return handle;
}

void rebuild_root_dictionary(CadDocument& document, Handle header_root) {
  const Handle old_root = old_root_handle(document, header_root);
  const Handle root = unused_root_handle(document);
  std::vector<DictionaryEntry> entries;

  for (const StandardDictionary& standard : kRootStandardDictionaries) {
    const Handle handle = document.header.*standard.header_handle;
    auto it = document.objects.find(handle);
    if (it == document.objects.end()) continue;
    if (auto* dictionary = object_as<Dictionary>(it.value())) {
      dictionary->owner = root;
    } else if (auto* with_default = object_as<DictionaryWithDefault>(it.value())) {
      with_default->owner = root;
    } else {
      continue;
    }
    entries.push_back({std::string(standard.name), handle});
    replace_reactor(document, handle, old_root, root);
  }

  std::vector<Handle> orphans;
  for (const auto& [record, reactors] : document.reactor_lists) {
    if (std::find(reactors.begin(), reactors.end(), old_root) != reactors.end()) {
      orphans.push_back(record);
    }
  }
  for (Handle orphan : orphans) {
    Dictionary* dictionary = root_repair_dictionary(document, orphan);
    if (!dictionary) continue;
    std::string name = orphan_dictionary_name(document, orphan, *dictionary);
    const bool taken = std::any_of(entries.begin(), entries.end(), [&](const DictionaryEntry& e) {
      return ascii_iequals(e.key, name);
    });
    if (taken) name = recovered_name(orphan);
    entries.push_back({std::move(name), orphan});
    if (dictionary->owner.is_null() || dictionary->owner == old_root) dictionary->owner = root;
    replace_reactor(document, orphan, old_root, root);
  }

  Dictionary rebuilt;
  rebuilt.handle = root;
  rebuilt.entries = std::move(entries);
  rebuilt.cloning_flag = 1;
  document.objects.insert_or_assign(root, ObjectType(std::move(rebuilt)));
  document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = root;
}

}  // namespace

void repair_handles_and_root_dictionary(CadDocument& document,
                                        std::uint64_t largest_object_handle) {
  document.header.HANDSEED =
      Handle(std::max(document.header.HANDSEED.value, saturating_add(largest_object_handle, 1)));
  repair_block_entity_handles(document);

  const Handle root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
  if (root_repair_dictionary(document, root)) return;

  // Adoption: the ownerless dictionary with the most entries, the larger handle on a tie.
  const Dictionary* adopted = nullptr;
  Handle adopted_handle;
  for (const auto& [handle, object] : document.objects) {
    const auto* dictionary = object_as<Dictionary>(object);
    if (!dictionary || !dictionary->owner.is_null()) continue;
    if (!adopted || dictionary->entries.size() > adopted->entries.size() ||
        (dictionary->entries.size() == adopted->entries.size() &&
         handle.value > adopted_handle.value)) {
      adopted = dictionary;
      adopted_handle = handle;
    }
  }
  if (adopted) {
    document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = adopted_handle;
    return;
  }
  rebuild_root_dictionary(document, root);
}

}  // namespace draftkit::dwg
