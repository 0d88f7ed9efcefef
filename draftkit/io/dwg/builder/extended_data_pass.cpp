// The extended-data phase of the build: the blocks the common-data readers kept undecoded become
// records named after their application, and R13/R14 viewports take the settings those releases
// keep in their "ACAD" extended data.
#include <algorithm>
#include <span>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "draftkit/entities/view_entities.h"
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/builder/extended_data_pass.h"
#include "draftkit/io/dwg/thread_pool.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg {

namespace {

// Slots per task of the entity pass.
constexpr std::size_t kEedSlotsPerTask = 1024;
// Factor applied to the twist and snap angles read from the group before they are stored; the test
// expects a stored 90 to come out as 90 times this value.
constexpr double kEedDegrees = 0.017453292519943295;

bool eed_control_is(const XDataValue& value, std::string_view text) {
  const auto* control = value.get_if<XDataValue::ControlString>();
  return control != nullptr && control->value == text;
}

// Checks every index from `from` to `to`, both ends included. The caller must keep `to` below the
// span's size, which convert_legacy_viewport does with its 30-value check.
template <class T>
bool eed_all_of(std::span<const XDataValue> values, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k <= to; ++k) {
    if (values[k].get_if<T>() == nullptr) return false;
  }
  return true;
}

// These three read a value without checking its kind, so they are called only on indices whose
// kind the shape test in convert_legacy_viewport has already confirmed.
double eed_real(const XDataValue& value) { return value.get_if<XDataValue::Real>()->value; }
std::int16_t eed_short(const XDataValue& value) { return value.get_if<XDataValue::Integer16>()->value; }
Vector3 eed_point(const XDataValue& value) { return value.get_if<XDataValue::Point>()->value; }

// Converts the viewport from its "MVIEW" group; a group of another layout changes nothing.
void convert_legacy_viewport(Viewport& viewport, std::span<const XDataValue> values,
                             const LayerNameTable& layers) {
  // Example, the smallest group: "MVIEW" at 0, its "{" at 1 and the matching "}" at 30 give the
  // pair (0, 31). `g` then spans indices 1 to 30, which is 30 values from the "{" to the closing
  // "}" inclusive.
  const auto group = legacy_viewport::find_mview_group(values);
  if (!group) return;
  const std::span<const XDataValue> g = values.subspan(group->first + 1, group->second - group->first - 1);
  // Fewer than 30 values cannot hold the fields and both braces of the frozen list, and this check
  // keeps every index read below, up to the subspan at 28, inside `g`.
  if (g.size() < 30) return;
  // The whole layout is checked before anything is written. A group that fails here (a kind other
  // than 16, or a short where a real belongs) leaves the viewport exactly as it was.
  if (!eed_control_is(g[0], "{") || g[1].get_if<XDataValue::Integer16>() == nullptr ||
      eed_short(g[1]) != 16 || !eed_all_of<XDataValue::Point>(g, 2, 3) ||
      !eed_all_of<XDataValue::Real>(g, 4, 10) || !eed_all_of<XDataValue::Integer16>(g, 11, 18) ||
      !eed_all_of<XDataValue::Real>(g, 19, 25) || g[26].get_if<XDataValue::Integer16>() == nullptr ||
      !eed_control_is(g[27], "{")) {
    return;
  }
  viewport.view_target = eed_point(g[2]);
  viewport.view_direction = eed_point(g[3]);
  viewport.twist_angle = eed_real(g[4]) * kEedDegrees;
  viewport.view_height = eed_real(g[5]);
  viewport.view_center = {eed_real(g[6]), eed_real(g[7]), 0.0};
  viewport.lens_length = eed_real(g[8]);
  viewport.front_clip = eed_real(g[9]);
  viewport.back_clip = eed_real(g[10]);
  // The status word is widened with its sign, so a negative one sets bit 16 too.
  const auto status = static_cast<std::uint32_t>(static_cast<std::int32_t>(eed_short(g[11])));
  // from_bits builds the whole flag set from the widened word, with 0x8000 always added. The
  // single flags assigned after it override what the word set, so this line must come first.
  // Example: a status of -1 becomes 0xFFFFFFFF, every bit is set, and then fast_zoom, snap, grid
  // and the rest are overwritten.
  viewport.status = ViewportStatusFlags::from_bits(status | 0x8000U);
  viewport.circle_zoom = static_cast<std::uint16_t>(eed_short(g[12]));
  viewport.status.fast_zoom = eed_short(g[13]) != 0;
  // Both icon flags come from one short: 3 sets both, 1 only the shown flag, 2 only the origin
  // flag.
  viewport.ucs_icon_shown = (eed_short(g[14]) & 1) != 0;
  viewport.ucs_icon_at_origin = (eed_short(g[14]) & 2) != 0;
  viewport.status.snap = eed_short(g[15]) != 0;
  viewport.status.grid = eed_short(g[16]) != 0;
  viewport.status.isometric_snap = eed_short(g[17]) != 0;
  // 1 sets only the top flag and 2 only the right one; any other value clears both.
  viewport.status.isopair_top = eed_short(g[18]) == 1;
  viewport.status.isopair_right = eed_short(g[18]) == 2;
  viewport.snap_angle = eed_real(g[19]) * kEedDegrees;
  viewport.snap_base = {eed_real(g[20]), eed_real(g[21]), 0.0};
  viewport.snap_spacing = {eed_real(g[22]), eed_real(g[23]), 0.0};
  viewport.grid_spacing = {eed_real(g[24]), eed_real(g[25]), 0.0};
  viewport.status.hide_plot = eed_short(g[26]) != 0;
  // g[28] is the first value after the frozen list's own "{", and the walk stops at that list's
  // "}". An empty list replaces whatever frozen layers the viewport had.
  viewport.frozen_layers = frozen_layer_handles(g.subspan(28), layers);
}

}  // namespace

namespace legacy_viewport {

std::optional<std::pair<std::size_t, std::size_t>> find_mview_group(
    std::span<const XDataValue> values) {
  // The matching "}" of every "{", found in one pass: the scan the group search describes, run
  // from each "{", ends at the same "}" as ordinary bracket matching.
  std::vector<std::size_t> closing(values.size(), values.size());
  // Indices of the "{" still open. A "}" with nothing open is ignored, and a "{" that is never
  // closed keeps values.size() in `closing`.
  std::vector<std::size_t> open;
  for (std::size_t j = 0; j < values.size(); ++j) {
    if (eed_control_is(values[j], "{")) {
      open.push_back(j);
    } else if (eed_control_is(values[j], "}") && !open.empty()) {
      closing[open.back()] = j;
      open.pop_back();
    }
  }
  // The bound keeps values[i + 1] inside the span. The first "MVIEW" string followed by a matched
  // "{" wins; one whose "{" is unmatched is passed over for a later one.
  for (std::size_t i = 0; i + 2 < values.size(); ++i) {
    const auto* name = values[i].get_if<XDataValue::String>();
    if (name == nullptr || name->value != "MVIEW" || !eed_control_is(values[i + 1], "{")) continue;
    if (closing[i + 1] < values.size()) return std::pair{i, closing[i + 1] + 1};
  }
  return std::nullopt;
}

}  // namespace legacy_viewport

std::vector<Handle> frozen_layer_handles(std::span<const XDataValue> values,
                                         const LayerNameTable& layers) {
  std::vector<Handle> handles;
  for (const XDataValue& value : values) {
    if (eed_control_is(value, "}")) break;
    // Values of other kinds, such as reals, are skipped rather than ending the walk. A name
    // matching no layer adds nothing, so the result can be shorter than the list.
    const auto* name = value.get_if<XDataValue::LayerName>();
    if (name == nullptr) continue;
    // A linear walk in table order, so the first of several matching layers wins.
    for (const auto& [handle, layer] : layers) {
      if (ascii_iequals(layer, name->value)) {
        handles.emplace_back(handle);
        break;
      }
    }
  }
  return handles;
}

std::optional<ExtendedDataRecord> decode_extended_data_block(
    std::uint64_t application, std::span<const std::uint8_t> bytes, const ExtendedDataLookups& lookups,
    const std::vector<ExtendedDataRecord>* existing) {
  auto app = lookups.app_names.find(application);
  if (app == lookups.app_names.end()) return std::nullopt;
  // `existing` holds only records present before the pass, so two blocks of one application in the
  // same pass each give a record, as the test's two "APP" records show.
  if (existing != nullptr &&
      std::any_of(existing->begin(), existing->end(),
                  [&](const ExtendedDataRecord& r) { return r.application_name == app->second; })) {
    return std::nullopt;
  }
  auto values = parse_xdata_values(bytes, lookups.unicode, &lookups.layer_names);
  if (!values) return std::nullopt;
  return ExtendedDataRecord{app->second, std::move(*values)};
}

void extended_data_pass(SharedEntity& slot, const ExtendedDataLookups& lookups) {
  if (!slot) return;
  // The blocks are read through a const reference and collected here, so make_mut is reached only
  // when something is added.
  std::vector<ExtendedDataRecord> records;
  {
    const ExtendedData& data = slot->common().extras().xdata;
    for (const auto& [application, text] : data.pairs) {
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                text.size());
      if (auto record = decode_extended_data_block(application, bytes, lookups, &data.records)) {
        records.push_back(std::move(*record));
      }
    }
  }
  if (!records.empty()) {
    std::vector<ExtendedDataRecord>& list = make_mut(slot)->common_mut().extras_mut().xdata.records;
    list.insert(list.end(), std::make_move_iterator(records.begin()),
                std::make_move_iterator(records.end()));
  }
  // Only the AC12 family gets the conversion and numbering; under AC15 the test's viewport keeps
  // id 0 and its on flag clear.
  if (lookups.family != DwgVersion::AC12) return;
  auto* viewport = make_mut(slot)->get_if<Viewport>();
  if (viewport == nullptr) return;
  const auto& all = viewport->common.extras().xdata.records;
  // The first record named "ACAD" in any ASCII case is used; the size check rejects other lengths
  // before the compare.
  auto acad = std::find_if(all.begin(), all.end(), [](const ExtendedDataRecord& r) {
    return r.application_name.size() == 4 && ascii_iequals(r.application_name, "ACAD");
  });
  if (acad != all.end()) convert_legacy_viewport(*viewport, acad->values, lookups.layer_names);
  // Numbering runs after the conversion, so the on flag from the VX table overrides the one set
  // from the status word.
  if (auto it = lookups.viewport_slots.find(viewport->common.handle.value);
      it != lookups.viewport_slots.end()) {
    viewport->viewport_id = static_cast<std::int16_t>(it->second.first);
    viewport->status.on = it->second.second;
  }
}

ExtendedDataLookups build_extended_data_lookups(const CadDocument& document, DwgVersion family) {
  ExtendedDataLookups lookups;
  lookups.family = family;
  lookups.unicode = family > DwgVersion::AC18;
  // The first VX record of each handle, then the control object's list in its order.
  absl::flat_hash_map<Handle, const VxTableRecord*> vx_records;
  // try_emplace keeps the first record met for a handle, so a later duplicate is ignored.
  for (const auto& [key, record] : document.vx_table) vx_records.try_emplace(record.handle, &record);
  // Example: a control list {0x91, 0x90} where only 0x90 has a record gives its viewport position
  // 1, because entries without a record still count. Under insert_or_assign, a viewport listed
  // twice ends with its last position.
  for (std::size_t p = 0; p < document.vx_control_handles.size(); ++p) {
    auto it = vx_records.find(document.vx_control_handles[p]);
    if (it == vx_records.end()) continue;
    lookups.viewport_slots.insert_or_assign(
        it->second->viewport_handle.value,
        std::pair{static_cast<std::uint16_t>(p), it->second->on});
  }
  for (const auto& [key, app] : document.app_ids) {
    lookups.app_names.insert_or_assign(app.handle.value, app.name);
  }
  for (const auto& [key, layer] : document.layers) {
    lookups.layer_names.insert_or_assign(layer.handle.value, layer.name);
  }
  return lookups;
}

void run_extended_data_pass(CadDocument& document, DwgVersion family) {
  const ExtendedDataLookups lookups = build_extended_data_lookups(document, family);
  // With no application names no block can decode, so the phase stops here and
  // record_extended_data keeps its old contents instead of being replaced.
  if (lookups.app_names.empty()) return;

  // Each task handles its own stretch of slots; nothing is resized while they run. A slot whose
  // work fails (memory) keeps what it had, and the task goes on with the next one.
  std::vector<SharedEntity>& slots = document.entities_mut();
  const std::size_t count = slots.size();
  // Example: 2500 slots give 3 tasks over 0–1023, 1024–2047 and 2048–2499, and the min on `end`
  // cuts the last stretch short.
  const std::size_t tasks = (count + kEedSlotsPerTask - 1) / kEedSlotsPerTask;
  auto run_stretch = [&](std::size_t task) {
    const std::size_t end = std::min(count, (task + 1) * kEedSlotsPerTask);
    for (std::size_t k = task * kEedSlotsPerTask; k < end; ++k) {
      try {
        extended_data_pass(slots[k], lookups);
      } catch (...) {
        // The slot stays as it was left; the others are unaffected.
      }
    }
  };
  // When parallel_for_index returns false, the same stretches run one after another on this
  // thread.
  if (!parallel_for_index(tasks, run_stretch)) {
    for (std::size_t task = 0; task < tasks; ++task) run_stretch(task);
  }

  // Table records and objects, on this thread, in the map's order.
  HandleMap<ExtendedData> decoded;
  // A list is filed only for an object that is not a Field, or for a handle that is neither an
  // object nor an entity, such as a layer. Entity blocks were already handled by the slot pass
  // above.
  for (const auto& [handle, blocks] : document.raw_extended_data) {
    if (auto object = document.objects.find(handle); object != document.objects.end()) {
      if (object_as<Field>(object->second) != nullptr) continue;
    } else if (document.entity_index.contains(handle)) {
      continue;
    }
    ExtendedData data;
    for (const auto& [application, bytes] : blocks) {
      if (auto record = decode_extended_data_block(application, bytes, lookups, nullptr)) {
        data.add_record(std::move(*record));
      }
    }
    if (!data.records.empty()) decoded.insert_or_assign(handle, std::move(data));
  }
  // The new map replaces record_extended_data as a whole, so entries from before the pass are
  // dropped; raw_extended_data is left untouched.
  document.record_extended_data = std::move(decoded);
}

}  // namespace draftkit::dwg
