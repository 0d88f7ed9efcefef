// Passes that restore what a file stores indirectly: a layout for model space, book colours of
// entities, xrecord names, and material settings kept in xrecords.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/change_recorder.h"
#include "draftkit/document/color_word.h"
#include "draftkit/document/object_access.h"
#include "draftkit/text/color_book.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {

using document_detail::record_of;

// ---- Model layout.

void CadDocument::ensure_model_layout() {
  // Maps each block record handle to the handle of a Layout naming it. The map is built first
  // because both the relinking below and the model-space check read it.
  absl::flat_hash_map<Handle, Handle> layout_of_block;
  for (const auto& [key, object] : objects) {
    if (const Layout* layout = record_of<Layout>(object)) {
      // When several layouts name one block, the winner depends on the order in which objects is
      // iterated.
      layout_of_block.insert_or_assign(layout->block_record, key);  // the last one met wins
    }
  }
  // A block record keeps its link only when that link resolves to an existing Layout. Otherwise it
  // is relinked from the map, or cleared to Handle{} when no layout names the record.
  block_records.for_each_mut([&](BlockRecord& record) {
    auto it = objects.find(record.layout);
    if (it != objects.end() && record_of<Layout>(it->second)) return;
    auto found = layout_of_block.find(record.handle);
    record.layout = found == layout_of_block.end() ? Handle{} : found->second;
  });

  // Only the first model-space record met is used; without one, there is nothing to repair.
  const BlockRecord* model = nullptr;
  for (const auto& [key, record] : block_records) {
    if (record.is_model_space()) {
      model = &record;
      break;
    }
  }
  if (!model) return;
  const Handle model_handle = model->handle;
  // A layout already names model space, possibly one relinked just above, so nothing new is
  // created.
  if (layout_of_block.contains(model_handle)) return;

  // The header's layout dictionary is reused only if it resolves to a Dictionary. Otherwise a
  // fresh dictionary is allocated and owned by the root. It is listed there as ACAD_LAYOUT when
  // the root exists, and its handle is written back into the header.
  Handle dictionary_handle = header.ACAD_LAYOUT_HANDLE;
  auto dictionary_it = objects.find(dictionary_handle);
  if (dictionary_it == objects.end() || !record_of<Dictionary>(dictionary_it->second)) {
    dictionary_handle = allocate_handle();
    Dictionary dictionary;
    dictionary.handle = dictionary_handle;
    dictionary.owner = header.NAMED_OBJECTS_DICTIONARY_HANDLE;
    dictionary.cloning_flag = 1;
    dictionary.hard_owner = false;
    auto root_it = objects.find(header.NAMED_OBJECTS_DICTIONARY_HANDLE);
    if (root_it != objects.end()) {
      if (Dictionary* root = record_of<Dictionary>(root_it.value())) {
        root->entries.push_back({"ACAD_LAYOUT", dictionary_handle});
      }
    }
    objects.insert_or_assign(dictionary_handle, std::move(dictionary));
    header.ACAD_LAYOUT_HANDLE = dictionary_handle;
  }

  // The new "Model" layout belongs to the layout dictionary and points at the model block record.
  // The dictionary gains a "Model" entry only if it resolves to a Dictionary.
  const Handle layout_handle = allocate_handle();
  Layout layout = Layout::create("Model");
  layout.handle = layout_handle;
  layout.owner = dictionary_handle;
  layout.block_record = model_handle;
  layout.layout_flags = 1;
  layout.tab_order = 0;
  auto owner_it = objects.find(dictionary_handle);
  if (owner_it != objects.end()) {
    if (Dictionary* dictionary = record_of<Dictionary>(owner_it.value())) {
      dictionary->entries.push_back({"Model", layout_handle});
    }
  }
  // Links only the first record carrying the model handle; the flag leaves every later record with
  // that handle untouched.
  bool linked = false;
  block_records.for_each_mut([&](BlockRecord& record) {
    if (!linked && record.handle == model_handle) {
      record.layout = layout_handle;
      linked = true;
    }
  });
  // The layout is moved into objects last, after its handle has been copied into the dictionary
  // entry and the block record.
  objects.insert_or_assign(layout_handle, std::move(layout));
}

// ---- Book colours.

namespace {

// A copy of one BookColor object's names and value together with its object handle. Entities are
// matched against this list without looking objects up again.
struct BookColorEntry {
  std::string color_name;
  Handle handle;
  std::int32_t color_value = 0;
  std::string book_name;
};

// Matches first by the entity's stored colour-book handle. If that fails, it splits the stored
// name into book and colour and compares both case-insensitively. A name that does not split into
// both parts leaves the entity unchanged. On a match, the handle, the decoded colour and a name
// rebuilt from the matched entry overwrite the entity's own, so a case-insensitive match takes the
// entry's spelling.
void apply_book_color(const std::vector<BookColorEntry>& colors, EntityCommon& common) {
  const BookColorEntry* match = nullptr;
  if (common.extras().color_book_handle) {
    for (const BookColorEntry& c : colors) {
      if (c.handle == *common.extras().color_book_handle) {
        match = &c;
        break;
      }
    }
  }
  if (!match && common.extras().color_name) {
    const auto [book, color] = dxf::split_color_book_name(*common.extras().color_name);
    if (!book || !color) return;
    for (const BookColorEntry& c : colors) {
      if (ascii_iequals(c.color_name, *color) &&
          ascii_iequals(c.book_name, *book)) {
        match = &c;
        break;
      }
    }
  }
  if (!match) return;
  common.extras_mut().color_book_handle = match->handle;
  common.color = decode_color_word(match->color_value, true);
  common.extras_mut().color_name = dxf::join_color_book_name(match->book_name, match->color_name);
}

}  // namespace

void CadDocument::resolve_book_colors() {
  // Returns before touching any entity when there are no objects or no BookColor objects, so
  // nothing is recorded or made mutable.
  if (objects.empty()) return;
  std::vector<BookColorEntry> colors;
  for (const auto& [key, object] : objects) {
    if (const BookColor* c = record_of<BookColor>(object)) {
      colors.push_back({c->color_name, key, c->color_value, c->book_name});
    }
  }
  if (colors.empty()) return;
  // With a recorder attached, every non-null entity is handed to it before the loop below changes
  // any. This includes entities that end up unchanged.
  if (auto recorder = change_recorder_for(*this)) {
    for (const SharedEntity& slot : entities) {
      if (slot) recorder->record(slot->common().handle, slot);
    }
  }
  for (SharedEntity& slot : entities) {
    // A null result is skipped.
    EntityType* entity = make_mut(slot);
    if (!entity) continue;
    apply_book_color(colors, entity->common_mut());
    // The attributes of an insert carry their own colour fields and are resolved against the same
    // list.
    if (Insert* insert = entity->get_if<Insert>()) {
      for (AttributeEntity& attribute : insert->attributes) apply_book_color(colors, attribute.common);
    }
  }
}

// ---- Xrecord names.

void CadDocument::resolve_xrecord_names() {
  if (objects.empty()) return;
  std::vector<std::pair<Handle, std::string>> pairs;
  for (const auto& [key, object] : objects) {
    if (const Dictionary* dictionary = record_of<Dictionary>(object)) {
      for (const DictionaryEntry& entry : dictionary->entries) pairs.emplace_back(entry.handle, entry.key);
    }
  }
  // The (handle, key) pairs sort by handle and then by key, and later pairs overwrite earlier
  // ones. When several entries target one XRecord, it ends with the greatest key; for example,
  // keys "A" and "B" for one handle leave the name "B".
  std::stable_sort(pairs.begin(), pairs.end());
  for (auto& [handle, name] : pairs) {
    auto it = objects.find(handle);
    if (it == objects.end()) continue;
    // Each pair is read once, so its name can be moved out.
    if (XRecord* record = record_of<XRecord>(it.value())) record->name = std::move(name);
  }
}

// ---- Material settings kept in xrecords.

namespace {

// The dictionary keys of the material maps. A name's index here is also the index material_map
// resolves, so the two lists must keep the same order.
constexpr std::array<std::string_view, 7> kMapNames{"DIFFUSE", "SPECULAR",   "REFLECTION", "OPACITY",
                                                    "BUMP",    "REFRACTION", "NORMAL"};

// Widens an 8, 16 or 32-bit integer to int32_t; any other stored type gives no colour.
std::optional<std::int32_t> color_number(const XRecordValue& value) {
  if (const auto* v = std::get_if<std::uint8_t>(&value)) return *v;
  if (const auto* v = std::get_if<std::int16_t>(&value)) return *v;
  if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
  return std::nullopt;
}

// The two colours of a "checker" procedural map, when both are given.
std::optional<std::array<std::int32_t, 2>> checker_colors(const XRecord& record) {
  // The record counts as a checker map when any code 301 entry holds the text checker, compared
  // case-insensitively, anywhere in the record.
  const bool is_checker = std::any_of(record.entries.begin(), record.entries.end(), [](const auto& e) {
    const auto* text = std::get_if<std::string>(&e.value);
    return e.code == 301 && text && ascii_iequals(*text, "checker");
  });
  if (!is_checker) return std::nullopt;
  std::array<std::optional<std::int32_t>, 2> slots;
  std::size_t slot = 0;
  bool armed = false;
  // Code 300 texts steer which slot the code 420 values fill: map1 selects slot 0, map2 selects
  // slot 1, mapper disarms, and other texts leave the state unchanged. A 420 in the same slot
  // overwrites the earlier one. For example, map1, 420=5, mapper, 420=9, map2, 420=7 yields {5,
  // 7}.
  for (const XRecordEntry& entry : record.entries) {
    if (entry.code == 300) {
      const auto* text = std::get_if<std::string>(&entry.value);
      if (!text) continue;
      if (ascii_iequals(*text, "map1")) {
        slot = 0;
        armed = true;
      } else if (ascii_iequals(*text, "map2")) {
        slot = 1;
        armed = true;
      } else if (ascii_iequals(*text, "mapper")) {
        armed = false;
      }
    } else if (entry.code == 420 && armed) {
      if (auto c = color_number(entry.value)) slots[slot] = *c;
    }
  }
  if (!slots[0] || !slots[1]) return std::nullopt;
  return std::array<std::int32_t, 2>{*slots[0], *slots[1]};
}

// The index follows kMapNames order; the only caller loops below kMapNames.size(), which is 7.
MaterialMap* material_map(Material& material, std::size_t index) {
  std::array<MaterialMap*, 7> maps{&material.diffuse_map,    &material.specular_map,
                                   &material.reflection_map, &material.opacity_map,
                                   &material.bump_map,       &material.refraction_map,
                                   &material.normal_map};
  return maps[index];
}

// Copies one entry into the material by its group code, and only when the value has the type that
// code expects; unknown codes and mistyped values are ignored. Codes 460 to 463 are divided by
// 100, so 50.0 becomes 0.5, while 464 is copied unscaled.
void apply_advanced_entry(Material& material, const XRecordEntry& entry) {
  const auto* i16 = std::get_if<std::int16_t>(&entry.value);
  const auto* flag = std::get_if<bool>(&entry.value);
  const auto* real = std::get_if<double>(&entry.value);
  switch (entry.code) {
    case 270: if (i16) material.luminance_mode = *i16; break;
    case 272: if (i16) material.global_illumination_mode = *i16; break;
    case 273: if (i16) material.final_gather_mode = *i16; break;
    case 290: if (flag) material.two_sided = *flag; break;
    case 293: if (flag) material.anonymous = *flag; break;
    case 460: if (real) material.color_bleed_scale = *real / 100.0; break;
    case 461: if (real) material.indirect_bump_scale = *real / 100.0; break;
    case 462: if (real) material.reflectance_scale = *real / 100.0; break;
    case 463: if (real) material.transmittance_scale = *real / 100.0; break;
    case 464: if (real) material.luminance = *real; break;
    default: break;
  }
}

}  // namespace

void CadDocument::resolve_xrecord_backed_properties() {
  // Keyed by the handle of the dictionary holding the ADVMATERIAL entry. Each key is later matched
  // against a material's extension-dictionary handle.
  absl::flat_hash_map<Handle, std::vector<XRecordEntry>> advanced;
  // Keyed by the dictionary handle paired with the map index, and holding the two checker colours.
  absl::flat_hash_map<std::pair<Handle, std::size_t>, std::array<std::int32_t, 2>> checkers;
  auto xrecord_at = [this](Handle handle) -> const XRecord* {
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : record_of<XRecord>(it->second);
  };
  for (const auto& [key, object] : objects) {
    const Dictionary* dictionary = record_of<Dictionary>(object);
    if (!dictionary) continue;
    for (const DictionaryEntry& entry : dictionary->entries) {
      // When one dictionary has several ADVMATERIAL entries, the last one that resolves to an
      // XRecord wins.
      if (!ascii_iequals(entry.key, "ADVMATERIAL")) continue;
      if (const XRecord* record = xrecord_at(entry.handle)) {
        advanced.insert_or_assign(dictionary->handle, record->entries);
      }
    }
    for (std::size_t map = 0; map < kMapNames.size(); ++map) {
      const std::optional<Handle> entry = dictionary->get(kMapNames[map]);
      const XRecord* record = entry ? xrecord_at(*entry) : nullptr;
      // Map names that are absent, that resolve to something other than an XRecord, or that
      // resolve to an empty record are skipped.
      if (!record || record->entries.empty()) continue;
      if (auto colors = checker_colors(*record)) {
        checkers.insert_or_assign(std::pair{dictionary->handle, map}, *colors);
      }
    }
  }
  if (advanced.empty() && checkers.empty()) return;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    Material* material = record_of<Material>(it.value());
    // A material without an extension dictionary cannot match either table, because that handle is
    // the key into both.
    if (!material || !material->xdictionary) continue;
    const Handle x = *material->xdictionary;
    if (auto found = advanced.find(x); found != advanced.end()) {
      material->has_advanced_data = true;
      // Entries apply in record order, so a repeated code keeps its last value.
      for (const XRecordEntry& entry : found->second) apply_advanced_entry(*material, entry);
    }
    for (std::size_t map = 0; map < kMapNames.size(); ++map) {
      auto found = checkers.find(std::pair{x, map});
      if (found == checkers.end()) continue;
      // A matched map becomes procedural: source 2, no file name, and a texture holding both
      // checker colours as MaterialColor{1, 1.0, colour}.
      MaterialMap* target = material_map(*material, map);
      target->source = 2;
      target->file_name.clear();
      MaterialTexture texture;
      texture.color1 = MaterialColor{1, 1.0, found->second[0]};
      texture.color2 = MaterialColor{1, 1.0, found->second[1]};
      target->procedural = std::move(texture);
    }
  }
}

}  // namespace draftkit
