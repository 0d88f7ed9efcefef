#include "draftkit/io/dxf/reader/post_read.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "draftkit/document/object_access.h"
#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/document/roundtrip_restores_legacy.h"
#include "draftkit/objects/dictionary.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {

using document_detail::record_of;

namespace {

enum class TableId : std::uint8_t {
  Layers,
  LineTypes,
  TextStyles,
  DimStyles,
  AppIds,
  Views,
  VPorts,
  Ucss,
  VxTable,
  BlockRecords,
};

// Visits the ten tables in the order the finishing steps walk them.
template <class Doc, class F>
void for_each_table(Doc& document, F&& visit) {
  visit(TableId::Layers, document.layers);
  visit(TableId::LineTypes, document.line_types);
  visit(TableId::TextStyles, document.text_styles);
  visit(TableId::DimStyles, document.dim_styles);
  visit(TableId::AppIds, document.app_ids);
  visit(TableId::Views, document.views);
  visit(TableId::VPorts, document.vports);
  visit(TableId::Ucss, document.ucss);
  visit(TableId::VxTable, document.vx_table);
  visit(TableId::BlockRecords, document.block_records);
}

std::string entry_key(TableId table, std::string_view name) {
  std::string key(1, static_cast<char>(table));
  key.append(name);
  return key;
}

void replace_handle(Handle& field, Handle from, Handle to) {
  if (field == from) field = to;
}

// The handles of every text style, for the dangling-style checks.
std::set<std::uint64_t> text_style_handles(const CadDocument& document) {
  std::set<std::uint64_t> handles;
  for (const auto& [key, style] : document.text_styles) handles.insert(style.handle.value);
  return handles;
}

// Where a layout looks for a paper-space block record: "*paper_space" alone (no number), or
// followed by an optional "+" and decimal digits that fit 64 bits. Any other name is none.
struct PaperSpaceName {
  std::optional<std::uint64_t> number;
};

std::optional<PaperSpaceName> paper_space_name(std::string_view lower) {
  constexpr std::string_view kPrefix = "*paper_space";
  if (!lower.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = lower.substr(kPrefix.size());
  if (rest.empty()) return PaperSpaceName{};
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return PaperSpaceName{value};
}

}  // namespace

DefaultEntries default_entries(const CadDocument& document) {
  DefaultEntries entries;
  for_each_table(document, [&](TableId table, const auto& records) {
    for (const auto& [key, record] : records) {
      if (record.handle.value != 0) entries.emplace(entry_key(table, record.name), record.handle);
    }
  });
  return entries;
}

// Default entries whose handle a record of the file uses too get a fresh handle; the header's
// references to them follow.
void renumber_colliding_defaults(CadDocument& document, const DefaultEntries& defaults,
                                 std::span<const Handle> inner_handles) {
  if (defaults.empty()) return;
  struct Collected {
    TableId table;
    std::string name;
    Handle old_handle;
  };
  // The default entries that still hold their default handle, in table order; only their
  // handles need counting, so the walk over every record and entity below looks nothing else up.
  std::vector<Collected> candidates;
  absl::flat_hash_map<std::uint64_t, std::uint32_t> uses;
  std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t highest = 0;
  for_each_table(document, [&](TableId table, const auto& records) {
    for (const auto& [key, record] : records) {
      if (record.handle.value == 0) continue;
      const auto it = defaults.find(entry_key(table, record.name));
      if (it == defaults.end() || it->second != record.handle) continue;
      candidates.push_back({table, record.name, record.handle});
      uses.try_emplace(record.handle.value, 0);
      lowest = std::min(lowest, record.handle.value);
      highest = std::max(highest, record.handle.value);
    }
  });
  if (candidates.empty()) return;
  auto count = [&](Handle h) {
    if (h.value < lowest || h.value > highest) return;
    const auto it = uses.find(h.value);
    if (it != uses.end() && it->second < std::numeric_limits<std::uint32_t>::max()) ++it->second;
  };
  for_each_table(document, [&](TableId, const auto& records) {
    for (const auto& [key, record] : records) count(record.handle);
  });
  for (const auto& [key, record] : document.block_records) {
    count(record.block_begin);
    count(record.block_end);
  }
  const std::vector<SharedEntity>& entities = document.entities;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    prefetch_entity_ahead(entities, i);
    const SharedEntity& entity = entities[i];
    if (!entity) continue;
    const EntityKind kind = entity->kind();
    if (kind == EntityKind::Block || kind == EntityKind::BlockEnd) continue;
    count(entity->common().handle);
  }
  for (const auto& [handle, object] : document.objects) count(handle);
  for (Handle h : inner_handles) count(h);

  std::vector<Collected> collected;
  for (Collected& candidate : candidates) {
    if (uses[candidate.old_handle.value] > 1) collected.push_back(std::move(candidate));
  }

  if (collected.empty()) return;
  // The fresh handles go above every handle of the drawing.
  document.recompute_next_handle(inner_handles);
  HeaderVariables& header = document.header;
  for (const Collected& entry : collected) {
    const Handle fresh = document.allocate_handle();
    bool renamed = false;
    for_each_table(document, [&](TableId table, auto& records) {
      if (table != entry.table || renamed) return;
      if (auto* record = records.get_mut(entry.name)) {
        record->handle = fresh;
        renamed = true;
      }
    });
    const Handle old = entry.old_handle;
    switch (entry.table) {
      case TableId::Layers:
        replace_handle(header.CLAYER_HANDLE, old, fresh);
        break;
      case TableId::LineTypes:
        for (Handle* h : {&header.CELTYPE_HANDLE, &header.DIMLTYPE_HANDLE, &header.DIMLTEX1_HANDLE,
                          &header.DIMLTEX2_HANDLE, &header.BYLAYER_LINETYPE_HANDLE, &header.BYBLOCK_LINETYPE_HANDLE,
                          &header.CONTINUOUS_LINETYPE_HANDLE}) {
          replace_handle(*h, old, fresh);
        }
        break;
      case TableId::TextStyles:
        replace_handle(header.TEXTSTYLE_HANDLE, old, fresh);
        replace_handle(header.DIMTXSTY_HANDLE, old, fresh);
        document.dim_styles.for_each_mut([&](DimStyle& style) { replace_handle(style.dimtxsty, old, fresh); });
        break;
      case TableId::DimStyles:
        replace_handle(header.DIMSTYLE_HANDLE, old, fresh);
        break;
      case TableId::BlockRecords: {
        replace_handle(header.MODEL_SPACE_BLOCK_HANDLE, old, fresh);
        replace_handle(header.PAPER_SPACE_BLOCK_HANDLE, old, fresh);
        // The entities listed in the record took its old handle as their owner when they were
        // added; left there they would name the file's record that holds that handle now, and
        // a model space given up by its own entities reports nothing.
        const BlockRecord* record = document.block_records.get(entry.name);
        if (record == nullptr) break;
        const std::vector<Handle> members = record->entities;
        for (Handle member : members) {
          if (EntityType* entity = document.get_entity_mut(member); entity && entity->common().owner_handle == old) {
            entity->common_mut().owner_handle = fresh;
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

// Dimension styles whose text style names no text style take the one of their own name, if any.
void repair_dimension_text_styles(CadDocument& document) {
  const std::set<std::uint64_t> text_styles = text_style_handles(document);
  document.dim_styles.for_each_mut([&](DimStyle& style) {
    if (style.dimtxsty.value == 0 || text_styles.contains(style.dimtxsty.value)) return;
    if (const TextStyle* named = document.text_styles.get(style.name)) style.dimtxsty = named->handle;
  });
}

// Multileader styles whose text style names no text style take the text style named by their
// group 3 text, if there is one.
void repair_multileader_text_styles(CadDocument& document) {
  const std::set<std::uint64_t> text_styles = text_style_handles(document);
  for (auto it = document.objects.begin(); it != document.objects.end(); ++it) {
    MultiLeaderStyle* style = record_of<MultiLeaderStyle>(it.value());
    if (!style || !style->text_style_handle || style->text_style_handle->value == 0) continue;
    if (text_styles.contains(style->text_style_handle->value)) continue;
    if (const TextStyle* named = document.text_styles.get(style->name)) style->text_style_handle = named->handle;
  }
}

// Layouts whose block record is missing are matched with the model-space block record or with
// an unused paper-space block record, in tab order, and both sides are linked.
void repair_layout_block_records(CadDocument& document) {
  std::map<std::uint64_t, std::string> block_names;
  for (const auto& [key, record] : document.block_records) block_names.emplace(record.handle.value, to_ascii_lower(record.name));

  struct Repair {
    std::int16_t tab_order;
    std::uint64_t handle;
    bool is_model;
  };
  std::set<std::uint64_t> used;
  std::vector<Repair> repairs;
  for (const auto& [key, object] : document.objects) {
    const Layout* layout = record_of<Layout>(object);
    if (!layout) continue;
    if (!block_names.empty() && block_names.contains(layout->block_record.value)) {
      used.insert(layout->block_record.value);
    } else {
      repairs.push_back({layout->tab_order, key.value, ascii_iequals(layout->name, "model")});
    }
  }
  if (repairs.empty()) return;
  std::sort(repairs.begin(), repairs.end(), [](const Repair& a, const Repair& b) {
    return std::tie(a.tab_order, a.handle, a.is_model) < std::tie(b.tab_order, b.handle, b.is_model);
  });

  struct Candidate {
    std::optional<std::uint64_t> number;
    std::uint64_t handle;
  };
  std::vector<Candidate> candidates;
  for (const auto& [handle, name] : block_names) {
    if (used.contains(handle)) continue;
    if (const auto paper = paper_space_name(name)) candidates.push_back({paper->number, handle});
  }
  // No number first, then ascending numbers; the handle breaks ties.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.number, a.handle) < std::tie(b.number, b.handle);
  });

  auto take = [&](std::uint64_t layout_handle, std::uint64_t block_handle) {
    used.insert(block_handle);
    auto it = document.objects.find(Handle{layout_handle});
    if (it != document.objects.end()) {
      if (Layout* layout = record_of<Layout>(it.value())) layout->block_record = Handle{block_handle};
    }
    bool linked = false;
    document.block_records.for_each_mut([&](BlockRecord& record) {
      if (linked || record.handle.value != block_handle) return;
      record.layout = Handle{layout_handle};
      linked = true;
    });
  };
  std::size_t next_candidate = 0;
  for (const Repair& repair : repairs) {
    if (repair.is_model) {
      const std::uint64_t model = document.header.MODEL_SPACE_BLOCK_HANDLE.value;
      if (block_names.contains(model) && !used.contains(model)) take(repair.handle, model);
      continue;
    }
    while (next_candidate < candidates.size() && used.contains(candidates[next_candidate].handle)) ++next_candidate;
    if (next_candidate == candidates.size()) continue;
    take(repair.handle, candidates[next_candidate].handle);
    ++next_candidate;
  }
}

void finish_document(CadDocument& document, const DefaultEntries& defaults,
                     std::span<const Handle> inner_handles) {
  // Each step brings the next handle up to date where it gives handles out, so the walk over
  // every entity that this takes is made once for most drawings.
  renumber_colliding_defaults(document, defaults, inner_handles);
  document.resolve_references(inner_handles);
  repair_dimension_text_styles(document);
  repair_multileader_text_styles(document);
  repair_layout_block_records(document);
  document.ensure_model_layout();
  // Releases up to AC1015 (and files naming no known release) cannot hold gradients or text
  // backgrounds; their writers keep them as round-trip data.
  if (document.version <= DxfVersion::AC1015) {
    recover_roundtrip_gradients(document);
    recover_mtext_bg_roundtrip(document);
  }
}

}  // namespace draftkit::dxf
